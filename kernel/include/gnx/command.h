// CCommand: a registered grammar rule and, at once, an element of a rule's tree. A
// language registers each rule as a name and a short rule text; building the grammar
// parses every rule text into the rule's own sequence of elements (gnx/language.h).
//
// Rule notation: tokens of normal characters are rule names (resolved against the
// language's rules) or literal words (which become keywords of the language); "[ ... ]"
// is an optional group; a vertical bar joins alternatives; "~" takes the next token, or
// the next one of "[", "]", "|", "~", literally; any other symbol character is a
// one-character literal. A "]" at the top level ends the rule text.
//
// An element that copies a rule shares the rule's sequence (one counted array), so
// elements parsed into the rule later are seen by every copy. The trees are built once
// per language and never changed by matching.
//
// CCommandMarker: the chain of rules entered since the last consumed word, kept so that
// a rule that leads back to itself is tried again only after a word has been consumed.
// The root marker of a run holds no command; its next link is the newest marker, and
// every other marker's next link is the marker entered before it. Links do not own:
// markers live exactly as long as the matching step that entered them.
#pragma once

#include <cstdint>

#include "gnx/language_event.h"
#include "gnx/object.h"
#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnx/string.h"

namespace gnx {

class CCommand : public CAnyObject {
 public:
  // How an element takes part in its parent's sequence.
  enum TKind : uint8_t { kAlternative = 1, kRequired = 2, kOptional = 3 };

  CCommand();
  // Kind required, both type flags clear. The hint is "'" + name + "' this identifier
  // is waiting" for a value rule (empty rule text, non-empty name), else "Syntax
  // error"; the message starts equal to the hint.
  CCommand(const CString& name, const CString& rule, CLanguageEvent* event);
  ~CCommand() override;

  // The element's own sequence, made empty on first use.
  CPtrArray<CCommand>* GetChildren();
  // Whether the sequence exists and holds an element.
  bool HasChildren() const { return GetChildCount() > 0; }
  uint32_t GetChildCount() const { return m_Children.IsExist() ? m_Children->GetCount() : 0; }
  CCommand* GetChild(uint32_t index) const { return m_Children->GetAt(index); }

  // The sequence as the built grammar holds it, a plain run of the children for the
  // matcher (the counted array answers each child through a checked, virtual read).
  // Set by the language once every rule is parsed; empty until then.
  CCommand* const* GetSequence() const { return m_Sequence; }
  uint32_t GetSequenceCount() const { return m_SequenceCount; }
  void SetSequence(CCommand* const* sequence, uint32_t count) {
    m_Sequence = sequence;
    m_SequenceCount = count;
  }

  // Takes everything of rule that an element referring to it carries: kind, flags,
  // name, rule text, texts, handler and the sequence itself (shared; made first when
  // the rule has none yet, so later parsing reaches every copy).
  void CopyRule(CCommand* rule);

  uint8_t GetKind() const { return m_Kind; }
  void SetKind(uint8_t kind) { m_Kind = kind; }
  bool IsAlternative() const { return m_Kind == kAlternative; }
  bool IsOptional() const { return m_Kind == kOptional; }
  bool IsRequired() const { return m_Kind == kRequired; }
  bool IsIdentifier() const { return m_IsIdentifier != 0; }
  void SetIdentifier(bool value) { m_IsIdentifier = value ? 1 : 0; }
  bool IsString() const { return m_IsString != 0; }
  void SetString(bool value) { m_IsString = value ? 1 : 0; }
  bool HasEvent() const { return m_HasEvent != 0; }
  CLanguageEvent* GetEvent() const { return m_Event; }
  // The number of the element's name among the grammar's literals (CLiteralTable; 0:
  // unknown, compare the texts). Set by the language with the sequences.
  uint32_t GetLiteral() const { return m_Literal; }
  void SetLiteral(uint32_t literal) { m_Literal = literal; }

  CString* GetName() { return &m_Name; }
  CString* GetRule() { return &m_Rule; }
  CString* GetHint() { return &m_Hint; }
  CString* GetMessage() { return &m_Message; }

 private:
  uint8_t m_Kind;
  uint8_t m_IsIdentifier;
  uint8_t m_IsString;
  uint8_t m_HasEvent;
  CString m_Name;
  CString m_Rule;
  CString m_Hint;
  CString m_Message;
  CLanguageEvent* m_Event;
  CPtr<CPtrArray<CCommand>> m_Children;
  CCommand* const* m_Sequence = nullptr;  // owned by the language, not stored
  uint32_t m_SequenceCount = 0;
  uint32_t m_Literal = 0;  // not stored
};

class CCommandMarker : public CAnyObject {
 public:
  // A root marker: no command, no parent.
  CCommandMarker();
  // Enters command under parent: the new marker becomes the parent's newest.
  CCommandMarker(CCommand* command, CCommandMarker* parent);
  // Leaves: when the parent's newest marker is this one, the parent's newest becomes
  // the marker entered before this one.
  ~CCommandMarker() override;
  CCommandMarker(const CCommandMarker&) = delete;
  CCommandMarker& operator=(const CCommandMarker&) = delete;

  // Forgets command, parent and chain (a consumed word empties the chain).
  void Reset();
  // What construction and destruction do, for a marker that is used again (the
  // matcher keeps its markers for the whole match instead of making one per step).
  // REQUIRES: Leave before Enter again; markers under one parent leave in the reverse
  // order of entering.
  void Enter(CCommand* command, CCommandMarker* parent);
  void Leave();
  // Whether this marker or one reached from it through the next links holds that very
  // command object.
  bool IsActive(const CCommand* command) const;

  CCommand* GetCommand() const { return m_Command; }
  CCommandMarker* GetParent() const { return m_Parent; }
  CCommandMarker* GetNext() const { return m_Next; }

 private:
  CCommand* m_Command;
  CCommandMarker* m_Parent;
  CCommandMarker* m_Next;
};

}  // namespace gnx
