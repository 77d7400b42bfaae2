#include <gtest/gtest.h>

#include <string>

#include "../gnml/gnml_fixture.h"
#include "gnx/class.h"
#include "gnx/language_context.h"
#include "gnx/method.h"

namespace gnx {
namespace {

using testing::Utf8;
using LanguageContextTest = testing::LanguageTest;

TEST_F(LanguageContextTest, ParseTableName) {
  testing::LanguageRegistryDouble registry;
  struct TCase {
    const char16_t* name;
    bool packageForm;
    bool geoIsDatabase;
    const char* database;
    const char* package;
    const char* table;
  } cases[] = {
      {u"Roads", false, false, "", "", "Roads"},
      {u"geo.Roads", false, false, "", "geo", "Roads"},
      {u"geo.Roads", false, true, "geo", "", "Roads"},
      {u"geo.Roads", true, true, "", "geo", "Roads"},
      {u"db.pkg.x.Roads", false, false, "db", "pkg", "Roads"},
  };
  for (const TCase& c : cases) {
    registry.m_Databases.clear();
    if (c.geoIsDatabase) registry.m_Databases[u"GEO"] = true;
    CLanguageContext context;
    CString database(u"old"), package(u"old"), table(u"old");
    EXPECT_TRUE(context.ParseTableName(CString(c.name), database, package, table, c.packageForm, nullptr));
    std::string where = Utf8(c.name);
    EXPECT_EQ(Utf8(database.GetBuffer()), c.database) << where;
    EXPECT_EQ(Utf8(package.GetBuffer()), c.package) << where;
    EXPECT_EQ(Utf8(table.GetBuffer()), c.table) << where;
  }
  // A package of the query's current database wins over a database of that name.
  registry.m_Databases[u"GEO"] = true;
  registry.m_Packages[u"GEO"] = true;
  CQuery query;
  CLanguageContext context;
  CString database, package, table;
  context.ParseTableName(CString(u"geo.Roads"), database, package, table, false, &query);
  EXPECT_EQ(Utf8(package.GetBuffer()), "geo");
  EXPECT_TRUE(database.IsEmpty());

  CString field;
  context.ParseFieldAlias(CString(u"Roads.Name"), database, package, table, field);
  EXPECT_EQ(Utf8(table.GetBuffer()) + "/" + Utf8(field.GetBuffer()), "Roads/Name");
  context.ParseFieldAlias(CString(u"Name"), database, package, table, field);
  EXPECT_EQ(Utf8(table.GetBuffer()) + "/" + Utf8(field.GetBuffer()), "/Name");
}

TEST_F(LanguageContextTest, NoDatabaseIsResolvedByName) {
  CLanguageContext context;
  EXPECT_EQ(context.GetCurrDatabase(u"gnxkernel"), nullptr);
  EXPECT_EQ(context.GetCurrDatabase(), nullptr);
}

TEST_F(LanguageContextTest, TypeNestingAndTheTypeStack) {
  CLanguageContext context;
  EXPECT_EQ(context.GetTypeNesting(), 1);
  EXPECT_EQ(context.GetTypeNesting(), 1);
  CType* outer = context.PushType(false);
  CType* inner = context.PushType(false);
  EXPECT_EQ(outer->GetArgumentCount(), 1u);
  EXPECT_EQ(outer->GetArgument(0), inner);
  EXPECT_EQ(context.GetCurrType(false), inner);
  context.PopType();
  context.PopType();
  context.PopType();  // an empty stack stays as it is
  EXPECT_EQ(context.GetTypeNesting(), 1);
  EXPECT_EQ(context.GetCurrTypes()->GetCount(), 0u);
  EXPECT_EQ(inner->GetArgumentCount(), 0u);
}

TEST_F(LanguageContextTest, NewMembersGoWhereTheAccessSays) {
  CLanguageContext context;
  CClass* described = context.GetCurrClass(true);
  // No scope yet: a class argument.
  CField* argument = context.GetCurrField();
  EXPECT_EQ(described->GetArguments()->GetCount(), 1u);
  EXPECT_EQ(described->GetArguments()->GetAt(0), argument);
  EXPECT_EQ(argument->GetOwner().Get(), described);
  // The member's own type is lent at depth 1.
  EXPECT_EQ(context.PushType(context.GetTypeNesting() == 1), argument->GetType());
  context.PopType();
  context.NewField();
  context.SetAccess(CAnyMetadata::kPublic);
  CField* field = context.GetCurrField();
  EXPECT_EQ(field->GetAccess(), CAnyMetadata::kPublic);
  EXPECT_EQ(described->GetFields()->GetAt(0), field);
  context.NewField();
  CMethod* method = context.GetCurrMethod();
  EXPECT_EQ(described->GetMethods()->GetAt(0), method);
  CField* parameter = context.GetCurrField();
  EXPECT_EQ(method->GetArguments()->GetAt(0), parameter);
  EXPECT_EQ(described->GetFields()->GetCount(), 1u);
  // Lookups by name among the current class's members.
  *field->GetName() = u"m_Name";
  *method->GetName() = u"GetName";
  EXPECT_EQ(context.IsCurrField(u"M_NAME"), field);
  EXPECT_EQ(context.IsCurrMethod(u"getname"), method);
  EXPECT_EQ(context.IsCurrField(u"m_Other"), nullptr);
}

// The descriptor's table, filter and query node have no member here: the offset check
// must skip them, and every other descriptor field names a real member.
TEST_F(LanguageContextTest, MemberTableMarksTheFieldsThisBuildDoesNotHold) {
  TMemberTable table = CLanguageContext::MemberTable();
  ASSERT_EQ(table.m_Count, 13u);
  std::string phantoms;
  for (uint32_t i = 0; i < table.m_Count; ++i)
    if (table.m_Entries[i].m_Flags & TMemberOffset::kPhantom) phantoms += std::string(table.m_Entries[i].m_Name) + " ";
  EXPECT_EQ(phantoms, "m_CurrTable m_WorkFilter m_QueryContext ");
  EXPECT_EQ(std::string(table.m_Entries[12].m_Name), "m_QueryContext");
}

}  // namespace
}  // namespace gnx
