// CSelectListUtility: the list tool of the selected objects, held by value inside the
// selected-objects manager, which is its owner. It shows every selection set as a list
// in a window of its own (hosted by the windows manager) and is run by the manager's
// command "Selected objects...".
//
// This is the tool's first form: a window that shows the work area's background, and
// the three operations the manager calls (Refresh, AddSet, RebuildToolBar), which the
// window does not draw yet; each call is kept (GetCalls) so that what the manager asked
// of its list can be seen until the list draws it. The record is a kernel string: the
// tool lives inside the manager, which the map window's task list keeps to the end.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/filter.h"
#include "gnx/table.h"
#include "gnx/window.h"
#include "shell/quorlan_utility.h"

namespace gnx {

class CSelectListUtilityWnd : public CWindow {
 public:
  // The tool windows' background (red 181, green 190, blue 214).
  static constexpr uint32_t kBackgroundColor = 0xD6BEB5;

  CSelectListUtilityWnd() = default;
  ~CSelectListUtilityWnd() override;

  bool OnDraw(CCanvas* canvas) override;
};

}  // namespace gnx

namespace qrl {

class CSelectListUtility : public CQuorlanUtility {
 public:
  // A windowed tool (style 0) owned by owner, the manager.
  explicit CSelectListUtility(gnx::CAnyUtility* owner);
  ~CSelectListUtility() override;
  CSelectListUtility(const CSelectListUtility&) = delete;
  CSelectListUtility& operator=(const CSelectListUtility&) = delete;

  // Text 76 in the interface language; true.
  bool GetName(gnx::CString& name) override;
  gnx::CAnyObject* GetWindow() override { return &m_Wnd; }
  // While the list window exists.
  bool IsActive() override;
  bool GetSettingName(gnx::CString& name) override;
  gnx::CString GetHelpFile() override { return gnx::CString(u"help\\quor430.htm"); }

  // --- what the manager calls ---
  // The list is filled again; with rebuild false the marked rows stay marked.
  void Refresh(bool rebuild);
  // A new set's rows join the list (only while the tool is active).
  void AddSet(gnx::CTable* key, gnx::CFilter* filter);
  // The tool bar is made again while the window exists.
  void RebuildToolBar();

  gnx::CSelectListUtilityWnd* GetListWnd() { return &m_Wnd; }
  // The manager's calls since the last ClearCalls, in order, each followed by a space:
  // "Refresh(1) ", "Refresh(0) ", "AddSet ", "RebuildToolBar ".
  const gnx::CString& GetCalls() const { return m_Calls; }
  void ClearCalls() { m_Calls = u""; }

 protected:
  bool DoActivate() override { return true; }
  // The window goes; true.
  bool DoDeactivate() override;

 private:
  gnx::CSelectListUtilityWnd m_Wnd;
  gnx::CString m_Calls;
};

}  // namespace qrl
