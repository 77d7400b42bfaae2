// The library connected through the kernel's catalogue in a program folder: its
// classes in their fixed order with their descriptors' texts (the table in
// tests/data/geo_classes.txt), and geometry values made by name, stored in a map
// database and read back by a fresh process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "geo_fixture.h"
#include "gnx/array.h"
#include "gnx/class.h"
#include "gnx/client.h"
#include "gnxgeo/complex_area.h"
#include "gnx/database.h"
#include "gnxgeo/directed_point.h"
#include "gnxgeo/bound_image.h"
#include "gnxgeo/geo_object.h"
#include "gnxgeo/geo_point.h"
#include "gnx/library.h"
#include "gnx/package.h"
#include "gnxgraphics/points.h"
#include "gnxgeo/poly.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"
#include "gnx/server.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

// Shared by the test, which creates the database, and by ReadBack, which opens it in another
// process.
constexpr char16_t kMap[] = u"map";

// A null text becomes "(none)", which keeps it apart from an empty one in the compared strings.
std::string Text(const CString* text) { return text ? platform::ToUtf8(text->GetBuffer()) : "(none)"; }

// The geometry classes with a type code of their own, in table order.
const char16_t* const kValueClasses[] = {u"CGeoPoint",   u"CCircle",      u"CPolygon",       u"CAreaCircle",
                                         u"CComplexArea", u"CPolyline",   u"CLineCircle",    u"CDirectedPoint",
                                         u"CBoundImage",  u"CLabel",      u"CGeoObject"};

// Class, type code and bounds of a value; for a composite each part's in group order.
std::string Describe(CGeoType* value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, " %#x", static_cast<unsigned>(value->GetType()));
  std::string s = Text(value->GetClass() ? value->GetClass()->GetName() : nullptr) + buffer;
  TRect r;
  // A value without bounds shows its class and type code alone, so having none is itself part of
  // the comparison.
  if (value->GetMbr(r)) s += " " + std::to_string(r.MinX) + "," + std::to_string(r.MinY) + ".." +
                             std::to_string(r.MaxX) + "," + std::to_string(r.MaxY);
  auto* composite = dynamic_cast<CGeoObject*>(value);
  // Null for a value that is not a composite, and the loop below then does not run. Parts are
  // described by recursion, so a composite inside a composite would give nested brackets.
  CAnyArray* groups = composite ? composite->GetGroups() : nullptr;
  for (uint32_t g = 0; groups && g < groups->GetCount(); ++g) {
    auto* group = static_cast<CAnyArray*>(groups->DoGetInstance(g));
    for (uint32_t i = 0; i < group->GetCount(); ++i)
      s += " [" + Describe(static_cast<CGeoType*>(group->DoGetInstance(i))) + "]";
  }
  return s;
}

// Joins the descriptions in storage order with "; ", so n objects give n - 1 semicolons. The test
// and ReadBack both use it, which makes the two texts comparable as they stand. A null database
// gives an empty text.
std::string DescribeAll(CDatabase* map) {
  std::string s;
  CArray<CAnyObject>* objects = map ? map->GetObjectPackage()->GetObjects() : nullptr;
  for (uint32_t i = 0; objects && i < objects->GetCount(); ++i) {
    // The cast gives null for an object of another kind, which is then reported in the text
    // instead of being dereferenced.
    auto* value = dynamic_cast<CGeoType*>(objects->GetAt(i));
    s += (s.empty() ? "" : "; ") + (value ? Describe(value) : std::string("not a geometry"));
  }
  return s;
}

// Body of the child process started by EXPECT_EXIT. It reports on stderr because that is the
// output such a test matches, and it must end by exiting. A failed connection also exits with 0,
// and is caught by the text "no connection" not matching.
[[noreturn]] void ReadBack() {
  auto* client = new CClient;
  std::string report = "no connection";
  if (client->Connect(nullptr, nullptr, nullptr, nullptr, false))
    report = DescribeAll(client->GetServer()->GetDatabase(CString(kMap)));
  // The report is a string of its own by now, so it outlives the connection and the objects it
  // describes.
  client->Disconnect();
  delete client;
  std::fprintf(stderr, "[%s]\n", report.c_str());
  std::exit(0);
}

class GeoLibraryTest : public testing::StartedKernelTest {
 protected:
  // Creates a value by class name alone, as a program without the class's header would. It uses
  // EXPECT because ASSERT cannot be used in a function that returns a value. An unknown name or an
  // instance of another kind gives null, which callers check.
  CGeoType* Make(const char16_t* name) {
    CClass* c = Server()->FindClass(CString(name), true);
    EXPECT_NE(c, nullptr) << platform::ToUtf8(name);
    return c ? dynamic_cast<CGeoType*>(c->CreateInstance()) : nullptr;
  }
};

TEST_F(GeoLibraryTest, ConnectingRegistersTheClassesInTableOrderWithTheirTexts) {
  ASSERT_NE(Server()->FindClass(CString(u"CGeoType"), true), nullptr);
  CLibrary* library = Server()->GetLibrary(CString(u"GNXGeoObject.dll"));
  ASSERT_NE(library, nullptr);
  CArray<CClass>* classes = library->GetClasses();

  std::ifstream table(GNX_GEO_TEST_DATA "/geo_classes.txt");
  ASSERT_TRUE(table.good());
  std::vector<std::string> rows;
  for (std::string line; std::getline(table, line);)
    if (!line.empty() && line[0] != '#') rows.push_back(line);
  // Guards against a shortened table, which the loop below would otherwise accept as far as it
  // goes.
  ASSERT_EQ(rows.size(), 58u);
  // The reader class follows the table, so no class of the table moves.
  ASSERT_EQ(classes->GetCount(), rows.size() + 1);
  for (uint32_t i = 0; i < rows.size(); ++i) {
    CClass* c = classes->GetAt(i);
    CClass* parent = c->GetParent();
    // Each row is name, title, package, module and parent, joined by bars. Comparing by position
    // means that a class registered out of order fails even when its texts are right.
    const std::string got = Text(c->GetName()) + "|" + Text(c->GetTitle()) + "|" + Text(c->GetPackage()) + "|" +
                            Text(c->GetModule()) + "|" + Text(parent ? parent->GetName() : nullptr);
    EXPECT_EQ(got, rows[i]) << "row " << i + 1;
    // Kept in a local variable because Text takes a pointer.
    const CString version = c->GetVersion()->GetVersion();
    EXPECT_EQ(Text(&version), "1.0.0") << "row " << i + 1;
  }
  // Index 58 is the entry right after the 58 rows, and the last one given the count checked above.
  EXPECT_EQ(Text(classes->GetAt(58)->GetName()), "CXMLDocument");
  EXPECT_EQ(Server()->FindClass(CString(u"CGeoRect"), true), nullptr);
}

TEST_F(GeoLibraryTest, ValuesMadeByNameAndACompositeOfEveryKindReadBackInAFreshProcess) {
  ASSERT_TRUE(Server()->CreateDatabase(CString(kMap), nullptr, nullptr, 0));
  CDatabase* map = Server()->GetDatabase(CString(kMap));
  ASSERT_NE(map, nullptr);
  std::string expected;
  {
    // The objects are made and appended inside this scope. The block ends before the commit below,
    // so the scope is closed by then.
    CTransactor scope(Client()->GetDefaultTransaction());
    CArray<CAnyObject>* objects = map->GetObjectPackage()->GetObjects();
    for (const char16_t* name : kValueClasses) {
      CGeoType* value = Make(name);
      ASSERT_NE(value, nullptr);
      if (auto* point = dynamic_cast<CGeoPoint*>(value)) point->SetValue(3, -4);
      // Other classes may derive from CPoly too, so the type code limits the two points to values
      // of the line kind. The remaining values are stored as created, which also tests their empty
      // forms.
      if (auto* line = dynamic_cast<CPoly*>(value); line && value->GetType() == CGeoType::kLine) {
        const TPoint points[] = {{-10, 2}, {30, 40}};
        line->GetPoints()->SetPoints(points, 2);
      }
      objects->Append(value);
    }
    auto* all = static_cast<CGeoObject*>(Make(u"CGeoObject"));
    ASSERT_NE(all, nullptr);
    // A closed ring: the first point is repeated at the end, so a square takes five points.
    const TPoint ring[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    CPoints area;
    area.SetPoints(ring, 5);
    ASSERT_NE(all->AddPolygon(&area, 0), nullptr);
    ASSERT_NE(all->AddAreaCircle(50, 50, 5, 0), nullptr);
    // This part, the directed point and the bound image are built here and handed over empty,
    // while the other add calls build the part from coordinates.
    ASSERT_TRUE(all->AddComplexArea(new CComplexArea, 0));
    const TPoint path[] = {{0, 0}, {20, 5}};
    CPoints line;
    line.SetPoints(path, 2);
    ASSERT_NE(all->AddPolyline(&line, 0), nullptr);
    ASSERT_NE(all->AddLineCircle(30, 30, 4, 0), nullptr);
    ASSERT_NE(all->AddPoint(7, 8, 0), nullptr);
    ASSERT_TRUE(all->AddDirectedPoint(new CDirectedPoint, 0));
    CString text(u"label");
    ASSERT_NE(all->AddLabel(&text, 1, 1, 9, 3, 0), nullptr);
    all->AddBoundImage(new CBoundImage);
    objects->Append(all);
    // Taken from the objects in memory before the commit, so it records what was put in and owes
    // nothing to the stored form.
    expected = DescribeAll(map);
  }
  ASSERT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());
  // Eleven values, then the composite with its nine parts.
  EXPECT_EQ(std::count(expected.begin(), expected.end(), ';'), 11) << expected;
  // Brackets come from parts alone, so nine of them also show that the empty composite made by
  // name contributed none.
  EXPECT_EQ(std::count(expected.begin(), expected.end(), '['), 9) << expected;
  EXPECT_NE(expected.find("CPolyline 0x800 -10,2..30,40"), std::string::npos) << expected;
  // The kernel is stopped first, so the child has to read the values from the stored database.
  Stop();
  // The outer brackets pin both ends of the report. The pattern may match anywhere in the output,
  // and without them extra objects before or after the expected ones would go unnoticed.
  EXPECT_EXIT(ReadBack(), ::testing::ExitedWithCode(0), "\\[" + testing::Literal(expected) + "\\]");
}

}  // namespace
}  // namespace gnx
