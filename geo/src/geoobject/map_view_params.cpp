// The map view's layer parameter files: the import of either form into the existing
// layer views, with the layer order of the file, and the export of the XML form.
//
// A file names layer views by their layers' table names. The top-level views it names
// move behind all others, in the order of the file; the sublayer views it names are
// reordered under their top-level view by when the file first names them.
#include <vector>

#include "geotools/parameter_lines.h"
#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/map.h"
#include "gnx/server.h"
#include "gnx/string.h"
#include "gnx/table.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/map_view.h"
#include "gnxgeo/sublayer.h"
#include "gnxsys/string.h"
#include "gnxsys/text_file.h"

namespace gnx {
namespace {

constexpr uint32_t kTextRead = 1;
// "w+" in bytes: every line ends in exactly the one line feed written.
constexpr uint32_t kXmlWrite = 3 | 16;
// The first line of the XML form begins with this, exactly.
constexpr char16_t kXmlMark[] = u"<?xml version='1.0'";
constexpr uint32_t kXmlMarkLength = 19;
constexpr uint32_t kOrdinalTable = 32;

constexpr char16_t kImportKey[] = u"message.gnx.CMapView.ImportParameters";
constexpr char16_t kExportKey[] = u"message.gnx.CMapView.ExportParametersEx";

// The file name goes in as an argument of the constant format, never as a format.
void RaiseCantOpen(const CAnyObject* sender, const char16_t* key, const CString& fileName) {
  CClient::RaiseException(sender, key, u"Can't open file %S", fileName.GetBuffer());
}

// The table name of a header line: from character 9 up to the line's last apostrophe;
// empty when there is none after the prefix.
CString HeaderName(const CString& line) {
  constexpr uint32_t kFrom = 9;
  const char16_t* text = line.GetBuffer();
  for (uint32_t end = line.GetLength(); end-- > kFrom;)
    if (text[end] == u'\'') return line.Mid(kFrom, end - kFrom);
  return CString();
}

// The order the file gives: the top-level views named, in the order first named, and
// an ordinal per sublayer view, counted from 0 in the same way.
class TFileOrder {
 public:
  explicit TFileOrder(CMapView& map) : m_Map(map), m_Layers(map.GetLayers()), m_Ordinals(kOrdinalTable) {}

  // The view a header names: the map view's lookup, then the same lookup over the
  // views already taken out of the list, so that a view named again, or a sublayer
  // view named after its view, is still found.
  CLayerView* Find(const CString& name) {
    if (name.IsEmpty()) return nullptr;
    if (CLayerView* view = m_Map.FindLayer(name.GetBuffer(), 0, true, false)) return view;
    for (const CPtr<CLayerView>& v : m_Named) {
      CTable* table = v->GetTable();
      if (table && table->GetName()->IsEqual(name, false)) return v.Get();
      if (CLayerView* sub = v->FindSublayer(name.GetBuffer(), false)) return sub;
    }
    return nullptr;
  }

  // A view the file names (again, perhaps: each keeps its first place and ordinal).
  void Named(CLayerView* view) {
    if (dynamic_cast<CSublayer*>(view->GetTable())) {
      if (!m_Ordinals.DoGetInstance(Key(view))) m_Ordinals.DoAppend(Key(view), ++m_Sublayers);
      return;
    }
    for (const CPtr<CLayerView>& v : m_Named)
      if (v.Get() == view) return;
    m_Named.emplace_back(view);
    m_Layers.Remove(view);
  }

  // The named views go to the end, in their order; the sublayer views of every
  // top-level view are sorted by ordinal (one not named counts 0), keeping ties.
  void Apply() {
    for (const CPtr<CLayerView>& v : m_Named) m_Layers.Append(v.Get());
    if (m_Sublayers == 0) return;
    for (uint32_t i = 0; i < m_Layers.GetCount(); ++i) {
      CLayerView* top = m_Layers.GetAt(i);
      if (top && top->HasSublayers()) Sort(*top->GetSublayers());
    }
  }

 private:
  static int64_t Key(CLayerView* view) { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(view)); }
  // Stored as ordinal + 1, so that 0 means "not named".
  int64_t Ordinal(CLayerView* view) const {
    const int64_t stored = m_Ordinals.DoGetInstance(Key(view));
    return stored ? stored - 1 : 0;
  }
  // Exchange passes until one exchanges nothing: a view goes one place earlier when the
  // one before it has the greater ordinal.
  void Sort(CArray<CLayerView>& views) const {
    for (bool exchanged = true; exchanged;) {
      exchanged = false;
      for (uint32_t i = 1; i < views.GetCount(); ++i) {
        CPtr<CLayerView> later(views.GetAt(i));
        if (Ordinal(views.GetAt(i - 1)) <= Ordinal(later.Get())) continue;
        views.DoDelete(i);
        views.Insert(i - 1, later.Get());
        exchanged = true;
      }
    }
  }

  CMapView& m_Map;
  CArray<CLayerView>& m_Layers;
  CAnyMap m_Ordinals;
  int64_t m_Sublayers = 0;  // sublayer views named so far
  std::vector<CPtr<CLayerView>> m_Named;
};

}  // namespace

void CMapView::ImportParameters(CString& fileName) {
  gnxsys::CTextFile file;
  if (!file.Open(fileName.GetBuffer(), kTextRead)) {
    RaiseCantOpen(this, kImportKey, fileName);
    return;
  }
  char buffer[params::kLineBuffer];
  if (!file.ReadString(buffer, params::kLineBuffer)) return;
  CString line = params::LineOf(buffer);
  if (gnxsys::CString::IsEqual(line.GetBuffer(), kXmlMark, kXmlMarkLength)) {
    file.Close();
    ImportParametersEx(fileName);
    return;
  }
  TFileOrder order(*this);
  do {
    line = params::LineOf(buffer);
    if (!params::Begins(line, u"Layer")) continue;
    CLayerView* view = order.Find(HeaderName(line));
    if (!view) continue;
    view->ImportParameters(file);
    order.Named(view);
  } while (file.ReadString(buffer, params::kLineBuffer));
  order.Apply();
}

void CMapView::ImportParametersEx(CString& fileName) {
  CClient* client = GetClient();
  CServer* server = client ? client->GetServer() : nullptr;
  CClass* reader = server ? server->FindClass(CString(u"CXMLDocument"), true) : nullptr;
  CPtr<CAnyObject> document(reader ? reader->CreateInstance() : nullptr);
  if (!document.IsExist() ||
      !document->RunMessage(u"LoadFromFile", this, nullptr, params::Param(fileName.GetBuffer()))) {
    if (document.IsExist()) document.Remove();
    RaiseCantOpen(this, kImportKey, fileName);
    return;
  }
  TFileOrder order(*this);
  params::ForEachChild(document.Get(), this, [&](CAnyObject* element) {
    CString name;
    if (!params::Text(element, this, u"GetName").IsEqual(u"Layer", true) ||
        !params::Attribute(element, this, u"name", name))
      return;
    if (CLayerView* view = order.Find(name)) {
      view->ImportXmlParameters(element);
      order.Named(view);
    }
  });
  order.Apply();
  document.Remove();
}

bool CMapView::ExportParameters(CString& fileName) { return ExportParametersEx(fileName); }

bool CMapView::ExportParametersEx(CString& fileName) {
  gnxsys::CTextFile file;
  if (!file.Open(fileName.GetBuffer(), kXmlWrite)) {
    RaiseCantOpen(this, kExportKey, fileName);
    return false;
  }
  params::Write(file, CString(u"<?xml version='1.0' encoding='windows-1251'?>\n"));
  params::Write(file, CString(u"<?xml-stylesheet type='text/xsl' href='prm2html.xsl'?>\n<Layers_tools>\n"));
  for (uint32_t i = 0; i < m_Layers.GetCount(); ++i)
    if (CLayerView* view = m_Layers.GetAt(i)) view->ExportParametersEx(file);
  params::Write(file, CString(u"</Layers_tools>"));
  file.Close();
  return true;
}

}  // namespace gnx
