// The track classes' descriptors and member tables side by side: the registry checks
// each descriptor's fields against the compiled members.
#include "tracks/track_classes.h"

#include "gnx/class_table.h"
#include "gnx/factory.h"
#include "tracks/track.h"
#include "tracks/track_point.h"
#include "tracks/waypoint.h"

namespace qrl {
namespace {

// The pieces join by literal concatenation, so each argument has to be a string literal; the u
// prefix on a descriptor's first literal makes the whole joined text char16_t. QRL_ALIAS("ru",
// "Курс") gives <alias lang_id='ru' value='Курс'/> and a space. The attributes stand in single
// quotes, so a title with an apostrophe would end its attribute early.
#define QRL_ALIAS(lang, value) "<alias lang_id='" lang "' value='" value "'/> "
// The titles argument is a run of QRL_ALIAS calls with no commas between them, or "" for a field
// without titles: m_Symbol becomes <field name='m_Symbol'> <type name='ulong'/> </field>.
#define QRL_TITLED_FIELD(name, titles, type) "<field name='" name "'> " titles "<type name='" type "'/> </field> "
// Differs from QRL_TITLED_FIELD by the db_type attribute alone; m_Comment, for one, carries
// db_type='comment'.
#define QRL_DB_FIELD(name, dbType, titles, type) \
  "<field name='" name "' db_type='" dbType "'> " titles "<type name='" type "'/> </field> "
// CWaypoint and CTrack both take this text, so a change to the titles or the type reaches both
// descriptors, and both classes need an m_Name that fits it.
#define QRL_NAME_FIELD                                                                                                \
  QRL_DB_FIELD("m_Name", "inscription", QRL_ALIAS("ru", "Название") QRL_ALIAS("ua", "Назва") QRL_ALIAS("en", "Name"), \
               "CString")
// The type is nested: the outer one is CRef and the inner one the class referred to, as CRef
// around CSatteliteGpsData for m_SatteliteData.
#define QRL_REF_FIELD(name, titles, target) \
  "<field name='" name "'> " titles "<type name='CRef'> <type name='" target "'/> </type> </field> "

// "Latutude" is the stored English title: it stays.
const gnx::TClassRow kTrackClasses[] = {
    {gnx::NewFactory<CTrackPoint>,
     u"<class name='CTrackPoint' package='gnx.Naviagtor' module='QuorlanGpsUtil' version='1.0.0'> <public> "
     "<parent name='CGeoPoint'/> " QRL_TITLED_FIELD(
         "m_Latitude", QRL_ALIAS("ru", "Широта") QRL_ALIAS("ua", "Широта") QRL_ALIAS("en", "Latutude"), "double")
         QRL_TITLED_FIELD("m_Longitude",
                          QRL_ALIAS("ru", "Долгота") QRL_ALIAS("ua", "Довгота") QRL_ALIAS("en", "Longitude"), "double")
             QRL_TITLED_FIELD(
                 "m_Time", QRL_ALIAS("ru", "Дата установки") QRL_ALIAS("ua", "Дата установки") QRL_ALIAS("en", "Date"),
                 "CTimestamp") "</public> <protected> " QRL_TITLED_FIELD("m_Elevation", QRL_ALIAS("ru", "Высота"),
                                                                         "float")
                 QRL_TITLED_FIELD("m_Course", QRL_ALIAS("ru", "Курс"), "float")
                     QRL_TITLED_FIELD("m_Speed", QRL_ALIAS("ru", "Скорость"), "float")
                         QRL_REF_FIELD("m_SatteliteData", QRL_ALIAS("ru", "Спутники"), "CSatteliteGpsData")
                             QRL_REF_FIELD("m_PrecisionData", "", "CPrecisionGpsData") "</protected> </class>"},
    {gnx::NewFactory<CWaypoint>,
     u"<class name='CWaypoint' package='gnx.Naviagtor' module='QuorlanGpsUtil' version='1.0.0'> <public> "
     "<parent name='CTrackPoint'/> " QRL_NAME_FIELD QRL_DB_FIELD(
         "m_Comment", "comment", QRL_ALIAS("ru", "Описание") QRL_ALIAS("ua", "Опис") QRL_ALIAS("en", "Description"),
         "CString") "</public> <protected> " QRL_TITLED_FIELD("m_Symbol", "", "ulong")
         QRL_TITLED_FIELD("m_GeoTools", "", "CGeoTools") "</protected> </class>"},
    // The track's parent stands in a public section of its own.
    {gnx::NewFactory<CTrack>,
     u"<class name='CTrack' package='gnx.Naviagtor' module='QuorlanGpsUtil' version='1.0.0'> <public> "
     "<parent name='CPolyline'/> </public> <public> " QRL_NAME_FIELD QRL_TITLED_FIELD(
         "m_IsVisible", QRL_ALIAS("ru", "Видимость"),
         "bool") QRL_TITLED_FIELD("m_StartDate",
                                  QRL_ALIAS("ru", "Дата") QRL_ALIAS("ua", "Дата") QRL_ALIAS("en", "Date"), "CDate")
         QRL_TITLED_FIELD("m_StartTime", QRL_ALIAS("ru", "Время") QRL_ALIAS("ua", "Час") QRL_ALIAS("en", "Time"),
                          "CTime")
             QRL_TITLED_FIELD(
                 "m_Time", QRL_ALIAS("ru", "Время в пути") QRL_ALIAS("ua", "Час в дорозі") QRL_ALIAS("en", "Time"),
                 "CTimeinterval") QRL_TITLED_FIELD("m_Distance",
                                                   QRL_ALIAS("ru", "Длина ( м )") QRL_ALIAS("ua", "Довжина ( м )")
                                                       QRL_ALIAS("en", "Length ( m )"),
                                                   "CLength")
                 QRL_TITLED_FIELD("m_SpeedOnTrack",
                                  QRL_ALIAS("ru", "Скорость (км/ч)") QRL_ALIAS("ua", "Швидкість (км/г)")
                                      QRL_ALIAS("en", "Speed (km/h)"),
                                  "double") "</public> <protected> " QRL_TITLED_FIELD("m_GeoMinX", "", "double")
                     QRL_TITLED_FIELD("m_GeoMinY", "", "double") QRL_TITLED_FIELD("m_GeoMaxX", "", "double")
                         QRL_TITLED_FIELD("m_GeoMaxY", "", "double") QRL_TITLED_FIELD("m_TrackPoints", "", "CAnyArray")
                             QRL_TITLED_FIELD("m_Tools", "", "CGeoTools") "</protected> </class>"},
};

}  // namespace

// The rows go in table order, and CWaypoint names CTrackPoint as its parent, so the CTrackPoint
// row has to stay ahead of it. The parents CGeoPoint and CPolyline have no row here and must be
// known to the registry beforehand.
void RegisterTrackClasses() { gnx::RegisterClassRows(kTrackClasses); }

// Lists the class's own members in the order of its descriptor's fields; what CGeoPoint brings is
// left out. A new field needs three edits that agree: the descriptor text, an entry here and the
// count below.
GNX_MEMBER_TABLE(CTrackPoint) {
  // Static because the function returns a pointer to the array, which has to outlive the call.
  static const gnx::TMemberOffset k[] = {
      GNX_MEMBER(CTrackPoint, m_Latitude),      GNX_MEMBER(CTrackPoint, m_Longitude),
      GNX_MEMBER(CTrackPoint, m_Time),          GNX_MEMBER(CTrackPoint, m_Elevation),
      GNX_MEMBER(CTrackPoint, m_Course),        GNX_MEMBER(CTrackPoint, m_Speed),
      GNX_MEMBER(CTrackPoint, m_SatteliteData), GNX_MEMBER(CTrackPoint, m_PrecisionData),
  };
  // The count is written by hand: three public fields and five protected ones make 8. A smaller
  // number would hide the last entries, a larger one would let the reader run past the array.
  return {k, 8};
}

// Four entries suffice, since the position, time and speed members belong to the parent
// CTrackPoint and stand in its table.
GNX_MEMBER_TABLE(CWaypoint) {
  static const gnx::TMemberOffset k[] = {GNX_MEMBER(CWaypoint, m_Name), GNX_MEMBER(CWaypoint, m_Comment),
                                         GNX_MEMBER(CWaypoint, m_Symbol), GNX_MEMBER(CWaypoint, m_GeoTools)};
  return {k, 4};
}

// Here m_Time is the time spent on the way, a CTimeinterval in the descriptor, whereas the m_Time
// of CTrackPoint is a CTimestamp. The tables are per class, so the equal names do not meet.
GNX_MEMBER_TABLE(CTrack) {
  static const gnx::TMemberOffset k[] = {
      GNX_MEMBER(CTrack, m_Name),         GNX_MEMBER(CTrack, m_IsVisible), GNX_MEMBER(CTrack, m_StartDate),
      GNX_MEMBER(CTrack, m_StartTime),    GNX_MEMBER(CTrack, m_Time),      GNX_MEMBER(CTrack, m_Distance),
      GNX_MEMBER(CTrack, m_SpeedOnTrack), GNX_MEMBER(CTrack, m_GeoMinX),   GNX_MEMBER(CTrack, m_GeoMinY),
      GNX_MEMBER(CTrack, m_GeoMaxX),      GNX_MEMBER(CTrack, m_GeoMaxY),   GNX_MEMBER(CTrack, m_TrackPoints),
      GNX_MEMBER(CTrack, m_Tools),
  };
  // Seven public fields and six protected ones, 13 in all.
  return {k, 13};
}

}  // namespace qrl
