#include "demomap/builder.h"

#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "build_support.h"
#include "demomap/drive.h"
#include "demomap/inventory.h"
#include "demomap/town_plan.h"
#include "gnx/array.h"
#include "gnx/boolean.h"
#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/database_proxy.h"
#include "gnx/database_refusal.h"
#include "gnx/field.h"
#include "gnx/float.h"
#include "gnx/library.h"
#include "gnx/library_list.h"
#include "gnx/package.h"
#include "gnx/server.h"
#include "gnx/start_scope.h"
#include "gnx/table.h"
#include "gnx/table_view.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnxgeo/address.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/complex_area.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/map_view.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"
#include "gnxgeo/settlement.h"
#include "gnxgeo/street.h"
#include "gnxgraph/name_strategy.h"
#include "gnxgraphics/bitmap.h"
#include "gnxsys/exception.h"
#include "gnxsys/locale.h"
#include "platform/debug_output.h"
#include "platform/settings.h"
#include "platform/utf16.h"
#include "program_layers.h"
#include "shell/program_ids.h"
#include "shell/refusal_text.h"
#include "town_graph.h"
#include "town_views.h"

namespace demomap {
namespace {

using gnx::CString;
using TCoord = int16_t;  // a stored map coordinate

// The libraries whose classes the map stores, connected as the start-up connects a
// library: a catalogue entry (made when new) connected in the registration transaction.
// The program comes last, after the forms library its classes derive from, as the
// program's own start-up connects the two: the catalogue takes "QuorlanPDA.exe" to be
// the running executable, which exports the program's AutoRegister (program_entry.cpp).
constexpr const char16_t* kLibraries[] = {u"GNXGraphics.dll", u"GNXGeoObject.dll", u"GNXGraph.dll",
                                          u"GNXForms.dll", u"QuorlanPDA.exe"};
// A class of the program's, there once the program's classes are registered.
constexpr char16_t kProgramClass[] = u"CTrack";

// The large variant commits its generated district a row of blocks at a time, so
// that no single commit carries more than a few thousand new objects.
constexpr int32_t kRowsPerCommit = 4;

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// An existing file of that name in any letter case (the program's own lookups ignore
// case, so a differently cased map would still be the map).
bool ExistsIgnoringCase(const std::string& folder, const std::string& name) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string found = entry.path().filename().string();
    if (found.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; same && i < name.size(); ++i)
      same = std::tolower(static_cast<unsigned char>(found[i])) == std::tolower(static_cast<unsigned char>(name[i]));
    if (same) return true;
  }
  return false;
}

void LayMemorySettings(const std::string& folder) {
  const std::string path = folder + "/memory.ini";
  if (FileExists(path)) return;
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) throw CBuildFailure("cannot write " + path);
  std::fprintf(file, "Heap size = %u\n", kHeapSize);
  if (std::fclose(file) != 0) throw CBuildFailure("cannot write " + path);
}

gnx::TPoint Point(int32_t x, int32_t y) { return {static_cast<TCoord>(x), static_cast<TCoord>(y)}; }

// A packed bottom-up 24-bit DIB: a square of the colour with a dark frame.
std::vector<uint8_t> IconDib(int32_t size, uint32_t colour) {
  const uint32_t row = (static_cast<uint32_t>(size) * 3 + 3) & ~3u;
  std::vector<uint8_t> dib;
  auto put32 = [&dib](uint32_t v) {
    for (int i = 0; i < 4; ++i) dib.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto put16 = [&dib](uint16_t v) {
    dib.push_back(static_cast<uint8_t>(v));
    dib.push_back(static_cast<uint8_t>(v >> 8));
  };
  put32(40);
  put32(static_cast<uint32_t>(size));
  put32(static_cast<uint32_t>(size));
  put16(1);
  put16(24);
  put32(0);
  put32(row * static_cast<uint32_t>(size));
  put32(0);
  put32(0);
  put32(0);
  put32(0);
  for (int32_t y = 0; y < size; ++y) {
    const size_t start = dib.size();
    for (int32_t x = 0; x < size; ++x) {
      const bool frame = x == 0 || y == 0 || x == size - 1 || y == size - 1;
      const uint32_t c = frame ? 0x202020 : colour;
      dib.push_back(static_cast<uint8_t>(c >> 16));  // blue
      dib.push_back(static_cast<uint8_t>(c >> 8));   // green
      dib.push_back(static_cast<uint8_t>(c));        // red
    }
    dib.resize(start + row, 0);
  }
  return dib;
}

class CTownBuilder {
 public:
  CTownBuilder(gnx::CClient* client, std::string folder, bool large, bool demo, int32_t language)
      : m_Client(client), m_Server(client->GetServer()), m_Folder(std::move(folder)), m_Large(large), m_Demo(demo),
        m_Language(language) {}

  void Build() {
    // The system database (active until the map is made) takes the map's language
    // first: the registry reads the class descriptors' field aliases in it, and the
    // program's lists title their columns with those aliases.
    gnx::CAnyObject::SetLangID(m_Language);
    for (const char16_t* library : kLibraries) Register(library);
    if (!m_Server->FindClass(CString(kProgramClass), true))
      throw CBuildFailure("the program's classes were not registered: the builder must export AutoRegister");
    if (!m_Server->CreateDatabase(CString(kDatabaseName), nullptr, nullptr, 0))
      throw CBuildFailure("the map database could not be created");
    m_Map = m_Server->GetDatabase(CString(kDatabaseName));
    if (!m_Map) throw CBuildFailure("the new map database does not open");
    // The map becomes the active database, as the program makes an opened map: its
    // language is the one its texts are set in.
    gnx::CDatabaseProxy* proxy = m_Server->GetDatabaseProxy(CString(kDatabaseName));
    gnx::CClient::SetActiveDBProxy(proxy);
    proxy->SetLangID(m_Language);

    MakeIcons();
    Commit();
    if (m_Demo) {
      BuildDemoTown();
      return;
    }
    {
      gnx::CTransactor scope(m_Client->GetDefaultTransaction());
      MakeLayers();
      MakeSights();
    }
    Commit();
    if (m_Large) MakeLargeDistrict();
    gnx::CMapView* town = nullptr;
    {
      gnx::CTransactor scope(m_Client->GetDefaultTransaction());
      // The graph goes with the views: its name strategy takes its lengths from the
      // town's map view.
      TRoadGraph graph = MakeRoadGraph(m_Server, Layers(), m_Streets.Get());
      TTownLayers layers{m_Settlements.Get(), m_Streets.Get(), m_Houses.Get(), m_Districts.Get(), m_Regions.Get(),
                         m_Roads.Get(),       graph.layer,     m_Icons,        m_Large};
      town = MakeMapViews(m_Server, m_Map, layers);
      graph.names->SetMapView(town);
    }
    Commit();
    auto* projection = dynamic_cast<gnx::CAnyProjection*>(town->GetProjection().Get());
    if (!projection) throw CBuildFailure("the town's map view has no projection");
    // The waypoints' texts live while the layers are made.
    std::vector<std::u16string> texts;
    for (const TSampleWaypoint& w : kSampleWaypoints) texts.push_back(Named(w.name)), texts.push_back(Named(w.comment));
    std::vector<TSampleWaypoint> waypoints;
    for (size_t i = 0; i < std::size(kSampleWaypoints); ++i)
      waypoints.push_back(
          {texts[2 * i].c_str(), texts[2 * i + 1].c_str(), kSampleWaypoints[i].x, kSampleWaypoints[i].y});
    MakeProgramLayers(town, TownDriveSentences(*projection), waypoints, kSampleTrack, false);
    WriteTownDrive(m_Folder, *projection);
  }

 private:
  void Register(const char16_t* name) {
    gnx::CTransactor scope(m_Client->GetTransaction(gnx::CLibrary::kRegistrationTransaction, nullptr));
    gnx::CLibrary* entry = gnx::FindListedLibrary(CString(name));
    gnx::CPtr<gnx::CLibrary> hold(entry ? entry : gnx::CLibrary::NewListedEntry(name));
    hold->Connect();
    scope.Commit();
  }

  void Commit() {
    if (!m_Client->GetDefaultTransaction()->SynchronousCommit()) throw CBuildFailure("a commit of the map failed");
  }

  template <class T>
  T* Make(const char16_t* name) {
    return MakeObject<T>(m_Server, name);
  }
  gnx::CClass* Class(const char16_t* name) { return ClassOf(m_Server, name); }

  // The icons of the settlement kinds, in the resource database's bitmap package.
  void MakeIcons() {
    gnx::CDatabase* resources = m_Server->GetResourceDatabase();
    if (!resources) throw CBuildFailure("the resource database does not open");
    gnx::CTransactor scope(m_Client->GetDefaultTransaction());
    gnx::CPackage* package = resources->GetObjectPackage()->GetPackage(CString(u"Resource.Bitmap"), true);
    std::vector<std::pair<int32_t, uint32_t>> icons;
    for (uint32_t colour : kIconColours) icons.emplace_back(kIconSize, colour);
    icons.emplace_back(kHouseIconSize, kHouseIconColour);
    if (m_Demo)
      for (const TPlaceKind& kind : kPlaceKinds) icons.emplace_back(kIconSize, kind.colour);
    for (auto [size, colour] : icons) {
      auto* icon = Make<gnx::CBitmap>(u"CBitmap");
      const std::vector<uint8_t> dib = IconDib(size, colour);
      if (!icon->Create(dib.data())) throw CBuildFailure("an icon could not be made");
      package->GetObjects()->Append(icon);
      m_Icons.push_back(icon);
    }
  }

  gnx::CLayer* NewLayer(const char16_t* name, const char16_t* recordClass) {
    auto* layer = Make<gnx::CLayer>(u"CLayer");
    layer->SetTableClass(Class(recordClass), true);
    *layer->GetName() = name;
    Layers()->GetObjects()->Append(layer);
    return layer;
  }
  gnx::CPackage* Layers() { return m_Map->GetObjectPackage()->GetPackage(CString(kLayersPackage), true); }

  gnx::CPolyline* Line(const std::vector<gnx::TPoint>& points) {
    auto* line = Make<gnx::CPolyline>(u"CPolyline");
    std::vector<gnx::TPoint> copy = points;
    line->GetPoints()->SetPoints(copy.data(), static_cast<uint32_t>(copy.size()));
    return line;
  }
  gnx::CPolygon* Box(const TBox& b) {
    auto* polygon = Make<gnx::CPolygon>(u"CPolygon");
    polygon->FromRect(b.MinX, b.MinY, b.MaxX, b.MaxY);
    return polygon;
  }
  gnx::CGeoType* Area(const TArea& area) {
    if (!area.hasHole) return Box(area.outer);
    auto* complex = Make<gnx::CComplexArea>(u"CComplexArea");
    complex->GetPolygons()->DoAppend(Box(area.outer));
    complex->GetPolygons()->DoAppend(Box(area.hole));
    return complex;
  }

  static std::vector<gnx::TPoint> StreetPoints(const TStreet& s) {
    std::vector<gnx::TPoint> points;
    for (const TIntersection& p : StreetCorners(s)) points.push_back(Point(p.x, p.y));
    return points;
  }

  gnx::CStreetEx* NewStreet(int16_t id, const char16_t* name, uint32_t settlement, const std::vector<gnx::TPoint>& at) {
    auto* street = Make<gnx::CStreetEx>(u"CStreetEx");
    street->SetID(id);
    street->SetSettlementID(static_cast<int32_t>(settlement));
    street->GetName() = new gnx::CStringTable(CString(name));
    street->GetGeo() = Line(at);
    m_Streets->AppendRecord(street);
    return street;
  }
  gnx::CAddress* NewHouse(gnx::CStreet* street, int16_t street1, int16_t street2, const char16_t* number, int32_t x,
                          int32_t y) {
    auto* house = Make<gnx::CAddress>(u"CAddress");
    house->SetValue(static_cast<TCoord>(x), static_cast<TCoord>(y));
    house->SetStreets(street1, street2);
    house->SetAddress(CString(number));
    // The house's own place as its building: the address layer's R-tree indexes the
    // building geometry, so a house without one would never be found by a window.
    auto* building = Make<gnx::CGeoPoint>(u"CGeoPoint");
    building->SetValue(static_cast<TCoord>(x), static_cast<TCoord>(y));
    house->GetGeo() = building;
    m_Houses->AppendRecord(house);
    if (street) street->GetAddresses()->DoAppend(house);
    return house;
  }
  void NewDistrict(const char16_t* name, gnx::CGeoType* area) {
    auto* district = Make<gnx::CDistrict>(u"CDistrict");
    district->GetName() = new gnx::CStringTable(CString(name));
    district->GetGeo() = area;
    m_Districts->AppendRecord(district);
  }

  void MakeLayers() {
    m_Settlements = NewLayer(kSettlementLayer, u"CSettlement");
    for (const TSettlement& s : kSettlements) {
      auto* record = Make<gnx::CSettlement>(u"CSettlement");
      auto* point = Make<gnx::CGeoPoint>(u"CGeoPoint");
      point->SetValue(static_cast<TCoord>(s.x), static_cast<TCoord>(s.y));
      record->GetGeo() = point;
      record->GetName().SetBuffer(Named(s.name).c_str());
      record->GetDistrict().SetBuffer(Named(s.district).c_str());
      record->GetRegion().SetBuffer(Named(s.region).c_str());
      record->SetID(s.id, s.type);
      m_Settlements->AppendRecord(record);
    }

    m_Streets = NewLayer(kStreetLayer, u"CStreetEx");
    m_Houses = NewLayer(kHouseLayer, u"CAddress");
    std::vector<gnx::CStreetEx*> streets;
    for (const TStreet& s : kStreets) {
      streets.push_back(NewStreet(s.id, Named(s.name).c_str(), s.settlement, StreetPoints(s)));
      if (s.zone) streets.back()->GetZone() = new gnx::CStringTable(CString(Named(s.zone).c_str()));
    }
    for (const THouse& h : kHouses) {
      gnx::CStreet* owner = nullptr;
      for (size_t i = 0; i < std::size(kStreets); ++i)
        if (kStreets[i].id == h.street1) owner = streets[i];
      gnx::CAddress* house = NewHouse(owner, h.street1, h.street2, h.number, h.x, h.y);
      // A corner house is a house of both its streets.
      for (size_t i = 0; h.street2 != 0 && i < std::size(kStreets); ++i)
        if (kStreets[i].id == h.street2) streets[i]->GetAddresses()->DoAppend(house);
    }

    m_Districts = NewLayer(kDistrictLayer, u"CDistrict");
    for (const TArea& a : kDistricts) NewDistrict(Named(a.name).c_str(), Area(a));

    m_Regions = NewLayer(kRegionLayer, u"CUkrRegion");
    for (const TArea& a : kRegions) {
      auto* region = Make<gnx::CUkrRegion>(u"CUkrRegion");
      region->GetName().SetBuffer(Named(a.name).c_str());
      region->GetGeo() = Area(a);
      m_Regions->AppendRecord(region);
    }

    m_Roads = NewLayer(kRoadLayer, u"CRoads");
    for (const TRoad& r : kRoads) {
      auto* road = Make<gnx::CRoads>(u"CRoads");
      road->GetNumber().SetBuffer(r.number);
      std::vector<gnx::TPoint> points;
      for (const TIntersection& p : r.points) points.push_back(Point(p.x, p.y));
      road->GetGeo() = Line(points);
      m_Roads->AppendRecord(road);
    }

    for (gnx::CLayer* layer :
         {m_Settlements.Get(), m_Streets.Get(), m_Houses.Get(), m_Districts.Get(), m_Regions.Get(), m_Roads.Get()})
      layer->SetGeoIndex();
    m_Settlements->SetIndex(u"m_ID");
    // The settlement search looks names up through it.
    m_Settlements->SetIndex(u"m_Name");
    m_Streets->SetIndex(u"m_ID");
    m_Streets->SetIndex(u"m_Name");
    m_Streets->SetIndex(u"m_SettlementID");
  }

  // A public field of the sights' class.
  static gnx::CField* Field(const char16_t* name, const char16_t* type) {
    auto* field = new gnx::CField;
    *field->GetName() = name;
    *field->GetType()->GetName() = type;
    field->SetAccess(gnx::CAnyMetadata::kPublic);
    return field;
  }

  // The table of the class defined in the map database itself: a comment (a plain
  // text marked as the comment), whether the sight is open, its height and longitude;
  // and its table view in the map's tables package.
  void MakeSights() {
    gnx::CDatabaseProxy* proxy = m_Server->GetDatabaseProxy(CString(kDatabaseName));
    gnx::CClass* cls = proxy->CreateUserDefinedClass(kSightClass, nullptr, true);
    if (!cls) throw CBuildFailure("the sights' class could not be made");
    cls->SetName(kSightClass);
    for (gnx::CField* field :
         {Field(kSightComment, u"CString"), Field(kSightOpen, u"bool"), Field(kSightHeight, u"double"),
          Field(kSightLongitude, u"double")}) {
      if (field->GetName()->IsEqual(kSightComment, true)) field->SetDBType(kCommentDBType);
      cls->GetFields()->Append(field);
      field->GetOwner() = cls;
    }
    cls->ApplyFields();
    auto* table = Make<gnx::CTable>(u"CTable");
    table->SetTableClass(cls, true);
    *table->GetName() = kSightTable;
    Layers()->GetObjects()->Append(table);
    gnx::CField* comment = cls->GetField(CString(kSightComment));
    gnx::CField* open = cls->GetField(CString(kSightOpen));
    gnx::CField* height = cls->GetField(CString(kSightHeight));
    gnx::CField* longitude = cls->GetField(CString(kSightLongitude));
    // The demo town a person is shown names its sights in the map's language.
    static const char16_t* const kDemoComments[] = {u"Старая водонапорная башня;Стара водонапірна вежа;Old water tower",
                                                    u"Разрушенная мельница;Зруйнований млин;Ruined mill",
                                                    u"Мост;Міст;Bridge"};
    static_assert(std::size(kDemoComments) == std::size(kSights));
    for (size_t i = 0; i < std::size(kSights); ++i) {
      const TSight& s = kSights[i];
      gnx::CAnyObject* record = cls->CreateInstance();
      if (!record) throw CBuildFailure("no sight could be made");
      CString text(m_Demo ? Text(kDemoComments[i]).c_str() : s.comment);
      gnx::CBoolean isOpen;
      isOpen.SetValue(s.open);
      gnx::CFloat metres, degrees;
      metres.SetValue(s.height);
      degrees.SetValue(s.longitude);
      if (!comment->SetField(record, &text) || !open->SetField(record, &isOpen) || !height->SetField(record, &metres) ||
          !longitude->SetField(record, &degrees))
        throw CBuildFailure("a sight's fields could not be set");
      table->AppendRecord(record, false, false);
    }
    auto* view = Make<gnx::CTableView>(u"CTableView");
    view->SetTable(table);
    gnx::CFieldInfo* degreesEntry = view->GetField(kSightLongitude);
    gnx::CFieldInfo* editable = view->GetField(kSightEditableField);
    if (!degreesEntry || !editable) throw CBuildFailure("the sights' table view could not be made");
    degreesEntry->SetFormat(CString(kDegreesFormat));
    editable->SetFlags(editable->GetFlags() | kFieldEditable);
    m_Map->GetObjectPackage()->GetPackage(CString(kTablesPackage), true)->GetObjects()->Append(view);
  }

  // The generated district east of the town: streets on a grid, houses along each
  // block's south edge and one area per block.
  void MakeLargeDistrict() {
    const int32_t step = kLargeStep;
    auto x = [](int32_t c) { return kLargeWest + c * kLargeStep; };
    auto y = [](int32_t r) { return kLargeSouth + r * kLargeStep; };
    int16_t id = kLargeFirstStreet;
    std::vector<gnx::CStreetEx*> rows;
    {
      gnx::CTransactor scope(m_Client->GetDefaultTransaction());
      for (int32_t r = 0; r < kLargeGrid; ++r)
        rows.push_back(NewStreet(id++, u"Generated Row", kTownID, {Point(x(0), y(r)), Point(x(kLargeGrid - 1), y(r))}));
      for (int32_t c = 0; c < kLargeGrid; ++c)
        NewStreet(id++, u"Generated Column", kTownID, {Point(x(c), y(0)), Point(x(c), y(kLargeGrid - 1))});
    }
    Commit();
    static const char16_t* const kNumbers[] = {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10"};
    for (int32_t r = 0; r + 1 < kLargeGrid; r += kRowsPerCommit) {
      {
        gnx::CTransactor scope(m_Client->GetDefaultTransaction());
        for (int32_t rr = r; rr < r + kRowsPerCommit && rr + 1 < kLargeGrid; ++rr)
          for (int32_t c = 0; c + 1 < kLargeGrid; ++c) {
            const int32_t inset = step / 8;
            NewDistrict(u"Block", Box({x(c) + inset, y(rr) + inset, x(c + 1) - inset, y(rr + 1) - inset}));
            for (int32_t h = 0; h < kLargeHousesPerBlock; ++h)
              NewHouse(nullptr, rows[static_cast<size_t>(rr)]->GetID(), 0, kNumbers[h % 10],
                       x(c) + (h + 1) * step / (kLargeHousesPerBlock + 1), y(rr) + inset / 2);
          }
      }
      Commit();
    }
  }

  // A name of the inventory (the English town's) in the map's language.
  std::u16string Named(const char16_t* english) const {
    for (const char16_t* forms : kNameForms)
      if (LanguagePart(forms, 2) == english) return Text(forms);
    return english;
  }

  // --- the demo town a person is shown ---
  std::u16string Text(const std::u16string& threeLanguages) const { return LanguagePart(threeLanguages, m_Language); }
  gnx::CPolygon* Ring(const std::vector<TIntersection>& points) {
    auto* polygon = Make<gnx::CPolygon>(u"CPolygon");
    std::vector<gnx::TPoint> copy;
    for (const TIntersection& p : points) copy.push_back(Point(p.x, p.y));
    polygon->GetPoints()->SetPoints(copy.data(), static_cast<uint32_t>(copy.size()));
    return polygon;
  }
  static std::vector<gnx::TPoint> Points(const std::vector<TIntersection>& points) {
    std::vector<gnx::TPoint> made;
    for (const TIntersection& p : points) made.push_back(Point(p.x, p.y));
    return made;
  }
  gnx::CLayer* Shapes(const char16_t* name, const std::vector<TPlanShape>& shapes, bool lines) {
    gnx::CLayer* layer = NewLayer(name, u"CDistrict");
    for (const TPlanShape& shape : shapes) {
      auto* record = Make<gnx::CDistrict>(u"CDistrict");
      record->GetName() = new gnx::CStringTable(CString(Text(shape.name).c_str()));
      if (lines)
        record->GetGeo() = Line(Points(shape.points));
      else
        record->GetGeo() = Ring(shape.points);
      layer->AppendRecord(record);
    }
    layer->SetGeoIndex();
    return layer;
  }

  void MakeDemoLayers(TDemoLayers& made) {
    const TTownPlan& plan = DemoTownPlan();
    m_Settlements = NewLayer(kSettlementLayer, u"CSettlement");
    for (const TPlanSettlement& s : plan.settlements) {
      auto* record = Make<gnx::CSettlement>(u"CSettlement");
      auto* point = Make<gnx::CGeoPoint>(u"CGeoPoint");
      point->SetValue(static_cast<TCoord>(s.x), static_cast<TCoord>(s.y));
      record->GetGeo() = point;
      record->GetName().SetBuffer(Text(s.name).c_str());
      record->GetDistrict().SetBuffer(Text(s.district).c_str());
      record->GetRegion().SetBuffer(Text(s.region).c_str());
      record->SetID(s.id, s.type);
      m_Settlements->AppendRecord(record);
    }
    m_Streets = NewLayer(kStreetLayer, u"CStreetEx");
    m_Houses = NewLayer(kHouseLayer, u"CAddress");
    std::vector<gnx::CStreetEx*> streets;
    for (const TPlanStreet& s : plan.streets) {
      streets.push_back(NewStreet(s.id, Text(s.name).c_str(), s.settlement, Points(s.points)));
      std::u16string zone = s.zone.empty() ? std::u16string() : Text(s.zone);
      if (s.zoneNumber > 0) {
        const std::string number = std::to_string(s.zoneNumber);
        zone += (zone.empty() ? u"" : u" ") + std::u16string(number.begin(), number.end());
      }
      if (!zone.empty()) streets.back()->GetZone() = new gnx::CStringTable(CString(zone.c_str()));
    }
    for (const TPlanHouse& h : plan.houses)
      NewHouse(streets[static_cast<size_t>(h.street - 1)], h.street, 0, Text(h.number).c_str(), h.x, h.y);
    m_Districts = Shapes(kDistrictLayer, plan.districts, false);
    made.parks = Shapes(u"PARKS", plan.parks, false);
    made.water = Shapes(u"WATER", plan.water, false);
    made.industry = Shapes(u"INDUSTRY", plan.industry, false);
    made.squares = Shapes(u"SQUARES", plan.squares, false);
    made.railways = Shapes(u"RAILWAYS", plan.railways, true);
    m_Regions = NewLayer(kRegionLayer, u"CUkrRegion");
    const std::u16string regions[] = {u"Северная;Північна;Northern", u"Южная;Південна;Southern"};
    for (size_t i = 0; i < 2; ++i) {
      auto* region = Make<gnx::CUkrRegion>(u"CUkrRegion");
      region->GetName().SetBuffer(Text(regions[i]).c_str());
      region->GetGeo() = Box(i == 0 ? TBox{-15000, 0, 15000, 15000} : TBox{-15000, -15000, 15000, 0});
      m_Regions->AppendRecord(region);
    }
    m_Roads = NewLayer(kRoadLayer, u"CRoads");
    for (const TPlanShape& r : plan.roads) {
      auto* road = Make<gnx::CRoads>(u"CRoads");
      road->GetNumber().SetBuffer(r.name.c_str());
      road->GetGeo() = Line(Points(r.points));
      m_Roads->AppendRecord(road);
    }
    made.places = NewLayer(u"PLACES", u"CParking");
    for (const TPlanPlace& p : plan.places) {
      auto* record = Make<gnx::CParking>(u"CParking");
      auto* point = Make<gnx::CGeoPoint>(u"CGeoPoint");
      point->SetValue(static_cast<TCoord>(p.x), static_cast<TCoord>(p.y));
      record->GetGeo() = point;
      record->GetName() = new gnx::CStringTable(CString(Text(p.name).c_str()));
      made.places->AppendRecord(record);
    }
    made.places->SetGeoIndex();
    for (gnx::CLayer* layer : {m_Settlements.Get(), m_Streets.Get(), m_Houses.Get(), m_Regions.Get(), m_Roads.Get()})
      layer->SetGeoIndex();
    m_Settlements->SetIndex(u"m_ID");
    m_Settlements->SetIndex(u"m_Name");
    m_Streets->SetIndex(u"m_ID");
    m_Streets->SetIndex(u"m_Name");
    m_Streets->SetIndex(u"m_SettlementID");
  }

  void BuildDemoTown() {
    const TTownPlan& plan = DemoTownPlan();
    TDemoLayers layers{};
    {
      gnx::CTransactor scope(m_Client->GetDefaultTransaction());
      MakeDemoLayers(layers);
      MakeSights();
    }
    Commit();
    gnx::CMapView* town = nullptr;
    {
      gnx::CTransactor scope(m_Client->GetDefaultTransaction());
      std::vector<TGraphStreet> along;
      for (const TPlanStreet& s : plan.streets) along.push_back({s.branchOf ? s.branchOf : s.id, s.points, s.oneWay});
      TRoadGraph graph = MakeRoadGraph(m_Server, Layers(), m_Streets.Get(), along);
      layers.town = {m_Settlements.Get(), m_Streets.Get(), m_Houses.Get(), m_Districts.Get(), m_Regions.Get(),
                     m_Roads.Get(),       graph.layer,     m_Icons,        false};
      town = MakeDemoMapViews(m_Server, m_Map, layers);
      graph.names->SetMapView(town);
    }
    Commit();
    auto* projection = dynamic_cast<gnx::CAnyProjection*>(town->GetProjection().Get());
    if (!projection) throw CBuildFailure("the town's map view has no projection");
    // The town's samples are named in its language, as a person there would name them.
    const std::u16string texts[] = {
        Text(u"Рынок;Ринок;Market"), Text(u"Субботний рынок;Суботній ринок;Saturday market"),
        Text(u"Вокзал;Вокзал;Station"), Text(u"Железнодорожный вокзал;Залізничний вокзал;Railway station"),
        Text(u"Поездка по городу;Поїздка містом;DemoDrive")};
    const std::vector<TSampleWaypoint> waypoints = {
        {texts[0].c_str(), texts[1].c_str(), plan.market.x, plan.market.y},
        {texts[2].c_str(), texts[3].c_str(), plan.station.x, plan.station.y}};
    MakeProgramLayers(town, PathSentences(plan.drive, kDemoDriveSpeed, *projection), waypoints, texts[4].c_str(), true);
    WritePathDrive(m_Folder, plan.drive, kDemoDriveSpeed, *projection);
  }

  gnx::CClient* m_Client;
  gnx::CServer* m_Server;
  std::string m_Folder;
  bool m_Large;
  bool m_Demo;
  int32_t m_Language;
  gnx::CDatabase* m_Map = nullptr;
  std::vector<gnx::CBitmap*> m_Icons;
  gnx::CPtr<gnx::CLayer> m_Settlements, m_Streets, m_Houses, m_Districts, m_Regions, m_Roads;
};

}  // namespace

namespace {

// Whether a file can be made in folder: a file is made and removed again (asking for
// the permission says nothing to a process that may write everywhere).
std::string WriteProblem(const std::string& folder) {
  const std::string probe = folder + "/.demomap-probe-" + std::to_string(::getpid());
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  ::unlink(probe.c_str());
  return std::string();
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// A library of this process of which the folder holds another file of the same name:
// the kernel connects the folder's libraries, and a second copy of one loaded beside
// the first (two kernels, two class registries in one process) cannot work. Empty
// when there is none.
std::string ForeignLibraryCopy(const std::string& folder) {
  struct TSearch {
    const std::string* folder;
    std::string found;
  } search{&folder, {}};
  dl_iterate_phdr(
      [](struct dl_phdr_info* info, size_t, void* data) {
        auto* search = static_cast<TSearch*>(data);
        if (!info->dlpi_name || !*info->dlpi_name) return 0;
        const std::filesystem::path loaded(info->dlpi_name);
        const std::string name = loaded.filename().string();
        if (name.find(".so") == std::string::npos) return 0;
        const std::string copy = *search->folder + "/" + name;
        if (FileExists(copy) && !SameFile(copy, loaded.string())) {
          search->found = name;
          return 1;
        }
        return 0;
      },
      &search);
  return search.found;
}

// The kernel's log in the folder, where it says why it refused what it was given.
std::string LogPath(const std::string& folder) { return folder + "/Errors.txt"; }

uintmax_t LogSize(const std::string& folder) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(LogPath(folder), ec);
  return ec ? 0 : size;
}

// What the kernel logged from offset on, its lines joined by "; "; empty when nothing.
std::string LoggedSince(const std::string& folder, uintmax_t offset) {
  std::FILE* file = std::fopen(LogPath(folder).c_str(), "rb");
  if (!file) return std::string();
  std::string text, line;
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0) {
    for (int c; (c = std::fgetc(file)) != EOF;) {
      if (c != '\n' && c != '\r') {
        line += static_cast<char>(c);
        continue;
      }
      if (!line.empty()) text += (text.empty() ? "" : "; ") + line;
      line.clear();
    }
  }
  if (!line.empty()) text += (text.empty() ? "" : "; ") + line;
  std::fclose(file);
  return text;
}

// The databases the build makes beside the system database when they are missing.
const char* const kBuildsDatabases[] = {kDatabaseFile, "Resource.gnx"};

std::vector<std::string> MissingDatabases(const std::string& folder) {
  std::vector<std::string> missing;
  for (const char* name : kBuildsDatabases)
    if (!ExistsIgnoringCase(folder, name)) missing.push_back(name);
  return missing;
}

// A build that failed takes back the databases it made, with their copies, so that
// the folder is as it was (the system database goes back through the start scope).
void RemoveDatabases(const std::string& folder, const std::vector<std::string>& names) {
  std::error_code ec;
  for (const std::string& name : names) {
    std::filesystem::remove(folder + "/" + name, ec);
    std::filesystem::remove(folder + "/" + name.substr(0, name.size() - 4) + ".bkp", ec);
  }
}

// What a person is told of a database the kernel refused, in the desktop's language:
// the file and what to do; empty when the kernel refused none. REQUIRES: the kernel
// that noted it still runs (the text is read from the program's resources).
std::string RefusedDatabaseText(const std::string& folder) {
  const gnx::TDatabaseRefusal refusal = gnx::GetDatabaseRefusal();
  if (refusal.m_Kind == gnx::TRefusalKind::kNone) return std::string();
  const int32_t language = gnxsys::CLocale::GetUserDefaultLanguage();
  return platform::ToUtf8(qrl::RefusalText(refusal, platform::FromUtf8(folder),
                                           language < 0 || language > 2 ? 2 : language, qrl::kStrTownNotMade));
}

// Starts the kernel in the folder and builds the town there, as one start: one that
// fails leaves the system database as it found it. False with the reason in error and
// what a person is told of a database the kernel refused, if any, in told.
bool BuildInFolder(const std::string& folder, const TBuildOptions& options, std::string& error, std::string& told) {
  auto* client = new gnx::CClient;
  bool built = false;
  {
    gnx::CStartScope start;
    try {
      LayMemorySettings(folder);
      platform::SetProgramFolder(folder);
      // Read once the folder is the program's: its platform.ini may name the language.
      const int32_t language =
          options.language == kDeviceLanguage ? gnxsys::CLocale::GetUserDefaultLanguage() : options.language;
      if (language < 0 || language > 2) throw CBuildFailure("no interface language " + std::to_string(language));
      if (!client->Connect(u"gnxkernel", u"gnxadmin", u"", nullptr, false))
        throw CBuildFailure("the kernel did not start");
      CTownBuilder(client, folder, options.large && options.town == TTown::kGrid, options.town == TTown::kDemo,
                   language)
          .Build();
      built = true;
      start.Keep();
    } catch (const CBuildFailure& failure) { error = failure.Why(); } catch (const gnxsys::CException& e) {
      const std::string text = platform::ToUtf8(e.GetText());
      error = "the kernel raised error " + std::to_string(e.GetCode()) + (text.empty() ? "" : ": " + text);
    } catch (const std::exception& e) { error = std::string("the build failed: ") + e.what(); }
    if (!built) {
      told = RefusedDatabaseText(folder);
      start.Refuse();
    }
  }
  client->Disconnect();
  delete client;
  return built;
}

}  // namespace

bool BuildDemoMap(const TBuildOptions& options, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_directory(options.folder, ec)) {
    error = "no program folder " + options.folder;
    return false;
  }
  // The kernel takes the program folder as an absolute path.
  const std::filesystem::path absolute = std::filesystem::absolute(options.folder, ec);
  if (ec) {
    error = "the program folder " + options.folder + " cannot be resolved: " + ec.message();
    return false;
  }
  std::string folder = absolute.lexically_normal().string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (ExistsIgnoringCase(folder, kDatabaseFile)) {
    error = "the map database " + folder + "/" + kDatabaseFile + " exists already; it is not replaced";
    return false;
  }
  if (const std::string problem = WriteProblem(folder); !problem.empty()) {
    error = "the program folder " + folder + " cannot be written: " + problem;
    return false;
  }
  if (const std::string copy = ForeignLibraryCopy(folder); !copy.empty()) {
    error = "the program folder " + folder + " holds its own copy of " + copy +
            ", which the builder has loaded from elsewhere; build the map in a folder whose libraries are the "
            "builder's own (links to them, or none)";
    return false;
  }
  const uintmax_t logged = LogSize(folder);
  const std::vector<std::string> missing = MissingDatabases(folder);
  std::string told;
  if (BuildInFolder(folder, options, error, told)) return true;
  RemoveDatabases(folder, missing);
  if (const std::string log = LoggedSince(folder, logged); !log.empty()) error += " (the kernel's log: " + log + ")";
  if (told.empty()) return false;
  // A database the kernel refused: the person is told which file and what to do; the
  // builder's own reason goes to the debug log.
  OutputDebugStringW(platform::FromUtf8("demomap: " + error + "\n").c_str());
  error = told;
  return false;
}

}  // namespace demomap
