// Builds dialog templates in memory, field by field, as the resource compiler lays
// them out, so tests can make dialogs of every item kind.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dialog.h"

namespace dlgtest {

// Predefined item class atoms.
constexpr uint16_t kButtonAtom = 0x80;
constexpr uint16_t kEditAtom = 0x81;
constexpr uint16_t kStaticAtom = 0x82;
constexpr uint16_t kListBoxAtom = 0x83;
constexpr uint16_t kScrollBarAtom = 0x84;
constexpr uint16_t kComboBoxAtom = 0x85;

class TemplateBuilder {
 public:
  TemplateBuilder(DWORD style, int16_t x, int16_t y, int16_t cx, int16_t cy, const std::u16string& title,
                  uint16_t points = 0, const std::u16string& face = u"") {
    U32(style);
    U32(0);
    count_at_ = bytes_.size();
    U16(0);
    for (int16_t v : {x, y, cx, cy}) U16(static_cast<uint16_t>(v));
    U16(0);  // no menu
    U16(0);  // the dialog class
    Text(title);
    if (style & DS_SETFONT) {
      U16(points);
      Text(face);
    }
  }

  // An item of a predefined class (atom) or a named one (class_name not empty).
  TemplateBuilder& Item(uint16_t atom, int id, DWORD style, int16_t x, int16_t y, int16_t cx, int16_t cy,
                        const std::u16string& text, DWORD ex_style = 0, const std::u16string& class_name = u"") {
    while (bytes_.size() % 4) bytes_.push_back(0);
    U32(style);
    U32(ex_style);
    for (int16_t v : {x, y, cx, cy}) U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(id));
    if (class_name.empty()) {
      U16(0xFFFF);
      U16(atom);
    } else {
      Text(class_name);
    }
    Text(text);
    U16(0);
    ++count_;
    bytes_[count_at_] = static_cast<uint8_t>(count_);
    bytes_[count_at_ + 1] = static_cast<uint8_t>(count_ >> 8);
    return *this;
  }

  // The template, 4-byte aligned in memory as a loaded resource is.
  const void* data() {
    words_.assign((bytes_.size() + 3) / 4, 0);
    std::copy(bytes_.begin(), bytes_.end(), reinterpret_cast<uint8_t*>(words_.data()));
    return words_.data();
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  void U16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void Text(const std::u16string& s) {
    for (char16_t c : s) U16(c);
    U16(0);
  }

  std::vector<uint8_t> bytes_;
  std::vector<uint32_t> words_;
  size_t count_at_ = 0;
  int count_ = 0;
};

}  // namespace dlgtest
