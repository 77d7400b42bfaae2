/*
 * Round-trip checks for class text: a descriptor is parsed into a CClass, written out again and
 * parsed once more, and both the two classes and the two texts are compared. The fixture fills a
 * registry double with the classes that the descriptors name, and its Read and Write helpers drive
 * the same language object in the two directions. The ExpectSame functions go down from class to
 * fields to types and carry a path string, so that a failure says where the difference lies.
 * Further tests pin the exact text of an empty class, a method and an association, and one hands
 * the written text to an external XML parser.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "gnml_fixture.h"
#include "gnx/association.h"
#include "gnx/class.h"
#include "gnx/method.h"

namespace gnx {
namespace {

using testing::Utf8;
using testing::Wide;

// Kernel descriptors in their one-line form (the makers' attributes shortened).
const char* const kKernelDescriptors[] = {
    "<class name='CAnyObject' title='Any Object' description='Parent class for all classes registered in GNX' "
    "designer='d' creator='c' copyright='(c)' supportinfo='s' contactinfo='m' package='gnx.database.kernel' "
    "module='gnxobject' platform='Win9x;WinNT;WinCE' version='1.0.0'> <private> <field name='m_ObjectID'> "
    "<type name='CObjectID'/> </field> <field name='m_Events'> <type name='CPtr'> <type name='CAnyEvent'/> "
    "</type> </field> <field name='m_PtrCount'> <type name='short'/> </field> <field name='m_RefCount'> "
    "<type name='ushort'/> </field> </private> </class>",
    "<class name='CString' title='String' description='This class is used for unicode and ansi string value "
    "storing' designer='d' creator='c' copyright='(c)' supportinfo='s' contactinfo='m' package='gnx.datatype' "
    "module='gnxstring' platform='Win9x;WinNT;WinCE' version='1.0.0'> <public> <parent name='CAnyDomain'/> "
    "</public> <private> <field name='m_Buffer'> <type name='wchar' style='out'/> </field> <field "
    "name='m_BufferAnsi'> <type name='char' style='out'/> </field> <field name='m_BufferSize'> <type "
    "name='ulong'/> </field> <field name='m_Length'> <type name='ulong'/> </field> </private> </class>",
    "<class name='CAnyDictionary' title='Dictionary' description='Container with quick accass by key; quick "
    "addition, insertion and deletion, and slow serial access' designer='d' creator='c' copyright='(c)' "
    "supportinfo='s' contactinfo='m' package='gnx.datatype' module='gnxdictionary' platform='Win9x;WinNT;WinCE' "
    "version='1.0.0'> <public> <parent name='CAnyCollection'/> </public> <private> <field name='m_Size'> <type "
    "name='ulong'/> </field> <field name='m_Count'> <type name='ulong'/> </field> <field name='m_CaseSensitive'> "
    "<type name='CBoolean'/> </field> <field name='m_MultySet'> <type name='CBoolean'/> </field> <field "
    "name='m_Nodes'> <type name='CMemoryBuffer'> <type name='CRef'> <type name='CNode'/> </type> </type> "
    "</field> </private> </class>",
    "<class name='CAnyNameRef' title='Name Reference' description='Class implements referencing DB objects by "
    "name' designer='d' creator='c' copyright='(c)' supportinfo='s' contactinfo='m' package='gnx.datatype' "
    "module='gnxnameref' platform='Win9x;WinNT;WinCE' version='1.0.0'> <public> <parent name='CAnyObject'/> "
    "</public> <public> <field name='m_Path'> <type name='CString'/> </field> </public> </class>",
    "<class name='CGNML' title='GNML 1.0' description='Class is used for getting metadatas from XML description' "
    "designer='d' creator='c' copyright='(c)' supportinfo='s' contactinfo='m' package='gnx.extension.language' "
    "module='gnxdefault' platform='Win9x;WinNT;WinCE' version='1.0.0'> <public> <parent name='CAnyLanguage'/> "
    "</public> <private> </private> </class>",
    "<class name='CPackage' title='Package' description='This class allows to group a set of data by certain "
    "creteria' designer='d' creator='c' copyright='(c)' supportinfo='s' contactinfo='m' package='gnx.database' "
    "module='gnxpackage' platform='Win9x;WinNT;WinCE' version='1.0.0'> <public> <parent name='CAnyMetadata'/> "
    "</public> <private> <field name='m_Objects' child_node='true'> <type name='CAnyArray'/> </field> <field "
    "name='m_Packages' child_node='true'> <type name='CAnyArray'/> </field> </private> </class>",
    "<class name='CTable' title='Table' description='Class implements relational table' designer='d' creator='c' "
    "copyright='(c)' supportinfo='s' contactinfo='m' package='gnx.database.query' module='gnxtable' platform='' "
    "version='1.0.0'> <public> <parent name='CAnyObject'/> </public> <protected> <field name='m_Name'> <type "
    "name='CRef'> <type name='CString'/> </type> </field> <field name='m_CurrentRecord' calculated='true'> <type "
    "name='ulong'/> </field> </protected> </class>",
    "<class name='CClass' title='Class' description='This metadata class contains information about class' "
    "designer='d' creator='c' copyright='(c)' supportinfo='s' contactinfo='m' package='gnx.database.metadata' "
    "module='gnxclass' platform='Win9x;WinNT;WinCE' version='1.0.0'> <public> <parent name='CAnyMetadata'/> "
    "</public> <private> <field name='m_UserDefined'> <type name='bool'/> </field> <field name='m_Deep' "
    "style='static'> <type name='ulong'/> </field> </private> </class>",
};

// Tests read through Read, which gives null on refusal, and write through Write. A test registers
// only the classes it needs beyond those of SetUp, as AssociationLine does with CDest.
class GNMLRoundTripTest : public testing::GNMLTest {
 protected:
  void SetUp() override {
    // This override hides the base fixture's SetUp from gtest, so it has to be called by hand
    // before anything else is prepared.
    GNMLTest::SetUp();
    // The first five are the parents that the kernel descriptors name: CString derives from
    // CAnyDomain, for example, and CPackage from CAnyMetadata. CAnyArray serves as both parent and
    // association target of CFull. A new descriptor with another parent needs its name added here.
    for (const char16_t* name : {u"CAnyObject", u"CAnyDomain", u"CAnyCollection", u"CAnyLanguage", u"CAnyMetadata",
                                 u"CAnyArray", u"CAnyEvent"}) {
      auto* registered = new CClass;
      // The same name goes into the class and into the registry key, so a class found by name also
      // reports that name.
      registered->SetName(name);
      m_Registry.AddClass(name, registered);
    }
  }

  // Runs the text as a query and returns its first result, or null when the query produced none;
  // the query's error text is copied out in either case. The cast is unchecked and relies on
  // callers passing class descriptors only. Callers go on using the class after the local query is
  // gone.
  CClass* Read(const std::u16string& text, std::string* error) {
    CQuery query(text.c_str(), false);
    m_Language->RunQuery(&query);
    *error = Utf8(query.GetError()->GetBuffer());
    CPtrArray<CAnyObject>* result = query.GetResult();
    return result->GetCount() ? static_cast<CClass*>(result->GetAt(0)) : nullptr;
  }
  // The conversion to std::u16string copies the characters, so the text does not depend on the
  // CString that GetSource handed back.
  std::u16string Write(CClass* c) { return m_Language->GetSource(c).GetBuffer(); }

  testing::LanguageRegistryDouble m_Registry;
};

// Compares two type trees node by node, descending into the arguments in order. For m_Nodes of
// CAnyDictionary that means CMemoryBuffer, then CRef, then CNode, all reported under the same
// field path.
void ExpectSameType(CType* a, CType* b, const std::string& where) {
  EXPECT_EQ(Utf8(a->GetName()->GetBuffer()), Utf8(b->GetName()->GetBuffer())) << where;
  EXPECT_EQ(a->GetStyle(), b->GetStyle()) << where;
  EXPECT_EQ(a->GetConst(), b->GetConst()) << where;
  EXPECT_EQ(Utf8(a->GetNamespace()->GetBuffer()), Utf8(b->GetNamespace()->GetBuffer())) << where;
  // Has to be an assertion, since the loop indexes b by a's count. It leaves this call only; the
  // caller carries on with its next comparison.
  ASSERT_EQ(a->GetArgumentCount(), b->GetArgumentCount()) << where;
  for (uint32_t i = 0; i < a->GetArgumentCount(); ++i) ExpectSameType(a->GetArgument(i), b->GetArgument(i), where);
}

// Pairs the fields by position, so the same fields in another order count as a difference. It
// serves both the class arguments and the class fields, which share the element type.
void ExpectSameFields(CArray<CField>* a, CArray<CField>* b, const std::string& where) {
  ASSERT_EQ(a->GetCount(), b->GetCount()) << where;
  for (uint32_t i = 0; i < a->GetCount(); ++i) {
    CField* x = a->GetAt(i);
    CField* y = b->GetAt(i);
    // Gives paths such as "CString.m_Buffer", or "CFull arguments.T" for a class argument.
    std::string at = where + "." + Utf8(x->GetName()->GetBuffer());
    EXPECT_EQ(Utf8(x->GetName()->GetBuffer()), Utf8(y->GetName()->GetBuffer())) << at;
    EXPECT_EQ(x->GetAccess(), y->GetAccess()) << at;
    EXPECT_EQ(x->GetStyle(), y->GetStyle()) << at;
    EXPECT_EQ(Utf8(x->GetDBType().GetBuffer()), Utf8(y->GetDBType().GetBuffer())) << at;
    EXPECT_EQ(x->GetCalculated(), y->GetCalculated()) << at;
    // GetAlias fills a string passed to it, so each side gets its own. Both sides are asked with
    // the same arguments, so a field without an alias is still compared like for like.
    CString aliasX, aliasY;
    x->GetAlias(aliasX, kCurrentLanguage, true);
    y->GetAlias(aliasY, kCurrentLanguage, true);
    EXPECT_EQ(Utf8(aliasX.GetBuffer()), Utf8(aliasY.GetBuffer())) << at;
    ExpectSameType(x->GetType(), y->GetType(), at);
  }
}

// Compares what a class carries apart from its methods, which MethodText checks on its own. The
// checks are mostly non-fatal, so that one run shows every attribute that differs.
void ExpectSameClass(CClass* a, CClass* b) {
  std::string where = Utf8(a->GetName()->GetBuffer());
  auto text = [](const CString* t) { return Utf8(t->GetBuffer()); };
  EXPECT_EQ(text(a->GetName()), text(b->GetName()));
  EXPECT_EQ(text(a->GetTitle()), text(b->GetTitle())) << where;
  EXPECT_EQ(text(a->GetDescription()), text(b->GetDescription())) << where;
  EXPECT_EQ(text(a->GetPackage()), text(b->GetPackage())) << where;
  EXPECT_EQ(text(a->GetModule()), text(b->GetModule())) << where;
  CVersion* va = a->GetVersion();
  CVersion* vb = b->GetVersion();
  EXPECT_EQ(text(va->GetPlatform()), text(vb->GetPlatform())) << where;
  // The five maker attributes are joined so that one check covers them; for the kernel descriptors
  // both sides give "dc(c)sm".
  EXPECT_EQ(text(va->GetDesigner()) + text(va->GetCreator()) + text(va->GetCopyright()) +
                text(va->GetSupportInfo()) + text(va->GetContactInfo()),
            text(vb->GetDesigner()) + text(vb->GetCreator()) + text(vb->GetCopyright()) +
                text(vb->GetSupportInfo()) + text(vb->GetContactInfo()))
      << where;
  EXPECT_EQ(Utf8(va->GetVersion().GetBuffer()), Utf8(vb->GetVersion().GetBuffer())) << where;
  // Compared as pointers: both reads must have resolved the parent's name to the same registered
  // object, not just to classes of equal name. Both are null for CAnyObject, which names no
  // parent, and then there is no inheritance access to compare.
  EXPECT_EQ(a->GetParent(), b->GetParent()) << where;
  if (a->GetParent()) { EXPECT_EQ(a->GetInheritanceAccess(), b->GetInheritanceAccess()) << where; }
  ExpectSameFields(a->GetArguments(), b->GetArguments(), where + " arguments");
  ExpectSameFields(a->GetFields(), b->GetFields(), where);
  // The reference is asked before GetAssociation is called, because that getter hands out an
  // object even for a class that had no association, as the orphan in AssociationLine shows. Only
  // the reference tells the two cases apart.
  ASSERT_EQ(a->GetAssociationRef().IsExist(), b->GetAssociationRef().IsExist()) << where;
  if (!a->GetAssociationRef().IsExist()) return;
  CAssociation* x = a->GetAssociation();
  CAssociation* y = b->GetAssociation();
  // An association may lack either field. "(none)" stands for null, so a field present on one side
  // only shows up as a difference instead of a crash.
  auto name = [](CField* f) { return f ? Utf8(f->GetName()->GetBuffer()) : std::string("(none)"); };
  // The destination class comes from the registry and must be the identical object. The origin
  // fields belong to two separately read classes, so the fields are compared by name.
  EXPECT_EQ(x->GetDestinationClass(), y->GetDestinationClass()) << where;
  EXPECT_EQ(name(x->GetOriginField()), name(y->GetOriginField())) << where;
  EXPECT_EQ(name(x->GetDestinationField()), name(y->GetDestinationField())) << where;
}

// Read, write, read again: the same class; and the second text is the first.
TEST_F(GNMLRoundTripTest, KernelDescriptorsReadWriteAndReadBack) {
  for (const char* descriptor : kKernelDescriptors) {
    std::string error;
    CClass* first = Read(Wide(descriptor), &error);
    ASSERT_NE(first, nullptr) << descriptor << "\n" << error;
    std::u16string written = Write(first);
    // The first read took a descriptor on one line; this one takes the writer's layout, with line
    // breaks and indentation between attributes and elements.
    CClass* second = Read(written, &error);
    ASSERT_NE(second, nullptr) << Utf8(written.c_str()) << "\n" << error;
    ExpectSameClass(first, second);
    // Equal texts alone would prove little: an attribute dropped by the writer would be missing
    // from both of them. The class comparison above catches that, and this one shows that the
    // writer's output is stable.
    EXPECT_EQ(Utf8(Write(second).c_str()), Utf8(written.c_str()));
  }
}

// The title holds a single quote, so its written form needs double quotes. The association names
// m_B before the section that declares that field, so by_field has to resolve to a field that
// comes later in the text. The empty to_field stands for no destination field.
TEST_F(GNMLRoundTripTest, ClassesWithEverythingTheTextCarries) {
  std::string error;
  CClass* first = Read(Wide("<class name='CFull' title=\"it's\" package='gnx.demo' version='3.2.1'>"
                            "<arguments><field name='T'><type name='long'/></field></arguments>"
                            "<protected><parent name='CAnyArray'/><related_with name='CAnyArray' by_field='m_B' to_field=''/>"
                            "</protected>"
                            "<public><field name='m_A' style='mutable' db_type='geo' calculated='true'>"
                            "<alias lang_id='ru' value='Поле'/><type name='CRef' const='true'><type name='CString' "
                            "style='out' namespace='gnx'/></type></field></public>"
                            "<private><field name='m_B'><type name='long'/></field></private>"
                            "<public><field name='m_C'><type name='CVector'><type name='CString'/><type "
                            "name='long'/></type></field></public></class>"),
                       &error);
  ASSERT_NE(first, nullptr) << error;
  std::u16string written = Write(first);
  CClass* second = Read(written, &error);
  ASSERT_NE(second, nullptr) << Utf8(written.c_str()) << "\n" << error;
  // ExpectSameClass would accept two unresolved origin fields, since both read "(none)"; this
  // makes sure that m_B was really found.
  ASSERT_NE(first->GetAssociation()->GetOriginField(), nullptr);
  ExpectSameClass(first, second);
  // Sections follow the runs of access: public, private, public.
  std::string text = Utf8(written.c_str());
  // The search starts behind the parent's protected section, so that what it finds is the section
  // opened for m_A.
  size_t publicOne = text.find("<public>", text.find("</protected>"));
  size_t privateOne = text.find("<private>");
  // If the public section were missing, publicOne would be npos, the largest size_t, and this
  // comparison would fail as well.
  EXPECT_LT(publicOne, privateOne);
  // Looks for the section of m_C, which must not be merged with that of m_A although the access is
  // the same. A missing private section fails here too, as a search from npos finds nothing.
  EXPECT_NE(text.find("<public>", privateOne), std::string::npos);
}

// Pins the layout to the character, CRLF line ends included. A class with nothing but a name still
// writes each of its attributes, the empty ones too, and a fresh version reads 1.0.0.
TEST_F(GNMLRoundTripTest, GoldenClassTexts) {
  auto* empty = new CClass;
  empty->SetName(u"CEmpty");
  EXPECT_EQ(Utf8(Write(empty).c_str()),
            "<class\r\n   name='CEmpty'\r\n   title=''\r\n   description=''\r\n   designer=''\r\n   creator=''\r\n"
            "   copyright=''\r\n   supportinfo=''\r\n   contactinfo=''\r\n   package=''\r\n   module=''\r\n"
            "   platform=''\r\n   version='1.0.0'>\r\n</class>");

  std::string error;
  CClass* geo = Read(Wide("<class name='CGeo'><public><parent name='CAnyObject'/></public><public><field "
                          "name='m_Geo' db_type='geo'><type name='CRef'><type name='CGeoType' namespace='gnx'/></type>"
                          "</field></public></class>"),
                     &error);
  ASSERT_NE(geo, nullptr) << error;
  std::string text = Utf8(Write(geo).c_str());
  // Only the end of the text is compared, as the attribute lines are pinned by the empty class
  // above. The parent keeps a section of its own even though the field that follows has the same
  // access.
  const std::string tail =
      "   version='1.0.0'>\r\n"
      "\r\n   <public>\r\n      <parent name='CAnyObject'/>\r\n   </public>\r\n"
      "\r\n   <public>\r\n"
      "      <field name='m_Geo' db_type='geo'>\r\n"
      "         <type name='CRef'>\r\n"
      "            <type name='CGeoType' namespace='gnx'/>\r\n"
      "         </type>\r\n"
      "      </field>\r\n"
      "   </public>\r\n</class>";
  // Keeps the subtraction below from wrapping: with a shorter text the unsigned difference would
  // be huge and substr would throw.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// Unlike the fields of a class, a parameter stays on one line together with its type, while the
// return type and each parameter start a new line. Methods are read only as part of a class, so
// the text is wrapped in one before it is read back.
TEST_F(GNMLRoundTripTest, MethodText) {
  std::string error;
  CClass* c = Read(Wide("<class name='CDemo'><public><method name='Get' style='virtual' const='true'><type "
                        "name='long'/><param name='a' default='1'><type name='long'/></param><param name='b' "
                        "default='x'><type name='CString'/></param></method></public></class>"),
                   &error);
  ASSERT_NE(c, nullptr) << error;
  ASSERT_EQ(c->GetMethods()->GetCount(), 1u);
  CString text = m_Language->GetSource(c->GetMethods()->GetAt(0));
  EXPECT_EQ(Utf8(text.GetBuffer()),
            "<method name='Get' style='virtual' const='true'>\r\n   <type name='long'/>\r\n   <param name='a' "
            "default='1'> <type name='long'/> </param>\r\n   <param name='b' default='x'> <type name='CString'/> "
            "</param>\r\n</method>");
  // The method reads back inside a class.
  std::u16string again = u"<class name='CAgain'><public>" + std::u16string(text.GetBuffer()) + u"</public></class>";
  CClass* back = Read(again, &error);
  ASSERT_NE(back, nullptr) << error;
  CMethod* m = back->GetMethods()->GetAt(0);
  EXPECT_EQ(m->GetStyle(), CMethod::kVirtual);
  ASSERT_EQ(m->GetArguments()->GetCount(), 2u);
  EXPECT_EQ(Utf8(m->GetArguments()->GetAt(1)->GetDefault()->GetBuffer()), "x");
  // Null gives an empty text instead of a failure. The casts pick the overload of GetSource; a
  // bare nullptr would be ambiguous.
  EXPECT_TRUE(m_Language->GetSource(static_cast<CMethod*>(nullptr)).IsEmpty());
  EXPECT_TRUE(m_Language->GetSource(static_cast<CClass*>(nullptr)).IsEmpty());
}

// An independent check of well-formedness: xmllint accepts every written class.
TEST_F(GNMLRoundTripTest, WrittenClassesAreWellFormedXml) {
  // The shell returns a non-zero status when it cannot start the program, so machines without it
  // skip the test instead of failing it.
  if (std::system("xmllint --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
  for (const char* descriptor : kKernelDescriptors) {
    std::string error;
    CClass* c = Read(Wide(descriptor), &error);
    ASSERT_NE(c, nullptr) << error;
    // A writable array, not a pointer to a literal, because mkstemp replaces the X characters in
    // place.
    char path[] = "/tmp/gnml_written_XXXXXX";
    int handle = mkstemp(path);
    ASSERT_GE(handle, 0);
    // mkstemp has already created the file; only its name is needed from here on, so the
    // descriptor is closed at once.
    close(handle);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before xmllint opens it.
    std::ofstream(path, std::ios::binary) << Utf8(Write(c).c_str());
    // Non-fatal on purpose of the next line: the temporary file is removed even when the check
    // fails.
    EXPECT_EQ(std::system((std::string("xmllint --noout ") + path + " 2>/dev/null").c_str()), 0) << descriptor;
    std::remove(path);
  }
}

// Takes one association through its states: both fields set, no destination field, no origin
// field. Then come a class that has an association but no parent, and one that has neither.
TEST_F(GNMLRoundTripTest, AssociationLine) {
  auto* dest = new CClass;
  dest->SetName(u"CDest");
  auto* id = new CField;
  *id->GetName() = u"m_ID";
  // The destination field has to be in place before CLink is read, since to_field is looked up by
  // name among the fields of CDest.
  dest->GetFields()->Append(id);
  m_Registry.AddClass(u"CDest", dest);
  std::string error;
  CClass* link = Read(Wide("<class name='CLink'><public><parent name='CAnyObject'/><related_with name='CDest' "
                           "by_field='m_DestID' to_field='m_ID'/></public><private><field name='m_DestID'><type "
                           "name='long'/></field></private></class>"),
                      &error);
  ASSERT_NE(link, nullptr) << error;
  std::string text = Utf8(Write(link).c_str());
  // The association line belongs in the parent's section, directly after the parent, and not with
  // the field it refers to.
  EXPECT_NE(text.find("   version='1.0.0'>\r\n\r\n   <public>\r\n      <parent name='CAnyObject'/>\r\n"
                      "      <related_with name='CDest' by_field='m_DestID' to_field='m_ID'/>\r\n   </public>\r\n"
                      "\r\n   <private>\r\n"),
            std::string::npos)
      << text;
  // The destination must be the very objects registered above, while the origin must be the field
  // of the class just read and not that of link. The error string is captured by reference, and
  // the read in the argument runs first, so the message is that of the latest read.
  auto expectAssociation = [&](CClass* c, CField* target) {
    ASSERT_NE(c, nullptr) << error;
    CAssociation* association = c->GetAssociation();
    EXPECT_EQ(association->GetDestinationClass(), dest);
    ASSERT_NE(association->GetOriginField(), nullptr);
    EXPECT_EQ(association->GetOriginField(), c->GetField(CString(u"m_DestID")));
    EXPECT_EQ(association->GetDestinationField(), target);
  };
  expectAssociation(Read(Write(link), &error), id);

  // Without a destination field to_field is written empty and reads back as none.
  link->GetAssociation()->SetDestinationField(nullptr);
  text = Utf8(Write(link).c_str());
  EXPECT_NE(text.find("<related_with name='CDest' by_field='m_DestID' to_field=''/>"), std::string::npos) << text;
  expectAssociation(Read(Write(link), &error), nullptr);

  // No line without an origin field, and none without a parent.
  link->GetAssociation()->SetOriginField(nullptr);
  EXPECT_EQ(Utf8(Write(link).c_str()).find("related_with"), std::string::npos);
  // Destination class and origin field are both set here, so only the missing parent can account
  // for the missing line.
  auto* orphan = new CClass;
  orphan->SetName(u"COrphan");
  orphan->GetAssociation()->SetDestinationClass(dest);
  orphan->GetAssociation()->SetOriginField(id);
  EXPECT_EQ(Utf8(Write(orphan).c_str()).find("related_with"), std::string::npos);
  // Writing a class without an association attaches none.
  auto* bare = new CClass;
  bare->SetName(u"CBare");
  // The text is dropped, as only the side effect matters. The check below goes through the
  // reference because GetAssociation would itself hand out an object.
  Write(bare);
  EXPECT_FALSE(bare->GetAssociationRef().IsExist());
}

}  // namespace
}  // namespace gnx
