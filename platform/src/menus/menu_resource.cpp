// Menus from module resources: the compiled menu layout read into menu handles.
//
// The layout: u16 version 0, u16 header size (bytes to skip after it), then the items
// of the top level. Each item is u16 flags, u16 id unless the flags hold MF_POPUP,
// and its text (u16 units up to a 0). A pop-up item's own items follow it at once; the
// last item of every level carries kEndOfLevel. Everything is read within the bytes.
#include <string>

#include "platform/menu.h"
#include "platform/resources.h"

namespace platform {
namespace {

constexpr uint16_t kEndOfLevel = 0x0080;
// Nested deeper than this, a menu is taken as damaged rather than followed.
constexpr int kMaxDepth = 16;

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Word(uint16_t* out) {
    if (size_ - at_ < 2) return false;
    *out = static_cast<uint16_t>(data_[at_] | (data_[at_ + 1] << 8));
    at_ += 2;
    return true;
  }
  bool Text(std::u16string* out) {
    out->clear();
    uint16_t c;
    while (Word(&c)) {
      if (c == 0) return true;
      out->push_back(static_cast<char16_t>(c));
    }
    return false;
  }
  bool Skip(size_t n) {
    if (size_ - at_ < n) return false;
    at_ += n;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Reads one level's items into menu; false when the bytes end or nest too deep.
bool ReadLevel(Reader& r, HMENU menu, int depth) {
  if (depth > kMaxDepth) return false;
  while (true) {
    uint16_t flags = 0, id = 0;
    if (!r.Word(&flags)) return false;
    if (!(flags & MF_POPUP) && !r.Word(&id)) return false;
    std::u16string text;
    if (!r.Text(&text)) return false;
    const UINT state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_MENUBREAK | MF_MENUBARBREAK);
    if (flags & MF_POPUP) {
      HMENU sub = CreatePopupMenu();
      // Appended first, so that the whole tree goes with menu when a later part fails.
      if (!AppendMenuW(menu, MF_POPUP | state, sub, text.c_str())) {
        DestroyMenu(sub);
        return false;
      }
      if (!ReadLevel(r, sub, depth + 1)) return false;
    } else if ((flags & MF_SEPARATOR) || (id == 0 && text.empty())) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuW(menu, MF_STRING | state, id, text.c_str());
    }
    if (flags & kEndOfLevel) return true;
  }
}

}  // namespace

HMENU MenuFromBytes(const void* data, size_t size) {
  if (data == nullptr) return 0;
  Reader r(static_cast<const uint8_t*>(data), size);
  uint16_t version = 0, header = 0;
  if (!r.Word(&version) || !r.Word(&header) || version != 0 || !r.Skip(header)) return 0;
  HMENU menu = CreateMenu();
  if (!ReadLevel(r, menu, 0)) {
    DestroyMenu(menu);
    return 0;
  }
  return menu;
}

}  // namespace platform

HMENU LoadMenuW(HINSTANCE module, LPCWSTR name) {
  const HRSRC found = FindResourceW(module, name, RT_MENU);
  if (found == 0) return 0;
  const void* bytes = LockResource(LoadResource(module, found));
  return platform::MenuFromBytes(bytes, SizeofResource(module, found));
}
