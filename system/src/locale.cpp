// Language identifiers of gnxsys::CLocale.
#include "gnxsys/locale.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/settings.h"

namespace gnxsys {
namespace {

constexpr uint16_t kRussianId = 0x0419, kUkrainianId = 0x0422, kEnglishId = 0x0409;

// A locale name or a numeric identifier as the device's language identifier.
uint16_t LanguageIdFrom(const std::string& value) {
  if (value.empty()) return kEnglishId;
  if (std::isdigit(static_cast<unsigned char>(value[0]))) {
    return static_cast<uint16_t>(std::strtoul(value.c_str(), nullptr, 0));
  }
  std::string lang;
  for (char c : value.substr(0, 2)) lang += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lang == "ru") return kRussianId;
  if (lang == "uk") return kUkrainianId;
  return kEnglishId;
}

uint16_t DeviceLanguageId() {
  std::string setting = platform::GetSetting("language");
  if (!setting.empty()) return LanguageIdFrom(setting);
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return LanguageIdFrom(value);
  }
  return kEnglishId;
}

}  // namespace

int32_t CLocale::GetQuorlanLangID(uint16_t platformLanguage) {
  if (platformLanguage == kRussianId) return kRussian;
  if (platformLanguage == kUkrainianId) return kUkrainian;
  return kEnglish;
}

uint16_t CLocale::GetMicrosoftLangID(int32_t language) {
  if (language == kRussian) return kRussianId;
  if (language == kUkrainian) return kUkrainianId;
  return kEnglishId;
}

int32_t CLocale::GetSystemDefaultLanguage() { return GetQuorlanLangID(DeviceLanguageId()); }
int32_t CLocale::GetUserDefaultLanguage() { return GetQuorlanLangID(DeviceLanguageId()); }

int32_t CLocale::GetInputLanguage() { return 0; }
int32_t CLocale::SetInputLanguage(int32_t language) { return language; }
void CLocale::TranslateChar(char16_t*, int32_t, int32_t) {}

}  // namespace gnxsys
