// The selected-objects manager on a copy of the demo town, owned by the fake map window
// tool (which answers "GetMapView" with the town's map view 0 and passes the rest up to
// a recording utility manager), with the helpers the manager's tests share: the town's
// layers, subtables of chosen records, a description of every set, and a reopening of
// the program folder in a fresh process.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "gnx/filter.h"
#include "gnx/message_param.h"
#include "gnx/ptr.h"
#include "gnx/subtable.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/map_view.h"
#include "qrl/testing/app_fixture.h"
#include "qrl/testing/doubles.h"
#include "selection/query_utility.h"

namespace qrl::selectiontest {

using gnx::Whole;

// The manager with every selection mark recorded: the geometry's type, the tools and
// the colour and mode of its parameters, in drawing order.
class CMarkRecordingManager : public CQueryUtility {
 public:
  struct TMark {
    gnx::CGeoType* geometry;
    gnx::CGeoTools* tools;
    uint32_t colour;
    int32_t mode;
  };
  std::vector<TMark> marks;
  bool draw = false;  // also let the geometry draw

 protected:
  void DrawMark(gnx::CGeoType* geometry, gnx::CCanvas* canvas, gnx::TDrawParams* params) override {
    marks.push_back({geometry, params->m_Tools, params->m_CheckColor, params->m_CheckMode});
    if (draw) CQueryUtility::DrawMark(geometry, canvas, params);
  }
};

class SelectionTest : public qrl::testing::TownAppTest {
 public:  // the cases' tables reach the fixture through a reference
  void SetUp() override;
  void TearDown() override;
  // Lets go of the kernel objects the test holds (the manager and its owners here;
  // a subclass adds its own), before the kernel goes.
  virtual void ReleaseObjects();

  // Map view 1 (the region) and the town's first sub-map (its scheme).
  gnx::CMapView* MapView1();
  gnx::CMapView* SchemeView();
  // The layer shown by map view 0 under that table name (sublayers searched too).
  gnx::CLayer* Layer(const char16_t* name);
  // The table of that name in the town's layers package.
  gnx::CTable* Table(const char16_t* name);
  // A subtable of table holding the records at those positions (not registered).
  gnx::CSubtable* Items(gnx::CTable* table, std::initializer_list<uint32_t> positions);
  // The package of the town's object package by path; null when missing.
  gnx::CPackage* Package(const char16_t* path);

  // Every set the manager holds, in GetAllSets' order: "NAME:[p,p]" joined by " ".
  static std::string DescribeSets(CQueryUtility* manager);
  // The manager's list-tool calls since the last look, joined by " ".
  std::string ListCalls();

  // Closes the program folder here (manager deactivated first when asked), then in a
  // fresh process opens it again as the program does, makes a manager under a fake
  // map window tool on map view `view` (0 or 1), activates it and prints what probe
  // says; the test passes when that matches expected (a regular expression).
  void ExpectInFreshProcess(int view, const std::function<std::string(CQueryUtility*)>& probe,
                            const std::string& expected);

  gnx::CPtr<qrl::testing::CRecordingOwner> m_Top;
  gnx::CPtr<qrl::testing::CFakeMapTool> m_Map;
  gnx::CPtr<CMarkRecordingManager> m_Manager;
};

}  // namespace qrl::selectiontest
