// The GPS classes' descriptors and member tables side by side: the registry checks
// each descriptor's fields against the compiled members.
#include "gps/gps_classes.h"

#include "gnx/class_table.h"
#include "gnx/factory.h"
#include "gps/gps_data.h"
#include "gps/nmea_parser.h"

namespace qrl {
namespace {

#define QRL_GPS_CLASS(name, package, parent)                     \
  u"<class name='" name "' package='" package                    \
  "' module='QuorlanGpsUtil' version='1.0.0'> <public> <parent " \
  "name='" parent "'/> "
#define QRL_FIELD(name, type) "<field name='" name "'> <type name='" type "'/> </field> "

// The spellings ("gnx.Naviagtor", "CSatteliteGpsData") are stored names: they stay.
const gnx::TClassRow kGpsClasses[] = {
    {gnx::NewFactory<CGpsData>,
     QRL_GPS_CLASS("CGpsData", "gnx.Naviagtor", "CAnyObject") QRL_FIELD("m_Time", "CTimestamp") "</public> </class>"},
    {gnx::NewFactory<CCoordGpsData>,
     QRL_GPS_CLASS("CCoordGpsData", "gnx.Naviagtor", "CGpsData") QRL_FIELD("m_Latitude", "double")
         QRL_FIELD("m_Longitude", "double") QRL_FIELD("m_Elevation", "double") QRL_FIELD("m_Speed", "double")
             QRL_FIELD("m_Course", "double") "</public> </class>"},
    {gnx::NewFactory<CSatteliteGpsData>, QRL_GPS_CLASS("CSatteliteGpsData", "gnx.Naviagtor", "CGpsData")
                                             QRL_FIELD("m_Info", "CAnyMemoryBuffer") "</public> </class>"},
    {gnx::NewFactory<CPrecisionGpsData>,
     QRL_GPS_CLASS("CPrecisionGpsData", "gnx.Naviagtor", "CGpsData") QRL_FIELD("m_HDOP", "float")
         QRL_FIELD("m_PDOP", "float") QRL_FIELD("m_VDOP", "float") "</public> </class>"},
    {gnx::NewFactory<CNmeaParser>, QRL_GPS_CLASS("CNmeaParser", "gnx.GpsProtocol", "CAnyObject") "</public> </class>"},
};

// A descriptor field that the class holds in another type than the descriptor says
// (floats declared double, the satellite list declared a memory buffer): closed to
// generic field access, since the class writes its own stored form.
#define QRL_CLOSED(name) \
  ::gnx::TMemberOffset { #name, 0, 0, ::gnx::TMemberOffset::kPhantom }

}  // namespace

void RegisterGpsClasses() { gnx::RegisterClassRows(kGpsClasses); }

GNX_MEMBER_TABLE(CGpsData) {
  static const gnx::TMemberOffset k[] = {GNX_MEMBER(CGpsData, m_Time)};
  return {k, 1};
}

GNX_MEMBER_TABLE(CCoordGpsData) {
  static const gnx::TMemberOffset k[] = {GNX_MEMBER(CCoordGpsData, m_Latitude), GNX_MEMBER(CCoordGpsData, m_Longitude),
                                         QRL_CLOSED(m_Elevation), QRL_CLOSED(m_Speed), QRL_CLOSED(m_Course)};
  return {k, 5};
}

GNX_MEMBER_TABLE(CSatteliteGpsData) {
  static const gnx::TMemberOffset k[] = {QRL_CLOSED(m_Info)};
  return {k, 1};
}

GNX_MEMBER_TABLE(CPrecisionGpsData) {
  static const gnx::TMemberOffset k[] = {GNX_MEMBER(CPrecisionGpsData, m_HDOP), GNX_MEMBER(CPrecisionGpsData, m_PDOP),
                                         GNX_MEMBER(CPrecisionGpsData, m_VDOP)};
  return {k, 3};
}

}  // namespace qrl
