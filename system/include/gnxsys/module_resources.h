// Loading a module's string, dialog, menu and bitmap resources.
//
// module is a platform module handle (CLibrary::GetModule), 0 for the program. Ids are
// taken modulo 65536. A UI text is one three-language string ("ru;uk;en") whose part
// the caller picks. Strings of a module with per-language tables come from the table
// of the language argument (0 Russian, 1 Ukrainian, 2 English), else from the neutral
// table; other resources are found by type and id alone.
#pragma once

#include <cstdint>

namespace gnxsys {

// The length in units of string id; 0 when its block is missing.
uint32_t _GetStringSize(uint32_t module, uint32_t id, int32_t language);

// Copies string id into buffer: min(size, length + 1) units with the terminator at
// min(size - 1, length). Returns that count (size when the text was cut); 0 for a
// missing block, a null buffer or an empty string (stored as the empty text).
// REQUIRES: size >= 1.
uint32_t _LoadString(uint32_t module, uint32_t id, char16_t* buffer, uint32_t size, int32_t language);

// The module's dialog template id, as compiled; null when it has none. The bytes live
// as long as the module stays loaded.
const void* _LoadDialogTemplate(uint32_t module, uint32_t id, int32_t language);

// Always 0: menus are not loaded through this call.
uint32_t _LoadMenu(uint32_t module, uint32_t id, int32_t language);

// A bitmap handle over the module's bitmap id, or 0.
uint32_t _LoadBitmap(uint32_t module, int32_t id);

}  // namespace gnxsys
