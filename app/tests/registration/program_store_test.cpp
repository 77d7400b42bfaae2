// The program connected in a test process registers its classes with the kernel; a
// track with points and a waypoint committed to a map database come back equal in a
// fresh process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "admin/dba_start_utility.h"
#include "gnx/array.h"
#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/library.h"
#include "gnx/package.h"
#include "gnx/server.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "platform/utf16.h"
#include "qrl/testing/text.h"
#include "tracks/track.h"
#include "tracks/track_point.h"
#include "tracks/waypoint.h"

namespace {

// Used by the test that writes the database and by the child process that reads it, so both open
// the same one.
constexpr char16_t kMap[] = u"map";

// Success is judged by looking up CTrack after connecting: the class can be found only once the
// program's registration has run. An unknown library gives false without connecting.
bool ConnectProgram(gnx::CServer* server) {
  gnx::CLibrary* program = server->GetLibrary(gnx::CString(u"QuorlanPDA.exe"));
  if (!program) return false;
  program->Connect();
  return server->FindClass(gnx::CString(u"CTrack"), true) != nullptr;
}

using qrl::testing::Text;

// Fixed decimals make equal values print alike, so two objects can be compared as text across
// processes.
std::string Describe(qrl::CTrackPoint* p) {
  char buffer[96];
  std::snprintf(buffer, sizeof(buffer), "(%.6f %.6f %d %d)", p->m_Longitude, p->m_Latitude, p->GetX(), p->GetY());
  return buffer;
}

// Walks the line's vertices and looks up the track point belonging to each, so the text covers
// both stores. A vertex without a track point shows as "(none)" and is not skipped.
std::string Describe(qrl::CTrack* track) {
  std::string s = "track '" + Text(track->m_Name) + "' points=";
  gnx::CPoints* vertices = track->GetPoints();
  for (uint32_t i = 0; i < vertices->GetCount(); ++i) {
    TCoord x = 0, y = 0;
    vertices->GetPoint(i, x, y);
    qrl::CTrackPoint* point = track->FindPoint(x, y, 0);
    s += point ? Describe(point) : "(none)";
  }
  char rest[64];
  std::snprintf(rest, sizeof(rest), " length=%.3f speed=%.3f", track->m_Distance.GetValue(), track->m_SpeedOnTrack);
  return s + rest;
}

// The cast picks the overload for track points; without it the call would choose this function
// again and never end.
std::string Describe(qrl::CWaypoint* waypoint) {
  return "waypoint '" + Text(waypoint->m_Name) + "' '" + Text(waypoint->m_Comment) + "' " + Describe(static_cast<qrl::CTrackPoint*>(waypoint));
}

// What the map database's objects say, from a fresh connection.
std::string DescribeMap(gnx::CServer* server) {
  // A missing database gives an empty text instead of a crash. Objects are listed in package
  // order, and those that are neither waypoint nor track are left out.
  gnx::CDatabase* map = server->GetDatabase(gnx::CString(kMap));
  gnx::CArray<gnx::CAnyObject>* objects = map ? map->GetObjectPackage()->GetObjects() : nullptr;
  std::string s;
  for (uint32_t i = 0; objects && i < objects->GetCount(); ++i) {
    gnx::CAnyObject* object = objects->GetAt(i);
    if (auto* waypoint = dynamic_cast<qrl::CWaypoint*>(object))
      s += "[" + Describe(waypoint) + "]";
    else if (auto* track = dynamic_cast<qrl::CTrack*>(object))
      s += "[" + Describe(track) + "]";
  }
  return s;
}

// Runs in the child process of the exit test with a client of its own. The report goes to stderr,
// the stream EXPECT_EXIT matches. The exit code is 0 even when a step fails; the text then says
// how far it got.
[[noreturn]] void ReadBack() {
  auto* client = new gnx::CClient;
  std::string report = "no connection";
  if (client->Connect(u"gnxkernel", u"gnxadmin", u"", nullptr, false))
    report = ConnectProgram(client->GetServer()) ? DescribeMap(client->GetServer()) : "no program classes";
  client->Disconnect();
  delete client;
  std::fprintf(stderr, "<%s>\n", report.c_str());
  std::exit(0);
}

class ProgramStoreTest : public gnx::testing::StartedKernelTest {};

TEST_F(ProgramStoreTest, TheStartUtilityIsMadeByName) {
  ASSERT_TRUE(ConnectProgram(Server()));
  gnx::CClass* start = Server()->FindClass(gnx::CString(u"CQuorlanDBAStartUtility"), true);
  ASSERT_NE(start, nullptr);
  gnx::CPtr<gnx::CAnyObject> made(start->CreateInstance());
  EXPECT_NE(dynamic_cast<qrl::CQuorlanDBAStartUtility*>(made.Get()), nullptr);
  // Released while the kernel that made the object is still running.
  made.Remove();
}

// Describes the objects before they are committed, then has a new process load them and print the
// same description.
TEST_F(ProgramStoreTest, ATrackAndAWaypointComeBackInAFreshProcess) {
  ASSERT_TRUE(ConnectProgram(Server()));
  ASSERT_TRUE(Server()->CreateDatabase(gnx::CString(kMap), nullptr, nullptr, 0));
  gnx::CDatabase* map = Server()->GetDatabase(gnx::CString(kMap));
  ASSERT_NE(map, nullptr);
  gnx::CClass* trackClass = Server()->FindClass(gnx::CString(u"CTrack"), true);
  gnx::CClass* pointClass = Server()->FindClass(gnx::CString(u"CTrackPoint"), true);
  gnx::CClass* waypointClass = Server()->FindClass(gnx::CString(u"CWaypoint"), true);
  ASSERT_TRUE(trackClass && pointClass && waypointClass);

  std::string expected;
  {
    // The objects are made and changed under the default transaction. The block closes this scope,
    // and releases the local pointers, before the commit.
    gnx::CTransactor scope(Client()->GetDefaultTransaction());
    gnx::CPtr<qrl::CTrack> track(static_cast<qrl::CTrack*>(trackClass->CreateInstance()));
    track->m_Name = u"Ride";
    const double positions[][2] = {{30.5234, 50.4501}, {30.5301, 50.4523}, {30.5388, 50.4569}};
    for (const auto& position : positions) {
      gnx::CPtr<qrl::CTrackPoint> point(static_cast<qrl::CTrackPoint*>(pointClass->CreateInstance()));
      point->SetGeoPosition(position[0], position[1]);
      // The map coordinates are the position times 100 with the fraction cut off: 30.5234 and
      // 50.4501 give 3052 and 5045.
      point->SetValue(static_cast<TCoord>(position[0] * 100), static_cast<TCoord>(position[1] * 100));
      // The position is added twice, as a vertex and as a track point, because Describe finds the
      // points through the vertices.
      track->GetPoints()->Append(point->GetX(), point->GetY());
      track->AppendPoint(point.Get(), nullptr);
    }
    gnx::CPtr<qrl::CWaypoint> waypoint(static_cast<qrl::CWaypoint*>(waypointClass->CreateInstance()));
    waypoint->m_Name = u"Мост";
    waypoint->m_Comment = u"north bank";
    waypoint->SetGeoPosition(30.5600, 50.4400);
    waypoint->SetValue(3056, 5044);
    map->GetObjectPackage()->GetObjects()->Append(track.Get());
    map->GetObjectPackage()->GetObjects()->Append(waypoint.Get());
    // Track first, then waypoint, in the order they were appended, since DescribeMap lists them in
    // package order.
    expected = "[" + Describe(track.Get()) + "][" + Describe(waypoint.Get()) + "]";
  }
  ASSERT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());
  // Makes sure the expected text holds real positions; otherwise two equally empty descriptions
  // would match.
  EXPECT_NE(expected.find("points=(30.523400 50.450100"), std::string::npos) << expected;
  // This process lets go of the kernel before the child starts its own connection, so what the
  // child sees comes from the store.
  Stop();
  std::string pattern;
  // Characters with a meaning in a regular expression are escaped, so "(30.5" becomes "\(30\.5"
  // and matches only itself.
  for (char c : expected) {
    if (std::string("[]().*+?^$\\|{}").find(c) != std::string::npos) pattern += '\\';
    pattern += c;
  }
  // The angle brackets printed by ReadBack close the pattern at both ends, so an extra object
  // before or after the expected ones fails.
  EXPECT_EXIT(ReadBack(), ::testing::ExitedWithCode(0), "<" + pattern + ">");
}

}  // namespace
