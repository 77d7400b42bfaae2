// The track classes' descriptors and member tables side by side: the registry checks
// each descriptor's fields against the compiled members.
#include "tracks/track_classes.h"

#include "gnx/class_table.h"
#include "gnx/factory.h"
#include "qrl/track_point.h"

namespace qrl {
namespace {

#define QRL_ALIAS(lang, value) "<alias lang_id='" lang "' value='" value "'/> "
#define QRL_TITLED_FIELD(name, titles, type) "<field name='" name "'> " titles "<type name='" type "'/> </field> "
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
};

}  // namespace

void RegisterTrackClasses() { gnx::RegisterClassRows(kTrackClasses); }

GNX_MEMBER_TABLE(CTrackPoint) {
  static const gnx::TMemberOffset k[] = {
      GNX_MEMBER(CTrackPoint, m_Latitude),      GNX_MEMBER(CTrackPoint, m_Longitude),
      GNX_MEMBER(CTrackPoint, m_Time),          GNX_MEMBER(CTrackPoint, m_Elevation),
      GNX_MEMBER(CTrackPoint, m_Course),        GNX_MEMBER(CTrackPoint, m_Speed),
      GNX_MEMBER(CTrackPoint, m_SatteliteData), GNX_MEMBER(CTrackPoint, m_PrecisionData),
  };
  return {k, 8};
}

}  // namespace qrl
