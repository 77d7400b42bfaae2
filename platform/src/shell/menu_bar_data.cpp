/*
 * Turns the raw bytes of a menu-bar resource into a template: a menu id and a button count, then
 * one fixed-size record per button.
 */
#include "shell/menu_bar_data.h"

namespace platform {
namespace {

constexpr size_t kHeaderBytes = 4;
constexpr size_t kButtonBytes = 12;

// Low byte first: 0x34, 0x12 reads as 0x1234.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

std::optional<MenuBarTemplate> ReadMenuBarTemplate(const uint8_t* bytes, size_t size) {
  if (bytes == nullptr || size < kHeaderBytes) return std::nullopt;
  MenuBarTemplate t;
  t.menu = U16(bytes);
  const size_t count = U16(bytes + 2);
  // Dividing avoids a product that could overflow: 28 bytes hold (28 - 4) / 12 = 2 buttons.
  if ((size - kHeaderBytes) / kButtonBytes < count) return std::nullopt;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = bytes + kHeaderBytes + i * kButtonBytes;
    t.buttons.push_back(MenuBarButton{U16(p), U16(p + 2), U16(p + 4), U16(p + 6), U16(p + 8),
                                      U16(p + 10)});
  }
  return t;
}

}  // namespace platform
