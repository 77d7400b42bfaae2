// The base of every tool: its commands, state file, help page and owner messages.
#include "shell/quorlan_utility.h"

#include <string>

#include "about/about_utility.h"
#include "gnx/client.h"
#include "gnx/message_param.h"
#include "gnxsys/file.h"
#include "gnxsys/folders.h"
#include "mapview/map_util.h"
#include "platform/shell.h"
#include "shell/container_frame.h"
#include "shell/map_databases.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/tool_messages.h"

namespace qrl {

namespace {

using gnx::Whole;

// The page relative to the program folder, with '/' inside; empty when it would leave
// the program's help folder.
std::u16string HelpPagePath(const char16_t* relative) {
  std::u16string page(relative ? relative : u"");
  for (char16_t& c : page)
    if (c == u'\\') c = u'/';
  if (page.compare(0, 5, u"help/") != 0) return {};
  for (size_t start = 0; start <= page.size();) {
    size_t end = page.find(u'/', start);
    if (end == std::u16string::npos) end = page.size();
    const std::u16string part = page.substr(start, end - start);
    if (part == u".." || part == u".") return {};
    start = end + 1;
  }
  return page;
}

// The page of the interface language: "help/<ru|uk|en>/<page>" for "help/<page>".
std::u16string LanguagePage(const std::u16string& page) {
  static const char16_t* const kLanguageFolders[] = {u"ru/", u"uk/", u"en/"};
  const int32_t language = gnx::CAnyObject::GetLangID();
  if (language < 0 || language >= 3) return page;
  return page.substr(0, 5) + kLanguageFolders[language] + page.substr(5);
}

// The menu commands of tool (the map part of the map window tool's menu when mapPart),
// shown by the frame of self's owner as the menu of id.
void ShowMenuOf(CQuorlanUtility* self, gnx::CAnyUtility* tool, uint32_t id, bool mapPart = false) {
  int64_t result = 0;
  gnx::CAnyUtility* owner = self->GetOwner();
  auto* frame = owner && owner->RunMessage(msg::kGetMainFrame, self, &result)
                    ? gnx::PointerParam<gnx::CContainerFrame>(result)
                    : nullptr;
  gnx::CArray<gnx::CAnyCommand> own;
  auto* map = mapPart ? dynamic_cast<CMapUtil*>(tool) : nullptr;
  if (map)
    map->GetMapMenuCommands(&own);
  else
    tool->GetMenuCommands(&own);
  auto* menu = new gnx::CArray<CQuorlanCommand>;
  for (uint32_t i = 0; i < own.GetCount(); ++i)
    if (auto* c = dynamic_cast<CQuorlanCommand*>(own.GetAt(i))) menu->Append(c);
  if (frame) {
    frame->ShowCommandMenu(id, menu);
  } else {
    delete menu;
  }
}

}  // namespace

CQuorlanUtility::~CQuorlanUtility() = default;

bool CQuorlanUtility::IsFullScreen() { return false; }

bool CQuorlanUtility::OnCommand(CQuorlanCommand* command, gnx::CAnyObject*) {
  if (!command) return false;
  switch (command->GetCommandId()) {
    case kCmdMenu: ShowMenuOf(this, this, kCmdMenu); return true;
    case kCmdSelectedObjects: return ShowToolMenu(u"CQueryUtility", kCmdSelectedObjects, false);
    case kCmdGps: return ShowToolMenu(u"CGpsUtility", kCmdGps, false);
    case kCmdFindRoutes: return ShowToolMenu(u"CQuorlanGraphUtility", kCmdFindRoutes, false);
    case kCmdMap: ShowToolMenu(u"CMapUtility", kCmdMap, true); return true;
    case kCmdNotepad: ShowToolMenu(u"CQuorlanNotepadUtility", kCmdNotepad, false); return true;
    case kCmdFindObjects: ShowToolMenu(u"CQuorlanFindObjStartUtility", kCmdFindObjects, false); return true;
    case kCmdShowOnMap: {  // Map...
      int64_t result = 0;
      if (gnx::CAnyUtility* owner = GetOwner()) owner->RunMessage(msg::kRunMapper, nullptr, &result);
      return true;
    }
    case kCmdAbout: {  // About...
      auto* about = new CQuorlanAboutUtility;
      about->SetOwner(this);
      int64_t result = 0;
      gnx::CAnyUtility* owner = GetOwner();
      if (!owner || !owner->RunMessage(gnx::CAnyCommand::kRunMessage, this, &result, Whole(about))) {
        // Nobody took it.
        about->SetOwner(nullptr);
        delete about;
      }
      return true;
    }
    case kCmdHelp:  // Help...
      OpenHelp();
      return true;
    default:
      return false;
  }
}

bool CQuorlanUtility::ShowToolMenu(const char16_t* className, uint32_t id, bool mapPart) {
  int64_t found = 0;
  if (!RunMessage(msg::kGetUtility, this, &found, Whole(className)) || found == 0) return false;
  ShowMenuOf(this, gnx::PointerParam<gnx::CAnyUtility>(found), id, mapPart);
  return true;
}

void CQuorlanUtility::OpenHelp() {
  const std::u16string page = HelpPagePath(GetHelpFile().GetBuffer());
  if (page.empty()) return;
  // The program folder (the folder of the path the program was started by, or the one
  // named), not the folder of the file a link leads to: a folder of links to a build is
  // a program folder of its own, with its own help pages.
  gnx::CString programFolder;
  gnx::CClient::GetSysDir(programFolder);
  std::u16string folder(programFolder.GetBuffer() ? programFolder.GetBuffer() : u"");
  if (!folder.empty() && folder.back() != u'/') folder += u'/';
  std::u16string path = folder + LanguagePage(page);
  if (!gnxsys::CFile::IsExist(path.c_str())) path = folder + page;
  PROCESS_INFORMATION process{};
  // A failure to start the browser is ignored.
  ::CreateProcessW(u"iexplore.exe", path.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                   &process);
}

bool CQuorlanUtility::OnUpdateCommand(CQuorlanCommand* command) {
  if (!command) return false;
  switch (command->GetCommandId()) {
    case kCmdMenu:
    case kCmdSelectedObjects:
    case kCmdGps:
    case kCmdFindRoutes:
    case kCmdMap:
      command->SetEnabled(true);
      command->SetChecked(false);
      return true;
    default:
      return false;
  }
}

bool CQuorlanUtility::GetSettingName(gnx::CString&) { return false; }

gnx::CString CQuorlanUtility::GetHelpFile() { return gnx::CString(u"help/quor001.htm"); }

void CQuorlanUtility::CreateCommands() {}

bool CQuorlanUtility::HandOutToolBar(gnx::CAnyArray* bars) {
  CreateCommands();
  m_UtilityToolBar.Clear();
  for (uint32_t i = 0; i < m_ToolBarCommands.GetCount(); ++i) m_UtilityToolBar.AppendCommand(m_ToolBarCommands.GetAt(i));
  if (bars) bars->DoAppend(&m_UtilityToolBar);
  return true;
}

bool CQuorlanUtility::HandOutMenu(gnx::CArray<gnx::CAnyCommand>* commands) {
  if (!commands) return true;
  commands->Clear();
  CreateCommands();
  for (uint32_t i = 0; i < m_MenuCommands.GetCount(); ++i) commands->Append(m_MenuCommands.GetAt(i));
  return true;
}

void CQuorlanUtility::AppendApplicationMenu(std::initializer_list<int32_t> ids) {
  if (HasSeveralMapDatabases()) {
    m_MenuCommands.Append(new CQuorlanCommand(nullptr, nullptr, kCmdAdministrator, nullptr));
    m_MenuCommands.Append(new CQuorlanCommand(this, nullptr, 0, nullptr));
  }
  for (int32_t id : ids) m_MenuCommands.Append(new CQuorlanCommand(this, nullptr, id, nullptr));
}

}  // namespace qrl
