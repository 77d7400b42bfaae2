/*
 * Checks that a string table keeps just the text of the language current when it is set, picked by
 * position from a list divided by semicolons. The language comes from a process-wide source, which
 * the fixture replaces with one the test can switch.
 */
#include "gnx/string_table.h"

#include <gtest/gtest.h>

#include <string>

#include "object_fixture.h"

namespace gnx {
namespace {

class FixedLanguage : public ILanguageSource {
 public:
  TLangID GetLangID() override { return m_Language; }
  void SetLangID(TLangID language) override { m_Language = language; }
  TLangID m_Language = 2;
};

class StringTableTest : public testing::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    SetLanguageSource(&m_Language);
  }
  void TearDown() override {
    // The source is a member of this fixture, so the global pointer is cleared before the fixture
    // goes away.
    SetLanguageSource(nullptr);
    KernelTest::TearDown();
  }
  FixedLanguage m_Language;
};

std::u16string Text(const CString& s) { return std::u16string(s.GetBuffer(), s.GetLength()); }

TEST_F(StringTableTest, KeepsOnlyTheCurrentLanguage) {
  CStringTable t;
  t.SetComplexString(CString(u"Карта;Мапа;Map"));
  EXPECT_EQ(Text(t), u"Map");
  EXPECT_EQ(t.GetString(2), &t);
  EXPECT_EQ(t.GetString(-1), &t);
  EXPECT_EQ(t.GetString(0), nullptr);
  EXPECT_FALSE(t.IsStringExist(1));
  t.SetComplexString(CString(u"Карта;Мапа"));
  // A missing third part and an empty one both leave the earlier "Map" in place.
  t.SetComplexString(CString(u";;"));
  EXPECT_EQ(Text(t), u"Map");
  t.SetString(CString(u"Карта"), 0);
  EXPECT_EQ(Text(t), u"Map");
  // Language -1 stands for the current one.
  t.SetString(CString(u"Any"), -1);
  EXPECT_EQ(Text(t), u"Any");
  // Deleting another language reports success but leaves the text.
  EXPECT_TRUE(t.DeleteString(1));
  EXPECT_EQ(Text(t), u"Any");
  EXPECT_TRUE(t.DeleteString(2));
  EXPECT_TRUE(t.IsEmpty());

  m_Language.m_Language = 0;
  CStringTable ru;
  ru.SetComplexString(CString(u"Карта;Мапа;Map"));
  m_Language.m_Language = 2;
  EXPECT_EQ(Text(ru), u"Карта");  // set under Russian, read under English
  CAnyObject::SetLangID(1);
  EXPECT_EQ(CAnyObject::GetLangID(), 1);
}

TEST(LanguageSourceTest, WithoutASourceTheLanguageIsZero) {
  ASSERT_EQ(GetLanguageSource(), nullptr);
  // With no source to hold it, the value set is dropped.
  CAnyObject::SetLangID(2);
  EXPECT_EQ(CAnyObject::GetLangID(), 0);
}

}  // namespace
}  // namespace gnx
