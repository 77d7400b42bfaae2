// The registry: keys with named values, kept in memory for the run.
//
// It starts empty, so every reader finds nothing and takes its default; tests seed
// values with platform::SetRegistryValue. Key paths compare without regard to case and
// use "\\" between parts. Safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

using HKEY = uint32_t;
using REGSAM = DWORD;

constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_READ = 0x20019;

// Opens subkey (null or empty: root itself) of an open key or a root. ERROR_SUCCESS
// with *result a new handle to close with RegCloseKey; ERROR_FILE_NOT_FOUND when the
// key does not exist.
LONG RegOpenKeyExW(HKEY root, LPCWSTR subkey, DWORD options, REGSAM access, HKEY* result);

// Reads value name (null or empty: the key's default value). type and size may be
// null; with data null only type and *size are answered. When *size is too small,
// ERROR_MORE_DATA with *size the size needed and data untouched.
LONG RegQueryValueExW(HKEY key, LPCWSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);

LONG RegCloseKey(HKEY key);

namespace platform {

// Sets value name of key path under root ("Software\\Quorlan"), making the key.
void SetRegistryValue(HKEY root, const std::u16string& path, const std::u16string& name, DWORD type,
                      const std::vector<uint8_t>& data);
// A REG_DWORD value.
void SetRegistryDword(HKEY root, const std::u16string& path, const std::u16string& name, DWORD value);
// Empties the store (handles already open name nothing afterwards).
void ClearRegistry();

}  // namespace platform
