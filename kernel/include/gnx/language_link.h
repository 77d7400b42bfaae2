// ILanguageSource: where the kernel reads and writes the interface language (0 Russian,
// 1 Ukrainian, 2 English). The language belongs to the active database; the client
// installs its database side as the source when it connects. Until one is installed
// the language reads as 0 and writes are dropped.
#pragma once

#include <cstdint>

namespace gnx {

// A language identifier; -1 stands for whatever language is current.
using TLangID = int32_t;
constexpr TLangID kCurrentLanguage = -1;

class ILanguageSource {
 public:
  virtual TLangID GetLangID() = 0;
  virtual void SetLangID(TLangID language) = 0;

 protected:
  ~ILanguageSource() = default;
};

// Installs the source (null removes it). Not owned.
void SetLanguageSource(ILanguageSource* source);
ILanguageSource* GetLanguageSource();

// IUserLanguage: the interface language of the user connected through the process
// client (the client's user and its stored language). The client installs its user
// side when it connects; none is installed while no client is connected.
class IUserLanguage {
 public:
  virtual TLangID GetGUILangID() = 0;

 protected:
  ~IUserLanguage() = default;
};

// Installs the user side (null removes it). Not owned.
void SetUserLanguage(IUserLanguage* user);
IUserLanguage* GetUserLanguage();

}  // namespace gnx
