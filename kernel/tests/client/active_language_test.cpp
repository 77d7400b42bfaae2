// The interface language of a started kernel is the active database's: with two map
// databases of different languages, making one or the other active switches what a
// string table takes from a three-language text, and setting the language writes the
// active database's record.
#include <gtest/gtest.h>

#include "gnx/client.h"
#include "gnx/database_proxy.h"
#include "gnx/string_table.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/transactor.h"
#include "platform/utf16.h"

namespace gnx::testing {
namespace {

class ActiveLanguage : public StartedKernelTest {
 protected:
  CDatabaseProxy* MapDatabase(const char16_t* name, TLangID language) {
    EXPECT_TRUE(Server()->CreateDatabase(CString(name), nullptr, nullptr, 0));
    CDatabaseProxy* proxy = Server()->GetDatabaseProxy(CString(name));
    EXPECT_NE(proxy, nullptr);
    if (proxy) proxy->SetLangID(language);
    return proxy;
  }
  static std::string TableText(const char16_t* threeLanguages) {
    CStringTable table;
    table.SetComplexString(CString(threeLanguages));
    return platform::ToUtf8(table.GetBuffer());
  }
};

TEST_F(ActiveLanguage, SwitchingTheActiveDatabaseSwitchesTheTexts) {
  CDatabaseProxy* north = MapDatabase(u"north", 0);
  CDatabaseProxy* west = MapDatabase(u"west", 2);
  ASSERT_TRUE(north && west);
  CTransactor scope(Client()->GetDefaultTransaction());
  const char16_t* kTitle = u"Карта;Мапа;Map";

  CClient::SetActiveDBProxy(west);
  EXPECT_EQ(CAnyObject::GetLangID(), 2);
  EXPECT_EQ(TableText(kTitle), "Map");
  CClient::SetActiveDBProxy(north);
  EXPECT_EQ(CAnyObject::GetLangID(), 0);
  EXPECT_EQ(TableText(kTitle), "Карта");

  // The language is the active database's own: setting it changes that record only.
  CAnyObject::SetLangID(1);
  EXPECT_EQ(north->GetLangID(), 1);
  EXPECT_EQ(west->GetLangID(), 2);
  EXPECT_EQ(TableText(kTitle), "Мапа");
}

}  // namespace
}  // namespace gnx::testing
