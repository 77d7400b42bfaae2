/*
 * Supplies the base behaviour of utilities: activation with events, a reference to an instance, a
 * saved style, and messages passed up the owner chain. Activate and Deactivate run their Do step
 * first and fire the event only when it succeeds, so listeners hear of completed changes only. The
 * remaining queries answer null, false or zero, except that a utility counts as enabled and
 * reserved, and derived classes replace the answers they can give.
 */
#include "gnx/utility.h"

#include "gnx/message.h"
#include "gnx/stream.h"

namespace gnx {

void CUtilityEvent::OnActivate(CAnyUtility*) {}
void CUtilityEvent::OnDeactivate(CAnyUtility*) {}

CAnyUtility::CAnyUtility() : m_Owner(nullptr), m_Style(kStyleDefault) {}

CAnyUtility::CAnyUtility(CAnyUtility* owner, CAnyObject* instance)
    : m_Owner(owner), m_Style(kStyleDefault) {
  if (instance) m_Instance = instance;
}

CAnyUtility::~CAnyUtility() = default;

GNX_MEMBER_TABLE(CAnyUtility) {
  // The owner is an address (its descriptor type is a 32-bit "out" field).
  static const TMemberOffset k[] = {GNX_MEMBER(CAnyUtility, m_Instance),
                                    GNX_MEMBER_OTHER_SIZE(CAnyUtility, m_Owner),
                                    GNX_MEMBER(CAnyUtility, m_Style)};
  // The 3 must equal the number of entries above, so a new member changes both.
  return {k, 3};
}

bool CAnyUtility::Activate() {
  if (!DoActivate()) return false;
  CEventSite::FireEvent(GetEvents(), &CUtilityEvent::OnActivate, this);
  return true;
}

bool CAnyUtility::Deactivate() {
  if (!DoDeactivate()) return false;
  CEventSite::FireEvent(GetEvents(), &CUtilityEvent::OnDeactivate, this);
  return true;
}

// The existence test comes first, so an empty reference gives null without calling DoGetInstance.
CAnyObject* CAnyUtility::GetInstance() { return m_Instance.IsExist() ? m_Instance.DoGetInstance(nullptr, false) : nullptr; }

void CAnyUtility::SetInstance(CAnyObject* instance) { m_Instance = instance; }

// The state is a single 32-bit integer that LoadState reads back, so the two must change together.
void CAnyUtility::SaveState(CStream* stream) {
  if (stream) stream->WriteI32(m_Style);
}

void CAnyUtility::LoadState(CStream* stream) {
  int32_t style = 0;
  // The value is read into a local first, so a null stream or a failed read leaves the current
  // style as it was.
  if (stream && stream->ReadI32(style)) m_Style = style;
}

// Climbs from owner to owner until one handles the message; at the top, without an owner, the
// answer is false. The owner chain must not contain a cycle, or an unhandled message would recurse
// without end.
bool CAnyUtility::DoMessage(CMessage* message) { return m_Owner && m_Owner->DoMessage(message); }

CAnyUtility* CAnyUtility::GetTools(int32_t) { return nullptr; }
bool CAnyUtility::GetName(CString&) { return false; }
bool CAnyUtility::GetDescription(CString&) { return false; }
bool CAnyUtility::GetRoot(CString&) { return false; }
bool CAnyUtility::GetHotKey(CString&) { return false; }
CAnyObject* CAnyUtility::GetWindow() { return nullptr; }
bool CAnyUtility::GetToolBars(CAnyArray*) { return false; }
bool CAnyUtility::GetMenuCommands(CArray<CAnyCommand>*) { return false; }
bool CAnyUtility::GetAccelerators(CArray<CAnyCommand>*) { return false; }
bool CAnyUtility::GetStatusBarSections(CArray<CAnyCommand>*) { return false; }
bool CAnyUtility::GetPropertyCommands(CPtrArray<CAnyCommand>*) { return false; }
int32_t CAnyUtility::GetDefaultIcon() { return 0; }
bool CAnyUtility::GetDefaultBitmap(CAnyObject*) { return false; }
bool CAnyUtility::IsReserved() { return true; }
bool CAnyUtility::IsActive() { return false; }
bool CAnyUtility::IsEnabled() { return true; }
CAnyCommand* CAnyUtility::GetCommand(const char16_t*) { return nullptr; }
CAnyCommand* CAnyUtility::GetScriptCommand(const char16_t*) { return nullptr; }
CAnyUtility* CAnyUtility::GetItems(int32_t) { return nullptr; }
bool CAnyUtility::DoActivate() { return true; }
bool CAnyUtility::DoDeactivate() { return true; }

}  // namespace gnx
