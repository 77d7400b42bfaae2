// CQuorlanDBAStartUtility: the first tool the utility manager runs. It owns the
// administration tool and the map window tool. At activation, with exactly one map
// database, it opens the map remembered by the administration tool, or that database's
// first map of "Basic Maps", in the map window tool; otherwise (none or several, or a
// database without a first map) the administration tool runs so the user picks one,
// and a remembered map opens over it. Later "RunMapper" opens maps, "RunDBA" shows the
// administration tool. It has no window.
//
// Messages (names compared exactly; pointers whole in the 64-bit parameters):
//   "RunDBA"      the administration tool, owned by this tool, runs
//   "RunMapper"   p1 objects or 0, p2 redraw, p3 show all: the administration tool's
//                 selected map view opens (and the objects blink)
//   "GetDatabase" result: the opened map's database, or 0
//   "GetMapView"  result: the map window tool's map view, or 0
// Anything else goes to the owner (the utility manager).
//
// State: 4 bytes, whether the administration tool was active at the save.
#pragma once

#include <cstdint>

#include "admin/dba_utility.h"
#include "gnx/collection.h"
#include "gnx/ptr.h"
#include "gnxgeo/map_view.h"
#include "shell/program_ids.h"
#include "shell/quorlan_utility.h"

namespace qrl {

class CMapUtil;


class CQuorlanDBAStartUtility : public CQuorlanUtility {
 public:
  static constexpr const char16_t* kMapsPackage = u"Basic Maps";
  static constexpr const char16_t* kSettingName = u"qrldbastartutility";
  static constexpr const char16_t* kMapUtilClass = u"CMapUtil";
  static constexpr const char16_t* kDistributionUtilityClass = u"CQuorlanDistributionUtility";
  static constexpr uint32_t kNameText = qrl::kStrVersionNumber;

  // A tool without a window of its own.
  CQuorlanDBAStartUtility();
  ~CQuorlanDBAStartUtility() override;

  // String 51 in the interface language; true.
  bool GetName(gnx::CString& name) override;
  bool GetDescription(gnx::CString& text) override { return GetName(text); }
  bool GetSettingName(gnx::CString& name) override;
  // Adds nothing; true.
  bool GetMenuCommands(gnx::CArray<gnx::CAnyCommand>*) override { return true; }
  bool IsFullScreen() override { return false; }
  void SaveState(gnx::CStream* stream) override;
  void LoadState(gnx::CStream* stream) override;

  // Makes the administration tool's selected database the active one, makes the map
  // window tool on first use (owned by this tool), sets the view and runs it; the
  // objects blink when there are any.
  void OpenMapView(gnx::CMapView* view, gnx::CAnyCollection* objects, bool redraw, bool showAll);
  // A new tool of the registered utility class of exactly that name; null without one.
  static gnx::CAnyUtility* CreateUtility(const char16_t* className);
  static gnx::CAnyUtility* CreateMapUtil() { return CreateUtility(kMapUtilClass); }
  static gnx::CAnyUtility* CreateDistributionUtility() { return CreateUtility(kDistributionUtilityClass); }

  CQuorlanDBAUtility* GetDBAUtility() const { return m_DBAUtility.Get(); }
  // The map window tool to open maps in from now on, owned by this tool (tests give a
  // recording one before the first map opens).
  void SetMapUtil(gnx::CAnyUtility* tool);
  gnx::CAnyUtility* GetMapUtil() const { return m_MapUtil.Get(); }
  uint32_t GetDBAActiveFlag() const { return m_IsDBAActive; }

 protected:
  bool DoMessage(gnx::CMessage* message) override;
  // The start-up decision; true.
  bool DoActivate() override;
  bool DoDeactivate() override { return true; }

 private:
  void MakeDBAUtility();
  void RunTool(gnx::CAnyUtility* tool);

  uint32_t m_IsDBAActive;
  // The map window tool, made by class name (any registered "CMapUtil").
  gnx::CPtr<gnx::CAnyUtility> m_MapUtil;
  gnx::CPtr<CQuorlanDBAUtility> m_DBAUtility;
};

}  // namespace qrl
