/*
 * Decodes a binary dialog template into a DialogTemplate without reading beyond the given size.
 * ParseDialogTemplate reads the header, then the optional font, then the counted items, through
 * one Reader whose position moves forward with each field. The format has no field offsets, so
 * reads must follow the stored order exactly. The first failed read abandons the parse, and no
 * partial template is returned.
 */
#include "dialog_template.h"

namespace platform {
namespace {

constexpr WORD kIdMarker = 0xFFFF;
constexpr size_t kItemAlignment = 4;

// Reads little-endian fields from a bounded buffer; any read past the end fails the
// whole parse.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool U16(WORD* v) {
    // The position never passes the size, so this subtraction cannot wrap; adding to at_ and
    // comparing could.
    if (size_ - at_ < 2) return false;
    *v = static_cast<WORD>(data_[at_] | (data_[at_ + 1] << 8));
    at_ += 2;
    return true;
  }
  bool U32(DWORD* v) {
    WORD lo, hi;
    // The low word comes first: bytes 78 56 34 12 give 0x12345678.
    if (!U16(&lo) || !U16(&hi)) return false;
    *v = lo | (static_cast<DWORD>(hi) << 16);
    return true;
  }
  bool S16(int16_t* v) {
    WORD w;
    if (!U16(&w)) return false;
    *v = static_cast<int16_t>(w);
    return true;
  }
  bool Text(std::u16string* text) {
    text->clear();
    for (;;) {
      WORD unit;
      if (!U16(&unit)) return false;
      if (unit == 0) return true;
      text->push_back(static_cast<char16_t>(unit));
    }
  }
  // 0 (none), 0xFFFF and an id, or a text that begins with its first unit.
  bool Name(TemplateName* name) {
    WORD first;
    if (!U16(&first)) return false;
    // The name keeps its default state, no id and empty text, which stands for "none".
    if (first == 0) return true;
    if (first == kIdMarker) {
      name->is_id = true;
      return U16(&name->id);
    }
    name->text.push_back(static_cast<char16_t>(first));
    // Text clears its target, so the rest is read separately; reading into name->text would lose
    // the first unit.
    std::u16string rest;
    if (!Text(&rest)) return false;
    name->text += rest;
    return true;
  }
  bool Align() {
    // Rounds up to a multiple of four counted from the start of the template, not from its memory
    // address: 45 becomes 48, and 48 stays.
    const size_t aligned = (at_ + kItemAlignment - 1) / kItemAlignment * kItemAlignment;
    if (aligned > size_) return false;
    at_ = aligned;
    return true;
  }
  bool Bytes(size_t count, std::vector<uint8_t>* out) {
    if (size_ - at_ < count) return false;
    out->assign(data_ + at_, data_ + at_ + count);
    at_ += count;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

bool ReadBox(Reader& r, int16_t* x, int16_t* y, int16_t* cx, int16_t* cy) {
  return r.S16(x) && r.S16(y) && r.S16(cx) && r.S16(cy);
}

bool ReadItem(Reader& r, DialogItemTemplate* item) {
  WORD extra = 0;
  // Padding comes before an item, so nothing is required after the last one. The || chain
  // evaluates left to right, which keeps the reads in stored order and stops at the first failure.
  if (!r.Align() || !r.U32(&item->style) || !r.U32(&item->ex_style) ||
      !ReadBox(r, &item->x, &item->y, &item->cx, &item->cy) || !r.U16(&item->id) ||
      !r.Name(&item->window_class) || !r.Name(&item->title) || !r.U16(&extra)) {
    return false;
  }
  return r.Bytes(extra, &item->creation_data);
}

}  // namespace

const char16_t* PredefinedClassName(WORD atom) {
  switch (atom) {
    case 0x80: return u"BUTTON";
    case 0x81: return u"EDIT";
    case 0x82: return u"STATIC";
    case 0x83: return u"LISTBOX";
    case 0x84: return u"SCROLLBAR";
    case 0x85: return u"COMBOBOX";
    default: return nullptr;
  }
}

std::optional<DialogTemplate> ParseDialogTemplate(const void* data, size_t size) {
  if (data == nullptr) return std::nullopt;
  Reader r(static_cast<const uint8_t*>(data), size);
  DialogTemplate t;
  WORD count = 0;
  TemplateName title;
  if (!r.U32(&t.style) || !r.U32(&t.ex_style) || !r.U16(&count) ||
      !ReadBox(r, &t.x, &t.y, &t.cx, &t.cy) || !r.Name(&t.menu) || !r.Name(&t.window_class) ||
      !r.Text(&t.title)) {
    return std::nullopt;
  }
  constexpr DWORD kSetFont = 0x40;
  // The font fields are present only when this bit is set; reading them unconditionally would
  // consume the first item's bytes.
  if (t.style & kSetFont) {
    t.has_font = true;
    if (!r.U16(&t.point_size) || !r.Text(&t.face)) return std::nullopt;
  }
  // The count is 16 bits wide, so at most 65535 entries are allocated before the items are read.
  t.items.resize(count);
  for (DialogItemTemplate& item : t.items) {
    if (!ReadItem(r, &item)) return std::nullopt;
  }
  return t;
}

}  // namespace platform
