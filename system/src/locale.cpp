// Language identifiers of gnxsys::CLocale.
#include "gnxsys/locale.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/settings.h"

namespace gnxsys {
namespace {

constexpr uint16_t kRussianId = 0x0419, kUkrainianId = 0x0422, kEnglishId = 0x0409;

// A locale name or a numeric identifier (read under key) as the device's language
// identifier; false for a number no identifier holds (the settings' parse refuses it
// in the debug log), so that the next source decides.
bool LanguageIdFrom(const char* key, const std::string& value, uint16_t& id) {
  if (std::isdigit(static_cast<unsigned char>(value[0]))) {
    int number = 0;
    if (!platform::ParseSettingNumber(key, value, 0, UINT16_MAX, number)) return false;
    id = static_cast<uint16_t>(number);
    return true;
  }
  std::string lang;
  for (char c : value.substr(0, 2)) lang += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  id = lang == "ru" ? kRussianId : lang == "uk" ? kUkrainianId : kEnglishId;
  return true;
}

uint16_t DeviceLanguageId() {
  uint16_t id = kEnglishId;
  std::string setting = platform::GetSetting("language");
  if (!setting.empty() && LanguageIdFrom("language", setting, id)) return id;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value && LanguageIdFrom(name, value, id)) return id;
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
