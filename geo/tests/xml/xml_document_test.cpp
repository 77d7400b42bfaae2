// The XML reader of the layer parameter files, made by class name and read only
// through its messages, on well-formed, hostile and damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "gnx/class.h"
#include "gnx/ptr_array.h"
#include "gnx/string.h"
#include "gnx/testing/registry_fixture.h"
#include "gnxgeo/xml_document.h"
#include "platform/testing/temp_folder.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

// Loads XML files into a document object and compares what it answers with expected names, values
// and attributes. SetUp registers the libraries and creates one document by class name for each
// test; Load writes bytes to a file and LoadPath sends its name. Children, Text and Attribute turn
// message answers into standard C++ values. The document answers for the root element itself, so a
// test reads the root's name from it and walks down through Children. Nodes travel as plain
// pointers, so one needed after another load must be held in a CAnyPtrArray first.
class XmlDocumentTest : public testing::ClassRegistryTest {
 protected:
  void SetUp() override {
    ClassRegistryTest::SetUp();
    // The graphics library first, as the kernel connects what a library imports before it.
    ASSERT_TRUE(RegisterLibrary("libGNXGraphics.so", u"GNXGraphics.dll"));
    ASSERT_TRUE(RegisterLibrary("libGNXGeoObject.so", u"GNXGeoObject.dll"));
    CClass* c = m_Host.FindClass(CString(u"CXMLDocument"));
    ASSERT_NE(c, nullptr);
    m_Document = c->CreateInstance();
    // The cast yields null both for a failed creation and for an object of another kind, so one
    // check covers both.
    ASSERT_NE(dynamic_cast<CAnyCartridge*>(m_Document), nullptr);
  }
  void TearDown() override {
    // Goes before the base class's teardown, the reverse of SetUp. If an assertion ended SetUp
    // early the pointer is still null and the delete does nothing.
    delete m_Document;
    ClassRegistryTest::TearDown();
  }

  // Writes bytes to a file and sends "LoadFromFile" with its name.
  bool Load(const std::string& bytes) {
    m_Folder.Write("p.xml", bytes);
    return LoadPath(m_Folder.File("p.xml"));
  }
  bool LoadPath(const std::string& path) {
    // Messages carry pointers as 64-bit integers, so the converted name needs a local that
    // outlives the RunMessage call.
    const std::u16string name = platform::FromUtf8(path);
    int64_t result = -1;
    const bool answered = m_Document->RunMessage(u"LoadFromFile", nullptr, &result,
                                                 static_cast<int64_t>(reinterpret_cast<uintptr_t>(name.c_str())));
    // The return value and the result must agree: success is true with exactly 1. Starting from -1
    // exposes a handler that returns true without writing its result.
    EXPECT_EQ(answered, result == 1);
    return answered;
  }

  // The array that receives the nodes ends with this call; the returned vector holds bare pointers
  // and keeps no node alive.
  static std::vector<CAnyObject*> Children(CAnyObject* node) {
    CAnyPtrArray children;
    node->RunMessage(u"GetChildren", nullptr, nullptr, static_cast<int64_t>(reinterpret_cast<uintptr_t>(&children)));
    std::vector<CAnyObject*> out;
    for (uint32_t i = 0; i < children.GetCount(); ++i) out.push_back(children.DoGetInstance(i));
    return out;
  }
  // The message's return value is dropped, so a caller sees only the text; Attribute does check
  // it, to tell a missing attribute from an empty one.
  static std::string Text(CAnyObject* node, const char16_t* message) {
    CString value;
    node->RunMessage(message, nullptr, nullptr, static_cast<int64_t>(reinterpret_cast<uintptr_t>(&value)));
    return platform::ToUtf8(value.GetBuffer());
  }
  // The attribute's value, or "(none)".
  static std::string Attribute(CAnyObject* node, const char16_t* name) {
    CString value;
    const bool found = node->RunMessage(u"GetAttributeValue", nullptr, nullptr,
                                        static_cast<int64_t>(reinterpret_cast<uintptr_t>(name)),
                                        static_cast<int64_t>(reinterpret_cast<uintptr_t>(&value)));
    return found ? platform::ToUtf8(value.GetBuffer()) : "(none)";
  }

  platform::testing::TempFolder m_Folder;
  CAnyObject* m_Document = nullptr;
};

TEST_F(XmlDocumentTest, ReadsWindows1251ElementsAttributesAndTrimmedText) {
  // "Дороги" and "Р" in windows-1251, an escaped name, padded values, a stylesheet
  // instruction, CR LF line ends.
  const std::string file =
      "<?xml version='1.0' encoding='windows-1251'?>\r\n"
      "<?xml-stylesheet type='text/xsl' href='prm2html.xsl'?>\r\n"
      "<Layers_tools>\r\n"
      "  <Layer name='A&amp;B &lt;&apos;x&apos;'>\r\n"
      "    <Alias> ;;\xc4\xee\xf0\xee\xe3\xe8 </Alias>\r\n"
      "    <Fields>\r\n    </Fields>\r\n"
      "    <Flags> -7 </Flags>\r\n"
      "  </Layer>\r\n"
      "  <Layer name='\xd0'><Area_tool><Scale min='10' max='5000' /></Area_tool></Layer>\r\n"
      "</Layers_tools>";
  ASSERT_TRUE(Load(file));
  EXPECT_EQ(Text(m_Document, u"GetName"), "Layers_tools");
  const auto layers = Children(m_Document);
  // Line breaks and indentation between elements do not count as children. This asserts rather
  // than expects because the lines below index the vector.
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(Attribute(layers[0], u"name"), "A&B <'x'");
  EXPECT_EQ(Attribute(layers[0], u"Name"), "(none)");  // names are exact
  EXPECT_EQ(Attribute(layers[1], u"name"), "Р");
  const auto parts = Children(layers[0]);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(Text(parts[0], u"GetName"), "Alias");
  // Trimming takes only the surrounding blanks; the leading semicolons are part of the value.
  EXPECT_EQ(Text(parts[0], u"GetValue"), ";;Дороги");
  EXPECT_EQ(Text(parts[1], u"GetValue"), "");
  EXPECT_TRUE(Children(parts[1]).empty());
  EXPECT_EQ(Text(parts[2], u"GetValue"), "-7");
  const auto tool = Children(layers[1]);
  ASSERT_EQ(tool.size(), 1u);
  const auto scale = Children(tool[0]);
  ASSERT_EQ(scale.size(), 1u);
  EXPECT_EQ(Attribute(scale[0], u"min"), "10");
  EXPECT_EQ(Attribute(scale[0], u"max"), "5000");
  EXPECT_EQ(Attribute(scale[0], u"mid"), "(none)");

  // A later load replaces the tree; nodes still held keep their own data.
  CAnyPtrArray held;
  held.DoAppend(layers[0]);
  ASSERT_TRUE(Load("<?xml version='1.0'?><Other/>"));
  EXPECT_EQ(Text(m_Document, u"GetName"), "Other");
  EXPECT_TRUE(Children(m_Document).empty());
  EXPECT_EQ(Attribute(held.DoGetInstance(0), u"name"), "A&B <'x'");
  // This node had three children before the second load; holding it preserves its attributes but
  // not its subtree.
  EXPECT_TRUE(Children(held.DoGetInstance(0)).empty());
}

TEST_F(XmlDocumentTest, RefusesHostileAndDamagedFiles) {
  std::string deep;
  // The inclusive bound opens kMaxDepth + 1 elements, one more than the cap, and the next loop
  // closes them all, so depth is the only thing wrong.
  for (uint32_t i = 0; i <= CXMLDocument::kMaxDepth; ++i) deep += "<a>";
  for (uint32_t i = 0; i <= CXMLDocument::kMaxDepth; ++i) deep += "</a>";
  std::string bomb = "<?xml version='1.0'?><!DOCTYPE r [<!ENTITY a 'aaaaaaaaaa'>";
  // Each entity from b to j refers ten times to the one before it. With a at 10 characters, b
  // expands to 100 and j to 10,000,000,000, from a file of well under a kilobyte.
  for (char c = 'b'; c <= 'j'; ++c) {
    bomb += std::string("<!ENTITY ") + c + " '";
    for (int i = 0; i < 10; ++i) bomb += std::string("&") + static_cast<char>(c - 1) + ";";
    bomb += "'>";
  }
  bomb += "]><r>&j;</r>";
  // Only the name is made here. Both external cases refer to it, and the check after the loop
  // relies on nothing else creating the file.
  const std::string outside = m_Folder.File("outside.dtd");
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"cut inside an element", "<?xml version='1.0'?><Layers_tools><Layer name='A'>"},
      {"mismatched tags", "<a><b></a></b>"},
      {"two roots", "<a/><b/>"},
      {"an unknown code page", "<?xml version='1.0' encoding='x-none'?><a/>"},
      {"an external DTD", "<?xml version='1.0'?><!DOCTYPE a SYSTEM '" + outside + "'><a/>"},
      {"an external entity", "<?xml version='1.0'?><!DOCTYPE a [<!ENTITY e SYSTEM '" + outside + "'>]><a>&e;</a>"},
      {"an entity bomb", bomb},
      {"an undeclared entity", "<a>&nothing;</a>"},
      {"nesting past the cap", deep},
      {"a NUL byte", std::string("<a>\0</a>", 8)},
  };
  // One document takes every case in turn, so each refusal must leave it able to handle the next
  // load.
  for (const auto& c : cases) {
    EXPECT_FALSE(Load(c.bytes)) << c.what;
    EXPECT_EQ(Text(m_Document, u"GetName"), "") << c.what;  // no tree is left
  }
  EXPECT_FALSE(std::filesystem::exists(outside));  // never opened or made

  // A missing file is not created by the attempt; an oversized one is not read.
  EXPECT_FALSE(LoadPath(m_Folder.File("missing.xml")));
  EXPECT_FALSE(std::filesystem::exists(m_Folder.File("missing.xml")));
  // The two tags add 7 bytes to kMaxFileSize blanks, so the file is well formed and fails on size
  // alone.
  std::string big = "<a>" + std::string(CXMLDocument::kMaxFileSize, ' ') + "</a>";
  EXPECT_FALSE(Load(big));

  // Cut and garbled forms of a good file fail or load, never crash.
  const std::string good = "<?xml version='1.0' encoding='windows-1251'?>\n<Layers_tools>\n  <Layer name='A'>\n"
                           "    <Flags> 3 </Flags>\n  </Layer>\n</Layers_tools>";
  // The good file ends with the root's closing bracket and no line break, so even the longest cut,
  // one byte short, leaves the root open.
  for (size_t cut = 0; cut < good.size(); ++cut) EXPECT_FALSE(Load(good.substr(0, cut))) << cut;
  // The fixed seed gives the same 200 garbled files on every run, so a failure can be repeated.
  std::mt19937 random(83);
  for (int round = 0; round < 200; ++round) {
    std::string garbled = good;
    // Positions may repeat and a new byte may equal the old one, so a round changes at most four
    // bytes and sometimes fewer.
    for (int flips = 0; flips < 4; ++flips) garbled[random() % garbled.size()] = static_cast<char>(random());
    // Either outcome is accepted, since damage may fall where the text stays well formed; a load
    // that succeeds must still yield a named root.
    if (Load(garbled)) { EXPECT_FALSE(Text(m_Document, u"GetName").empty()); }
  }
}

}  // namespace
}  // namespace gnx
