// The utility manager: the running tools, most recent first, and the tool messages by name.
#include "shell/utility_manager.h"

#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/message.h"
#include "gnx/message_param.h"
#include "gnx/server.h"
#include "gnx/stream.h"
#include "shell/container_app.h"
#include "shell/quorlan_utility.h"
#include "shell/tool_messages.h"
#include "shell/windows_manager.h"

namespace qrl {

namespace {

// Keeps the list of running tools and answers the messages that start, stop, reorder and look them
// up. A run or stop enters through DoMessage and goes to RunUtility or StopUtility, which pass it
// on to the windows manager and change the tool's own list entry only once that manager agrees.
// Sub-tools and the start tool travel through the same messages, so stopping a tool recurses into
// its sub-tools. A tool's state is read before it runs and written before it stops.
constexpr int32_t kNoCode = 0;

using gnx::PointerParam;
using gnx::Whole;

}  // namespace

CUtilityManager::CUtilityManager(gnx::CContainerApp* container) : IContainerUnit(container) {}

CUtilityManager::~CUtilityManager() {
  m_CurrentObjectOwner = nullptr;
  m_CurrentObject = nullptr;
  m_StartUtility = nullptr;
  // Counts down so a removal never shifts an entry still to be visited; with an empty list the
  // test fails before the index is used.
  for (uint32_t i = m_RunningUtilities.GetCount(); i-- > 0;) m_RunningUtilities.Delete(i);
}

// The name is the current object's inscription, or empty text when no object is set; both count as
// success.
bool CUtilityManager::GetName(gnx::CString& name) {
  name.SetBuffer(u"");
  if (gnx::CAnyObject* object = m_CurrentObject.Get()) object->GetInscription(name);
  return true;
}

bool CUtilityManager::Init() {
  if (CWindowsManager* windows = m_Container->GetWindowsManager()) windows->AddObserver(this);
  return true;
}

CQuorlanUtility* CUtilityManager::GetRunning(uint32_t index) const {
  return index < m_RunningUtilities.GetCount() ? m_RunningUtilities[index].Get() : nullptr;
}

// Compares as base pointers, so a sub-tool known only as CAnyUtility can be looked up without a
// cast. Returns -1 when the tool is not running.
int32_t CUtilityManager::IndexOf(const gnx::CAnyUtility* tool) const {
  for (uint32_t i = 0; i < m_RunningUtilities.GetCount(); ++i)
    if (static_cast<const gnx::CAnyUtility*>(m_RunningUtilities[i].Get()) == tool) return static_cast<int32_t>(i);
  return -1;
}

bool CUtilityManager::DoMessage(gnx::CMessage* message) {
  const int32_t code = message->GetCode();
  if (code == kRunCode || message->IsName(msg::kRunUtility)) {
    // The same message is forwarded to the windows manager, so a run requested by name carries the
    // numeric code there too.
    message->SetCode(kRunCode);
    return RunUtility(message);
  }
  if (code == kStopCode || message->IsName(msg::kStopUtility)) {
    // StopUtility builds its forwarded message with a null name, so this code is all that
    // identifies a stop requested by name.
    message->SetCode(kStopCode);
    return StopUtility(message);
  }
  if (code == kMoveToTopCode || message->IsName(msg::kMoveToTop))
    return MoveToTop(PointerParam<CQuorlanUtility>(message->GetParam1()));
  if (message->IsName(msg::kGetMainFrame)) {
    message->SetResult(Whole(m_Container->GetMainFrame()));
    return true;
  }
  if (message->IsName(msg::kSetCurrentObject)) {
    m_CurrentObjectOwner = message->GetSender();
    m_CurrentObject = PointerParam<gnx::CAnyObject>(message->GetParam1());
    return true;
  }
  if (message->IsName(msg::kGetCurrentObject)) {
    message->SetResult(Whole(m_CurrentObject.Get()));
    return true;
  }
  if (message->IsName(msg::kFindMapperUtility)) {
    message->SetResult(Whole(FindMapperUtility()));
    return true;
  }
  if (message->IsName(msg::kGetActiveUtility)) {
    CQuorlanUtility* active = nullptr;
    // The search ends at the active tool nearest the front; with none active the result is null,
    // yet the message still counts as handled.
    for (uint32_t i = 0; i < m_RunningUtilities.GetCount() && !active; ++i)
      if (CQuorlanUtility* tool = m_RunningUtilities[i].Get(); tool && tool->IsActive()) active = tool;
    message->SetResult(Whole(active));
    return true;
  }
  // The kernel utility passes it to the owner; the manager has none.
  gnx::CAnyCommand::DoMessage(message);
  return false;
}

void CUtilityManager::RunStartUtility() {
  gnx::CClient* client = gnx::CAnyObject::GetClient();
  // The class is looked up on the server, so without a connection no start tool is created.
  if (!client || !client->IsConnected()) return;
  gnx::CClass* cls = client->GetServer()->FindClass(gnx::CString(kStartUtilityClass), true);
  auto* start = cls ? dynamic_cast<gnx::CAnyUtility*>(cls->CreateInstance()) : nullptr;
  if (!start) return;
  // The owner is set before the run, so messages the tool sends to its owner while starting reach
  // this manager.
  start->SetOwner(this);
  m_StartUtility = start;
  int64_t result = 0;
  RunMessage(msg::kRunUtility, this, &result, Whole(start));
}

bool CUtilityManager::RunUtility(gnx::CMessage* message) {
  CQuorlanUtility* tool = PointerParam<CQuorlanUtility>(message->GetParam1());
  if (!tool) return false;
  gnx::CPtr<CQuorlanUtility> hold(tool);
  LoadToolState(tool);
  CWindowsManager* windows = m_Container->GetWindowsManager();
  if (!windows || !windows->RunMessage(message)) return false;
  // A running tool is moved, not inserted again, so the list never holds it twice: running C in A,
  // B, C gives C, A, B.
  if (IndexOf(tool) >= 0) return MoveToTop(tool);
  m_RunningUtilities.Insert(0, gnx::CPtr<CQuorlanUtility>(tool));
  return true;
}

bool CUtilityManager::StopUtility(gnx::CMessage* message) {
  CQuorlanUtility* tool = PointerParam<CQuorlanUtility>(message->GetParam1());
  if (!tool || IndexOf(tool) < 0) return false;
  gnx::CPtr<CQuorlanUtility> hold(tool);
  // Saved first: a stop that is refused later has rewritten the state all the same.
  SaveToolState(tool);
  if (!StopSubTools(tool)) return false;
  // A non-zero third parameter takes the tool off the list. Zero becomes 1 when a mapper tool
  // other than this one is running, so only the mapper itself, or a tool stopped with no mapper
  // running, stays listed.
  int64_t close = message->GetParam3();
  if (close == 0) {
    CQuorlanUtility* mapper = FindMapperUtility();
    if (mapper && mapper != tool) close = 1;
  }
  // A new message is needed because the close value may differ from the sender's; the other
  // parameters are copied unchanged.
  gnx::CMessage stop(nullptr, message->GetCode(), message->GetSender(), message->GetParam1(),
                     message->GetParam2(), close, message->GetParam4());
  CWindowsManager* windows = m_Container->GetWindowsManager();
  if (!windows || !windows->RunMessage(&stop)) {
    RestartSubTools(tool);
    return false;
  }
  if (close != 0) {
    // Looked up afresh, since stopping sub-tools may have shifted the positions.
    const int32_t index = IndexOf(tool);
    if (index >= 0) m_RunningUtilities.Delete(static_cast<uint32_t>(index));
  }
  return true;
}

bool CUtilityManager::StopSubTools(CQuorlanUtility* tool) {
  for (int32_t i = 0;; ++i) {
    gnx::CAnyUtility* sub = tool->GetTools(i);
    if (!sub) return true;
    // A sub-tool that is not running needs no stop; asking would be refused and keep
    // its owner running for good (after one refused exit the sub-tools stand first in
    // the list and are closed before their owner).
    if (IndexOf(sub) < 0) continue;
    int64_t result = 0;
    if (!RunMessage(msg::kStopUtility, this, &result, Whole(sub))) return false;
  }
}

// Each successful run puts its sub-tool in front, so restarting A then B above T leaves B, A, T.
void CUtilityManager::RestartSubTools(CQuorlanUtility* tool) {
  for (int32_t i = 0;; ++i) {
    gnx::CAnyUtility* sub = tool->GetTools(i);
    if (!sub) return;
    int64_t result = 0;
    RunMessage(msg::kRunUtility, this, &result, Whole(sub));
  }
}

bool CUtilityManager::MoveToTop(CQuorlanUtility* tool) {
  const int32_t index = IndexOf(tool);
  if (index < 0) return false;
  // Keeps a reference while the tool is out of the list; otherwise the removal could release it
  // before it is inserted again.
  gnx::CPtr<CQuorlanUtility> hold(tool);
  m_RunningUtilities.Delete(static_cast<uint32_t>(index));
  m_RunningUtilities.Insert(0, hold);
  return true;
}

bool CUtilityManager::StopAllUtilities() {
  while (m_RunningUtilities.GetCount() > 0) {
    int64_t result = 0;
    // The second 1 is the close value, which makes every successful stop shorten the list. With 0
    // the mapper would stay listed and the loop would not end. A refusal leaves the remaining
    // tools running.
    if (!RunMessage(msg::kStopUtility, this, &result, Whole(m_RunningUtilities[0].Get()), 1, 1, 0)) return false;
  }
  return true;
}

void CUtilityManager::MoveUtilityWindows(int32_t cx, int32_t cy) {
  for (uint32_t i = 0; i < m_RunningUtilities.GetCount(); ++i) {
    gnx::CWindow* window = UtilityWindow(m_RunningUtilities[i].Get());
    if (window && window->IsValidWindow()) ::MoveWindow(window->GetHandle(), 0, 0, cx, cy, TRUE);
  }
}

// Matches by class name and returns the match nearest the front, or null.
CQuorlanUtility* CUtilityManager::FindMapperUtility() {
  for (uint32_t i = 0; i < m_RunningUtilities.GetCount(); ++i) {
    CQuorlanUtility* tool = m_RunningUtilities[i].Get();
    gnx::CClass* cls = tool ? tool->GetClass() : nullptr;
    if (cls && cls->GetNameText().IsEqual(kMapperClass, true)) return tool;
  }
  return nullptr;
}

void CUtilityManager::LoadToolState(CQuorlanUtility* tool) {
  gnx::CString name;
  // A tool that gives no setting name keeps no state; CQuorlanUtility's own GetSettingName returns
  // false, so a tool must override it to take part.
  if (!tool->GetSettingName(name) || name.IsEmpty()) return;
  gnx::CPtr<gnx::CStream> stream(new gnx::CStream);
  if (!m_Container->ReadStateFile(name, *stream.Get())) {
    stream.Remove();
    return;
  }
  // Rewinds so that LoadState reads from the beginning, wherever filling the stream left the
  // position.
  stream->Seek(0);
  tool->LoadState(stream.Get());
  stream.Remove();
}

// Uses the same setting name as LoadToolState, so the next run reads back what is written here.
void CUtilityManager::SaveToolState(CQuorlanUtility* tool) {
  gnx::CString name;
  if (!tool->GetSettingName(name) || name.IsEmpty()) return;
  gnx::CPtr<gnx::CStream> stream(new gnx::CStream);
  tool->SaveState(stream.Get());
  m_Container->WriteStateFile(name, stream.Get());
  stream.Remove();
}

}  // namespace qrl
