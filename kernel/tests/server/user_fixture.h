// A kernel for the user and group tests: the metadata kernel with an interface
// language for the kernel's string table, and helpers that build users and groups.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "gnx/group.h"
#include "gnx/language_link.h"
#include "gnx/user.h"
#include "metadata/metadata_fixture.h"
#include "test_files.h"

namespace gnx::testing {

class FixedUserLanguage : public IUserLanguage {
 public:
  TLangID GetGUILangID() override { return m_Language; }
  TLangID m_Language = 2;
};

class UserTest : public MetadataTest {
 protected:
  void SetUp() override {
    MetadataTest::SetUp();
    SetUserLanguage(&m_UserLanguage);
  }
  void TearDown() override {
    SetUserLanguage(nullptr);
    MetadataTest::TearDown();
  }

  static std::u16string NameOf(CUser* user) {
    CString name;
    user->GetName(name);
    return Text(name);
  }
  static std::u16string NameOf(CGroup* group) {
    CString name;
    group->GetName(name);
    return Text(name);
  }
  static CAnyBuffer* Secret(const char* bytes) {
    auto* buffer = new CAnyBuffer;
    buffer->Write(0, static_cast<uint32_t>(std::char_traits<char>::length(bytes)), bytes);
    return buffer;
  }

  FixedUserLanguage m_UserLanguage;
};

}  // namespace gnx::testing
