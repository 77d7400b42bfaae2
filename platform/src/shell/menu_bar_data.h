// The shell's menu-bar template: a data resource read with every length checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

struct MenuBarButton {
  uint16_t image;
  uint16_t command;
  uint16_t state;
  uint16_t style;
  uint16_t string;
  uint16_t sub_menu;
};

struct MenuBarTemplate {
  uint16_t menu = 0;  // 0: none
  std::vector<MenuBarButton> buttons;
};

constexpr uint16_t kMenuBarNoImage = 0xFFFE;
constexpr uint16_t kMenuBarNoSubMenu = 0xFFFF;

// The template in bytes[0, size); nothing when it is shorter than its count says
// (bytes past the last button are ignored).
std::optional<MenuBarTemplate> ReadMenuBarTemplate(const uint8_t* bytes, size_t size);

}  // namespace platform
