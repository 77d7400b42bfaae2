// Built as a module of its own (.cc: outside the test program's sources). Registers the
// graph model's classes for the test kernel until the library registers them itself:
// the descriptors name the fields the classes declare, so a commit carries nodes, edges,
// arrays and filters into a database. Its AutoRegister runs after GNXGeoObject's, whose
// classes are the parents.
#include "gnx/class.h"
#include "gnx/factory.h"
#include "gnx/geo_graph.h"
#include "gnx/passage.h"
#include "gnx/route.h"
#include "gnx/route_edge.h"
#include "gnx/route_node.h"
#include "gnx/graph.h"
#include "gnx/name_strategies.h"
#include "gnx/string.h"
#include "gnx/temp_edge.h"

namespace {

// Leaves the class element open: the text ends after the section that names the parent, so each
// row adds its own field sections, if it has fields, and the closing class tag. The pieces join as
// adjacent string literals, which means the arguments must be literals too, not variables.
// Attribute values stand in single quotes, so an apostrophe in an argument would end its value
// early.
#define GRAPH_CLASS(name, title, parent)                                                                  \
  "<class name='" name "' title='" title "' description='' package='gnx.graph' module='' platform='' " \
  "version='1.0.0'> <public> <parent name='" parent "'/> </public> "
// For a type that takes no argument: FIELD("m_Index", "ulong") gives a field m_Index holding one
// type element, ulong. The trailing space keeps it apart from the piece that follows.
#define FIELD(name, type) "<field name='" name "'> <type name='" type "'/> </field> "
// For a type with one argument, written as a type inside a type: FIELD_OF("m_NodeFrom",
// "CSoftRef", "CGraphNode") puts CGraphNode inside CSoftRef. It nests one level only, so
// m_arEdges, a CVector of CRef of CGraphEdge, is spelled out by hand in its row.
#define FIELD_OF(name, type, argument) \
  "<field name='" name "'> <type name='" type "'> <type name='" argument "'/> </type> </field> "
// The same nesting as FIELD_OF, with the db_type attribute added to the field element. Only
// m_NameObject of CTerminalRouteNode needs it.
#define TEXT_FIELD_OF(name, type, argument)                                                     \
  "<field name='" name "' db_type='inscription'> <type name='" type "'> <type name='" argument \
  "'/> </type> </field> "

// One row of the table. Both members are plain pointers to things fixed at build time, so the
// table is ready without running any code, and no factory exists until AutoRegister asks for one.
struct TGraphClass {
  // A function rather than a finished factory: each call makes a new one, which goes straight to
  // the registration and is not kept here.
  gnx::CAnyFactory* (*m_NewFactory)();
  // Points to a string literal, which lives as long as the module; AutoRegister makes a CString of
  // it.
  const char* m_Descriptor;
};

// Gives every class a function of the same signature, so that different types fit one table
// column. T and the class name in the descriptor are written separately and the compiler does not
// compare them: a row copied for a new class needs both changed.
template <class T>
gnx::CAnyFactory* NewFactory() {
  // Nothing in this module deletes the factory; the pointer is handed on to CClass::Register.
  return new gnx::CFactory<T>;
}

// A parent that is itself in the table stands above its children: CGraphEdge before CTempEdge,
// CCountryPassage before CHybridPassage, CRouteNode before CTerminalRouteNode. Keep this when
// adding a row. Field types are freer: m_NodeFrom in the first row names CGraphNode, which comes
// two rows later, and CNameStrategy names CGeoGraph further down. The sequence is not that of the
// library's own table, where the name strategies follow CRoute.
const TGraphClass kClasses[] = {
    {NewFactory<gnx::CGraphEdge>,
     GRAPH_CLASS("CGraphEdge", "CGraphEdge", "CAnyObject") "<private> "
     "<field name='m_Polyline'> <type name='CRef'> <type name='CPolyline'/> </type> </field> "
     FIELD_OF("m_NodeFrom", "CSoftRef", "CGraphNode") FIELD("m_TopoEdgeIndx", "uchar") "</private> </class>"},
    {NewFactory<gnx::CTempEdge>,
     GRAPH_CLASS("CTempEdge", "", "CGraphEdge") "<protected> " FIELD_OF("m_RealEdge", "CRef", "CGraphEdge")
     FIELD_OF("m_NodeTo", "CRef", "CGraphNode") FIELD_OF("m_NodeFrom", "CRef", "CGraphNode")
     FIELD("m_Weigth", "ulong") "</protected> </class>"},
    // The records are described as the kernel knows a vector: the node writes them itself.
    {NewFactory<gnx::CGraphNode>,
     GRAPH_CLASS("CGraphNode", "CGraphNode", "CGeoPoint") "<protected> "
     "<field name='m_arEdges'> <type name='CVector'> <type name='CRef'> <type name='CGraphEdge'/> </type> </type> "
     "</field> " FIELD("m_Index", "ulong") "</protected> </class>"},
    {NewFactory<gnx::CSubGraph>,
     GRAPH_CLASS("CSubGraph", "CSubGraph", "CAnyCollection") "<protected> "
     FIELD_OF("m_Graph", "CSoftRef", "CAnyObject") FIELD("m_Name", "CString") FIELD("m_Bitset", "CBitset")
     FIELD("m_Count", "ulong") "</protected> </class>"},
    {NewFactory<gnx::CNullGraph>, GRAPH_CLASS("CNullGraph", "Null subgraph", "CSubGraph") "</class>"},
    {NewFactory<gnx::CGraph>,
     GRAPH_CLASS("CGraph", "CGraph", "CGeoType") "<protected> " FIELD("m_Name", "CString")
     FIELD_OF("m_EdgeClass", "CRef", "CClass") FIELD_OF("m_NodeClass", "CRef", "CClass")
     FIELD_OF("m_Nodes", "CRef", "CAnyArray") FIELD_OF("m_Edges", "CRef", "CAnyArray")
     FIELD_OF("m_LockFilter", "CRef", "CSubGraph") FIELD("m_Filters", "CAnyArray") FIELD("m_IsValidPriority", "bool")
     FIELD("m_IsUsePriority", "bool") FIELD("m_MultiplicativeCoef", "double") FIELD("m_AdditiveCoef", "ulong")
     FIELD("m_NotifyFlag", "bool") "</protected> </class>"},
    // The working arrays and the name buffer are never stored and not described.
    {NewFactory<gnx::CNameStrategy>,
     GRAPH_CLASS("CNameStrategy", "CNameStrategy", "CAnyObject") "<protected> " FIELD("m_ForeignKey", "CForeignKey")
     FIELD_OF("m_Graph", "CSoftRef", "CGeoGraph") FIELD("m_ShortLength", "ulong") FIELD("m_LongTurnLength", "ulong")
     "</protected> </class>"},
    // The name buffers, the run and the halves of a name are working members, not described.
    {NewFactory<gnx::CCityNameStrategy>, GRAPH_CLASS("CCityNameStrategy", "CCityNameStrategy", "CNameStrategy") "</class>"},
    {NewFactory<gnx::CCountryNameStrategy>,
     GRAPH_CLASS("CCountryNameStrategy", "CCountryNameStrategy", "CNameStrategy") "</class>"},
    {NewFactory<gnx::CHybridNameStrategy>,
     GRAPH_CLASS("CHybridNameStrategy", "CHybridNameStrategy", "CNameStrategy") "<protected> "
     FIELD("m_CityNameStrategy", "CCityNameStrategy") FIELD("m_CountryNameStrategy", "CCountryNameStrategy")
     "</protected> </class>"},
    {NewFactory<gnx::CGeoGraph>,
     GRAPH_CLASS("CGeoGraph", "CGraph", "CGraph") "<protected> " FIELD_OF("m_NodeGeoIndex", "CRef", "CGeoIndex")
     FIELD_OF("m_EdgeGeoIndex", "CRef", "CGeoIndex") FIELD_OF("m_NameStrategy", "CRef", "CNameStrategy")
     FIELD_OF("m_GroupIndex", "CPtr", "CBTreeIndex") FIELD("m_AllowDrawing", "bool") "</protected> </class>"},
    {NewFactory<gnx::CCityPassage>,
     GRAPH_CLASS("CCityPassage", "CCityPassage", "CGraphEdge") "<protected> " FIELD("m_StreetID", "long")
     "</protected> </class>"},
    // StartID and FinishID are described only: no object stores them.
    {NewFactory<gnx::CCountryPassage>,
     GRAPH_CLASS("CCountryPassage", "CCountryPassage", "CGraphEdge") "<public> " FIELD("StartID", "ushort")
     FIELD("FinishID", "ushort") "</public> </class>"},
    {NewFactory<gnx::CHybridPassage>,
     GRAPH_CLASS("CHybridPassage", "CHybridPassage", "CCountryPassage") "<protected> " FIELD("m_StreetID", "long")
     "</protected> </class>"},
    {NewFactory<gnx::CCountryGraphNode>,
     GRAPH_CLASS("CCountryGraphNode", "CCountryGraphNode", "CGraphNode") "<protected> "
     FIELD_OF("m_Settlement", "CRef", "CSettlement") "</protected> </class>"},
    {NewFactory<gnx::CRouteEdge>,
     GRAPH_CLASS("CRouteEdge", "CRouteEdge", "CPolyline") "<private> " FIELD("m_Length", "double")
     FIELD_OF("m_Passages", "CRef", "CAnyArray") FIELD("m_Name", "CString") FIELD_OF("m_NodeFrom", "CSoftRef", "CGraphNode")
     FIELD_OF("m_NodeTo", "CRef", "CGraphNode") "</private> </class>"},
    {NewFactory<gnx::CRouteNode>,
     GRAPH_CLASS("CRouteNode", "CRouteNode", "CGraphNode") "<protected> " FIELD_OF("m_RealNode", "CRef", "CGraphNode")
     FIELD_OF("m_PrevPassage", "CRef", "CGraphEdge") FIELD_OF("m_PrevRouteEdge", "CSoftRef", "CRouteEdge")
     FIELD_OF("m_NextRouteEdge", "CRef", "CRouteEdge") FIELD("m_TurnType", "long") FIELD("m_CrossroadType", "long")
     FIELD("m_AtributeSwitch", "bool") FIELD("m_ShortCount", "long") "</protected> </class>"},
    {NewFactory<gnx::CTerminalRouteNode>,
     GRAPH_CLASS("CTerminalRouteNode", "CTerminalRouteNode", "CRouteNode") "<protected> "
     FIELD_OF("m_GraphPoint", "CRef", "CGeoPoint") FIELD_OF("m_MapPoint", "CRef", "CGeoPoint")
     TEXT_FIELD_OF("m_NameObject", "CRef", "CAnyObject") FIELD("m_type", "ulong") "</protected> </class>"},
    // The index is never stored; the
    // styles (an embedded CGeoTools, whose class is not registered) write themselves.
    {NewFactory<gnx::CRoute>,
     GRAPH_CLASS("CRoute", "Route", "CPolyline") "<public> " FIELD("Name", "CString") FIELD("Comment", "CString")
     FIELD("Time", "CTimestamp") "</public> <private> " FIELD("m_Distance", "CLength") FIELD("m_Items", "CAnyArray")
     FIELD_OF("m_GeoIndex", "CPtr", "CGeoIndex")
     FIELD_OF("m_NameStrategy", "CSoftRef", "CNameStrategy") "</private> </class>"},
};

}  // namespace

// C linkage keeps the name unmangled, so it can be found by name in the built module, and the
// visibility attribute exports it even when the build hides symbols by default.
extern "C" __attribute__((visibility("default"))) void AutoRegister() {
  // Rows are registered in table order, CGraphEdge first and CRoute last, which is what makes the
  // placing of parents above children count. The CString is a temporary that lasts only until
  // Register returns.
  for (const TGraphClass& entry : kClasses)
    gnx::CClass::Register(entry.m_NewFactory(), gnx::CString(entry.m_Descriptor));
}
