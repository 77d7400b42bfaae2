/*
 * Reads GNML class descriptors and checks the objects that come out: attributes, parent, fields,
 * types, methods, aliases and association. A text runs in a query of its own, and the class is
 * taken from the query's result array together with the error text. The reader finds other classes
 * by name through the registry double, so a parent has to be registered before the text that names
 * it is read. The classes stay in use after their query is gone, and later checks walk from them
 * into their fields, types and methods.
 */
#include <gtest/gtest.h>

#include <string>

#include "gnml_fixture.h"
#include "gnx/association.h"
#include "gnx/class.h"
#include "gnx/kernel_state.h"
#include "gnx/language_link.h"
#include "gnx/method.h"
#include "gnx/query_context.h"

namespace gnx {
namespace {

using testing::GNMLTest;
using testing::Utf8;
using testing::Wide;

// Makes itself the language source on construction and sets the source to null on destruction,
// without restoring an earlier one. Two of these must therefore not overlap: the first to go would
// leave no source for the other.
class FixedLanguage final : public ILanguageSource {
 public:
  explicit FixedLanguage(TLangID language) : m_Language(language) { SetLanguageSource(this); }
  ~FixedLanguage() { SetLanguageSource(nullptr); }
  TLangID GetLangID() override { return m_Language; }
  void SetLangID(TLangID language) override { m_Language = language; }
  TLangID m_Language;
};

// A null text becomes "(null)", so a missing name or attribute shows up as a failed comparison and
// is told apart from an empty one.
std::string Text(const CString* text) { return text ? Utf8(text->GetBuffer()) : "(null)"; }

// Adds a registered root class and reading helpers to the GNML fixture. Tests register what a text
// refers to, read it, then inspect the returned class.
class GNMLReaderTest : public GNMLTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, since it makes m_Language and prepares the language tests'
    // kernel before a class is created here.
    GNMLTest::SetUp();
    // A descriptor without a parent element gets this very object as its parent, which
    // ClassAttributesAndParent checks by pointer.
    m_Root = Register(u"CAnyObject");
  }

  // The double files the class under its upper-cased name, so registering "CBase" and then "cbase"
  // would leave only the second to be found. It keeps the bare pointer and deletes nothing.
  CClass* Register(const char16_t* name) {
    auto* registered = new CClass;
    registered->SetName(name);
    m_Registry.AddClass(name, registered);
    return registered;
  }

  // Reads text; the first result (null when none) and the error text.
  CClass* Read(const std::string& text, std::string* error = nullptr) {
    // Declared before the query, so the characters outlive the query that was given a pointer to
    // them.
    std::u16string wide = Wide(text);
    CQuery query(wide.c_str(), false);
    m_Language->RunQuery(&query);
    // Copied out whether or not the reading succeeded: an empty string replaces what the caller's
    // variable held, so one variable can serve several readings.
    if (error) *error = Utf8(query.GetError()->GetBuffer());
    CPtrArray<CAnyObject>* result = query.GetResult();
    // The cast is unchecked, so a text passed here must yield a class as its first result or
    // nothing at all. Null means an empty result array, not necessarily an error: a METHOD
    // statement gives null with an empty error text.
    return result->GetCount() ? static_cast<CClass*>(result->GetAt(0)) : nullptr;
  }

  // The class is named CDemo in each case, so a body can refer to its own class by that name, as
  // the m_Next field does in ArgumentsFieldsAndTypes.
  CClass* ReadBody(const std::string& body, std::string* error = nullptr) {
    return Read("<class name='CDemo'>" + body + "</class>", error);
  }

  // A registered class with fields of those names.
  CClass* RegisterWithFields(const char16_t* name, std::initializer_list<const char16_t*> fields) {
    // The fields get a name and nothing else, which is enough for a related_with element to find
    // them as its to_field.
    CClass* registered = Register(name);
    for (const char16_t* fieldName : fields) {
      auto* field = new CField;
      *field->GetName() = fieldName;
      registered->GetFields()->Append(field);
    }
    return registered;
  }

  // As a member it is installed before SetUp runs and withdrawn only after TearDown, so lookups by
  // name work for the whole test.
  testing::LanguageRegistryDouble m_Registry;
  CClass* m_Root = nullptr;
};

// "(none)" is the word the association cases use for a field that was not found.
std::string NameOf(CField* f) { return f ? Text(f->GetName()) : "(none)"; }

TEST_F(GNMLReaderTest, ClassAttributesAndParent) {
  // Registered before the reading, because an unknown parent name fails the whole descriptor.
  Register(u"CBase");
  std::string error;
  CClass* c = Read(
      "<class name='CDemo' title='Demo' description='About it' designer='d' creator='c' copyright='(c)' "
      "supportinfo='s' contactinfo='m' package='gnx.demo' module='gnxdemo' platform='WinNT;WinCE' version='2.3.372'>"
      "<protected><parent name='CBase'/></protected></class>",
      &error);
  ASSERT_NE(c, nullptr) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(Text(c->GetName()), "CDemo");
  EXPECT_EQ(Text(c->GetTitle()), "Demo");
  EXPECT_EQ(Text(c->GetDescription()), "About it");
  EXPECT_EQ(Text(c->GetPackage()), "gnx.demo");
  EXPECT_EQ(Text(c->GetModule()), "gnxdemo");
  CVersion* v = c->GetVersion();
  // Five attributes joined in one check: "d" + "c" + "(c)" + "s" + "m" gives "dc(c)sm". One left
  // unset or swapped with another changes the string.
  EXPECT_EQ(Text(v->GetDesigner()) + Text(v->GetCreator()) + Text(v->GetCopyright()) + Text(v->GetSupportInfo()) +
                Text(v->GetContactInfo()),
            "dc(c)sm");
  EXPECT_EQ(Text(v->GetPlatform()), "WinNT;WinCE");
  EXPECT_EQ(Utf8(v->GetVersion().GetBuffer()), "2.3.372");
  ASSERT_NE(c->GetParent(), nullptr);
  EXPECT_EQ(Text(c->GetParent()->GetName()), "CBase");
  // The access comes from the section that encloses the parent element, here protected; the
  // element itself has no attribute for it.
  EXPECT_EQ(c->GetInheritanceAccess(), CAnyMetadata::kProtected);

  // Without a parent element the root is the parent; the root itself has none.
  CClass* plain = Read("<class name='CPlain'></class>");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetParent(), m_Root);
  CClass* root = Read("<class name='CAnyObject'></class>");
  ASSERT_NE(root, nullptr);
  // Reading a name that is already registered builds a new class when the registered one has no
  // arguments. With arguments the registered object comes back instead, see
  // RegisteredClassWithArgumentsIsReturnedAsItIs.
  EXPECT_NE(root, m_Root);
  EXPECT_EQ(root->GetParent(), nullptr);
  EXPECT_EQ(Text(root->GetName()), "CAnyObject");
}

TEST_F(GNMLReaderTest, ParentMustBeRegisteredFirst) {
  const std::string text = "<class name='CDerived'><public><parent name='CLater'/></public></class>";
  std::string error;
  // The same text is read twice, and only the registry changes in between. The parent is looked up
  // at each reading, so the earlier failure leaves nothing behind that blocks the second.
  EXPECT_EQ(Read(text, &error), nullptr);
  EXPECT_EQ(error, "ERROR: Parent class is incorrect! Class name '%S' is not identifier or not exist");
  CClass* later = Register(u"CLater");
  CClass* derived = Read(text, &error);
  ASSERT_NE(derived, nullptr) << error;
  EXPECT_EQ(derived->GetParent(), later);
  EXPECT_EQ(derived->GetInheritanceAccess(), CAnyMetadata::kPublic);
}

// Follows each field to its place: those in the arguments section go to the class's arguments,
// those in scope sections to its fields. A type element nested in another becomes an argument of
// the outer type.
TEST_F(GNMLReaderTest, ArgumentsFieldsAndTypes) {
  std::string error;
  CClass* c = ReadBody(
      "<arguments><field name='T'><type name='long'/></field></arguments>"
      "<public><field name='m_Geo' db_type='geo'><type name='CRef'><type name='CGeoType' namespace='gnx'/></type>"
      "</field></public>"
      "<private><field name='m_Next'><type name='CDemo' style='ref' const='true'/></field>"
      "<field name='m_Map'><type name='CVector'><type name='class'/><type name='CRef'><type name='CNode'/></type></type>"
      "</field></private>",
      &error);
  ASSERT_NE(c, nullptr) << error;
  ASSERT_EQ(c->GetArguments()->GetCount(), 1u);
  EXPECT_EQ(Text(c->GetArguments()->GetAt(0)->GetName()), "T");
  // The T field is not counted here: m_Geo from the public section comes first, then m_Next and
  // m_Map from the private one, in text order.
  ASSERT_EQ(c->GetFields()->GetCount(), 3u);

  CField* geo = c->GetFields()->GetAt(0);
  EXPECT_EQ(Text(geo->GetName()), "m_Geo");
  EXPECT_EQ(geo->GetAccess(), CAnyMetadata::kPublic);
  EXPECT_EQ(Utf8(geo->GetDBType().GetBuffer()), "geo");
  EXPECT_EQ(geo->GetOwner().Get(), c);
  CType* ref = geo->GetType();
  EXPECT_EQ(Text(ref->GetName()), "CRef");
  ASSERT_EQ(ref->GetArgumentCount(), 1u);
  EXPECT_EQ(Text(ref->GetArgument(0)->GetName()), "CGeoType");
  EXPECT_EQ(Text(ref->GetArgument(0)->GetNamespace()), "gnx");

  CField* next = c->GetFields()->GetAt(1);
  EXPECT_EQ(next->GetAccess(), CAnyMetadata::kPrivate);
  EXPECT_EQ(next->GetType()->GetStyle(), CType::kRefStyle);
  EXPECT_TRUE(next->GetType()->GetConst());

  // The nesting reads as CVector of class and CRef of CNode: two arguments at the outer level, and
  // one more inside the second. CNode is not registered, which is accepted for a nested type.
  CType* map = c->GetFields()->GetAt(2)->GetType();
  ASSERT_EQ(map->GetArgumentCount(), 2u);
  EXPECT_EQ(Text(map->GetArgument(0)->GetName()), "class");
  ASSERT_EQ(map->GetArgument(1)->GetArgumentCount(), 1u);
  EXPECT_EQ(Text(map->GetArgument(1)->GetArgument(0)->GetName()), "CNode");
}

// Style and flag values are matched in any case. A true child_node is stored as one more database
// type, while a false one adds nothing. Repeated database types are kept once: 'geo' 'Inscription'
// 'geo' reads back as "geo inscription".
TEST_F(GNMLReaderTest, FieldFlags) {
  struct TCase {
    std::string attributes;
    int style;
    std::string dbTypes;
    bool calculated;
  } cases[] = {
      {"", CField::kNormal, "", false},
      {"style='static' child_node='false' calculated='false'", CField::kStatic, "", false},
      {"style='Mutable' calculated='TRUE'", CField::kMutable, "", true},
      {"child_node='true'", CField::kNormal, "child_node", false},
      {"db_type='geo' 'Inscription' 'geo'", CField::kNormal, "geo inscription", false},
  };
  for (const TCase& t : cases) {
    std::string error;
    // The attributes are pasted in after the name, and an empty string leaves the field with its
    // defaults: normal style, no database types, not calculated.
    CClass* c = ReadBody("<public><field name='m_A' " + t.attributes + "><type name='long'/></field></public>", &error);
    ASSERT_NE(c, nullptr) << t.attributes << " " << error;
    CField* f = c->GetFields()->GetAt(0);
    EXPECT_EQ(f->GetStyle(), t.style) << t.attributes;
    EXPECT_EQ(Utf8(f->GetDBType().GetBuffer()), t.dbTypes) << t.attributes;
    EXPECT_EQ(f->GetCalculated(), t.calculated) << t.attributes;
  }
}

// Language 2 matches lang_id 'en', so "Name" is kept although a 'ua' alias follows it. With only a
// 'ru' alias nothing is stored and the field's own name, m_A, is the answer. The unlisted id 'xx'
// counts as the active language, so "Other" is kept.
TEST_F(GNMLReaderTest, OnlyTheActiveLanguagesAliasIsKept) {
  // Has to be alive both while the text is read, when aliases are chosen, and when GetAlias asks
  // for the current language.
  FixedLanguage language(2);
  struct TCase {
    std::string aliases;
    std::string kept;
  } cases[] = {
      {"<alias lang_id='ru' value='Имя'/><alias lang_id='en' value='Name'/><alias lang_id='ua' value='Ім’я'/>", "Name"},
      {"<alias lang_id='ru' value='Имя'/>", "m_A"},
      {"<alias lang_id='xx' value='Other'/>", "Other"},
  };
  for (const TCase& t : cases) {
    std::string error;
    CClass* c = ReadBody("<public><field name='m_A'>" + t.aliases + "<type name='long'/></field></public>", &error);
    ASSERT_NE(c, nullptr) << error;
    CString alias;
    c->GetFields()->GetAt(0)->GetAlias(alias, kCurrentLanguage, true);
    EXPECT_EQ(Utf8(alias.GetBuffer()), t.kept) << t.aliases;
  }
}

// A type element belongs to the element that encloses it: directly in the method it is the result
// type, inside a param it is that argument's type. Defaults are kept as text, so '1' reads back as
// "1".
TEST_F(GNMLReaderTest, Methods) {
  std::string error;
  CClass* c = ReadBody(
      "<public><method name='Get' style='virtual' const='true' abstract='true'><type name='long'/>"
      "<param name='a' default='1'><type name='long'/></param>"
      "<param name='b' default='x'><type name='CRef'><type name='CString'/></type></param></method>"
      "<field name='m_After'><type name='long'/></field></public>",
      &error);
  ASSERT_NE(c, nullptr) << error;
  ASSERT_EQ(c->GetMethods()->GetCount(), 1u);
  CMethod* m = c->GetMethods()->GetAt(0);
  EXPECT_EQ(Text(m->GetName()), "Get");
  EXPECT_EQ(m->GetStyle(), CMethod::kVirtual);
  EXPECT_TRUE(m->GetConst());
  EXPECT_TRUE(m->GetAbstract());
  EXPECT_EQ(m->GetAccess(), CAnyMetadata::kPublic);
  EXPECT_EQ(Text(m->GetType()->GetName()), "long");
  ASSERT_EQ(m->GetArguments()->GetCount(), 2u);
  EXPECT_EQ(Text(m->GetArguments()->GetAt(0)->GetName()), "a");
  EXPECT_EQ(Text(m->GetArguments()->GetAt(0)->GetDefault()), "1");
  CField* b = m->GetArguments()->GetAt(1);
  EXPECT_EQ(Text(b->GetDefault()), "x");
  EXPECT_EQ(Text(b->GetType()->GetName()), "CRef");
  EXPECT_EQ(b->GetType()->GetArgumentCount(), 1u);
  // The method's delimiter ends it: the field after it is the class's.
  ASSERT_EQ(c->GetFields()->GetCount(), 1u);
  EXPECT_EQ(Text(c->GetFields()->GetAt(0)->GetName()), "m_After");
}

// Null comes back for two different reasons: a refused text files no class, and the METHOD and SQL
// statements are accepted but describe none. In the last case even the complete first class is not
// returned, because the text after it is refused.
TEST_F(GNMLReaderTest, ErrorsAndStatementsWithoutAClass) {
  struct TCase {
    std::string text;
    std::string error;
  } cases[] = {
      {"<class name='CDemo'><public><field name='m_A'><type name='Foo'/></field></public></class>", "Unknown type: Foo"},
      {"<class name='CDemo' version='1.0a'></class>",
       "ERROR: Version is incorrect! Need like this '1.0.1' or '2.3.372'"},
      {"<METHOD> long Get(long);</METHOD>", ""},
      {"<SQL></SQL>", ""},
      {"<class name='CDemo'></class><class name='CDemo'></class>", "ERROR: '<' is unknown identifier"},
  };
  for (const TCase& t : cases) {
    std::string error;
    EXPECT_EQ(Read(t.text, &error), nullptr) << t.text;
    EXPECT_EQ(error, t.error) << t.text;
  }
  // The class's own name is a known type at the top.
  EXPECT_NE(Read("<class name='CNode'><public><field name='m_Next'><type name='CNode'/></field></public></class>"),
            nullptr);
}

// A registered class that has arguments is protected from being read over: neither the title nor
// the field of the text reaches it. The result is non-null and the error text is set as well, so
// callers can't take a returned class as proof of success.
TEST_F(GNMLReaderTest, RegisteredClassWithArgumentsIsReturnedAsItIs) {
  CClass* generic = Register(u"CGeneric");
  auto* argument = new CField;
  *argument->GetName() = u"T";
  generic->GetArguments()->Append(argument);
  std::string error;
  EXPECT_EQ(Read("<class name='CGeneric' title='Other'><public><field name='m_X'><type name='long'/></field></public>"
                 "</class>",
                 &error),
            generic);
  EXPECT_NE(error, "");
  EXPECT_TRUE(generic->GetFields()->IsEmpty());
  EXPECT_EQ(Text(generic->GetTitle()), "");
}

// Checking a descriptor files its class exactly as running it does.
TEST_F(GNMLReaderTest, CheckingADescriptorFilesItsClass) {
  std::u16string wide =
      Wide("<class name='CChecked'><public><field name='m_A'><type name='long'/></field></public></class>");
  CQuery query(wide.c_str(), false);
  CQueryContext node;
  EXPECT_TRUE(m_Language->CheckQuery(&query, node));
  ASSERT_EQ(query.GetResult()->GetCount(), 1u);
  // A checked cast, so a result of another type fails the next assertion instead of being read as
  // a class.
  auto* checked = dynamic_cast<CClass*>(query.GetResult()->GetAt(0));
  ASSERT_NE(checked, nullptr);
  EXPECT_EQ(Text(checked->GetName()), "CChecked");
  EXPECT_NE(checked->GetField(CString(u"m_A")), nullptr);
}

// Each reading starts afresh: nothing of the previous class is seen.
TEST_F(GNMLReaderTest, EveryReadingHasItsOwnContext) {
  // Both readings go through the same m_Language. The second class must not pick up m_A, and the
  // first must still hold it afterwards.
  CClass* first = ReadBody("<public><field name='m_A'><type name='long'/></field></public>");
  CClass* second = Read("<class name='COther'></class>");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_TRUE(second->GetFields()->IsEmpty());
  EXPECT_EQ(first->GetFields()->GetCount(), 1u);
}

TEST_F(GNMLReaderTest, TheProcessCartridgeReadsDescriptors) {
  // Starts with old text to show that a successful reading empties the caller's error; the failing
  // one below fills it and returns null.
  CString error(u"old");
  CClass* c = CGNML::ReadDescriptor(CString(u"<class name='CRead'></class>"), error);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Text(c->GetName()), "CRead");
  EXPECT_TRUE(error.IsEmpty());
  EXPECT_EQ(CGNML::ReadDescriptor(CString(u"<class name=CRead></class>"), error), nullptr);
  EXPECT_EQ(Utf8(error.GetBuffer()), "ERROR: 'CRead' is unknown identifier");
  // The kernel state outlives this test's heap: let the cartridge go with it.
  g_KernelState->m_DescriptorLanguage.Remove();
}

// The association's classes are set while executing, its fields after execution, so a
// related_with element may come before the fields it names; the last element's
// destination class wins and every field name is looked up against that final state.
TEST_F(GNMLReaderTest, RelatedWithFillsTheAssociation) {
  // Each destination class has a field name the other lacks, so the field found tells which class
  // it was looked up in.
  CClass* dest = RegisterWithFields(u"CDest", {u"m_ID"});
  CClass* other = RegisterWithFields(u"COther", {u"m_Code"});
  const std::string fields =
      "<field name='m_DestID'><type name='long'/></field><field name='m_OtherID'><type name='long'/></field>";
  // In the last case both by_field names exist, so the origin ends as m_DestID. COther has no
  // m_ID, so the second to_field finds nothing and the target stays m_Code from the first element.
  // In the second case 'cdest' still finds CDest, since class names are looked up without regard
  // to case.
  struct TCase {
    std::string body;
    CClass* destination;
    const char* origin;
    const char* target;
  } cases[] = {
      {"<related_with name='CDest' by_field='m_DestID' to_field='m_ID'/>" + fields, dest, "m_DestID", "m_ID"},
      // Field names compare exactly.
      {fields + "<related_with name='cdest' by_field='M_DESTID' to_field='m_id'/>", dest, "(none)", "(none)"},
      {"<related_with name='CDest' by_field='m_DestID' to_field='m_Missing'/>" + fields, dest, "m_DestID", "(none)"},
      {"<related_with name='CDest' by_field='m_None' to_field='m_ID'/>" + fields, dest, "(none)", "m_ID"},
      {"<related_with name='CDest' by_field='m_DestID' to_field='m_ID'/>"
       "<related_with name='COther' by_field='m_OtherID' to_field='m_Code'/>" + fields,
       other, "m_OtherID", "m_Code"},
      // The first to_field names no field of the final destination class; the last one found wins.
      {"<related_with name='COther' by_field='m_OtherID' to_field='m_Code'/>"
       "<related_with name='COther' by_field='m_DestID' to_field='m_ID'/>" + fields,
       other, "m_DestID", "m_Code"},
  };
  for (const TCase& c : cases) {
    std::string error;
    CClass* read = ReadBody("<public>" + c.body + "</public>", &error);
    ASSERT_NE(read, nullptr) << error << " " << c.body;
    ASSERT_TRUE(read->GetAssociationRef().IsExist()) << c.body;
    CAssociation* association = read->GetAssociation();
    EXPECT_EQ(association->GetOriginClass(), read) << c.body;
    EXPECT_EQ(association->GetDestinationClass(), c.destination) << c.body;
    // The very field objects of the two classes.
    CString origin = testing::Wide(c.origin).c_str(), target = testing::Wide(c.target).c_str();
    // For "(none)" GetField finds no such field and returns null, so the same comparison also
    // covers the cases where the association has no field.
    EXPECT_EQ(association->GetOriginField(), read->GetField(origin)) << c.body;
    EXPECT_EQ(association->GetDestinationField(), c.destination->GetField(target)) << c.body;
    EXPECT_EQ(NameOf(association->GetOriginField()), c.origin) << c.body;
    EXPECT_EQ(NameOf(association->GetDestinationField()), c.target) << c.body;
  }

  // An empty class name sets nothing: the class gets no association record.
  CClass* plain = ReadBody("<public><related_with name='' by_field='' to_field=''/>" + fields + "</public>");
  // The empty name is no error: the class is still read, only without an association.
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->GetAssociationRef().IsExist());
}

}  // namespace
}  // namespace gnx
