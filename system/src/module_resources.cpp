#include "gnxsys/module_resources.h"

#include "platform/images.h"
#include "platform/modules.h"

namespace gnxsys {
namespace {

constexpr uint32_t kStringsPerBlock = 16;

// The language argument (0 Russian, 1 Ukrainian, 2 English) as the table's language
// id; anything else asks for the neutral table. A table without the language serves
// its neutral entry.
uint32_t TableLanguage(int32_t language) {
  switch (language) {
    case 0: return 0x419;
    case 1: return 0x422;
    case 2: return 0x409;
    default: return 0;
  }
}

// The entry of string id inside its block: its length and first unit, or false when
// the block is missing or too short for the entry.
bool FindString(uint32_t module, uint32_t id, int32_t language, uint32_t& length, const uint8_t*& units) {
  id &= 0xFFFF;
  platform::ResourceItem block;
  if (!platform::FindModuleResource(module, platform::ResourceKey::Number(platform::kResString),
                                    platform::ResourceKey::Number(static_cast<uint16_t>(id / kStringsPerBlock + 1)),
                                    TableLanguage(language), block))
    return false;
  size_t at = 0;
  for (uint32_t entry = 0;; ++entry) {
    if (block.size - at < 2) return false;
    length = static_cast<uint32_t>(block.data[at] | block.data[at + 1] << 8);
    at += 2;
    if ((block.size - at) / 2 < length) return false;
    if (entry == id % kStringsPerBlock) {
      units = block.data + at;
      return true;
    }
    at += 2 * static_cast<size_t>(length);
  }
}

}  // namespace

uint32_t _GetStringSize(uint32_t module, uint32_t id, int32_t language) {
  uint32_t length = 0;
  const uint8_t* units = nullptr;
  return FindString(module, id, language, length, units) ? length : 0;
}

uint32_t _LoadString(uint32_t module, uint32_t id, char16_t* buffer, uint32_t size, int32_t language) {
  uint32_t length = 0;
  const uint8_t* units = nullptr;
  if (!FindString(module, id, language, length, units) || buffer == nullptr || size == 0) return 0;
  if (length == 0) {
    buffer[0] = 0;
    return 0;
  }
  const uint32_t count = size < length + 1 ? size : length + 1;
  const uint32_t end = size - 1 < length ? size - 1 : length;
  for (uint32_t i = 0; i < end; ++i) buffer[i] = static_cast<char16_t>(units[2 * i] | units[2 * i + 1] << 8);
  buffer[end] = 0;
  return count;
}

const void* _LoadDialogTemplate(uint32_t module, uint32_t id, int32_t) {
  platform::ResourceItem item;
  if (!platform::FindModuleResource(module, platform::ResourceKey::Number(platform::kResDialog),
                                    platform::ResourceKey::Number(static_cast<uint16_t>(id)), item))
    return nullptr;
  return item.data;
}

uint32_t _LoadMenu(uint32_t, uint32_t, int32_t) { return 0; }

uint32_t _LoadBitmap(uint32_t module, int32_t id) {
  return platform::LoadModuleImage(module, platform::kResBitmap,
                                   platform::ResourceKey::Number(static_cast<uint16_t>(id)));
}

}  // namespace gnxsys
