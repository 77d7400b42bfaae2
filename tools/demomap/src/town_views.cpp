#include "town_views.h"

#include "build_support.h"
#include "demomap/inventory.h"
#include "gnx/bitmap.h"
#include "gnx/brush.h"
#include "gnx/database.h"
#include "gnx/filter.h"
#include "gnx/font.h"
#include "gnx/geo_tools.h"
#include "gnx/gouss_kruger.h"
#include "gnx/layer.h"
#include "gnx/layer_view.h"
#include "gnx/map_view.h"
#include "gnx/package.h"
#include "gnx/pen.h"
#include "gnx/settlement.h"
#include "gnx/street.h"
#include "gnx/subtable.h"

namespace demomap {
namespace {

using gnx::CGeoTools;
using gnx::CString;

constexpr const char16_t* kFace = u"Tahoma";

void Range(gnx::CGeoTool* tool, CGeoTools* tools, int32_t max) {
  tool->SetMinScale(0, tools);
  tool->SetMaxScale(max, tools);
}

void AreaStyle(CGeoTools* tools, uint32_t pen, uint32_t fill) {
  gnx::CAreaTool* area = tools->GetAreaTool();
  area->GetPen()->Create(gnx::CPen::kSolid, 0, 1, static_cast<int32_t>(pen));
  area->GetBrush()->Create(gnx::CBrush::kSolid, static_cast<int32_t>(fill), 0);
  Range(area, tools, kWholeRange);
}

void LineStyle(CGeoTools* tools, uint32_t colour, int32_t width, int32_t max = kWholeRange) {
  gnx::CLineTool* line = tools->GetLineTool();
  line->GetPen()->Create(gnx::CPen::kSolid, 0, width, static_cast<int32_t>(colour));
  Range(line, tools, max);
}

void PointStyle(CGeoTools* tools, gnx::CBitmap* icon) {
  gnx::CPointTool* point = tools->GetPointTool();
  point->SetIcon(icon);
  Range(point, tools, kWholeRange);
}

void LabelStyle(CGeoTools* tools, gnx::CInscriptionTool::TStyle style, uint32_t colour, int32_t points, int32_t max) {
  gnx::CInscriptionTool* inscription = tools->GetInscriptionTool();
  gnx::CFont* font = inscription->GetFont();
  font->SetName(kFace);
  font->SetHeight(points);
  font->SetTextColor(static_cast<int32_t>(colour));
  inscription->SetStyle(style);
  Range(inscription, tools, max);
}

// The view's layer is labelled (in the pass its inscription style belongs to).
void Labelled(gnx::CLayerView* view) { view->SetAutoSign(true); }

// Transverse Mercator on WGS84; one map unit is kMetresInUnit metres of the plane,
// and map (0, 0) is the plane point (kOriginEasting, kOriginNorthing).
gnx::CAnyProjection* MakeProjection(gnx::CServer* server) {
  auto* projection = MakeObject<gnx::CGoussKrugerPrj>(server, u"CGoussKrugerPrj");
  projection->Initialize(nullptr, 0, 0.0, kCentralMeridian, kFalseEasting, 0.0, kZone);
  gnx::CAnyProjection::TTransformKoef fromDB{kOriginEasting, kMetresInUnit, 0.0, kOriginNorthing, 0.0, kMetresInUnit};
  gnx::CAnyProjection::TTransformKoef toDB{-kOriginEasting / kMetresInUnit,
                                           1.0 / kMetresInUnit,
                                           0.0,
                                           -kOriginNorthing / kMetresInUnit,
                                           0.0,
                                           1.0 / kMetresInUnit};
  projection->SetFromDBKoef(fromDB);
  projection->SetToDBKoef(toDB);
  projection->SetMetresInUnit(kMetresInUnit);
  return projection;
}

void Describe(gnx::CMapView* view, const char16_t* name, const char16_t* alias, const TBox& bounds,
              gnx::CMapView::TType type) {
  view->GetName() = name;
  view->GetAlias() = alias;
  view->GetBoundsRect().SetValue(static_cast<int16_t>(bounds.MinX), static_cast<int16_t>(bounds.MinY),
                                 static_cast<int16_t>(bounds.MaxX), static_cast<int16_t>(bounds.MaxY), true);
  view->SetType(type);
  view->SetMaxScale(kMaxScale);
}

// The part of a "Russian;Ukrainian;English" text for the current language: a view's
// alias keeps the text of one language.
CString CurrentLanguagePart(const char16_t* text) {
  const int32_t language = gnx::CAnyObject::GetLangID();
  CString part = language >= 0 ? CString(text).GetPartOfString(static_cast<uint32_t>(language), u";") : CString();
  return part.IsEmpty() ? CString(text) : part;
}

class CViews {
 public:
  CViews(gnx::CServer* server, const TTownLayers& layers) : m_Server(server), m_Layers(layers) {}

  // A view of the layer under its name in the builder's language.
  gnx::CLayerView* View(gnx::CLayer* layer, const char16_t* alias) {
    auto* view = MakeObject<gnx::CLayerView>(m_Server, u"CLayerView");
    view->SetLayer(layer);
    view->SetVisible(true);
    view->SetAlias(CurrentLanguagePart(alias), -1);
    return view;
  }

  gnx::CLayerView* Districts() {
    gnx::CLayerView* view = View(m_Layers.districts, kDistrictViewAlias);
    AreaStyle(view->GetTools(), kDistrictPen, kDistrictFill);
    return view;
  }
  gnx::CLayerView* Regions() {
    gnx::CLayerView* view = View(m_Layers.regions, kRegionViewAlias);
    AreaStyle(view->GetTools(), kRegionPen, kRegionFill);
    return view;
  }
  gnx::CLayerView* Roads() {
    gnx::CLayerView* view = View(m_Layers.roads, kRoadViewAlias);
    LineStyle(view->GetTools(), kRoadPen, kRoadWidth);
    return view;
  }
  // The streets are labelled by the label placer; they show up to ratio max.
  gnx::CLayerView* Streets(int32_t max = kWholeRange) {
    gnx::CLayerView* view = View(m_Layers.streets, kStreetViewAlias);
    LineStyle(view->GetTools(), kStreetPen, kStreetWidth, max);
    LabelStyle(view->GetTools(), gnx::CInscriptionTool::isAutomatic, kStreetLabel, 8, max);
    Labelled(view);
    return view;
  }
  gnx::CLayerView* Houses() {
    gnx::CLayerView* view = View(m_Layers.houses, kHouseViewAlias);
    PointStyle(view->GetTools(), m_Layers.icons.back());
    LabelStyle(view->GetTools(), gnx::CInscriptionTool::isBesideIcon, kHouseLabel, 6, kHouseLabelRange);
    Labelled(view);
    return view;
  }
  // One sublayer view per settlement kind, each with the kind's icon.
  gnx::CLayerView* Settlements() {
    gnx::CLayerView* view = View(m_Layers.settlements, kSettlementViewAlias);
    PointStyle(view->GetTools(), m_Layers.icons.front());
    LabelStyle(view->GetTools(), gnx::CInscriptionTool::isBesideIcon, kSettlementLabel, 8, kWholeRange);
    Labelled(view);
    gnx::CLayer* layer = m_Layers.settlements;
    for (size_t k = 0; k < std::size(kSettlementKinds); ++k) {
      gnx::CFilter* filter = layer->CreateFilter(false);
      for (uint32_t i = 0; i < layer->GetCount(); ++i) {
        auto* record = dynamic_cast<gnx::CSettlement*>(layer->GetRecord(i));
        if (record && record->GetType() == kSettlementKinds[k].type) filter->GetBitset().SetBit(i, true);
      }
      filter->ResetIndex();
      gnx::CLayerView* sub = view->CreateSublayer(layer->CreateSubtable(filter, true));
      if (!sub || !sub->GetLayer()) throw CBuildFailure("a settlement sublayer could not be made");
      *sub->GetLayer()->GetName() = kSettlementKinds[k].table;
      sub->SetAlias(CurrentLanguagePart(kSettlementKinds[k].alias), -1);
      sub->GetTools()->GetPointTool()->SetIcon(m_Layers.icons[k]);
    }
    return view;
  }
  // The road graph is not drawn: the route tool shows it while passages are picked. Its
  // labels are automatic, so that a legend lists a hidden view with its flags.
  gnx::CLayerView* Graph() {
    gnx::CLayerView* view = View(m_Layers.graph, kGraphViewAlias);
    view->SetVisible(false);
    Labelled(view);
    return view;
  }
  // The main streets alone, wide: the scheme's streets.
  gnx::CLayerView* MainStreets() {
    gnx::CLayer* layer = m_Layers.streets;
    gnx::CFilter* filter = layer->CreateFilter(false);
    for (uint32_t i = 0; i < layer->GetCount(); ++i)
      for (int16_t id : kMainStreets)
        if (auto* street = dynamic_cast<gnx::CStreet*>(layer->GetRecord(i)); street && street->GetID() == id)
          filter->GetBitset().SetBit(i, true);
    filter->ResetIndex();
    // The sublayer view is taken out of the helper view that made it.
    gnx::CPtr<gnx::CLayerView> helper(View(layer, kStreetViewAlias));
    gnx::CLayerView* view = helper->CreateSublayer(layer->CreateSubtable(filter, true));
    if (!view) throw CBuildFailure("the main streets could not be made");
    LineStyle(view->GetTools(), kMainStreetPen, kMainStreetWidth);
    view->SetAlias(CurrentLanguagePart(kMainStreetViewAlias), -1);
    return view;
  }

 private:
  gnx::CServer* m_Server;
  const TTownLayers& m_Layers;
};

}  // namespace

gnx::CMapView* MakeMapViews(gnx::CServer* server, gnx::CDatabase* map, const TTownLayers& layers) {
  CViews views(server, layers);
  gnx::CPackage* maps = map->GetObjectPackage()->GetPackage(CString(kMapsPackage), true);
  gnx::CAnyProjection* projection = MakeProjection(server);

  // Map view 0: the town (in the large variant, with the generated district).
  auto* town = MakeObject<gnx::CMapView>(server, u"CMapView");
  Describe(town, kTownMap, kTownAlias, layers.large ? kLargeBounds : kTownBounds, gnx::CMapView::mtCity);
  town->GetProjection() = projection;
  for (gnx::CLayerView* view :
       {views.Districts(), views.Roads(), views.Streets(), views.Houses(), views.Settlements(), views.Graph()})
    town->AppendLayer(view);
  maps->GetObjects()->Append(town);

  // Its overview's scheme: the districts and the main streets.
  gnx::CMapView* scheme = town->CreateSubMap(false);
  Describe(scheme, kSchemeMap, kTownAlias, layers.large ? kLargeBounds : kTownBounds, gnx::CMapView::mtCity);
  scheme->AppendLayer(views.Districts());
  scheme->AppendLayer(views.MainStreets());
  // An ordinary sub-map: the centre, with every layer view of the town.
  gnx::CMapView* centre = town->CreateSubMap(true);
  Describe(centre, kCentreMap, kCentreAlias, kCentreBounds, gnx::CMapView::mtCity);

  // Map view 1: the region.
  auto* region = MakeObject<gnx::CMapView>(server, u"CMapView");
  Describe(region, kRegionMap, kRegionAlias, kRegionBounds, gnx::CMapView::mtRegion);
  region->GetProjection() = projection;
  for (gnx::CLayerView* view :
       {views.Regions(), views.Districts(), views.Roads(), views.Streets(kRegionStreetRange), views.Settlements()})
    region->AppendLayer(view);
  maps->GetObjects()->Append(region);
  return town;
}

}  // namespace demomap
