// CContainerFrame: the program's only top-level window, a frame window. Its client
// pane is the windows manager's background window, in which one tool window is shown
// at a time; its command bar is that of the tool started last. It asks before the
// program ends (the caption's OK button, command 304), covers the screen for a tool
// that wants full screen, and shows menus of commands as owner-drawn pop-ups. It
// observes both managers and acts on event 5 (a tool started) only. Its destruction
// ends the message loop (the main frame window posts the quit message).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/ptr.h"
#include "gnxforms/ce_utility_tool_bar.h"
#include "gnxforms/frame_window.h"
#include "gnxforms/menu.h"
#include "platform/shell.h"
#include "shell/container_unit.h"
#include "shell/program_ids.h"

namespace gnx {

class CMessage;

}  // namespace gnx

namespace qrl {
class CQuorlanCommand;
class CQuorlanUtility;
}  // namespace qrl

namespace gnx {

class CContainerFrame : public CFrameWindow, public IContainerUnit {
 public:
  // The window class the program entry looks for to refuse a second start.
  static constexpr const char16_t* kWindowClass = u"quorlanpda";
  static constexpr int32_t kClientPaneID = 0xE900;
  static constexpr uint32_t kIconID = 111;
  // The command bar of a tool: its style (plus kSipButtonStyle for a tool answering
  // "GetSipBtn" non-zero), its control style and id.
  static constexpr uint32_t kBarStyle = 0x50402830, kSipButtonStyle = 0x00800000;
  static constexpr uint32_t kBarControlStyle = 0x800, kBarID = 0xE800;
  // SHFullScreen: task bar, input-panel button and start icon hidden.
  static constexpr uint32_t kFullScreenFlags = 42;
  static constexpr uint32_t kExitCommand = qrl::kCmdExit, kAdministratorCommand = qrl::kCmdAdministrator;
  static constexpr const char16_t* kExitQuestion =
      u"Вы уверены, что желаете завершить работу \"КВОРЛАН\"?;"
      u"Ви впевнені, що бажаєте завершити роботу \"КВОРЛАН\"?;"
      u"Are you sure you want to quit \"QUORLAN\"?";
  // Menu colours (0x00BBGGRR) and sizes at 96 dpi.
  static constexpr int32_t kSelectedFill = 0x923716, kSelectedText = 0xFFFFFF, kItemText = 0x800000,
                           kSeparatorLine = 0x808080;
  static constexpr int32_t kMenuWidth = 200, kMenuHeight = 70, kItemHeight = 30, kSeparatorHeight = 8,
                           kTextMargin = 20, kSeparatorInset = 5;

  explicit CContainerFrame(CContainerApp* container);
  ~CContainerFrame() override;
  GNX_DECLARE_MESSAGE_MAP()

  // Creates the frame (caption: string 1 in the interface language), makes it the
  // main window and observes the windows manager, then the utility manager; false
  // when the window cannot be made.
  bool Init() override;
  // Event 5 shows the started tool's command bar; other events do nothing.
  void OnEvent(IEventSource* source, int32_t code, intptr_t parameter) override;
  // The shell's input-panel record that the activation and setting-change handlers
  // keep (one for the process).
  static SHACTIVATEINFO* GetActivateInfo();

  // --- overrides ---
  // The class query is answered as a plain frame window answers it.
  bool DoMessage(CMessage* message) override;
  bool PreCreateWindow(CREATESTRUCTW& record) override;
  // After a delayed layout, the current tool window gets the size-parent message.
  void RecalcLayout(bool notify) override;
  bool OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Only after the exit question was answered "Yes": the application object's
  // PrepareExit decides; a refused stop keeps the confirmation.
  bool OnClose() override;

  // --- the tool's command bar ---
  void ShowUtilityToolBar(qrl::CQuorlanUtility* utility);
  void RemoveUtilityToolBar();
  // The commands of the utility's first tool bar (id 0: a separator) into bar.
  void FillUtilityToolBar(qrl::CQuorlanUtility* utility, CCeUtilityToolBar* bar);
  CCeUtilityToolBar* GetUtilityToolBar() const;

  // --- command menus ---
  // Takes over commands and shows them as a pop-up: above the bar button id, centred
  // for id 0 or when the bar has no such button.
  void ShowCommandMenu(uint32_t id, CArray<qrl::CQuorlanCommand>* commands);
  int32_t IndexOfMenuCommand(uint32_t id);
  qrl::CQuorlanCommand* FindMenuCommand(uint32_t id);
  uint32_t GetPopupCommandId() const { return m_PopupCommandId; }
  bool IsExitConfirmed() const { return m_ExitConfirmed; }
  // The exit taken as confirmed without the question (the process was asked to end).
  void ConfirmExit() { m_ExitConfirmed = true; }

  // --- handlers ---
  void OnActivate(uint32_t state, CWindow* other, bool minimized);
  void OnSettingChange(WPARAM flags, LPARAM section);
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  void OnExitMenuLoop(WPARAM popup);
  void OnMeasureItem(WPARAM id, LPARAM item);
  void OnDrawItem(WPARAM id, LPARAM item);

 private:
  uint32_t m_PopupCommandId = 0;
  CPtr<CArray<qrl::CQuorlanCommand>> m_PopupCommands;
  bool m_ExitConfirmed = false;
  bool m_FullScreen = false;
  // The pop-up last shown (the window core holds it too, until the next one).
  CPtr<CMenu> m_LastMenu;
  // Holds the command bar while m_CommandBar names it.
  CPtr<CCeUtilityToolBar> m_Bar;

  void KeepMenu(CMenu* menu);
};

}  // namespace gnx
