// The About tool: the program's logo, title, version and the project's lines in a
// window of its own, laid out for the screen's resolution. Any tool's "About..."
// makes one, owns it and runs it through the utility manager; it keeps no state.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnxforms/label.h"
#include "gnxforms/window.h"
#include "gnxgraphics/dib_section.h"
#include "shell/program_ids.h"
#include "shell/quorlan_utility.h"

namespace gnx {

class CQuorlanAboutUtilityWnd : public CWindow {
 public:
  // The colour of the page and of every label (red 181, green 190, blue 214).
  static constexpr uint32_t kBackgroundColor = 0xD6BEB5;
  static constexpr const char16_t* kLogoFile = u"Quorlan.bmp";
  // The project's web address.
  static constexpr const char16_t* kWebAddress = u"https://quorlan.example.org";
  // Designed at 96 dpi: left margin, line height, gap, first top.
  static constexpr int32_t kMargin = 5, kLineHeight = 14, kLineGap = 1, kFirstTop = 64;
  static constexpr int32_t kLabelCount = 8;

  CQuorlanAboutUtilityWnd() = default;
  ~CQuorlanAboutUtilityWnd() override;

  // Reads the logo (none: -1, the window is not made), then makes the labels.
  LRESULT OnCreate(LPARAM createStruct);
  // Lays the labels out for the client width.
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  // The background and the centred logo; nothing without a logo.
  bool OnDraw(CCanvas* canvas) override;
  GNX_DECLARE_MESSAGE_MAP()

  // The labels in field order (title first).
  CTextLabel* GetLabel(int32_t index);
  CDibSection* GetLogo() { return &m_Logo; }

 private:
  CDibSection m_Logo;
  CTextLabel m_TitleLabel;
  CTextLabel m_VersionLabel;
  CTextLabel m_RightsLabel;
  CTextLabel m_AddressLabel1;
  CTextLabel m_AddressLabel2;
  CTextLabel m_PhoneLabel;
  CTextLabel m_MailLabel;
  CTextLabel m_WebLabel;
};

}  // namespace gnx

namespace qrl {

class CQuorlanAboutUtility : public CQuorlanUtility {
 public:
  // "Map...": the map window tool comes back.
  static constexpr int32_t kMapCommand = qrl::kCmdShowOnMap;

  // A tool with a window of its own, which it owns.
  CQuorlanAboutUtility();
  ~CQuorlanAboutUtility() override;

  // The application's name in the interface language; true.
  bool GetName(gnx::CString& name) override;
  gnx::CAnyObject* GetWindow() override { return &m_Wnd; }
  // While its window exists and is visible.
  bool IsActive() override;
  bool IsFullScreen() override { return false; }
  // The command list refilled from the rebuilt tool-bar commands and, with an array,
  // appended to it; true.
  bool GetToolBars(gnx::CAnyArray* bars) override;
  // With a list: emptied, the commands rebuilt and the menu commands appended; true.
  bool GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) override;
  // The common commands first; any other goes to the window's command handling. True.
  bool OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) override;
  // The common update first; "Map..." (306) is enabled and not checked; others false.
  bool OnUpdateCommand(CQuorlanCommand* command) override;
  // Tool bar: Menu, separator, Map..., Find objects, Notepad, Selected objects, Find
  // routes, GPS. Menu: Administrator... and a separator (only with other than one map
  // database), Help..., separator, Exit.
  void CreateCommands() override;

  gnx::CQuorlanAboutUtilityWnd* GetAboutWnd() { return &m_Wnd; }

 protected:
  // "GetSipBtn" is answered 0; everything else goes to the owner.
  bool DoMessage(gnx::CMessage* message) override;
  bool DoActivate() override { return true; }

 private:
  gnx::CQuorlanAboutUtilityWnd m_Wnd;
};

}  // namespace qrl
