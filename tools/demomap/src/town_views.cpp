#include "town_views.h"

#include "build_support.h"
#include "demomap/inventory.h"
#include "demomap/town_plan.h"
#include "gnx/database.h"
#include "gnx/filter.h"
#include "gnx/package.h"
#include "gnx/subtable.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgeo/gouss_kruger.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/map_view.h"
#include "gnxgeo/settlement.h"
#include "gnxgeo/street.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/brush.h"
#include "gnxgraphics/font.h"
#include "gnxgraphics/pen.h"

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

void PointStyle(CGeoTools* tools, gnx::CBitmap* icon, int32_t max = kWholeRange) {
  gnx::CPointTool* point = tools->GetPointTool();
  point->SetIcon(icon);
  Range(point, tools, max);
}

// A label with a halo is set to be read over the lines: the placer keeps it a space
// from the others and runs a street's name along its street.
void LabelStyle(CGeoTools* tools, gnx::CInscriptionTool::TStyle style, uint32_t colour, int32_t points, int32_t max,
                int32_t halo = 0) {
  gnx::CInscriptionTool* inscription = tools->GetInscriptionTool();
  gnx::CFont* font = inscription->GetFont();
  font->SetName(kFace);
  font->SetHeight(points);
  font->SetTextColor(static_cast<int32_t>(colour));
  if (halo > 0) {
    font->SetOreol(halo);
    font->SetOreolColor(static_cast<int32_t>(kTownFill));
  }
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
    PointStyle(view->GetTools(), m_Layers.icons.back(), m_Layers.large ? kLargeHouseIconRange : kWholeRange);
    LabelStyle(view->GetTools(), gnx::CInscriptionTool::isBesideIcon, kHouseLabel, 6,
               m_Layers.large ? kLargeHouseLabelRange : kHouseLabelRange);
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

// The demo town's labels' halo, in pixels.
constexpr int32_t kLabelHalo = 2;

constexpr char16_t kDistrictsAlias[] = u"Районы;Райони;Districts";

// The views of the demo town a person is shown.
class CDemoViews {
 public:
  CDemoViews(gnx::CServer* server, const TDemoLayers& layers) : m_Server(server), m_Layers(layers) {}

  gnx::CLayerView* View(gnx::CLayer* layer) {
    auto* view = MakeObject<gnx::CLayerView>(m_Server, u"CLayerView");
    view->SetLayer(layer);
    view->SetVisible(true);
    return view;
  }
  // A view named in the legend by the current language's part of alias.
  gnx::CLayerView* Named(gnx::CLayer* layer, const char16_t* alias) {
    gnx::CLayerView* view = View(layer);
    view->SetAlias(CurrentLanguagePart(alias), -1);
    return view;
  }
  gnx::CLayerView* Area(gnx::CLayer* layer, const char16_t* alias, uint32_t pen, uint32_t fill, bool labelled) {
    gnx::CLayerView* view = Named(layer, alias);
    AreaStyle(view->GetTools(), pen, fill);
    if (labelled) {
      LabelStyle(view->GetTools(), gnx::CInscriptionTool::isAutomatic, kSettlementLabel, 8, kWholeRange, kLabelHalo);
      Labelled(view);
    }
    return view;
  }
  gnx::CLayerView* Line(gnx::CLayer* layer, const char16_t* alias, uint32_t pen, int32_t width) {
    gnx::CLayerView* view = Named(layer, alias);
    LineStyle(view->GetTools(), pen, width);
    return view;
  }
  // One sublayer view per street class, each with its pen; every street name goes
  // through the automatic pass, the lanes' only closer up.
  gnx::CLayerView* Streets(int32_t max = kWholeRange) {
    gnx::CLayer* layer = m_Layers.town.streets;
    gnx::CLayerView* view = Named(layer, u"Улицы города;Вулиці міста;Town streets");
    LineStyle(view->GetTools(), kStreetPen, kStreetWidth, max);
    // Wide out a street is shorter on the screen than its name: from kDemoSmallStreetLabels
    // on, the streets' and lanes' names are set a step smaller by the view itself, which
    // labels the records its class sublayers leave; the avenues keep their size.
    const bool smaller = max >= kDemoSmallStreetLabels;
    LabelStyle(view->GetTools(), gnx::CInscriptionTool::isAutomatic, kStreetLabel, smaller ? 6 : 8, max, kLabelHalo);
    if (smaller) view->GetTools()->GetInscriptionTool()->SetMinScale(kDemoSmallStreetLabels, view->GetTools());
    Labelled(view);
    const int32_t full = smaller ? kDemoSmallStreetLabels - 1 : max;
    struct TClassStyle {
      uint32_t pen;
      int32_t width, labels;
      const char16_t* alias;
    };
    const TClassStyle styles[kStreetClasses] = {
        {kMainStreetPen, kAvenueWidth, max, u"Проспекты;Проспекти;Avenues"},
        {kStreetPen, kTownStreetWidth, full, u"Улицы;Вулиці;Streets"},
        {kLanePen, kLaneWidth, std::min(full, kDemoLaneLabelRange), u"Переулки;Провулки;Lanes"}};
    const TTownPlan& plan = DemoTownPlan();
    for (size_t c = 0; c < kStreetClasses; ++c) {
      gnx::CFilter* filter = layer->CreateFilter(false);
      for (uint32_t i = 0; i < layer->GetCount() && i < plan.streets.size(); ++i)
        if (static_cast<size_t>(plan.streets[i].kind) == c) filter->GetBitset().SetBit(i, true);
      filter->ResetIndex();
      gnx::CLayerView* sub = view->CreateSublayer(layer->CreateSubtable(filter, true));
      if (!sub) throw CBuildFailure("a street class's sublayer could not be made");
      LineStyle(sub->GetTools(), styles[c].pen, styles[c].width, max);
      LabelStyle(sub->GetTools(), gnx::CInscriptionTool::isAutomatic, kStreetLabel, 8, styles[c].labels, kLabelHalo);
      sub->SetAlias(CurrentLanguagePart(styles[c].alias), -1);
    }
    return view;
  }
  gnx::CLayerView* Houses() {
    gnx::CLayerView* view = Named(m_Layers.town.houses, u"Дома;Будинки;Houses");
    PointStyle(view->GetTools(), m_Layers.town.icons[std::size(kIconColours)]);
    Range(view->GetTools()->GetPointTool(), view->GetTools(), kDemoHouseIconRange);
    LabelStyle(view->GetTools(), gnx::CInscriptionTool::isAutomatic, kHouseLabel, 6, kDemoHouseLabelRange, kLabelHalo);
    Labelled(view);
    return view;
  }
  // A sublayer view per kind of a point layer, each with its icon and the kind's name.
  template <class TKinds, class TOf>
  gnx::CLayerView* Points(gnx::CLayer* layer, const char16_t* alias, const TKinds& kinds, size_t firstIcon, TOf kindOf,
                          uint32_t colour) {
    gnx::CLayerView* view = Named(layer, alias);
    PointStyle(view->GetTools(), m_Layers.town.icons[firstIcon]);
    LabelStyle(view->GetTools(), gnx::CInscriptionTool::isAutomatic, colour, 8, kWholeRange, kLabelHalo);
    Labelled(view);
    for (size_t k = 0; k < std::size(kinds); ++k) {
      gnx::CFilter* filter = layer->CreateFilter(false);
      for (uint32_t i = 0; i < layer->GetCount(); ++i)
        if (kindOf(i) == k) filter->GetBitset().SetBit(i, true);
      filter->ResetIndex();
      gnx::CLayerView* sub = view->CreateSublayer(layer->CreateSubtable(filter, true));
      if (!sub || !sub->GetLayer()) throw CBuildFailure("a sublayer of points could not be made");
      *sub->GetLayer()->GetName() = kinds[k].table;
      sub->SetAlias(CurrentLanguagePart(kinds[k].alias), -1);
      sub->GetTools()->GetPointTool()->SetIcon(m_Layers.town.icons[firstIcon + k]);
    }
    return view;
  }
  gnx::CLayerView* Settlements() {
    gnx::CLayer* layer = m_Layers.town.settlements;
    return Points(layer, u"Населённые пункты;Населені пункти;Settlements", kSettlementKinds, 0, [layer](uint32_t i) {
      auto* record = dynamic_cast<gnx::CSettlement*>(layer->GetRecord(i));
      size_t k = 0;
      while (record && k < std::size(kSettlementKinds) && kSettlementKinds[k].type != record->GetType()) ++k;
      return k;
    }, kSettlementLabel);
  }
  gnx::CLayerView* Places() {
    const TTownPlan& plan = DemoTownPlan();
    return Points(m_Layers.places, u"Места;Місця;Places", kPlaceKinds, std::size(kIconColours) + 1,
                  [&plan](uint32_t i) { return i < plan.places.size() ? plan.places[i].kind : ~size_t{0}; }, 0x202060);
  }
  gnx::CLayerView* Graph() {
    gnx::CLayerView* view = View(m_Layers.town.graph);
    view->SetVisible(false);
    Labelled(view);
    return view;
  }
  // The avenues alone: the scheme's streets.
  gnx::CLayerView* Avenues() {
    gnx::CLayer* layer = m_Layers.town.streets;
    const TTownPlan& plan = DemoTownPlan();
    gnx::CFilter* filter = layer->CreateFilter(false);
    for (uint32_t i = 0; i < layer->GetCount() && i < plan.streets.size(); ++i)
      if (plan.streets[i].kind == TStreetClass::kAvenue) filter->GetBitset().SetBit(i, true);
    filter->ResetIndex();
    gnx::CPtr<gnx::CLayerView> helper(View(layer));
    gnx::CLayerView* view = helper->CreateSublayer(layer->CreateSubtable(filter, true));
    if (!view) throw CBuildFailure("the avenues could not be made");
    LineStyle(view->GetTools(), kMainStreetPen, kMainStreetWidth);
    return view;
  }

  // The town's ground: districts, park, industry, the square, the river, the railway.
  std::vector<gnx::CLayerView*> Ground() {
    return {Area(m_Layers.town.districts, kDistrictsAlias, kTownPen, kTownFill, true),
            Area(m_Layers.industry, u"Промзона;Промзона;Industry", kIndustryFill, kIndustryFill, false),
            Area(m_Layers.parks, u"Парки;Парки;Parks", kParkFill, kParkFill, true),
            Area(m_Layers.squares, u"Площади;Площі;Squares", kSquareFill, kSquareFill, false),
            Water(),
            Railways()};
  }
  gnx::CLayerView* Water() { return Area(m_Layers.water, u"Реки;Річки;Rivers", kWaterPen, kWaterFill, false); }
  gnx::CLayerView* Railways() {
    return Line(m_Layers.railways, u"Железные дороги;Залізниці;Railways", kRailwayPen, kRailwayWidth);
  }
  gnx::CLayerView* Roads() { return Line(m_Layers.town.roads, u"Дороги;Дороги;Roads", kRoadPen, kRoadWidth);
  }

 private:
  gnx::CServer* m_Server;
  const TDemoLayers& m_Layers;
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

namespace demomap {

gnx::CMapView* MakeDemoMapViews(gnx::CServer* server, gnx::CDatabase* map, const TDemoLayers& layers) {
  CDemoViews views(server, layers);
  gnx::CPackage* maps = map->GetObjectPackage()->GetPackage(CString(kMapsPackage), true);
  gnx::CAnyProjection* projection = MakeProjection(server);

  auto* town = MakeObject<gnx::CMapView>(server, u"CMapView");
  Describe(town, kTownMap, kTownAlias, kDemoTownBounds, gnx::CMapView::mtCity);
  town->GetProjection() = projection;
  for (gnx::CLayerView* view : views.Ground()) town->AppendLayer(view);
  for (gnx::CLayerView* view :
       {views.Roads(), views.Streets(), views.Houses(), views.Places(),
        views.Settlements(), views.Graph()})
    town->AppendLayer(view);
  maps->GetObjects()->Append(town);

  gnx::CMapView* scheme = town->CreateSubMap(false);
  Describe(scheme, kSchemeMap, kTownAlias, kDemoTownBounds, gnx::CMapView::mtCity);
  scheme->AppendLayer(views.Area(layers.town.districts, kDistrictsAlias, kTownPen, kTownFill, false));
  scheme->AppendLayer(views.Water());
  scheme->AppendLayer(views.Avenues());
  gnx::CMapView* centre = town->CreateSubMap(true);
  Describe(centre, kCentreMap, kCentreAlias, kDemoCentreBounds, gnx::CMapView::mtCity);

  auto* region = MakeObject<gnx::CMapView>(server, u"CMapView");
  Describe(region, kRegionMap, kRegionAlias, kRegionBounds, gnx::CMapView::mtRegion);
  region->GetProjection() = projection;
  region->AppendLayer(views.Area(layers.town.regions, u"Области;Області;Regions", kRegionPen, kRegionFill, false));
  // The town as its districts' patch: at the region's scales its streets are not drawn.
  region->AppendLayer(views.Area(layers.town.districts, kDistrictsAlias, kTownPen, kTownFill, false));
  region->AppendLayer(views.Water());
  region->AppendLayer(views.Railways());
  region->AppendLayer(views.Roads());
  region->AppendLayer(views.Streets(kRegionStreetRange));
  region->AppendLayer(views.Settlements());
  maps->GetObjects()->Append(region);
  return town;
}

}  // namespace demomap
