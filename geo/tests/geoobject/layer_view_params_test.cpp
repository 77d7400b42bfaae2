// A layer view's blocks of the layer parameter files: the text reader's keywords and
// values, the field entries' block, the element written byte for byte, and the element
// read back through the XML document class.
#include <functional>
#include <string>

#include "geoobject/layer_fixture.h"
#include "gnx/field.h"
#include "gnx/filter.h"
#include "gnx/subtable.h"
#include "gnx/table_view.h"
#include "gnx/testing/sink_capture.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/xml_document.h"
#include "gnxgraphics/font.h"
#include "gnxsys/exception.h"
#include "gnxsys/text_file.h"
#include "platform/testing/temp_folder.h"
#include "platform/utf16.h"

namespace gnx::testing {
namespace {

using gnxsys::CTextFile;

constexpr uint32_t kTextRead = 1, kBytesWrite = 2 | 16;
constexpr int32_t kAllKinds = 0x400 | 0x800 | 0x1000 | 0x2000 | 0x4000 | 0x8000 | 0x10000;

std::string Utf8(const CString& s) { return platform::ToUtf8(s.GetBuffer()); }

// The kinds whose tools the set holds.
int32_t Kinds(CGeoTools* tools) {
  int32_t kinds = 0;
  for (int32_t kind = 0x400; kind <= 0x10000; kind <<= 1)
    if (tools->GetTool(kind, false)) kinds |= kind;
  return kinds;
}

// Entry names in order with their alias (current language), format, flags and width.
std::string Entries(CTableView* view) {
  std::string s;
  CArray<CFieldInfo>* entries = view->GetFields();
  for (uint32_t i = 0; i < entries->GetCount(); ++i) {
    CFieldInfo* e = entries->GetAt(i);
    CString alias;
    e->GetAlias(alias, -1, false);
    s += (i ? " " : "") + Utf8(e->GetFieldName()) + "[" + Utf8(alias) + "|" + Utf8(*e->GetFormat()) + "|" +
         std::to_string(e->GetFlags()) + "|" + std::to_string(e->GetWidth()) + "]";
  }
  return s;
}

class LayerViewParamsTest : public LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    m_Layer = NewLayer();
    *m_Layer->GetName() = u"ROADS";
  }
  // A visible view of the layer holding a tool of every kind.
  CLayerView* View() {
    CLayerView* view = Keep(new CLayerView);
    view->SetLayer(m_Layer);
    view->SetVisible(true);
    view->GetTools()->CreateTools(-1);
    return view;
  }
  std::u16string Path(const char* name) const { return platform::FromUtf8(m_Folder.File(name)); }
  // The view reads the block from a text file, as the map view's import opens it.
  void ReadBlock(CLayerView* view, const std::string& block) {
    m_Folder.Write("block.txt", block);
    CTextFile file;
    ASSERT_TRUE(file.Open(Path("block.txt").c_str(), kTextRead));
    view->ImportParameters(file);
  }
  std::string Written(const std::function<void(CTextFile&)>& write) {
    {
      CTextFile file;
      EXPECT_TRUE(file.Open(Path("out.txt").c_str(), kBytesWrite));
      write(file);
    }
    return m_Folder.Read("out.txt");
  }
  // The Layer elements of a file holding elements, read back by view.
  void ReadElements(CLayerView* view, const std::string& elements) {
    m_Folder.Write("in.xml", "<?xml version='1.0' encoding='windows-1251'?>\n<Layers_tools>\n" + elements +
                                 "</Layers_tools>");
    CPtr<CXMLDocument> document(new CXMLDocument);
    ASSERT_TRUE(document->LoadFromFile(Path("in.xml").c_str()));
    CAnyPtrArray layers;
    document->RunMessage(u"GetChildren", view, nullptr, reinterpret_cast<intptr_t>(&layers));
    for (uint32_t i = 0; i < layers.GetCount(); ++i) view->ImportXmlParameters(layers.DoGetInstance(i));
    layers.Clear();
    document.Remove();
  }

  CLayer* m_Layer = nullptr;
  platform::testing::TempFolder m_Folder;
};

TEST_F(LayerViewParamsTest, TextBlockLinesByKeyword) {
  const int32_t kKept = 0x2000 | 0x4000;  // directed point and bound image have no block
  const struct {
    const char* what;
    std::string block;
    int32_t flags, kinds;
    const char* alias;  // null: the view has no alias table
  } cases[] = {
      {"only an area block", "  Area\n    Min scale : 5\n    Max scale : 50\n  EndBlock\nEndBlock\n", 1,
       0x400 | kKept, nullptr},
      {"every kind", "  Area\n  EndBlock\n  Line\n  EndBlock\n  Label\n  EndBlock\n  Icon\n  EndBlock\n"
       "  Inscription\n  EndBlock\nEndBlock\n", 1, kAllKinds, nullptr},
      {"flags, then an inscription field", "  Flags : 0\n  Inscription field : 'm_Name'\nEndBlock\n", 0x08, kKept,
       nullptr},
      {"an inscription field, then flags", "  Inscription field : 'm_Name'\n  Flags : 3\nEndBlock\n", 3, kKept,
       nullptr},
      {"a field the layer lacks", "  Inscription field : 'm_Height'\nEndBlock\n", 1, kKept, nullptr},
      {"a negative flag word", "  Flags : -2130706423\nEndBlock\n", static_cast<int32_t>(0x81000009u), kKept,
       nullptr},
      {"flags that are no number", "  Flags : x\nEndBlock\n", 0, kKept, nullptr},
      {"flags beyond 32 bits", "  Flags : 99999999999\nEndBlock\n", INT32_MAX, kKept, nullptr},
      {"keywords in another case", "  flags : 7\n  FLAGS : 7\n  area\n  EndBlock\nendblock\nEndBlock\n", 1, kKept,
       nullptr},
      {"the English part of an alias", "  Alias : ';;Roads'\nEndBlock\n", 1, kKept, "Roads"},
      {"an alias line too short", "  Alias : '\nEndBlock\n", 1, kKept, ""},
      {"CR LF lines", "  Flags : 12\r\n  Alias : ';;Main'\r\nEndBlock\r\n", 12, kKept, "Main"},
      {"a 300-byte line: the rest is no keyword", "  Flags : 5" + std::string(289, ' ') + "  Flags : 9\nEndBlock\n", 5,
       kKept, nullptr},
      {"no EndBlock: the next block's lines apply",
       "  Flags : 4\nEndBloc\nLayer : 'OTHER'\n  Flags : 6\nEndBlock\n  Flags : 8\n", 6, kKept, nullptr},
      {"the end of the file ends the block", "  Flags : 16\n  Icon\n", 16, 0x1000 | kKept, nullptr},
  };
  for (const auto& c : cases) {
    CLayerView* view = View();
    ReadBlock(view, c.block);
    EXPECT_EQ(view->GetFlags(), c.flags) << c.what;
    EXPECT_EQ(Kinds(view->GetTools()), c.kinds) << c.what;
    CString alias;
    view->GetAlias(alias, -1);
    EXPECT_EQ(c.alias ? c.alias : "", Utf8(alias)) << c.what;
  }

  // The range is the tools' again; an inscription field names the layer's field and
  // makes it the inscription.
  CLayerView* view = View();
  ReadBlock(view, "  Line\n    Min scale : 5\n    Max scale : 50\n  EndBlock\n  Inscription field : 'm_Shape'\n"
                  "EndBlock\n");
  EXPECT_EQ(view->GetTools()->GetMinScale(), 5);
  EXPECT_EQ(view->GetTools()->GetMaxScale(), 50);
  ASSERT_NE(m_Layer->GetInscriptionField(), nullptr);
  EXPECT_EQ(Utf8(m_Layer->GetInscriptionField()->GetNameText()), "m_Shape");
  EXPECT_TRUE(m_Layer->GetInscriptionField()->IsDBType(u"inscription"));
}

TEST_F(LayerViewParamsTest, AliasTakesOnlyTheCurrentLanguagesPart) {
  CLayerView* view = View();
  view->SetAlias(CString(u"Дороги"), -1);
  m_Language.m_Language = 0;  // Russian: the English part is not taken
  ReadBlock(view, "  Alias : ';;Roads'\nEndBlock\n");
  CString alias;
  view->GetAlias(alias, -1);
  EXPECT_EQ(Utf8(alias), "Дороги");
  ReadBlock(view, "  Alias : '\xCF\xF3\xF2\xE8;;Roads'\nEndBlock\n");  // windows-1251 bytes
  view->GetAlias(alias, -1);
  EXPECT_EQ(Utf8(alias), "Пути");
}

TEST_F(LayerViewParamsTest, FieldEntriesNamedMoveToTheFront) {
  CLayerView* view = View();
  ASSERT_EQ(Entries(view), "m_Shape[||2|100] m_Name[||2|100]");
  ReadBlock(view,
            "  Fields\n"
            "    Field : 'nope'\n      Width : 7\n    EndBlock\n"
            "    Field : 'M_NAME'\n      Alias : ';;Name'\n      Format : '%s'\n      Flags : -1\n"
            "      Width : 99999999999\n      width : 3\n    EndBlock\n"
            "    Field : 'm_Name'\n      Format : ''\n    EndBlock\n"
            "  EndBlock\n"
            "  Flags : 9\nEndBlock\n");
  EXPECT_EQ(Entries(view), "m_Name[Name||-1|2147483647] m_Shape[||2|100]");
  EXPECT_EQ(view->GetFlags(), 9);
  CString fieldAlias;
  m_Layer->GetField(u"m_Name")->GetAlias(fieldAlias, -1, false);
  EXPECT_EQ(Utf8(fieldAlias), "Name");

  // An entry without its end line reads on to the next one's end.
  CLayerView* other = View();
  ReadBlock(other, "  Fields\n    Field : 'm_Shape'\n      Width : 1\n    Field : 'm_Name'\n      Width : 2\n"
                   "    EndBlock\n  EndBlock\nEndBlock\n");
  EXPECT_EQ(Entries(other), "m_Shape[||2|2] m_Name[||2|100]");
}

// An error raised while one line is handled abandons that line only.
class CFailingFieldsView : public CLayerView {
 public:
  void ImportFieldsParameters(CTextFile&) override { throw gnxsys::CException(1); }
};

TEST_F(LayerViewParamsTest, AnErrorAbandonsOnlyItsLine) {
  auto* view = Keep(new CFailingFieldsView);
  view->SetLayer(m_Layer);
  ReadBlock(view, "  Flags : 3\n  Fields\n  Flags : 5\nEndBlock\n");
  EXPECT_EQ(view->GetFlags(), 5);
}

// Two sublayer views of a layer with an alias, entries and tools, written as elements.
TEST_F(LayerViewParamsTest, ElementsOfSublayersComeFirstAndReadBack) {
  *m_Layer->GetName() = u"R&D <'x'>";
  CLayerView* view = Keep(new CLayerView);
  view->SetLayer(m_Layer);
  view->SetAlias(CString(u"Дороги"), -1);
  CFieldInfo* name = view->GetField(u"m_Name");
  name->SetAlias(CString(u"Имя"), -1);
  name->SetFormat(CString(u"<b>&'"));
  name->SetFlags(-5);
  name->SetWidth(40);
  CGeoTools* tools = view->GetTools();
  tools->GetPointTool()->SetMinScale(1, tools);
  tools->GetPointTool()->SetMaxScale(2, tools);
  tools->GetInscriptionTool()->SetMinScale(3, tools);
  tools->GetInscriptionTool()->SetMaxScale(4, tools);
  tools->GetInscriptionTool()->SetStyle(CInscriptionTool::isAutomatic);
  tools->GetInscriptionTool()->GetFont()->SetName(u"DejaVu Sans");
  const std::string font = Written([&](CTextFile& f) { tools->GetInscriptionTool()->GetFont()->ExportParametersEx(f); });
  view->SetVisible(true);
  view->SetAutoSign(true);
  view->SetType(0x81);
  for (int i = 0; i < 2; ++i) {
    CFilter* filter = m_Layer->CreateFilter(false);
    ASSERT_NE(view->CreateSublayer(Keep(m_Layer->CreateSubtable(filter, true))), nullptr);
  }

  // The element of one view; sublayer views have no alias of their own.
  auto element = [&font](const std::string& table, bool alias) {
    return "  <Layer name='" + table + "'>\n" + (alias ? "    <Alias> ;;\xC4\xEE\xF0\xEE\xE3\xE8 </Alias>\n" : "") +
           "    <Fields>\n"
           "      <Field name='m_Shape'\n        alias =';;'\n        format=''\n        flags='2'\n"
           "        width='100' >\n      </Field>\n"
           "      <Field name='m_Name'\n        alias =';;\xC8\xEC\xFF'\n        format='&lt;b>&amp;&apos;'\n"
           "        flags='-5'\n        width='40' >\n      </Field>\n"
           "    </Fields>\n"
           "    <Point_tool icon_id='-1' >\n      <Scale min='1' max='2' />\n    </Point_tool>\n"
           "    <Inscription_tool>\n" + font + "      <Scale min='3' max='4' />\n      <Style> 1 </Style>\n"
           "    </Inscription_tool>\n"
           "    <Inscription_field> m_Name</Inscription_field>\n"
           "    <Flags> -2130706423 </Flags>\n"
           "  </Layer>\n";
  };
  const std::string table = "R&amp;D &lt;&apos;x&apos;>";
  const std::string written = Written([&](CTextFile& f) { view->ExportParametersEx(f); });
  EXPECT_EQ(written, element(table + "0", false) + element(table + "1", false) + element(table, true));

  // Read back into a fresh view of the layer (the sublayers' elements name other
  // tables; here every element is read by the one view, the last one winning).
  CLayerView* fresh = Keep(new CLayerView);
  fresh->SetLayer(m_Layer);
  ReadElements(fresh, element(table, true));
  EXPECT_EQ(Written([&](CTextFile& f) { fresh->ExportParametersEx(f); }), element(table, true));

  // The text form: the entries in their element form, the tools' text blocks.
  const std::string text = Written([&](CTextFile& f) { fresh->ExportParameters(f); });
  const std::string fields = Written([&](CTextFile& f) { fresh->ExportFieldsParameters(f); });
  const std::string toolBlocks = Written([&](CTextFile& f) { fresh->GetTools()->ExportParameters(f); });
  EXPECT_EQ(text, "Layer : 'R&D <'x'>'\n  Alias : ';;\xC4\xEE\xF0\xEE\xE3\xE8'\n" + fields + toolBlocks +
                      "  Inscription field : 'm_Name'\n  Flags : -2130706423\nEndBlock\n\n");
}

TEST_F(LayerViewParamsTest, ACharacterWithoutAByteIsWrittenAsAQuestionMark) {
  *m_Layer->GetName() = u"\u03A9 1";
  CLayerView* view = Keep(new CLayerView);
  view->SetLayer(m_Layer);
  SinkCapture capture;
  const std::string written = Written([&](CTextFile& f) { view->ExportParametersEx(f); });
  EXPECT_EQ(written.substr(0, 20), "  <Layer name='? 1'>");
  EXPECT_NE(capture.Output().find("no byte in the parameter file's code page"), std::string::npos);
}

TEST_F(LayerViewParamsTest, ElementReaderSkipsWhatItDoesNotKnow) {
  CLayerView* view = View();
  ReadElements(view,
               "  <Layer name='ROADS'>\n"
               "    <Fields>\n"
               "      <Field alias=';;Lost' />\n"
               "      <Field name='m_Height' width='3' />\n"
               "      <Other name='m_Name' width='7' flags='x' />\n"
               "    </Fields>\n"
               "    <flags> 5 </flags>\n"
               "    <Line_tool><Scale min='2' max='9' /></Line_tool>\n"
               "    <Inscription_field> m_Height </Inscription_field>\n"
               "    <Alias>;;</Alias>\n"
               "    <Flags>  -7 </Flags>\n"
               "  </Layer>\n");
  EXPECT_EQ(view->GetFlags(), -7);
  EXPECT_EQ(Kinds(view->GetTools()), 0x800 | 0x2000 | 0x4000);
  EXPECT_EQ(view->GetTools()->GetMinScale(), 2);
  EXPECT_EQ(view->GetTools()->GetMaxScale(), 9);
  // Any child of Fields with a name is an entry.
  EXPECT_EQ(Entries(view), "m_Name[||0|7] m_Shape[||2|100]");
}

}  // namespace
}  // namespace gnx::testing
