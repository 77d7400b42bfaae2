#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../gnml/gnml_fixture.h"
#include "gnx/class.h"
#include "gnx/database.h"
#include "gnx/language_context.h"
#include "gnx/method.h"
#include "gnx/subtable.h"
#include "gnx/table_view.h"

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

std::string TypeTree(CType* type) {
  std::string tree = Utf8(type->GetName()->GetBuffer());
  if (type->GetArgumentCount() == 0) return tree;
  for (uint32_t i = 0; i < type->GetArgumentCount(); ++i) tree += (i ? "," : "(") + TypeTree(type->GetArgument(i));
  return tree + ")";
}

// The stack as the execute pass finds it: every type with its arguments, and the depth.
std::string TypeStack(CLanguageContext& context) {
  std::string stack;
  CClass* described = context.GetCurrClass(false);
  CPtrArray<CType>* types = context.GetCurrTypes();
  for (uint32_t i = 0; i < types->GetCount(); ++i) {
    CType* type = types->GetAt(i);
    stack += (type->GetOwner().Get() == described ? "" : "(foreign owner)") + TypeTree(type) + " ";
  }
  return stack + "depth " + std::to_string(context.GetTypeNesting());
}

// Types pushed while matching are made only when something looks at the stack: they must
// then stand exactly as pushing them at once would have left them. "/" pops, "!" pushes
// a type the execute way on top of whatever the matching left, a name pushes that name.
TEST_F(LanguageContextTest, TypesPushedWhileMatchingStandAsIfMadeAtOnce) {
  const std::vector<std::vector<std::string>> cases = {
      {"A", "/"}, {"A", "B", "/", "C"}, {"A", "B", "C", "/", "/"}, {"A", "/", "B"},
      {"A", "/", "/", "B"}, {"A", "B", "!"}, {"A", "/", "!", "B", "/"}, {"A", "B", "/", "!", "C"},
  };
  for (const std::vector<std::string>& steps : cases) {
    CLanguageContext atOnce, noted;
    for (CLanguageContext* context : {&atOnce, &noted}) {
      context->GetCurrClass(true);
      for (const std::string& step : steps) {
        std::u16string name(step.begin(), step.end());
        if (step == "/")
          context == &noted ? context->PopCheckedType() : context->PopType();
        else if (step == "!")
          context->PushType(context->GetTypeNesting() == 1)->GetName()->SetBuffer(u"X");
        else if (context == &noted)
          context->PushCheckedType(name.c_str());
        else
          context->PushType(context->GetTypeNesting() == 1)->GetName()->SetBuffer(name.c_str());
      }
    }
    std::string where;
    for (const std::string& step : steps) where += step + " ";
    EXPECT_EQ(TypeStack(noted), TypeStack(atOnce)) << where;
  }
  // At depth 1 the member being described lends its own type at once.
  CLanguageContext context;
  CField* field = context.GetCurrField();
  context.PushCheckedType(u"CInteger");
  EXPECT_EQ(Utf8(field->GetType()->GetName()->GetBuffer()), "CInteger");
  EXPECT_EQ(context.GetCurrType(false), field->GetType());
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

// The descriptor's query node has no member: the offset check must skip it, and every
// other descriptor field names a real member.
TEST_F(LanguageContextTest, MemberTableMarksTheFieldsThisBuildDoesNotHold) {
  TMemberTable table = CLanguageContext::MemberTable();
  ASSERT_EQ(table.m_Count, 13u);
  std::string phantoms;
  for (uint32_t i = 0; i < table.m_Count; ++i)
    if (table.m_Entries[i].m_Flags & TMemberOffset::kPhantom) phantoms += std::string(table.m_Entries[i].m_Name) + " ";
  EXPECT_EQ(phantoms, "m_QueryContext ");
  EXPECT_EQ(std::string(table.m_Entries[12].m_Name), "m_QueryContext");
}

TEST_F(LanguageContextTest, TableAndWorkingSelection) {
  CLanguageContext context;
  EXPECT_EQ(context.GetCurrTable(), nullptr);
  context.NewTable(false);
  ASSERT_NE(context.GetCurrTable(), nullptr);
  EXPECT_EQ(dynamic_cast<CSubtable*>(context.GetCurrTable()), nullptr);
  context.NewTable(true);
  EXPECT_NE(dynamic_cast<CSubtable*>(context.GetCurrTable()), nullptr);
  context.ClearTable();
  EXPECT_EQ(context.GetCurrTable(), nullptr);

  EXPECT_EQ(context.GetWorkBitset(false), nullptr);
  CBitset* made = context.GetWorkBitset(true);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(context.GetWorkBitset(false), made);
  context.NewFilter();
  ASSERT_NE(context.GetWorkBitset(false), nullptr);
  EXPECT_EQ(context.GetWorkBitset(false)->GetCount(), 0u);
  context.ClearFilter();
  EXPECT_EQ(context.GetWorkBitset(false), nullptr);
}

// A view that shows a table, as the presentation layer sets one up.
class ShowingView : public CTableView {
 public:
  explicit ShowingView(CTable* table) { m_Table = table; }
};

class TableLookupTest : public testing::LanguageTest {
 protected:
  CTable* AddTable(CPackage* package, const char16_t* name, uint32_t records) {
    auto* table = new CTable;
    *table->GetName() = name;
    auto* array = static_cast<CAnyArray*>(table->GetRecords());
    for (uint32_t i = 0; i < records; ++i) array->DoAppend(new CAnyObject);
    package->GetObjects()->Append(table);
    return table;
  }
  CPackage* Package(CDatabase* database, const char16_t* path) {
    return database->GetObjectPackage()->GetPackage(CString(path), true);
  }

  testing::LanguageRegistryDouble m_Registry;
};

TEST_F(TableLookupTest, TablesByQualifiedName) {
  auto* system = new CDatabase;
  auto* geo = new CDatabase;
  m_Registry.m_DatabaseObjects[u""] = system;
  m_Registry.m_DatabaseObjects[u"GEO"] = geo;
  m_Registry.m_Databases[u"GEO"] = true;
  CPackage* tables = Package(system, u"gnx.Tables");
  tables->GetObjects()->Append(new CAnyObject);  // not a table: passed over
  CTable* roads = AddTable(tables, u"Roads", 3);
  auto* rivers = new CTable;
  *rivers->GetName() = u"Rivers";
  tables->GetObjects()->Append(new ShowingView(rivers));
  CTable* mapRoads = AddTable(Package(system, u"maps"), u"Roads", 1);
  CTable* geoRoads = AddTable(Package(geo, u"gnx.Tables"), u"Roads", 2);
  CTable* geoMapRoads = AddTable(Package(geo, u"maps"), u"Roads", 2);

  struct TCase {
    const char16_t* name;
    CTable* expected;
  } cases[] = {
      {u"Roads", roads},
      {u"roads", nullptr},  // the table name compares exactly
      {u"Rivers", rivers},  // through the view that shows it
      {u"Lakes", nullptr},
      {u"maps.Roads", mapRoads},
      {u"nowhere.Roads", roads},  // an unknown package falls back to gnx.Tables
      {u"geo.Roads", geoRoads},
      {u"geo.maps.Roads", geoMapRoads},
      {u"other.maps.Roads", nullptr},  // no such database
  };
  for (const TCase& c : cases) {
    CLanguageContext context;
    EXPECT_EQ(context.IsCurrTable(c.name), c.expected) << Utf8(c.name);
  }

  // Without a database part the owner query's current database is searched.
  CQuery query;
  *query.GetCurrentDatabase() = u"geo";
  CLanguageContext owned(&query);
  EXPECT_EQ(owned.IsCurrTable(u"Roads"), geoRoads);
  EXPECT_EQ(owned.IsCurrTable(u"Rivers"), nullptr);

  // A found table sizes the working selection to its records, all set; a missing one
  // leaves the selection as it was.
  CLanguageContext context;
  EXPECT_EQ(context.FindTable(u"Roads"), roads);
  CBitset* selection = context.GetWorkBitset(false);
  ASSERT_NE(selection, nullptr);
  EXPECT_EQ(selection->GetCount(), 3u);
  EXPECT_TRUE(selection->GetBit(0) && selection->GetBit(1) && selection->GetBit(2));
  EXPECT_EQ(context.FindTable(u"Lakes"), nullptr);
  EXPECT_EQ(context.GetWorkBitset(false)->GetCount(), 3u);

  // Without a database (no server, or none with base identifier 0) nothing is found.
  m_Registry.m_DatabaseObjects.clear();
  EXPECT_EQ(context.IsCurrTable(u"Roads"), nullptr);
}

}  // namespace
}  // namespace gnx
