/*
 * Holds the nodes of a language's grammar and the markers that record which nodes are being worked
 * on. A command carries its rule, messages, handler and children; markers form a chain through
 * m_Next, each linked in behind its parent and unlinked on leaving.
 */
#include "gnx/command.h"

namespace gnx {

namespace {
constexpr char16_t kSyntaxError[] = u"Syntax error";
constexpr char16_t kWaitingBefore[] = u"'";
constexpr char16_t kWaitingAfter[] = u"' this identifier is waiting";
}  // namespace

CCommand::CCommand() : CCommand(CString(), CString(), nullptr) {}

CCommand::CCommand(const CString& name, const CString& rule, CLanguageEvent* event)
    : m_Kind(kRequired),
      m_IsIdentifier(0),
      m_IsString(0),
      m_HasEvent(event ? 1 : 0),
      m_Name(name),
      m_Rule(rule),
      m_Event(event) {
  // A name without a rule is named in the hint: gxm_alias gives "'gxm_alias' this identifier is
  // waiting".
  if (m_Rule.IsEmpty() && !m_Name.IsEmpty()) {
    m_Hint = kWaitingBefore;
    m_Hint += m_Name;
    m_Hint += kWaitingAfter;
  } else {
    m_Hint = kSyntaxError;
  }
  m_Message = m_Hint;
}

CCommand::~CCommand() = default;

CPtrArray<CCommand>* CCommand::GetChildren() {
  // The list is made on first request, so callers never get null.
  if (!m_Children.IsExist()) m_Children = new CPtrArray<CCommand>;
  return m_Children.Get();
}

void CCommand::CopyRule(CCommand* rule) {
  m_Kind = rule->m_Kind;
  m_IsIdentifier = rule->m_IsIdentifier;
  m_IsString = rule->m_IsString;
  m_HasEvent = rule->m_HasEvent;
  m_Name = rule->m_Name;
  m_Rule = rule->m_Rule;
  m_Hint = rule->m_Hint;
  m_Message = rule->m_Message;
  m_Event = rule->m_Event;
  // The child list is shared, not copied. GetChildren creates a missing one first, so children
  // added later through either command show in both.
  m_Children = rule->GetChildren();
}

CCommandMarker::CCommandMarker() : m_Command(nullptr), m_Parent(nullptr), m_Next(nullptr) {}

CCommandMarker::CCommandMarker(CCommand* command, CCommandMarker* parent) : CCommandMarker() {
  Enter(command, parent);
}

CCommandMarker::~CCommandMarker() { Leave(); }

void CCommandMarker::Enter(CCommand* command, CCommandMarker* parent) {
  m_Command = command;
  m_Parent = parent;
  // The marker goes in directly behind its parent and takes over what followed.
  m_Next = parent ? parent->m_Next : nullptr;
  if (parent) parent->m_Next = this;
}

void CCommandMarker::Leave() {
  // Unlinks only while the parent still points here; a second Leave finds no parent and does
  // nothing.
  if (m_Parent && m_Parent->m_Next == this) m_Parent->m_Next = m_Next;
  Reset();
}

void CCommandMarker::Reset() {
  m_Command = nullptr;
  m_Parent = nullptr;
  m_Next = nullptr;
}

bool CCommandMarker::IsActive(const CCommand* command) const {
  // Looks from this marker onward, so ask the outermost one to cover the whole chain.
  for (const CCommandMarker* marker = this; marker; marker = marker->m_Next)
    if (marker->m_Command == command) return true;
  return false;
}

}  // namespace gnx
