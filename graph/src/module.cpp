// The library's registration: AutoRegister hands the kernel a factory and the
// descriptor of each class that can be made by name or stored, in the order below
// (the order is a stored format: the system database files the classes by it).
#include "gnx/class_table.h"
#include "gnx/factory.h"
#include "gnx/string.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/graph.h"
#include "gnxgraph/name_strategies.h"
#include "gnxgraph/name_strategy.h"
#include "gnxgraph/passage.h"
#include "gnxgraph/route.h"
#include "gnxgraph/route_edge.h"
#include "gnxgraph/route_node.h"
#include "gnxgraph/sub_graph.h"
#include "gnxgraph/temp_edge.h"

namespace gnx {
namespace {

// The descriptions are Cyrillic, so the texts are UTF-16 literals. The authorship
// attributes stay empty; no class names a module or a platform. version is the whole
// attribute (GNX_V1), empty for a class without one.
#define GNX_GRAPH_CLASS(name, title, description, package, version, parent)                   \
  u"<class name='" name "' title='" title "' description='" description "' package='" package \
  "' module='' platform=''" version "> <public> <parent name='" parent "'/> </public> "

#define GNX_FIELD(name, type) "<field name='" name "'> <type name='" type "'/> </field> "
#define GNX_FIELD_OF(name, type, argument) \
  "<field name='" name "'> <type name='" type "'> <type name='" argument "'/> </type> </field> "
#define GNX_DB_FIELD_OF(name, db, type, argument)                                             \
  "<field name='" name "' db_type='" db "'> <type name='" type "'> <type name='" argument \
  "'/> </type> </field> "

#define GNX_GRAPH "gnx.graph"
#define GNX_V1 " version='1.0.0'"

const TClassRow kGraphClasses[] = {
    {NewFactory<CGraphEdge>,
     GNX_GRAPH_CLASS("CGraphEdge", "CGraphEdge", "Класс описывает ребро графа ", GNX_GRAPH, GNX_V1, "CAnyObject")
     "<private> " GNX_DB_FIELD_OF("m_Polyline", "geo", "CRef", "CPolyline") GNX_FIELD_OF("m_NodeFrom", "CSoftRef",
     "CGraphNode") GNX_FIELD("m_TopoEdgeIndx", "uchar") "</private> </class>"},
    {NewFactory<CTempEdge>,
     GNX_GRAPH_CLASS("CTempEdge", "", "", GNX_GRAPH, GNX_V1, "CGraphEdge")
     "<protected> " GNX_FIELD_OF("m_RealEdge", "CRef", "CGraphEdge") GNX_FIELD_OF("m_NodeTo", "CRef", "CGraphNode")
     GNX_FIELD_OF("m_NodeFrom", "CRef", "CGraphNode") GNX_FIELD("m_Weigth", "ulong") "</protected> </class>"},
    // The node keeps its records in the vector and writes them itself; the text still
    // says what the records stand for.
    {NewFactory<CGraphNode>,
     GNX_GRAPH_CLASS("CGraphNode", "CGraphNode", "Класс описывает вершину графа ", GNX_GRAPH, GNX_V1, "CGeoPoint")
     "<protected> <field name='m_arEdges'> <type name='CVector'> <type name='CRef'> <type name='CGraphEdge'/> "
     "</type> </type> </field> " GNX_FIELD("m_Index", "ulong") "</protected> </class>"},
    {NewFactory<CSubGraph>,
     GNX_GRAPH_CLASS("CSubGraph", "CSubGraph", "Класс описывает подграф ", GNX_GRAPH, GNX_V1, "CAnyCollection")
     "<protected> " GNX_FIELD_OF("m_Graph", "CSoftRef", "CAnyObject") GNX_FIELD("m_Name", "CString")
     GNX_FIELD("m_Bitset", "CBitset") GNX_FIELD("m_Count", "ulong") "</protected> </class>"},
    {NewFactory<CNullGraph>,
     GNX_GRAPH_CLASS("CNullGraph", "Null subgraph", "Класс описывает пустой подграф", GNX_GRAPH, GNX_V1, "CSubGraph")
     "</class>"},
    {NewFactory<CGraph>,
     GNX_GRAPH_CLASS("CGraph", "CGraph", "Класс описывает ориентированный графа ", GNX_GRAPH, GNX_V1, "CGeoType")
     "<protected> " GNX_FIELD("m_Name", "CString") GNX_FIELD_OF("m_EdgeClass", "CRef", "CClass")
     GNX_FIELD_OF("m_NodeClass", "CRef", "CClass") GNX_FIELD_OF("m_Nodes", "CRef", "CAnyArray")
     GNX_FIELD_OF("m_Edges", "CRef", "CAnyArray") GNX_FIELD_OF("m_LockFilter", "CRef", "CSubGraph")
     GNX_FIELD("m_Filters", "CAnyArray") GNX_FIELD("m_IsValidPriority", "bool") GNX_FIELD("m_IsUsePriority", "bool")
     GNX_FIELD("m_MultiplicativeCoef", "double") GNX_FIELD("m_AdditiveCoef", "ulong") GNX_FIELD("m_NotifyFlag", "bool")
     "</protected> </class>"},
    {NewFactory<CGeoGraph>,
     GNX_GRAPH_CLASS("CGeoGraph", "CGraph",
                     "Класс описывает ориентированный графа, с возможностью  отображенирия на карте и редактирования ",
                     GNX_GRAPH, GNX_V1, "CGraph")
     "<protected> " GNX_FIELD_OF("m_NodeGeoIndex", "CRef", "CGeoIndex") GNX_FIELD_OF("m_EdgeGeoIndex", "CRef",
     "CGeoIndex") GNX_FIELD_OF("m_NameStrategy", "CRef", "CNameStrategy") GNX_FIELD_OF("m_GroupIndex", "CPtr",
     "CBTreeIndex") GNX_FIELD("m_AllowDrawing", "bool") "</protected> </class>"},
    {NewFactory<CCityPassage>,
     GNX_GRAPH_CLASS("CCityPassage", "", "", GNX_GRAPH, GNX_V1, "CGraphEdge")
     "<public> " GNX_FIELD("m_StreetID", "long") "</public> </class>"},
    // StartID and FinishID are described only: no object holds or stores them.
    {NewFactory<CCountryPassage>,
     GNX_GRAPH_CLASS("CCountryPassage", "", "", GNX_GRAPH, GNX_V1, "CGraphEdge")
     "<public> " GNX_FIELD("StartID", "ushort") GNX_FIELD("FinishID", "ushort") "</public> </class>"},
    {NewFactory<CHybridPassage>,
     GNX_GRAPH_CLASS("CHybridPassage", "", "", GNX_GRAPH, GNX_V1, "CCountryPassage")
     "<public> " GNX_FIELD("m_StreetID", "long") "</public> </class>"},
    {NewFactory<CRouteEdge>,
     GNX_GRAPH_CLASS("CRouteEdge", "", "", GNX_GRAPH, GNX_V1, "CPolyline")
     "<protected> " GNX_FIELD("m_Length", "double") GNX_FIELD_OF("m_Passages", "CRef", "CAnyArray")
     GNX_FIELD("m_Name", "CString") GNX_FIELD_OF("m_NodeFrom", "CSoftRef", "CGraphNode")
     GNX_FIELD_OF("m_NodeTo", "CRef", "CGraphNode") "</protected> </class>"},
    {NewFactory<CRouteNode>,
     GNX_GRAPH_CLASS("CRouteNode", "", "", GNX_GRAPH, GNX_V1, "CGraphNode")
     "<public> " GNX_FIELD_OF("m_RealNode", "CRef", "CGraphNode") GNX_FIELD_OF("m_PrevPassage", "CRef", "CGraphEdge")
     GNX_FIELD_OF("m_PrevRouteEdge", "CSoftRef", "CRouteEdge") GNX_FIELD_OF("m_NextRouteEdge", "CRef", "CRouteEdge")
     GNX_FIELD("m_TurnType", "long") GNX_FIELD("m_CrossroadType", "long") GNX_FIELD("m_AtributeSwitch", "bool")
     "</public> <protected> " GNX_FIELD("m_ShortCount", "long") "</protected> </class>"},
    {NewFactory<CTerminalRouteNode>,
     GNX_GRAPH_CLASS("CTerminalRouteNode", "", "", GNX_GRAPH, GNX_V1, "CRouteNode")
     "<public> " GNX_FIELD_OF("m_GraphPoint", "CRef", "CGeoPoint") GNX_FIELD_OF("m_MapPoint", "CRef", "CGeoPoint")
     GNX_DB_FIELD_OF("m_NameObject", "inscription", "CRef", "CAnyObject") GNX_FIELD("m_type", "ulong")
     "</public> </class>"},
    // The section index is held through a counted pointer, built on first use and never
    // stored: its field has no place in the instance (see the route's member table).
    {NewFactory<CRoute>,
     GNX_GRAPH_CLASS("CRoute", "", "", GNX_GRAPH, GNX_V1, "CPolyline")
     "<public> " GNX_FIELD("Name", "CString") GNX_FIELD("Comment", "CString") GNX_FIELD("Time", "CTimestamp")
     GNX_FIELD("m_Distance", "CLength") "</public> <protected> " GNX_FIELD("m_Items", "CAnyArray")
     GNX_FIELD("m_GeoIndex", "CGeoIndex") GNX_FIELD("m_GeoTools", "CGeoTools")
     GNX_FIELD_OF("m_NameStrategy", "CSoftRef", "CNameStrategy") "</protected> </class>"},
    // The working arrays and the name buffer are never stored and not described.
    {NewFactory<CNameStrategy>,
     GNX_GRAPH_CLASS("CNameStrategy", "", "Базовый класс алгоритмов именования участков маршрута", "", GNX_V1,
                     "CAnyObject")
     "<protected> " GNX_FIELD("m_ForeignKey", "CForeignKey") GNX_FIELD_OF("m_Graph", "CSoftRef", "CGeoGraph")
     GNX_FIELD("m_ShortLength", "ulong") GNX_FIELD("m_LongTurnLength", "ulong") "</protected> </class>"},
    // The name buffers, the run and the halves of a name are working members, not described.
    {NewFactory<CCityNameStrategy>,
     GNX_GRAPH_CLASS("CCityNameStrategy", "",
                     "класс алгоритмов именования участков маршрута для проезда по городу", "", GNX_V1,
                     "CNameStrategy") "</class>"},
    {NewFactory<CCountryNameStrategy>,
     GNX_GRAPH_CLASS("CCountryNameStrategy", "",
                     "класс алгоритмов именования участков маршрута для проезда по стране", "", GNX_V1,
                     "CNameStrategy") "</class>"},
    {NewFactory<CHybridNameStrategy>,
     GNX_GRAPH_CLASS("CHybridNameStrategy", "",
                     "класс алгоритмов именования участков маршрута для проезда гибридному графу", "", GNX_V1,
                     "CNameStrategy")
     "<public> " GNX_FIELD("m_CityNameStrategy", "CCityNameStrategy")
     GNX_FIELD("m_CountryNameStrategy", "CCountryNameStrategy") "</public> </class>"},
    {NewFactory<CCountryGraphNode>,
     GNX_GRAPH_CLASS("CCountryGraphNode", "", "", "", "", "CGraphNode")  // no version
     "<public> " GNX_FIELD_OF("m_Settlement", "CRef", "CSettlement") "</public> </class>"},
};

}  // namespace
}  // namespace gnx

extern "C" void AutoRegister() {
  gnx::RegisterClassRows(gnx::kGraphClasses);
}
