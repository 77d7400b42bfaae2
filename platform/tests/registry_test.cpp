/*
 * Checks the registry calls against keys that the test seeds itself. Its single test runs from an
 * empty registry through seeding, opening and querying to clearing, and the order matters because
 * later steps use handles opened earlier.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

namespace {

TEST(Registry, EmptyByDefaultSeededByTests) {
  platform::ClearRegistry();
  HKEY key = 0;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Mouse", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, 0u);

  platform::SetRegistryDword(HKEY_CURRENT_USER, u"ControlPanel\\Mouse", u"WheelScrollLines", 5);
  // Six bytes: "a", "b" and the terminator as 16-bit units, which is the size expected below.
  platform::SetRegistryValue(HKEY_CURRENT_USER, u"ControlPanel\\Mouse", u"Name",
                             REG_SZ, {'a', 0, 'b', 0, 0, 0});
  // Finds the seeded key despite other case, a forward slash and a trailing separator.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"controlpanel/MOUSE\\", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD type = 0, value = 0, size = sizeof value;
  EXPECT_EQ(RegQueryValueExW(key, u"wheelscrolllines", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(value, 5u);
  EXPECT_EQ(size, 4u);

  BYTE small[2] = {7, 7};
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, &type, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 6u);  // what it needs; the buffer is left alone
  EXPECT_EQ(small[0], 7);
  // Without a buffer this is only a question about size, so it succeeds where the short buffer
  // gave ERROR_MORE_DATA.
  EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);

  HKEY parent = 0, child = 0;
  // Only ControlPanel\Mouse was seeded, so its parent must exist by implication.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"ControlPanel", 0, KEY_READ, &parent), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyExW(parent, u"Mouse", 0, KEY_READ, &child), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"ControlPanel", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(child), ERROR_INVALID_HANDLE);

  platform::ClearRegistry();  // open handles name nothing afterwards
  EXPECT_EQ(RegQueryValueExW(parent, u"x", nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
  RegCloseKey(parent);
  EXPECT_EQ(RegOpenKeyExW(0x1234, nullptr, 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
}

}  // namespace
