// A map view's layer parameter files on a started kernel: the order of the layer and
// sublayer views after an import of either form, the XML form recognised by its first
// line, the export byte for byte (checked by xmllint and iconv as well) and read back
// into a fresh map, files that cannot be opened or read (the XML form also when no
// reader class is registered), and an import committed and read back by a fresh
// process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "geoobject/layer_fixture.h"
#include "gnx/array.h"
#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/filter.h"
#include "gnx/package.h"
#include "gnx/server.h"
#include "gnx/subtable.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/testing/sink_capture.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/map_view.h"
#include "platform/testing/temp_folder.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

using testing::SinkCapture;

constexpr char16_t kMapDatabase[] = u"map";
const std::string kXmlHead = "<?xml version='1.0' encoding='windows-1251'?>\n";

std::string Text(const CString& text) { return platform::ToUtf8(text.GetBuffer()); }

std::string TableName(CLayerView* view) { return view->GetLayer() ? Text(*view->GetLayer()->GetName()) : "?"; }

// "A(A0 A1) B": the top-level views in order, each with its sublayer views.
std::string Order(CMapView* map) {
  std::string s;
  for (uint32_t i = 0; i < map->GetLayers().GetCount(); ++i) {
    CLayerView* view = map->GetLayers().GetAt(i);
    s += (i ? " " : "") + TableName(view);
    if (!view->HasSublayers()) continue;
    s += "(";
    for (uint32_t j = 0; j < view->GetSublayers()->GetCount(); ++j)
      s += (j ? " " : "") + TableName(view->GetSublayers()->GetAt(j));
    s += ")";
  }
  return s;
}

// A file naming the views in the text form, or in the XML form.
std::string TextNaming(const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& n : names) s += "Layer : '" + n + "'\n  Flags : 1\nEndBlock\n\n";
  return s;
}
std::string XmlNaming(const std::vector<std::string>& names) {
  std::string s = kXmlHead + "<Layers_tools>\n";
  for (const std::string& n : names) s += "  <Layer name='" + n + "'>\n    <Flags> 1 </Flags>\n  </Layer>\n";
  return s + "</Layers_tools>";
}

class MapViewParamsTest : public testing::StartedKernelTest {
 protected:
  void SetUp() override {
    StartedKernelTest::SetUp();
    m_Records = Server()->FindClass(CString(u"CRoads"), true);
    ASSERT_NE(m_Records, nullptr);
  }
  void TearDown() override {
    m_Keep.clear();
    StartedKernelTest::TearDown();
  }

  template <class T>
  T* Keep(T* object) {
    m_Keep.emplace_back(object);
    return object;
  }
  // A new object of the registered class, held until the test ends.
  template <class T>
  T* Make(const char16_t* name) {
    CClass* c = Server()->FindClass(CString(name), true);
    return c ? Keep(static_cast<T*>(c->CreateInstance())) : nullptr;
  }
  // A map view with views of layers of those names, each with sublayers views of the
  // given count (named after the layer, 0, 1, ...).
  CMapView* Map(const std::vector<std::pair<const char16_t*, int>>& layers) {
    auto* map = Make<CMapView>(u"CMapView");
    for (const auto& [name, sublayers] : layers) {
      auto* layer = Make<CLayer>(u"CLayer");
      layer->SetTableClass(m_Records, true);
      *layer->GetName() = name;
      auto* view = Make<CLayerView>(u"CLayerView");
      view->SetLayer(layer);
      view->SetVisible(true);
      map->AppendLayer(view);
      for (int i = 0; i < sublayers; ++i)
        view->CreateSublayer(Keep(layer->CreateSubtable(layer->CreateFilter(false), true)));
    }
    return map;
  }
  CMapView* Abc() { return Map({{u"A", 3}, {u"B", 0}, {u"C", 0}}); }

  std::string File(const char* name) const { return Folder() + "/" + name; }
  CString Path(const char* name) const { return CString(platform::FromUtf8(File(name)).c_str()); }
  void Put(const char* name, const std::string& bytes) const {
    std::FILE* f = std::fopen(File(name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::string Get(const char* name) const {
    std::string bytes;
    if (std::FILE* f = std::fopen(File(name).c_str(), "rb")) {
      for (int c; (c = std::fgetc(f)) != EOF;) bytes += static_cast<char>(c);
      std::fclose(f);
    }
    return bytes;
  }
  void Import(CMapView* map, const std::string& bytes) {
    Put("params.prm", bytes);
    CString path = Path("params.prm");
    map->ImportParameters(path);
  }
  std::string Export(CMapView* map, const char* name = "out.xml") {
    CString path = Path(name);
    EXPECT_TRUE(map->ExportParameters(path));
    return Get(name);
  }

  CClass* m_Records = nullptr;
  std::vector<CPtr<CAnyObject>> m_Keep;
};

TEST_F(MapViewParamsTest, TheFileGivesTheOrderInEitherForm) {
  const struct {
    std::vector<std::string> names;
    const char* order;
  } cases[] = {
      {{"B", "A"}, "C B A(A0 A1 A2)"},
      {{"B", "A", "B"}, "C B A(A0 A1 A2)"},  // named twice: one place, the first
      {{"z", "b"}, "A(A0 A1 A2) C B"},       // an unknown name is skipped; case is ignored
      {{"A2", "A0"}, "A(A1 A2 A0) B C"},     // A1, not named, counts 0 as A2 does
      {{"A2", "A0", "A2"}, "A(A1 A2 A0) B C"},
      {{"A1", "C", "A0"}, "A(A1 A2 A0) B C"},
      {{"A", "A2", "A0"}, "B C A(A1 A2 A0)"},  // sublayer views named after their view
      {{}, "A(A0 A1 A2) B C"},
  };
  for (const auto& c : cases) {
    for (bool xml : {false, true}) {
      CMapView* map = Abc();
      Import(map, xml ? XmlNaming(c.names) : TextNaming(c.names));
      EXPECT_EQ(Order(map), c.order) << (xml ? "XML" : "text") << " naming " << c.names.size();
    }
  }

  // A view named twice is read twice, the later values winning, and keeps one place.
  for (bool xml : {false, true}) {
    CMapView* map = Abc();
    Import(map, xml ? kXmlHead + "<Layers_tools><Layer name='B'><Flags>3</Flags></Layer><Layer name='A' />"
                                 "<Layer name='b'><Flags>5</Flags></Layer></Layers_tools>"
                    : "Layer : 'B'\n  Flags : 3\nEndBlock\nLayer : 'A'\nEndBlock\nLayer : 'b'\n  Flags : 5\n"
                      "EndBlock\n");
    EXPECT_EQ(Order(map), "C B A(A0 A1 A2)");
    EXPECT_EQ(map->GetLayers().GetAt(1)->GetFlags(), 5);
  }

  // A file written from a map reads back into it without moving anything.
  CMapView* map = Abc();
  map->GetLayers().GetAt(0)->GetSublayers()->GetAt(1)->SetType(0x80);
  const std::string written = Export(map);
  Import(map, written);
  EXPECT_EQ(Order(map), "A(A0 A1 A2) B C");
  EXPECT_EQ(Export(map, "again.xml"), written);
}

TEST_F(MapViewParamsTest, OnlyTheExactXmlMarkSelectsTheXmlForm) {
  CMapView* map = Abc();
  // Double quotes: a text file whose lines name nothing.
  Import(map, "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<Layers_tools>\n  <Layer name='B'>\n"
              "  </Layer>\nLayer\n</Layers_tools>");
  EXPECT_EQ(Order(map), "A(A0 A1 A2) B C");
  // The mark alone decides: the rest of the line may be anything.
  Import(map, "<?xml version='1.0'?>\n<Layers_tools><Layer name='A' /><Other name='B' /></Layers_tools>");
  EXPECT_EQ(Order(map), "B C A(A0 A1 A2)");
  // Header lines without a name between the prefix and an apostrophe name nothing.
  Import(map, "Layer : ''\nEndBlock\nLayer : 'B\nEndBlock\nLayer\nLayer : B'\nEndBlock\n");
  EXPECT_EQ(Order(map), "B C A(A0 A1 A2)");
  // An empty file changes nothing and reports nothing.
  SinkCapture capture;
  Import(map, "");
  EXPECT_EQ(Order(map), "B C A(A0 A1 A2)");
  EXPECT_EQ(capture.Output().find("message.gnx"), std::string::npos);
}

TEST_F(MapViewParamsTest, ExportIsByteExactAndReadsBackIntoAFreshMap) {
  // Two layers, one with two sublayer views; names with &, < and apostrophes; aliases
  // in Cyrillic.
  const auto build = [&]() { return Map({{u"R&D <1>", 2}, {u"O'Neil", 0}}); };
  CMapView* map = build();
  CLayerView* first = map->GetLayers().GetAt(0);
  CLayerView* second = map->GetLayers().GetAt(1);
  first->SetAlias(CString(u"Дороги"), -1);
  second->SetAlias(CString(u"Ріки"), -1);
  second->SetType(0xF0);
  CGeoTools* tools = first->GetSublayers()->GetAt(1)->GetTools();
  tools->GetTool(CGeoTools::kLine, true)->SetMinScale(10, tools);
  tools->GetTool(CGeoTools::kLine, true)->SetMaxScale(5000, tools);

  // The alias parts hold the current language's text only.
  const int language = CAnyObject::GetLangID();
  auto parts = [language](const std::string& text) {
    std::string s;
    for (int i = 0; i < 3; ++i) s += (i ? ";" : "") + (i == language ? text : std::string());
    return s;
  };
  auto element = [&](const std::string& name, const std::string& alias, const std::string& tool,
                     const std::string& flags) {
    std::string s = "  <Layer name='" + name + "'>\n";
    if (!alias.empty()) s += "    <Alias> " + parts(alias) + " </Alias>\n";
    s += "    <Fields>\n";
    for (const char* field : {"m_Geo", "m_Number"})
      s += std::string("      <Field name='") + field + "'\n        alias =';;'\n        format=''\n" +
           "        flags='2'\n        width='100' >\n      </Field>\n";
    return s + "    </Fields>\n" + tool + "    <Inscription_field> m_Number</Inscription_field>\n    <Flags> " +
           flags + " </Flags>\n  </Layer>\n";
  };
  const std::string line = "    <Line_tool>\n      <Scale min='10' max='5000' />\n    </Line_tool>\n";
  const std::string golden =
      kXmlHead + "<?xml-stylesheet type='text/xsl' href='prm2html.xsl'?>\n<Layers_tools>\n" +
      element("R&amp;D &lt;1>0", "", "", "1") + element("R&amp;D &lt;1>1", "", line, "1") +
      element("R&amp;D &lt;1>", "\xC4\xEE\xF0\xEE\xE3\xE8", "", "1") +
      element("O&apos;Neil", "\xD0\xB3\xEA\xE8", "", "-268435455") + "</Layers_tools>";
  EXPECT_EQ(Export(map), golden);

  // Well-formed XML in the declared encoding, by independent readers.
  EXPECT_EQ(std::system(("xmllint --noout '" + File("out.xml") + "'").c_str()), 0);
  EXPECT_EQ(std::system(("iconv -f CP1251 -t UTF-8 '" + File("out.xml") + "' > /dev/null").c_str()), 0);

  // A fresh map of the same layers takes every setting from the file.
  CMapView* fresh = build();
  CString path = Path("out.xml");
  fresh->ImportParameters(path);
  EXPECT_EQ(Export(fresh, "fresh.xml"), golden);
}

TEST_F(MapViewParamsTest, FilesThatCannotBeReadChangeNothing) {
  CMapView* map = Abc();
  // The name is never taken for a format.
  CString missing = Path("%s%n%d.prm");
  {
    SinkCapture capture;
    map->ImportParameters(missing);
    EXPECT_NE(capture.Output().find(SinkCapture::LogLine("message.gnx.CMapView.ImportParameters",
                                                         "Can't open file " + Text(missing))),
              std::string::npos);
  }
  EXPECT_TRUE(Get("%s%n%d.prm").empty());
  CString nowhere = Path("no folder/out.xml");
  {
    SinkCapture capture;
    EXPECT_FALSE(map->ExportParametersEx(nowhere));
    EXPECT_NE(capture.Output().find(SinkCapture::LogLine("message.gnx.CMapView.ExportParametersEx",
                                                         "Can't open file " + Text(nowhere))),
              std::string::npos);
  }

  // XML the document refuses: it is not read at all.
  const std::string good = XmlNaming({"B", "A"});
  for (const std::string& bad :
       {good.substr(0, good.size() - 5),
        kXmlHead + "<!DOCTYPE Layers_tools SYSTEM '" + File("external.dtd") + "'>\n" + good.substr(kXmlHead.size()),
        kXmlHead + "<Layers_tools>\n  <Layer name='B'>&undeclared;</Layer>\n</Layers_tools>"}) {
    SinkCapture capture;
    Import(map, bad);
    EXPECT_EQ(Order(map), "A(A0 A1 A2) B C");
    EXPECT_NE(capture.Output().find("message.gnx.CMapView.ImportParameters: Can't open file "), std::string::npos);
  }

  // Every cut of a text file and garbled copies of it are read without harm; what
  // they name still moves.
  const std::string text = TextNaming({"B", "A0", "A"}) + "Layer : 'C'\n  Alias : ';;x'\n  Fields\n    Field : 'm_Geo'\n"
                           "      Width : 5\n    EndBlock\n  EndBlock\n  Area\n    Pen\n  EndBlock\nEndBlock\n";
  for (size_t cut = 0; cut <= text.size(); cut += 7) {
    CMapView* m = Abc();
    Import(m, text.substr(0, cut));
    EXPECT_EQ(m->GetLayers().GetCount(), 3u);
  }
  uint32_t seed = 7;
  for (int round = 0; round < 60; ++round) {
    std::string garbled = text;
    for (int k = 0; k < 6; ++k) {
      seed = seed * 1103515245u + 12345u;
      garbled[(seed >> 8) % garbled.size()] = static_cast<char>(seed >> 24);
    }
    CMapView* m = Abc();
    Import(m, garbled);
    EXPECT_EQ(m->GetLayers().GetCount(), 3u);
  }
}

// The import changes the stored map inside the caller's transaction; a fresh process
// sees the order and flags after the commit.
[[noreturn]] void ReadBack() {
  auto* client = new CClient;
  std::string report = "no connection";
  if (client->Connect(nullptr, nullptr, nullptr, nullptr, false)) {
    CDatabase* database = client->GetServer()->GetDatabase(CString(kMapDatabase));
    CMapView* map = database ? CMapView::FindMapView(database->GetObjectPackage(), u"main") : nullptr;
    report = map ? Order(map) : "not found";
    for (uint32_t i = 0; map && i < map->GetLayers().GetCount(); ++i)
      report += " " + std::to_string(map->GetLayers().GetAt(i)->GetFlags());
  }
  client->Disconnect();
  delete client;
  std::fprintf(stderr, "[%s]\n", report.c_str());
  std::exit(0);
}

TEST_F(MapViewParamsTest, AnImportCommittedIsReadBackByAFreshProcess) {
  ASSERT_TRUE(Server()->CreateDatabase(CString(kMapDatabase), nullptr, nullptr, 0));
  CDatabase* database = Server()->GetDatabase(CString(kMapDatabase));
  ASSERT_NE(database, nullptr);
  {
    CTransactor scope(Client()->GetDefaultTransaction());
    CMapView* map = Map({{u"A", 2}, {u"B", 0}});
    map->GetName() = u"Main";
    database->GetObjectPackage()->GetObjects()->Append(map);
    Import(map, TextNaming({"A1", "A0"}) + "Layer : 'B'\n  Flags : -5\nEndBlock\n" + TextNaming({"A"}));
  }
  ASSERT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());
  m_Keep.clear();
  Stop();
  EXPECT_EXIT(ReadBack(), ::testing::ExitedWithCode(0), "\\[B A\\(A1 A0\\) -5 1\\]");
}

// Without a kernel server no reader class is found: the XML form cannot be opened,
// while the text form needs none.
class MapViewParamsWithoutReaderTest : public testing::LayerFixture {};

TEST_F(MapViewParamsWithoutReaderTest, TheXmlFormCountsAsNotOpenable) {
  auto* layer = Keep(NewLayer());
  *layer->GetName() = u"B";
  auto* view = Keep(new CLayerView);
  view->SetLayer(layer);
  auto* map = Keep(new CMapView);
  map->AppendLayer(view);
  platform::testing::TempFolder folder;
  CString path(platform::FromUtf8(folder.File("b.prm")).c_str());
  folder.Write("b.prm", XmlNaming({"B"}));
  SinkCapture capture;
  map->ImportParameters(path);
  EXPECT_EQ(view->GetFlags(), 0);
  EXPECT_NE(capture.Output().find("message.gnx.CMapView.ImportParameters: Can't open file "), std::string::npos);
  folder.Write("b.prm", TextNaming({"B"}));
  map->ImportParameters(path);
  EXPECT_EQ(view->GetFlags(), 1);
}

}  // namespace
}  // namespace gnx
