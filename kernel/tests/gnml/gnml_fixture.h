// The GNML tests' kernel: the language tests' kernel, a class registry double for the
// languages (classes known by name) and a cartridge whose engine tests can reach.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../languages/test_language.h"
#include "gnx/gnml.h"
#include "gnx/language_registry.h"
#include "gnx/query.h"

namespace gnx::testing {

// Knows classes, databases (names and objects) and packages by name (compared without regard to case).
class LanguageRegistryDouble final : public ILanguageRegistry {
 public:
  LanguageRegistryDouble() { SetLanguageRegistry(this); }
  ~LanguageRegistryDouble() { SetLanguageRegistry(nullptr); }

  void AddClass(const char16_t* name, CClass* found) { m_Classes[Upper(name)] = found; }
  CClass* FindClass(const char16_t* name) override {
    auto it = m_Classes.find(Upper(name));
    return it == m_Classes.end() ? nullptr : it->second;
  }
  bool IsDatabase(const CString& name) override { return m_Databases.count(Upper(name.GetBuffer())) != 0; }
  bool IsPackageExist(const CString&, const CString& package) override {
    return m_Packages.count(Upper(package.GetBuffer())) != 0;
  }

  // Databases by name; the one under the empty name stands for base identifier 0.
  CDatabase* FindDatabase(const CString& name) override {
    auto it = m_DatabaseObjects.find(Upper(name.GetBuffer()));
    return it == m_DatabaseObjects.end() ? nullptr : it->second;
  }

  static std::u16string Upper(const char16_t* name) { return CString::Upper(name).GetBuffer(); }

  std::map<std::u16string, CClass*> m_Classes;
  std::map<std::u16string, bool> m_Databases, m_Packages;
  std::map<std::u16string, CDatabase*> m_DatabaseObjects;
};

class TGNMLProbe : public CGNML {
 public:
  using CAnyLanguage::FindRule;
  using CAnyLanguage::GetCommands;
  using CAnyLanguage::PrepareGrammar;
};

class GNMLTest : public LanguageTest {
 protected:
  void SetUp() override {
    LanguageTest::SetUp();
    m_Language = new TGNMLProbe;
  }
  void TearDown() override {
    delete m_Language;
    LanguageTest::TearDown();
  }

  // Runs text; the query's error text afterwards.
  std::string Run(const std::string& text) {
    std::u16string wide = Wide(text);
    CQuery query(wide.c_str(), false);
    m_Language->RunQuery(&query);
    return Utf8(query.GetError()->GetBuffer());
  }

  TGNMLProbe* m_Language = nullptr;
};

}  // namespace gnx::testing
