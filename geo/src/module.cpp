// The library's registration: AutoRegister hands the kernel a factory and the
// descriptor of each class that can be made by name or stored, in the order below
// (the order is stored format: the system database files the classes by it).
#include "gnxgeo/address.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/area_circle.h"
#include "gnxgeo/bound_image.h"
#include "gnxgeo/circle.h"
#include "gnx/class_table.h"
#include "gnxgeo/complex_area.h"
#include "gnxgeo/datum.h"
#include "gnxgeo/directed_point.h"
#include "gnx/factory.h"
#include "gnxgeo/geo_index.h"
#include "gnxgeo/geo_index_ex.h"
#include "gnxgeo/geo_object.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/geo_query_context.h"
#include "gnxgeo/geo_projection.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgeo/geo_type.h"
#include "gnxgeo/gouss_kruger.h"
#include "gnxgeo/label.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/layer_view_ex.h"
#include "gnxgeo/object_view.h"
#include "gnxgeo/line_circle.h"
#include "gnxgeo/map_view.h"
#include "gnxgeo/mapper.h"
#include "gnxgraphics/points.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"
#include "gnxgeo/projection.h"
#include "gnxgeo/selector.h"
#include "gnxgeo/settlement.h"
#include "gnxgeo/street.h"
#include "gnx/string.h"
#include "gnx/structure.h"
#include "gnxgeo/sublayer.h"
#include "gnxgeo/xml_document.h"

namespace gnx {
namespace {

// Attributes shared by the descriptors in both tables, so an edit here changes the text of each
// registered class. The macro is a run of narrow literals without a prefix; it becomes UTF-16 only
// because it is joined to a literal that starts with u. The space at its end separates the last
// attribute from the package attribute that follows, and has to stay.
#define GNX_GEO_MAKERS                                                                              \
  "designer='GNX geography team' creator='GNX geography team' copyright='Copyright (c) GNX project' " \
  "supportinfo='GNX geography support' contactinfo='GNX geography team' "

// Writes the start of a descriptor and leaves the class element open: the row adds its field
// sections, if it has any, and then the closing tag. The parent sits in a public section that is
// closed here, so a class with public fields, such as CStreet, opens a second one. Arguments must
// be string literals, since the text is built by joining neighbouring literals, and must hold no
// apostrophe, which would end the attribute early. The package is a parameter because rows differ:
// CPoly passes geo.domain, CPolygon gnx.datatype.geotype. The sibling macros below follow the same
// pattern with the package fixed.
#define GNX_GEO_CLASS(name, title, description, package, parent)                                          \
  u"<class name='" name "' title='" title "' description='" description "' " GNX_GEO_MAKERS "package='" package \
  "' module='gnxgeotypes' platform='' version='1.0.0'> <public> <parent name='" parent "'/> </public> "

// The projections name no module.
#define GNX_PROJECTION_CLASS(name, title, description, parent)                                                  \
  u"<class name='" name "' title='" title "' description='" description "' " GNX_GEO_MAKERS                     \
  "package='gnx.Projections' module='' platform='' version='1.0.0'> <public> <parent name='" parent "'/> </public> "

// The map layers, module gnxgeoobject.
#define GNX_LAYER_CLASS(name, title, description, parent)                                                     \
  u"<class name='" name "' title='" title "' description='" description "' " GNX_GEO_MAKERS                    \
  "package='geo.domain' module='gnxgeoobject' platform='' version='1.0.0'> <public> <parent name='" parent \
  "'/> </public> "

// The drawing tools, package "geo.kernel", module gnxgeotools.
#define GNX_TOOL_CLASS(name, title, description, parent)                                                      \
  u"<class name='" name "' title='" title "' description='" description "' " GNX_GEO_MAKERS                    \
  "package='geo.kernel' module='gnxgeotools' platform='' version='1.0.0'> <public> <parent name='" parent \
  "'/> </public> "

// Describes a field whose type is a single name, such as TCoord or long. It belongs inside a
// public, protected or private section, which the row writes itself around its fields. The
// literals have no prefix and take UTF-16 from the start of the row, so the macro cannot stand as
// a descriptor text on its own. A class named here is held by value and has to be known before the
// row is read: CProjection names CDatum for m_Datum, and the CDatum row stands ahead of it.
#define GNX_FIELD(name, type) "<field name='" name "'> <type name='" type "'/> </field> "
// Describes a field whose type takes an argument, by nesting one type element in another: m_Circle
// of CAreaCircle becomes CRef on the outside with CCircle within. The argument may name a class
// whose row comes later, unlike a type held by value: CDirectedPoint refers to CGeoObject and
// CLayer to CGeoIndex before those rows are reached, and CMapView refers to itself in m_BasicMap.
// Changing such a field to a plain GNX_FIELD of the class would therefore bring the row order into
// play. One level of nesting is all it can express.
#define GNX_FIELD_OF(name, type, argument) \
  "<field name='" name "'> <type name='" type "'> <type name='" argument "'/> </type> </field> "

// The spatial index and its nodes (their descriptions are Ukrainian), package
// "gnx.extension.geoindex".
#define GNX_INDEX_CLASS(name, title, description, parent)                                                         \
  u"<class name='" name "' title='" title "' description='" description "' " GNX_GEO_MAKERS                        \
  "package='gnx.extension.geoindex' module='gnxgeoindex' platform='' version='1.0.0'> <public> <parent name='" parent \
  "'/> </public> "

// The map view, the layer views, the renderer, the sublayer and the object views.
#define GNX_VIEW_CLASS(name, title, description, parent)                                                        \
  u"<class name='" name "' title='" title "' description='" description "' " GNX_GEO_MAKERS                     \
  "package='geo.domain' module='gnxgeoobject' platform='' version='1.0.0'> <public> <parent name='" parent \
  "'/> </public> "

// The address, street and settlement records of map databases.
#define GNX_DATA_CLASS(name, title, description, parent)                                                          \
  u"<class name='" name "' title='" title "' description='" description "' " GNX_GEO_MAKERS                        \
  "package='gnx.datatype.geotype' module='QuorlandataClasses' platform='' version='1.0.0'> <public> <parent name='" \
  parent "'/> </public> "
// Same nesting as GNX_FIELD_OF, with a db_type attribute added to the field element. For m_Name of
// CParking it gives the db_type inscription and the type CRef with CStringTable within. The
// attribute stands beside the C++ type and does not replace it, so both have to be given. Because
// the inner type is always written, a field with a plain type cannot go through this macro;
// GNX_TEXT_FIELD spells out its own text for that reason.
#define GNX_DB_FIELD(name, dbType, type, argument)                                                          \
  "<field name='" name "' db_type='" dbType "'> <type name='" type "'> <type name='" argument "'/> </type> </field> "
// The geometry field that the map record classes have in common: a CRef to CGeoType with the
// db_type geo, always under the name m_Geo. It takes no arguments and, like the other field
// macros, goes inside a section. Derived records do not repeat it: CAddressEx and CStreetEx list
// only m_SettlementID, as the rows of their parents CAddress and CStreet carry the geometry.
// CStreetInscrip describes its m_Geo with GNX_FIELD_OF instead, so that field has no db_type.
#define GNX_GEO_FIELD GNX_DB_FIELD("m_Geo", "geo", "CRef", "CGeoType")
// A text marked as inscription but held directly as a CString, in contrast to the m_Name of
// CStreet or CMetro, which is a CRef to a CStringTable under the same db_type. The name is a
// parameter because the marked text is not always m_Name: CRoads and CHighways mark m_Number.
// Other texts of the same record use GNX_FIELD and carry no db_type, as m_InternationalNumber of
// CHighways and m_District of CSettlement do.
#define GNX_TEXT_FIELD(name) "<field name='" name "' db_type='inscription'> <type name='CString'/> </field> "

// Every descriptor is a UTF-16 text (the node classes' descriptions are Cyrillic).
// The library's classes in their fixed order. A class's parent and the types its
// fields hold by value (CGeoTools in the layer view, CDatum in the projections) come
// before it.
const TClassRow kGeoClasses[] = {
    {NewFactory<CGeoType>,
     GNX_GEO_CLASS("CGeoType", "GeoType", "Basic class for geometry values", "geo.domain", "CAnyDomain") "</class>"},
    {NewFactory<CGeoPoint>,
     GNX_GEO_CLASS("CGeoPoint", "GeoPoint", "class implements point primitive", "gnx.datatype.geotype", "CGeoType")
     "<private> " GNX_FIELD("m_X", "TCoord") GNX_FIELD("m_Y", "TCoord") "</private> </class>"},
    {NewFactory<CCircle>,
     GNX_GEO_CLASS("CCircle", "Circle", "class implements circle value", "gnx.datatype.geotype", "CGeoType")
     "<private> " GNX_FIELD("m_CenterX", "TCoord") GNX_FIELD("m_CenterY", "TCoord") GNX_FIELD("m_Radius", "long")
     "</private> </class>"},
    {NewFactory<CPoly>,
     GNX_GEO_CLASS("CPoly", "Poly", "Basic class for multipoint objects", "geo.domain", "CGeoType")
     "<protected> " GNX_FIELD("m_Points", "CPoints") "</protected> </class>"},
    {NewFactory<CPolygon>,
     GNX_GEO_CLASS("CPolygon", "Polygon", "class implements polygon primitive", "gnx.datatype.geotype", "CPoly")
     "</class>"},
    {NewFactory<CAreaCircle>,
     GNX_GEO_CLASS("CAreaCircle", "Area Circle", "class implements circle kept as an area", "gnx.datatype.geotype",
                   "CPolygon")
     "<private> " GNX_FIELD_OF("m_Circle", "CRef", "CCircle") GNX_FIELD_OF("m_CirclePoints", "CPtr", "CPoints")
     "</private> </class>"},
    {NewFactory<CComplexArea>,
     GNX_GEO_CLASS("CComplexArea", "ComplexArea", "class implements area with holes", "gnx.datatype.geotype",
                   "CGeoType")
     "<private> " GNX_FIELD("m_Polygons", "CAnyArray") "</private> </class>"},
    {NewFactory<CPolyline>,
     GNX_GEO_CLASS("CPolyline", "Polyline", "class implements polyline primitive", "gnx.datatype.geotype", "CPoly")
     "</class>"},
    {NewFactory<CLineCircle>,
     GNX_GEO_CLASS("CLineCircle", "Line Circle", "class implements circle kept as a line", "gnx.datatype.geotype",
                   "CPolyline")
     "<private> " GNX_FIELD_OF("m_Circle", "CRef", "CCircle") GNX_FIELD_OF("m_CirclePoints", "CPtr", "CPoints")
     "</private> </class>"},
    {NewFactory<CDirectedPoint>,
     GNX_GEO_CLASS("CDirectedPoint", "Directed Point", "class implements directed point primitive",
                   "gnx.datatype.geotype", "CGeoType")
     "<private> " GNX_FIELD("m_ReferenceX", "TCoord") GNX_FIELD("m_ReferenceY", "TCoord") GNX_FIELD("m_PivotX", "TCoord")
     GNX_FIELD("m_PivotY", "TCoord") GNX_FIELD("m_Direction", "long") GNX_FIELD("m_ScaleRatio", "long")
     GNX_FIELD_OF("m_Icon", "CRef", "CGeoObject") GNX_FIELD("m_IsScaled", "bool") "</private> </class>"},
    {NewFactory<CBoundImage>,
     GNX_GEO_CLASS("CBoundImage", "Bound Image", "class implements image bound to a turned rectangle",
                   "gnx.datatype.geotype", "CGeoType")
     "<private> " GNX_FIELD_OF("m_Image", "CRef", "CBitmap") GNX_FIELD("m_MinX", "TCoord") GNX_FIELD("m_MinY", "TCoord")
     GNX_FIELD("m_MaxX", "TCoord") GNX_FIELD("m_MaxY", "TCoord") GNX_FIELD("m_Angle", "long") "</private> </class>"},
    {NewFactory<CLabel>,
     GNX_GEO_CLASS("CLabel", "Label Text", "class implements label primitive", "gnx.datatype.geotype", "CGeoType")
     "<private> " GNX_FIELD("m_Text", "CString") GNX_FIELD("m_LRMinX", "TCoord") GNX_FIELD("m_LRMinY", "TCoord")
     GNX_FIELD("m_LRMaxX", "TCoord") GNX_FIELD("m_LRMaxY", "TCoord") GNX_FIELD("m_MinX", "TCoord")
     GNX_FIELD("m_MinY", "TCoord") GNX_FIELD("m_MaxX", "TCoord") GNX_FIELD("m_MaxY", "TCoord")
     GNX_FIELD("m_Angle", "long") "</private> </class>"},
    {NewFactory<CGeoObject>,
     GNX_GEO_CLASS("CGeoObject", "Geo Object", "class implements complex geoobject primitive", "gnx.datatype.geotype",
                   "CGeoType")
     "<private> " GNX_FIELD_OF("m_Groups", "CRef", "CAnyArray") GNX_FIELD_OF("m_CustomTools", "CRef", "CGeoTools")
     GNX_FIELD("m_GroupsSet", "long") GNX_FIELD("m_TestLevel", "long") GNX_FIELD("m_State", "long")
     "</private> </class>"},
    {NewFactory<CLayer>,
     GNX_LAYER_CLASS("CLayer", "Map Layer", "class implements map layer", "CTable")
     "<private> " GNX_FIELD_OF("m_GeoField", "CPtr", "CField") GNX_FIELD_OF("m_InscriptionField", "CPtr", "CField")
     GNX_FIELD_OF("m_GeoIndex", "CRef", "CGeoIndex") GNX_FIELD_OF("m_Icon", "CRef", "CBitmap")
     GNX_FIELD("m_Reserved4", "long") GNX_FIELD("m_IsGeoTypeMembers", "bool") GNX_FIELD("m_Reserved1", "bool")
     GNX_FIELD("m_Reserved2", "short") GNX_FIELD_OF("m_Sublayers", "CRef", "CAnyArray") "</private> </class>"},
    {NewFactory<CCosmeticLayer>,
     GNX_LAYER_CLASS("CCosmeticLayer", "Cosmetic Map Layer", "class implements cosmetic map layer", "CLayer")
     "<protected> " GNX_FIELD("m_Objects", "CAnyPtrArray") "</protected> </class>"},
    {NewFactory<CGeoTool>,
     GNX_TOOL_CLASS("CGeoTool", "GeoTool", "Basic class for layer draw tools", "CAnyObject")
     "<protected> " GNX_FIELD("m_MinScale", "long") GNX_FIELD("m_MaxScale", "long") "</protected> </class>"},
    {NewFactory<CAreaTool>,
     GNX_TOOL_CLASS("CAreaTool", "AreaTool", "Contains area draw tools", "CGeoTool")
     "<private> " GNX_FIELD_OF("m_Pen", "CRef", "CPen") GNX_FIELD_OF("m_Brush", "CRef", "CBrush")
     GNX_FIELD_OF("m_Background", "CRef", "CBackground") "</private> </class>"},
    {NewFactory<CLineTool>,
     GNX_TOOL_CLASS("CLineTool", "LineTool", "Contains line draw tools", "CGeoTool")
     "<private> " GNX_FIELD_OF("m_Pen", "CRef", "CPen") "</private> </class>"},
    {NewFactory<CLabelTool>,
     GNX_TOOL_CLASS("CLabelTool", "LabelTool", "Contains label draw tools", "CGeoTool")
     "<private> " GNX_FIELD_OF("m_Font", "CRef", "CFont") GNX_FIELD_OF("m_Pen", "CRef", "CPen")
     GNX_FIELD_OF("m_Brush", "CRef", "CBrush") "</private> </class>"},
    {NewFactory<CPointTool>,
     GNX_TOOL_CLASS("CPointTool", "PointTool", "Contains point draw tools", "CGeoTool")
     "<private> " GNX_FIELD_OF("m_Icon", "CRef", "CBitmap") "</private> </class>"},
    {NewFactory<CDirPointTool>,
     GNX_TOOL_CLASS("CDirPointTool", "DirPointTool", "Contains directed point draw tools", "CGeoTool")
     "<private> " GNX_FIELD_OF("m_VectIcon", "CRef", "CGeoObject") "</private> </class>"},
    {NewFactory<CBoundImageTool>,
     GNX_TOOL_CLASS("CBoundImageTool", "BoundImageTool", "Contains bounded image draw tools", "CGeoTool") "</class>"},
    {NewFactory<CInscriptionTool>,
     GNX_TOOL_CLASS("CInscriptionTool", "Inscription Tool", "Contains inscription draw tools", "CGeoTool")
     "<private> " GNX_FIELD_OF("m_Font", "CRef", "CFont") "</private> </class>"},
    {NewFactory<CGeoTools>,
     GNX_TOOL_CLASS("CGeoTools", "GeoTools", "Contains complex geoobject draw tools", "CGeoTool")
     "<private> " GNX_FIELD_OF("m_AreaTool", "CRef", "CAreaTool") GNX_FIELD_OF("m_LineTool", "CRef", "CLineTool")
     GNX_FIELD_OF("m_LabelTool", "CRef", "CLabelTool") GNX_FIELD_OF("m_PointTool", "CRef", "CPointTool")
     GNX_FIELD_OF("m_DirectedPointTool", "CRef", "CDirPointTool")
     GNX_FIELD_OF("m_BoundImageTool", "CRef", "CBoundImageTool")
     GNX_FIELD_OF("m_InscriptionTool", "CRef", "CInscriptionTool") "</private> </class>"},
    {NewFactory<CGeoIndex>,
     GNX_INDEX_CLASS("CGeoIndex", "GeoIndex", "Provides quick search of geoobjects", "CAnyIndex")
     "<private> " GNX_FIELD_OF("m_Root", "CRef", "CGeoNode") GNX_FIELD("m_Width", "long") GNX_FIELD("m_Count", "ulong")
     GNX_FIELD_OF("m_ResultContainer", "CPtr", "CAnyObject") GNX_FIELD("m_AppendResultFunc", "long")
     "<field name='m_CheckRequest'> <type name='bool' style='out'/> </field> </private> </class>"},
    {NewFactory<CGeoNode>,
     GNX_INDEX_CLASS("CGeoNode", "GeoNode", "Клас представляє проміжний вузол геоіндекса", "CAnyObject")
     "<protected> " GNX_FIELD("m_Count", "long") GNX_FIELD("m_Buffer", "CAnyMemoryBuffer")
     GNX_FIELD_OF("m_Owner", "CSoftRef", "CAnyObject") "</protected> </class>"},
    {NewFactory<CGeoLeaf>,
     GNX_INDEX_CLASS("CGeoLeaf", "GeoLeaf", "Клас представляє листковий вузол геоіндекса", "CGeoNode") "</class>"},
    {NewFactory<CParking>,
     GNX_DATA_CLASS("CParking", "Parking", "Border of Parking Place", "CAnyObject")
     "<public> " GNX_GEO_FIELD GNX_DB_FIELD("m_Name", "inscription", "CRef", "CStringTable") "</public> </class>"},
    {NewFactory<CAddress>,
     GNX_DATA_CLASS("CAddress", "Address", "Address", "CGeoPoint")
     "<public> " GNX_FIELD("m_Street1", "short") GNX_FIELD("m_Street2", "short") GNX_FIELD("m_Address", "CStringTable")
     GNX_GEO_FIELD "</public> </class>"},
    {NewFactory<CAddressEx>,
     GNX_DATA_CLASS("CAddressEx", "AddressEx", "class is used in systems where some cities have addresses", "CAddress")
     "<public> " GNX_FIELD("m_SettlementID", "long") "</public> </class>"},
    {NewFactory<CMetro>,
     GNX_DATA_CLASS("CMetro", "Metro", "Metro", "CAnyObject")
     "<public> " GNX_GEO_FIELD GNX_DB_FIELD("m_Name", "inscription", "CRef", "CStringTable")
     GNX_FIELD_OF("m_Scheme", "CRef", "CStringTable") "</public> </class>"},
    {NewFactory<CStreetInscrip>,
     GNX_DATA_CLASS("CStreetInscrip", "Street Inscrip", "Street Inscrip", "CGeoType")
     "<public> " GNX_FIELD_OF("m_Geo", "CRef", "CGeoType") GNX_DB_FIELD("m_Name", "inscription", "CRef", "CStringTable")
     "</public> </class>"},
    {NewFactory<CStreet>,
     GNX_DATA_CLASS("CStreet", "Street", "Street", "CAnyObject")
     "<public> " GNX_GEO_FIELD GNX_FIELD("m_ID", "long") GNX_DB_FIELD("m_Name", "inscription", "CRef", "CStringTable")
     GNX_FIELD_OF("m_Zone", "CRef", "CStringTable") GNX_FIELD_OF("m_Addresses", "CRef", "CAnyArray")
     "</public> <private> " GNX_FIELD("m_IndexAddress", "ulong") GNX_FIELD("m_IndexEvenAddress", "ulong")
     GNX_FIELD("m_IndexOddAddress", "ulong") "</private> </class>"},
    {NewFactory<CStreetEx>,
     GNX_DATA_CLASS("CStreetEx", "StreetEx", "class is used in systems where some cities have streets", "CStreet")
     "<public> " GNX_FIELD("m_SettlementID", "long") "</public> </class>"},
    {NewFactory<CDistrict>,
     GNX_DATA_CLASS("CDistrict", "Districts", "Districts", "CAnyObject")
     "<public> " GNX_GEO_FIELD GNX_DB_FIELD("m_Name", "inscription", "CRef", "CStringTable") "</public> </class>"},
    {NewFactory<CGeoIndexEx>,
     GNX_INDEX_CLASS("CGeoIndexEx", "CGeoIndexEx", "Provides quick search of geoobjects", "CAnyIndex")
     "<private> " GNX_FIELD("m_Root", "long") GNX_FIELD("m_Width", "long") GNX_FIELD("m_FreeNode", "long")
     GNX_FIELD("m_FreeNodeKey", "long") GNX_FIELD("m_FreeLeafKey", "long") GNX_FIELD("m_Buffer", "CAnyBuffer")
     "</private> </class>"},
    {NewFactory<CSettlement>,
     GNX_DATA_CLASS("CSettlement", "Settlement", "class describes any settlement", "CAnyObject")
     "<public> " GNX_GEO_FIELD GNX_TEXT_FIELD("m_Name") GNX_FIELD("m_District", "CString") GNX_FIELD("m_Region", "CString")
     GNX_FIELD("m_ID", "ulong") GNX_FIELD("m_Type", "long") "</public> </class>"},
    {NewFactory<CUkrRegion>,
     GNX_DATA_CLASS("CUkrRegion", "Region", "class describes any region", "CAnyObject")
     "<public> " GNX_GEO_FIELD GNX_TEXT_FIELD("m_Name") "</public> </class>"},
    {NewFactory<CUkrDistrict>,
     GNX_DATA_CLASS("CUkrDistrict", "District", "class describes any district", "CAnyObject")
     "<public> " GNX_GEO_FIELD GNX_TEXT_FIELD("m_Name") "</public> </class>"},
    {NewFactory<CRoads>,
     GNX_DATA_CLASS("CRoads", "Roads", "class describes any road", "CAnyObject")
     "<public> " GNX_GEO_FIELD GNX_TEXT_FIELD("m_Number") "</public> </class>"},
    {NewFactory<CHighways>,
     GNX_DATA_CLASS("CHighways", "Highways", "class describes any road", "CAnyObject")
     "<public> " GNX_GEO_FIELD GNX_TEXT_FIELD("m_Number") GNX_FIELD("m_InternationalNumber", "CString")
     "</public> </class>"},
    {NewFactory<CMapView>,
     GNX_VIEW_CLASS("CMapView", "Map View", "class contains information about map", "CAnyObject")
     "<private> " GNX_FIELD("m_SelectColor", "long") GNX_FIELD_OF("m_CosmeticLayer", "CPtr", "CLayer")
     GNX_FIELD("m_Layers", "CAnyArray") GNX_FIELD_OF("m_SubMapViews", "CRef", "CAnyArray")
     GNX_FIELD_OF("m_Projection", "CRef", "CAnyProjection") GNX_FIELD("m_BoundsRect", "CRect")
     GNX_FIELD_OF("m_BasicMap", "CRef", "CMapView") GNX_FIELD("m_Name", "CString") GNX_FIELD("m_Alias", "CString")
     GNX_FIELD("m_Description", "CString") GNX_FIELD_OF("m_PreviewImage", "CRef", "CBitmap")
     GNX_FIELD_OF("m_EditLayer", "CRef", "CLayer") GNX_FIELD("m_Type", "long") GNX_FIELD("m_Reserved", "dlong")
     "</private> </class>"},
    {NewFactory<CLayerView>,
     GNX_VIEW_CLASS("CLayerView", "Map View", "class contains information about map", "CTableView")
     "<private> " GNX_FIELD_OF("m_Sublayers", "CRef", "CAnyArray") GNX_FIELD("m_Tools", "CGeoTools")
     GNX_FIELD("m_Reserved", "dlong") "</private> </class>"},
    {NewFactory<CLayerViewEx>,
     GNX_VIEW_CLASS("CLayerViewEx", "Map View", "class contains information about presentation of layer", "CLayerView")
     "<private> " GNX_FIELD_OF("m_LayerProjection", "CRef", "CAnyProjection")
     GNX_FIELD_OF("m_MapProjection", "CRef", "CAnyProjection") "</private> </class>"},
    // Never stored: its descriptor lists no fields.
    {NewFactory<CMapper>, GNX_VIEW_CLASS("CMapper", "Map Layer", "class implements map layer", "CAnyObject") "</class>"},
    {NewFactory<CDatum>,
     GNX_PROJECTION_CLASS("CDatum", "Datum", "Class describes datum", "CAnyObject")
     "<private> " GNX_FIELD("m_a", "double") GNX_FIELD("m_f", "double") GNX_FIELD("m_dX", "double")
     GNX_FIELD("m_dY", "double") GNX_FIELD("m_dZ", "double") GNX_FIELD("m_EX", "double") GNX_FIELD("m_EY", "double")
     GNX_FIELD("m_EZ", "double") GNX_FIELD("m_m", "double") GNX_FIELD("m_PrimeMerid", "double")
     GNX_FIELD("m_b", "double") GNX_FIELD("m_e1_2", "double") GNX_FIELD("m_e2_2", "double")
     GNX_FIELD("m_Alfa", "double") GNX_FIELD("m_Beta", "double") GNX_FIELD("m_Y", "double")
     GNX_FIELD("m_Sigma", "double") "</private> </class>"},
    {NewFactory<CAnyProjection>,
     GNX_PROJECTION_CLASS("CAnyProjection", "Any Projection", "Any projection basic class", "CAnyObject")
     "<private> " GNX_FIELD("m_ToCx", "double") GNX_FIELD("m_ToAx", "double") GNX_FIELD("m_ToBx", "double")
     GNX_FIELD("m_ToCy", "double") GNX_FIELD("m_ToBy", "double") GNX_FIELD("m_ToAy", "double")
     GNX_FIELD("m_FromCx", "double") GNX_FIELD("m_FromAx", "double") GNX_FIELD("m_FromBx", "double")
     GNX_FIELD("m_FromCy", "double") GNX_FIELD("m_FromBy", "double") GNX_FIELD("m_FromAy", "double")
     GNX_FIELD("m_MetresInUnit", "double") GNX_FIELD("m_Name", "CString") GNX_FIELD("m_Description", "CString")
     "</private> </class>"},
    {NewFactory<CProjection>,
     GNX_PROJECTION_CLASS("CProjection", "Projection", "Basic class for projections with datum", "CAnyProjection")
     "<protected> " GNX_FIELD("m_Datum", "CDatum") GNX_FIELD("m_Units", "long") GNX_FIELD("m_CenterParallel", "double")
     GNX_FIELD("m_CenterMeridian", "double") GNX_FIELD("m_StandardParalel1", "double")
     GNX_FIELD("m_StandardParalel2", "double") GNX_FIELD("m_Azimuth", "double") GNX_FIELD("m_ScaleFactor", "double")
     GNX_FIELD("m_FalseEasting", "double") GNX_FIELD("m_FalseNorthing", "double") GNX_FIELD("m_Range", "double")
     "</protected> </class>"},
    {NewFactory<CGeoProjection>,
     GNX_PROJECTION_CLASS("CGeoProjection", "Geographical Projection", "Class represents geographical projection",
                          "CProjection")
     "</class>"},
    {NewFactory<CGoussKrugerPrj>,
     GNX_PROJECTION_CLASS("CGoussKrugerPrj", "Projection",
                          "Class represents modified Gouss Kruger projection (X and Y axises coincides with UTM "
                          "projection)",
                          "CProjection")
     "<private> " GNX_FIELD("m_Zone", "long") "</private> </class>"},
    {NewFactory<CGoussKrugerClassic>,
     GNX_PROJECTION_CLASS("CGoussKrugerClassic", "Projection", "Class represents Gouss Kruger projection",
                          "CGoussKrugerPrj")
     "</class>"},
    {NewFactory<CUTMProjection>,
     GNX_PROJECTION_CLASS("CUTMProjection", "Projection", "Class represents UTM zone projection", "CGoussKrugerPrj")
     "</class>"},
    {NewFactory<CSimpleProjection>,
     GNX_PROJECTION_CLASS("CSimpleProjection", "Simple Projection",
                          "This projection uses three-point convertion instead of datum", "CAnyProjection")
     "</class>"},
    {NewFactory<CSelector>,
     GNX_GEO_CLASS("CSelector", "Selector", "Class is used for visualized objects selection", "geo.domain",
                   "CAnyObject")
     "<private> " GNX_FIELD("m_Buffer", "CAnyArray") GNX_FIELD("m_Selected", "CAnyArray") "</private> </class>"},
    {NewFactory<CSublayer>,
     GNX_VIEW_CLASS("CSublayer", "Sublayer", "class contains information about map", "CLayer")
     "<public> " GNX_FIELD_OF("m_Subtable", "CRef", "CSubtable") GNX_FIELD_OF("m_OwnerLayer", "CSoftRef", "CLayer")
     GNX_FIELD("m_Reserved", "dlong") "</public> </class>"},
    {NewFactory<CObjectView>,
     GNX_VIEW_CLASS("CObjectView", "Object View", "class contains information about presentation of object",
                    "CGeoType")
     "<protected> " GNX_FIELD_OF("m_Object", "CRef", "CAnyObject") GNX_FIELD_OF("m_Tools", "CRef", "CGeoTools")
     GNX_FIELD_OF("m_ObjectProjection", "CRef", "CAnyProjection")
     GNX_FIELD_OF("m_MapProjection", "CRef", "CAnyProjection") "</protected> </class>"},
    {NewFactory<CCollectionView>,
     GNX_VIEW_CLASS("CCollectionView", "Collection View", "class contains information about presentation of collection",
                    "CObjectView")
     "<protected> " GNX_FIELD_OF("m_Collection", "CRef", "CAnyCollection") "</protected> </class>"},
    {NewFactory<CGeoQueryContext>,
     u"<class name='CGeoQueryContext' title='GeoQueryContext' description='Contains information about geoquery "
     "context' " GNX_GEO_MAKERS "package='geo.domain' module='gnxmapview' platform='Win9x;WinNT;WinCE' "
     "version='1.0.0'> <public> <parent name='CQueryContext'/> </public> </class>"},
};

// Classes that the library makes by name only (the XML reader); registered after
// them so that no earlier class moves.
const TClassRow kReaderClasses[] = {
    {NewFactory<CXMLDocument>,
     u"<class name='CXMLDocument' title='XML Document' description='Reads the XML form of layer parameter files' "
     GNX_GEO_MAKERS "package='geo.kernel' module='gnxmapview' platform='' version='1.0.0'> <public> <parent "
     "name='CAnyCartridge'/> </public> </class>"},
};

}  // namespace
}  // namespace gnx

// The C linkage keeps the exported name unmangled, so the function can be looked up by its plain
// name; for the same reason it stands outside the namespace and qualifies what it uses. It returns
// nothing, so a caller learns of no failure from it. The order of the three calls matters: the
// structure first, then the stored classes, then the reader's. The name given to the structure
// must match the spelling in the descriptors letter for letter, since CPoly, CAreaCircle and
// CLineCircle refer to CPoints only by that text.
extern "C" void AutoRegister() {
  // The vertex array geometry values embed by value: its descriptor fields are typed by
  // this record before the first text is read (a name entered already keeps its size).
  gnx::RegisterStructure<gnx::CPoints>(u"CPoints");
  // The rows are taken from first to last, so each base class is in place before the classes
  // derived from it: CGeoType, then CPoly, then CPolygon, then CAreaCircle. No count is passed, so
  // a new row needs no change here. Its position does matter: a row put in the middle shifts all
  // that follow, and even one added after CGeoQueryContext moves CXMLDocument down by one place,
  // because the second table is registered straight after this one. Removing or swapping rows
  // shifts places in the same way.
  gnx::RegisterClassRows(gnx::kGeoClasses);
  // Kept as a call of its own after the main table so that CXMLDocument takes its place behind the
  // classes above. Its parent CAnyCartridge is in neither table and so has to be known from
  // elsewhere, as do the CTable, CAnyIndex and CQueryContext parents used in the first table.
  // Swapping this call with the one before it would move each class of the main table.
  gnx::RegisterClassRows(gnx::kReaderClasses);
}
