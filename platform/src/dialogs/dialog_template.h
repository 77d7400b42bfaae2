// Reading the in-memory dialog template (layout in platform/dialog.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace platform {

// A name-or-id field: an id when is_id, else the text (empty: none).
struct TemplateName {
  bool is_id = false;
  WORD id = 0;
  std::u16string text;
};

struct DialogItemTemplate {
  DWORD style = 0;
  DWORD ex_style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  WORD id = 0;
  TemplateName window_class;
  TemplateName title;
  std::vector<uint8_t> creation_data;
};

struct DialogTemplate {
  DWORD style = 0;
  DWORD ex_style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  TemplateName menu;
  TemplateName window_class;
  std::u16string title;
  bool has_font = false;
  WORD point_size = 0;
  std::u16string face;
  std::vector<DialogItemTemplate> items;
};

// Parses size bytes at data; nullopt when a field runs past the end or a text is not
// terminated within it.
std::optional<DialogTemplate> ParseDialogTemplate(const void* data, size_t size);

// The class name of a predefined atom (0x80 BUTTON ... 0x85 COMBOBOX), null otherwise.
const char16_t* PredefinedClassName(WORD atom);

}  // namespace platform
