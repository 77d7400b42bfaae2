#include <gtest/gtest.h>

#include <random>
#include <string>

#include "gnml_fixture.h"
#include "gnx/class.h"

namespace gnx {
namespace {

using testing::GNMLTest;
using testing::Utf8;

constexpr char kAccepted[] = "";

// The one-line form of a descriptor, with every attribute of the class element.
const std::string kFull =
    "<class name='CDemo' title='Demo' description='A demo class' designer='d' creator='c' copyright='(c)' "
    "supportinfo='s' contactinfo='m' package='gnx.demo' module='gnxdemo' platform='Win9x;WinNT;WinCE' "
    "version='1.0.0'> <public> <parent name='CAnyObject'/> </public> <private> "
    "<field name='m_Count' style='static' db_type='geo' 'inscription' child_node='true' calculated='false'>"
    "<alias lang_id='en' value='Count'/><type name='long' style='out' const='true' namespace='gnx'/></field> "
    "<field name='m_Items'><type name='CRef'><type name='CString'/></type></field> "
    "<method name='Get' style='virtual' const='true' abstract='false'><type name='long'/>"
    "<param name='a' default='1'><type name='long'/></param><param name='b'></param></method> "
    "</private> </class>";

class GNMLGrammarTest : public GNMLTest {
 protected:
  void SetUp() override {
    GNMLTest::SetUp();
    auto* root = new CClass;
    root->SetName(u"CAnyObject");
    m_Registry.AddClass(u"CAnyObject", root);
  }
  testing::LanguageRegistryDouble m_Registry;
};

TEST_F(GNMLGrammarTest, RegistersTheRulesAndMessages) {
  m_Language->PrepareGrammar();
  EXPECT_EQ(m_Language->GetCommands()->GetCount(), 83u);
  struct TRuleText {
    const char16_t* name;
    const char* text;
    const char* need;
    const char* incorrect;
  };
  const TRuleText rules[] = {
      {u"gxm_type_define",
       "<TYPE  NAME=gxm_type_name  [STYLE=gxm_type_style]  [CONST=gxm_type_const]  "
       "[NAMESPACE=gxm_type_namespace][gxm_type_delimiter>] |[> [gxm_type_list] <gxm_type_delimiter TYPE>]",
       "Syntax error", "Syntax error"},
      // The second pair for the package replaces the first; an empty incorrect text
      // makes both texts the missing one.
      {u"gxm_class_package", "", "Need package name", "Need package name"},
      {u"gxm_class_version", "", "Need class version", "Version is incorrect! Need like this '1.0.1' or '2.3.372'"},
      {u"gxm_class_platform", "", "'gxm_class_platform' this identifier is waiting",
       "'gxm_class_platform' this identifier is waiting"},
      {u"", "gxm_class | gxm_sysmethod | gxm_sqlquery", "Syntax error", "Syntax error"},
  };
  for (const TRuleText& r : rules) {
    CCommand* rule = m_Language->FindRule(CString(r.name));
    ASSERT_NE(rule, nullptr) << Utf8(r.name);
    EXPECT_EQ(Utf8(rule->GetRule()->GetBuffer()), r.text);
    EXPECT_EQ(Utf8(rule->GetHint()->GetBuffer()), r.need) << Utf8(r.name);
    EXPECT_EQ(Utf8(rule->GetMessage()->GetBuffer()), r.incorrect) << Utf8(r.name);
  }
  EXPECT_EQ(m_Language->FindRule(CString(u"gxm_field_right")), nullptr);
  EXPECT_EQ(Utf8(m_Language->GetExtensions().GetBuffer()), "gxm;xml");
  EXPECT_FALSE(m_Language->IsTypeSourcer());
  EXPECT_TRUE(m_Language->IsFieldSourcer() && m_Language->IsMethodSourcer() && m_Language->IsClassSourcer());
}

TEST_F(GNMLGrammarTest, DescriptorTexts) {
  const std::string kVersionError = "ERROR: Version is incorrect! Need like this '1.0.1' or '2.3.372'";
  const std::string kParentError = "ERROR: Parent class is incorrect! Class name '%S' is not identifier or not exist";
  struct TCase {
    std::string text;
    std::string error;
  } cases[] = {
      {kFull, kAccepted},
      {"<class name='CDemo'></class>", kAccepted},
      // Keywords and tag names in any case; values in either quote, the other inside.
      {"<CLASS Name=\"CDemo\" TITLE=\"it's\" Version='1.0.0'><Public><PARENT NAME='canyobject'/></PUBLIC></Class>",
       kAccepted},
      {"<class name='CDemo' title='say \"hi\"'></class>", kAccepted},
      // Comments: "<--" ... "-->" and "//" to the line end; "<!--" is read as words.
      {"<-- a <class> note --><class name='CDemo'> // a line note\r\n</class>", kAccepted},
      {"<!-- note --><class name='CDemo'></class>", "ERROR: '!' is unknown identifier"},
      // An unquoted value, attributes out of order, an unclosed attribute list.
      {"<class name=CDemo></class>", "ERROR: 'CDemo' is unknown identifier"},
      {"<class name='CDemo' version='1.0.0' package='p'></class>", "ERROR: 'package' is unknown identifier"},
      {"<class name='CDemo' <public></public></class>", "ERROR: '<' is unknown identifier"},
      // A line end ends a string: the rest of the line is a second string.
      {"<class name='CDemo' title='a\nb'></class>", "ERROR: 'b' is unknown identifier"},
      // One statement per text.
      {"<class name='CA'></class><class name='CB'></class>", "ERROR: '<' is unknown identifier"},
      // A refused string word is reported with its opening quote.
      {"<class name='1x'></class>", "ERROR: ''1x' is unknown identifier"},
      // Versions: only digits and dots.
      {"<class name='CDemo' version='1.0a'></class>", kVersionError},
      {"<class name='CDemo' version='1..0'></class>", kAccepted},
      // Parents: a registered class or nothing.
      {"<class name='CDemo'><public><parent name='CMissing'/></public></class>", kParentError},
      {"<class name='CDemo'><public><parent name=''/></public></class>", kAccepted},
      // Scope sections repeat, in any order; an unknown scope fails.
      {"<class name='CDemo'><public></public><private></private><public></public></class>", kAccepted},
      {"<class name='CDemo'><friend></friend></class>", "ERROR: 'friend' is unknown identifier"},
      // Types: closed at once or with an empty body; unknown only at the top.
      {"<class name='CDemo'><public><field name='a'><type name='long'></type></field></public></class>", kAccepted},
      {"<class name='CDemo'><public><field name='a'><type name='Foo'/></field></public></class>",
       "Unknown type: Foo"},
      {"<class name='CDemo'><public><field name='a'><type name='CRef'><type name='Foo'/></type></field></public>"
       "</class>",
       kAccepted},
      {"<class name='CDemo'><public><field name='a'><type name='class'/></field><field name='b'><type "
       "name='struct'/></field><field name='c'><type name='gnxsys::CFile'/></field></public></class>",
       kAccepted},
      {"<class name='CDemo'><public><field name='a'><type name='long' const='yes'/></field></public></class>",
       "ERROR: Type constant is incorect! Need 'TRUE' or 'FALSE'"},
      {"<class name='CDemo'><public><field name='a' style='odd'></field></public></class>",
       "ERROR: Field style is incorect! Need 'NORMAL' or 'STATIC' or 'MUTABLE'"},
      {"<class name='CDemo'><public><field name='a' calculated='1'></field></public></class>",
       "ERROR: 'gxm_field_calculated' this identifier is waiting"},
      {"<class name='CDemo'><public><field name='2a'></field></public></class>",
       "ERROR: Field name is incorrect! Name '%S' already exist"},
      {"<class name='CDemo'><public><method name='m' style='odd'></method></public></class>",
       "ERROR: Method style is incorect! Need 'NORMAL' or 'STATIC' or 'INLINE' or 'VIRTUAL'"},
      {"<class name='CDemo'><public><related_with name='CAnyObject' by_field='a' to_field='b'/></public></class>",
       kAccepted},
      {"<class name='CDemo'><arguments><field name='T'><type name='long'/></field></arguments></class>",
       kAccepted},
      // Native method signatures and the empty SQL element.
      {"<METHOD> public: virtual long __thiscall CDemo::Get(long, CString &, unsigned char * *);</METHOD>",
       kAccepted},
      // The matcher takes the longest optional part first: a leading name and "::" are
      // taken as the result type's namespace unless a result type comes first.
      {"<method> void gnx::CDemo::~CDemo(void)</method>", kAccepted},
      {"<method> CDemo::~CDemo(void)</method>", "ERROR: '~' is unknown identifier"},
      {"<METHOD> long Get()</METHOD>", "ERROR: ')' is unknown identifier"},
      {"<METHOD> long Get(long a)</METHOD>", "ERROR: 'a' is unknown identifier"},
      {"<SQL></SQL>", kAccepted},
      {"<SQL>x</SQL>", "ERROR: 'x' is unknown identifier"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Run(c.text), c.error) << c.text;
}

TEST_F(GNMLGrammarTest, OperationCodesOfTheQueryWords) {
  struct TCase {
    const char16_t* word;
    int32_t code;
  } cases[] = {{u"NOT", 0x10000001}, {u"or", 0x10000002}, {u"And", 0x10000003}, {u"=", 0x20000004},
               {u"<", 0x20000006},   {u">", 0x20000008},  {u"like", 0x2000000A}, {u"IN", 0x2000000C},
               {u"+", 0x4000000E},   {u"-", 0x4000000F},  {u"/", 0x40000010},    {u"*", 0x40000011},
               {u"<=", 0},           {u"XOR", 0}};
  for (const TCase& c : cases) EXPECT_EQ(CGNMLQueryOperation::GetOperationCode(c.word), c.code) << Utf8(c.word);
}

// Every shorter text fails with an error, and nothing reads past the text.
TEST_F(GNMLGrammarTest, TruncatedTextsFail) {
  for (size_t length = 1; length < kFull.size(); ++length) {
    std::string prefix = kFull.substr(0, length);
    EXPECT_NE(Run(prefix), kAccepted) << prefix;
  }
}

TEST_F(GNMLGrammarTest, FlippedAndGarbageTextsEndWithAnAnswer) {
  std::mt19937 random(11);
  const std::string alphabet = "<>/='\"abc_ \r\n-!CLASStypefield[]~";
  for (int round = 0; round < 300; ++round) {
    std::string text = kFull;
    for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips)
      text[random() % text.size()] ^= static_cast<char>(1 << (random() % 7));
    Run(text);  // accepted or refused; ASan watches the reads
    std::string garbage;
    for (int i = static_cast<int>(random() % 200); i > 0; --i) garbage += alphabet[random() % alphabet.size()];
    if (!garbage.empty()) Run(garbage);
  }
}

TEST_F(GNMLGrammarTest, DeeplyNestedTypes) {
  constexpr int kDepth = 3000;
  std::string open, close;
  for (int i = 0; i < kDepth; ++i) {
    open += "<type name='CRef'>";
    close += "</type>";
  }
  std::string text = "<class name='CDemo'><public><field name='a'>" + open + "<type name='long'/>" + close +
                     "</field></public></class>";
  EXPECT_EQ(Run(text), kAccepted);
  EXPECT_NE(Run(text.substr(0, text.size() / 2)), kAccepted);
}

}  // namespace
}  // namespace gnx
