// CQuorlanUtility: every tool of the application (the map window, the searches, the
// GPS and route tools, the About box ...) is a kernel utility with the operations the
// application shell needs: full-screen wish, its commands, the name of its state file
// and its help page. Tools are run, stopped and given their state by the utility
// manager (shell/utility_manager.h).
//
// Main thread only.
#pragma once

#include <initializer_list>

#include <cstdint>

#include "gnx/any_command.h"
#include "gnx/array.h"
#include "gnx/string.h"
#include "gnx/utility.h"
#include "gnxforms/ce_utility_tool_bar.h"

namespace qrl {

class CQuorlanCommand;

class CQuorlanUtility : public gnx::CAnyUtility {
 public:
  CQuorlanUtility() = default;
  ~CQuorlanUtility() override;

  // Kept for the slot order, with the kernel's answer: true.
  bool IsReserved() override { return true; }

  // --- the shell's operations, in slot order ---
  // Whether the main frame covers the whole screen while this tool is active; false.
  virtual bool IsFullScreen();
  // The commands every tool shares: the menus of the principal tools (144 to 150),
  // "Map..." (306), "About..." (352) and "Help..." (353); false for an id the tool
  // must handle itself, and for 145 to 147 when no tool of that class is found.
  virtual bool OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object);
  // Sets a command's enabled and checked state; false when the command keeps its own.
  virtual bool OnUpdateCommand(CQuorlanCommand* command);
  // The name of the tool's state file (no folder, no extension); false (name
  // untouched) for a tool that keeps no state.
  virtual bool GetSettingName(gnx::CString& name);
  // The help page, relative to the program folder.
  virtual gnx::CString GetHelpFile();
  // Refills the command arrays; nothing in the base.
  virtual void CreateCommands();

 protected:
  gnx::CArray<gnx::CAnyCommand> m_ToolBarCommands;
  gnx::CArray<gnx::CAnyCommand> m_MenuCommands;
  // The command list a tool with a command bar fills from m_ToolBarCommands and hands
  // out through GetToolBars; the frame copies it into the bar it makes.
  gnx::CCeUtilityToolBar m_UtilityToolBar;

  // What a tool's GetToolBars does: the commands refilled, m_UtilityToolBar made of the
  // bar's part and appended to bars (when given); true.
  bool HandOutToolBar(gnx::CAnyArray* bars);
  // What a tool's GetMenuCommands does: the commands refilled and the menu's part copied
  // into commands (emptied first); true, also for null.
  bool HandOutMenu(gnx::CArray<gnx::CAnyCommand>* commands);
  // The application part that ends a tool's menu: "Administrator..." (run by the main
  // frame, so without a target) and a separator while several map databases are
  // registered, then ids.
  void AppendApplicationMenu(std::initializer_list<int32_t> ids);

 private:
  // The menu of the tool of that class (found through "GetUtility"), shown by the
  // frame as the menu of button id; false when no such tool answers.
  bool ShowToolMenu(const char16_t* className, uint32_t id, bool mapPart);
  // The help page (program folder + GetHelpFile) to the browser, in the interface
  // language's folder of help/ ("help/en/quor210.htm" for "help/quor210.htm") when that
  // page is there; nothing for a page outside the program's help folder.
  void OpenHelp();
};

}  // namespace qrl
