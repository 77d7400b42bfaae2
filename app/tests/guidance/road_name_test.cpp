// The street ahead on the guidance strip, named without the town the car is in.
#include "guidance/road_name.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "gnx/string.h"
#include "gnx/string_table.h"
#include "gnxgeo/street.h"
#include "platform/utf16.h"
#include "qrl/testing/app_fixture.h"

namespace qrl {
namespace {

// The records live on the kernel's object heap, so the kernel runs.
using RoadNameTest = qrl::testing::AppKernelTest;

TEST_F(RoadNameTest, TheTownIsLeftOutOnlyWhileTheCarDrivesOneOfItsStreets) {
  // CStreetEx records carry the ID of a settlement, while the plain CStreet is given none here, so
  // its row cannot match by town even when it is compared with itself.
  gnx::CStreetEx apple, mill, elsewhere, unplaced, nameless;
  gnx::CStreet plain;
  apple.SetSettlementID(7);
  apple.GetName() = new gnx::CStringTable(gnx::CString(u"Apple Lane"));
  mill.SetSettlementID(7);
  mill.GetName() = new gnx::CStringTable(gnx::CString(u"Mill Street"));
  elsewhere.SetSettlementID(8);
  elsewhere.GetName() = new gnx::CStringTable(gnx::CString(u"Shore Road"));
  // Never given a settlement ID. The row that uses it both as the street ahead and as the current
  // one checks that two unset IDs do not count as the same town.
  unplaced.GetName() = new gnx::CStringTable(gnx::CString(u"Dune Way"));
  // In town 7 like the mill, but without a string table, so there is no name to put in place of
  // the composed one.
  nameless.SetSettlementID(7);
  plain.GetName() = new gnx::CStringTable(gnx::CString(u"Old Road"));
  struct TCase {
    const char* what;
    gnx::CAnyObject* ahead;
    gnx::CAnyObject* current;
    const char* expected;  // null: the composed name stays
  };
  const TCase cases[] = {
      {"the next street of the same town", &apple, &mill, "Apple Lane"},
      {"the same street on", &apple, &apple, "Apple Lane"},
      {"a street of another town ahead", &elsewhere, &mill, nullptr},
      {"the car on another town's street", &apple, &elsewhere, nullptr},
      {"streets of no known town", &unplaced, &unplaced, nullptr},
      {"a street without a name of its own", &nameless, &mill, nullptr},
      {"the car off the streets", &apple, nullptr, nullptr},
      {"no street ahead", nullptr, &mill, nullptr},
      {"a street of a map without towns", &plain, &plain, nullptr},
  };
  for (const TCase& c : cases) {
    // Each row starts from a fresh text, so a refusal must return false and also leave the
    // argument as it was.
    gnx::CString name(u"composed");
    const bool left = NameInsideSettlement(c.ahead, c.current, name);
    EXPECT_EQ(left, c.expected != nullptr) << c.what;
    EXPECT_EQ(platform::ToUtf8(name.GetBuffer()), c.expected ? c.expected : "composed") << c.what;
  }
}

}  // namespace
}  // namespace qrl
