// Resource calls: finding a resource of a module by type and id or name, its bytes, and
// strings of the string table.
//
// Module 0 is the running program. Ids are MAKEINTRESOURCE values (at most 0xFFFF);
// names compare without regard to case. The bytes belong to the module and stay valid
// while it is loaded; nothing here needs releasing. Safe from any thread.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/gdi/bitmap.h"  // MAKEINTRESOURCEW, IS_INTRESOURCE
#include "platform/types.h"

using HRSRC = uint32_t;
using HGLOBAL = uint32_t;

inline const LPCWSTR RT_CURSOR = MAKEINTRESOURCEW(1);
inline const LPCWSTR RT_BITMAP = MAKEINTRESOURCEW(2);
inline const LPCWSTR RT_ICON = MAKEINTRESOURCEW(3);
inline const LPCWSTR RT_MENU = MAKEINTRESOURCEW(4);
inline const LPCWSTR RT_DIALOG = MAKEINTRESOURCEW(5);
inline const LPCWSTR RT_STRING = MAKEINTRESOURCEW(6);
inline const LPCWSTR RT_ACCELERATOR = MAKEINTRESOURCEW(9);
inline const LPCWSTR RT_RCDATA = MAKEINTRESOURCEW(10);
inline const LPCWSTR RT_GROUP_CURSOR = MAKEINTRESOURCEW(12);
inline const LPCWSTR RT_GROUP_ICON = MAKEINTRESOURCEW(14);
inline const LPCWSTR RT_TOOLBAR = MAKEINTRESOURCEW(241);

// The resource of type and name in module; 0 when there is none. The same resource
// always gives the same handle.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);

// The loaded form of a found resource (here: the same handle); 0 for an unknown one.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);

// The resource's first byte; null for an unknown handle.
const void* LockResource(HGLOBAL loaded);

// The resource's size in bytes; 0 for an unknown handle.
DWORD SizeofResource(HMODULE module, HRSRC resource);

// Copies string id of module's string table into buffer, cut to size - 1 units and
// terminated. Returns the units copied (0 when the string is missing or empty, or
// size is 0). Where the table has entries of several languages the neutral one serves.
int LoadStringW(HMODULE module, UINT id, LPWSTR buffer, int size);

namespace platform {

// Languages of string tables and the like: the handheld's language ids.
constexpr uint32_t kLanguageNeutral = 0;
constexpr uint32_t kLanguageRussian = 0x419;
constexpr uint32_t kLanguageUkrainian = 0x422;
constexpr uint32_t kLanguageEnglish = 0x409;

// String id of module in language (else neutral, else any language's). The view points
// into the module's table. False when the string is not there.
bool FindString(HMODULE module, uint32_t id, uint32_t language, std::u16string_view& text);

}  // namespace platform
