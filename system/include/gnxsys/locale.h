// CLocale: the platform's language identifiers and the system's three interface
// languages (0 Russian, 1 Ukrainian, 2 English).
//
// The device's language comes from the setting "language" when it is set (a locale
// name such as "ru_RU.UTF-8" or "uk", or a numeric identifier such as 0x419), else
// from the process locale (LC_ALL, LC_MESSAGES, LANG in that order): Russian gives
// 0x419, Ukrainian 0x422, anything else 0x409. System and user language are the same
// here. All members are static and safe from any thread.
#pragma once

#include <cstdint>

namespace gnxsys {

class CLocale {
 public:
  static constexpr int32_t kRussian = 0, kUkrainian = 1, kEnglish = 2;

  // 0x0419 gives 0, 0x0422 gives 1, any other value 2 (sublanguage included).
  static int32_t GetQuorlanLangID(uint16_t platformLanguage);
  // 0 gives 1049 (0x419), 1 gives 1058 (0x422), any other value 1033 (0x409).
  static uint16_t GetMicrosoftLangID(int32_t language);

  // GetQuorlanLangID of the device's language identifier.
  static int32_t GetSystemDefaultLanguage();
  static int32_t GetUserDefaultLanguage();

  // Input language stubs: Get gives 0, Set returns its argument, TranslateChar leaves
  // the character unchanged. None changes anything.
  static int32_t GetInputLanguage();
  static int32_t SetInputLanguage(int32_t language);
  static void TranslateChar(char16_t* c, int32_t from, int32_t to);
};

}  // namespace gnxsys
