// The grammar engine: rule texts into element trees, and statements matched against
// the start rule by recursive descent with backtracking, run on an explicit stack.
#include <unordered_map>
#include <utility>
#include <vector>

#include "gnx/command.h"
#include "gnx/language.h"
#include "gnx/query.h"

namespace gnx {

namespace {
constexpr char16_t kGroupOpen = u'[';
constexpr char16_t kGroupClose = u']';
constexpr char16_t kBar = u'|';
constexpr char16_t kLiteral = u'~';

bool IsNotation(char16_t c) { return c == kGroupOpen || c == kGroupClose || c == kBar || c == kLiteral; }
}  // namespace

// --- building ---

CCommand* CAnyLanguage::AddElement(CPtrArray<CCommand>* sequence, const CString& token, uint8_t kind, bool resolve) {
  // 1. A command named after the token, without rule text or handler.
  auto* element = new CCommand(token, CString(), nullptr);
  element->SetKind(kind);
  if (resolve) {
    if (CCommand* rule = FindRule(token)) {
      // 2. A rule of that name: the element copies it and keeps its own kind.
      element->CopyRule(rule);
      element->SetKind(kind);
      if (rule->GetRule()->IsEqual(token, true)) GetKeywords()->Append(token, element);
    } else if (CString::IsNormal(token.GetBuffer()[0])) {
      // 3. A literal word (not a symbol) is a keyword.
      GetKeywords()->Append(token, element);
    }
  }
  sequence->Append(element);
  return element;
}

void CAnyLanguage::ParseRule(CCommand* target, const char16_t* rule) {
  // Open groups, innermost last; the rule's own sequence is the first.
  std::vector<CPtrArray<CCommand>*> groups{target->GetChildren()};
  CString token;
  bool literal = false;     // a "~" waits for the token right after it
  bool alternative = false;  // a vertical bar waits for the next element

  auto nextKind = [&](uint8_t usual) {
    uint8_t kind = alternative ? static_cast<uint8_t>(CCommand::kAlternative) : usual;
    alternative = false;
    return kind;
  };
  auto flush = [&] {
    if (token.IsEmpty()) return;
    AddElement(groups.back(), token, nextKind(CCommand::kRequired), !literal);
    token.Clear();
    literal = false;
  };

  for (const char16_t* at = rule ? rule : u""; *at; ++at) {
    char16_t c = *at;
    if (CString::IsNormal(c)) {
      token += c;
      continue;
    }
    bool wasLiteral = literal && token.IsEmpty();
    flush();
    literal = false;
    if (wasLiteral && IsNotation(c)) {
      AddElement(groups.back(), CString(c, 1), nextKind(CCommand::kRequired), false);
      continue;
    }
    if (CString::IsWhitespace(c)) continue;
    switch (c) {
      case kGroupOpen: {
        CCommand* group = AddElement(groups.back(), CString(), nextKind(CCommand::kOptional), false);
        groups.push_back(group->GetChildren());
        break;
      }
      case kGroupClose:
        if (groups.size() == 1) return;  // a stray "]" ends the rule text
        groups.pop_back();
        break;
      case kBar: {
        CPtrArray<CCommand>* sequence = groups.back();
        if (sequence->GetCount() > 0) sequence->GetAt(sequence->GetCount() - 1)->SetKind(CCommand::kAlternative);
        alternative = true;
        break;
      }
      case kLiteral:
        literal = true;
        break;
      default:
        AddElement(groups.back(), CString(c, 1), nextKind(CCommand::kRequired), !wasLiteral);
        break;
    }
  }
  flush();
}

void CAnyLanguage::PlaceSequences() {
  // Copies of a rule share its counted array: each array is laid out once, and every
  // command holding it points at that one run.
  std::unordered_map<const CPtrArray<CCommand>*, std::pair<size_t, uint32_t>> placed;
  std::vector<std::pair<CCommand*, const CPtrArray<CCommand>*>> holders;
  std::vector<CCommand*> pending;
  CDictionary<CCommand>* commands = GetCommands();
  CAnyDomain::TIterator iterator;
  for (CAnyObject* rule = commands->DoFindFirst(iterator); rule; rule = commands->DoFindNext(iterator))
    pending.push_back(static_cast<CCommand*>(rule));
  m_Sequences.clear();
  while (!pending.empty()) {
    CCommand* command = pending.back();
    pending.pop_back();
    if (!command->HasChildren()) continue;
    const CPtrArray<CCommand>* sequence = command->GetChildren();
    holders.emplace_back(command, sequence);
    if (placed.count(sequence)) continue;
    const uint32_t count = command->GetChildCount();
    placed.emplace(sequence, std::make_pair(m_Sequences.size(), count));
    for (uint32_t i = 0; i < count; ++i) {
      m_Sequences.push_back(command->GetChild(i));
      pending.push_back(command->GetChild(i));
    }
  }
  for (const auto& [command, sequence] : holders) {
    const auto& [at, count] = placed[sequence];
    command->SetSequence(m_Sequences.data() + at, count);
  }
}

void CAnyLanguage::NumberLiterals() {
  m_Literals.Clear();
  for (CCommand* element : m_Sequences)
    if (!element->IsString() && !element->IsIdentifier())
      element->SetLiteral(m_Literals.Add(element->GetName()->GetBuffer()));
}

// --- matching ---

bool CAnyLanguage::TakesWord(CCommand* element, const TWord& word) {
  if (element->IsString() || word.IsString) return element->IsString() && word.IsString;
  if (element->IsIdentifier()) {
    if (word.Text[0] && !word.Text[1] && IsSymbol(word.Text[0])) return false;
    return !IsKeyword(word.Text);
  }
  const uint32_t literal = element->GetLiteral();
  if (literal != CLiteralTable::kUnknown && word.Literal != CLiteralTable::kUnknown) return literal == word.Literal;
  return IsEqual(element->GetName()->GetBuffer(), word.Text);
}

bool CAnyLanguage::CheckWord(CCommand* element, CLanguageEvent* inForce, CQuery* query, TWord& word) {
  CLanguageEvent* handler = element->HasEvent() ? element->GetEvent() : inForce;
  bool accepted = true;
  if (handler) {
    TStyle style = static_cast<TStyle>(word.LexicalStyle);
    accepted = handler->OnCheck(query, word.GetHandlerText(), style);
    word.Style = static_cast<uint8_t>(style);
    if (style == CLanguageEvent::StyleError && !query->m_ErrorHint && !query->m_ErrorMessage)
      query->m_ErrorMessage = element->GetMessage()->GetBuffer();
  }
  if (accepted && !query->m_DefaultEvent) query->m_DefaultEvent = handler;
  word.Event = handler;
  return accepted;
}

namespace {

// One command being matched: where its walk stands.
struct TMatchFrame {
  CCommand* command;
  CLanguageEvent* handler;  // the handler in force
  CCommandMarker* marker;
  uint32_t index;           // the element being walked
  bool ok;
  int32_t remembered;       // the word to go back to when the element fails
};

constexpr size_t kUsualNesting = 32;

// Past the alternatives that directly follow the element at index.
uint32_t SkipAlternatives(CCommand* command, uint32_t index) {
  const uint32_t count = command->GetSequenceCount();
  CCommand* const* children = command->GetSequence();
  ++index;
  while (index < count && children[index]->IsAlternative()) ++index;
  return index;
}

}  // namespace

bool CAnyLanguage::MatchCommand(CCommand* command, CQuery* query, CCommandMarker* root, CLanguageEvent* inherited) {
  std::vector<TMatchFrame> frames;
  // Room for the usual nesting at once: growing by doubling from one frame made a good
  // part of a statement's allocations.
  frames.reserve(kUsualNesting);
  size_t pooled = 0;  // markers of m_MarkerPool in use
  // A handler's error leaves the match midway: the markers still entered must not keep
  // links to a root that the caller is about to drop.
  struct TUnwind {
    std::vector<CCommandMarker*>& pool;
    size_t& used;
    ~TUnwind() {
      for (size_t i = 0; i < used; ++i) pool[i]->Reset();
    }
  } unwind{m_MarkerPool, pooled};
  auto enter = [&](CCommand* entered, CLanguageEvent* above) {
    if (pooled == m_MarkerPool.size()) {
      // Room first, so that every marker made is held; grown by doubling, as deep
      // nesting makes one marker per level.
      if (m_MarkerPool.size() == m_MarkerPool.capacity()) m_MarkerPool.reserve(2 * m_MarkerPool.size() + 8);
      auto* made = new CCommandMarker;
      made->IncPtrCount();
      m_MarkerPool.push_back(made);
    }
    CCommandMarker* marker = m_MarkerPool[pooled++];
    // 1.-2. The handler in force, and the command enters the active chain.
    marker->Enter(entered, root);
    frames.push_back({entered, entered->HasEvent() ? entered->GetEvent() : above, marker, 0, true, 0});
  };
  enter(command, inherited);

  bool result = false;
  bool returning = false;  // the top frame's element has just been matched by a child
  bool childResult = false;
  while (!frames.empty()) {
    TMatchFrame& f = frames.back();
    const uint32_t count = f.command->GetSequenceCount();
    CCommand* const* children = f.command->GetSequence();
    bool descended = false;

    if (returning) {
      returning = false;
      CCommand* element = children[f.index];
      if (childResult) {
        f.index = element->IsAlternative() ? SkipAlternatives(f.command, f.index) : f.index + 1;
        f.ok = true;
      } else {
        query->RestoreWord(f.remembered);
        if (element->IsRequired()) goto finish;
        ++f.index;
      }
    }

    // 3. The walk.
    while (f.index < count) {
      if (query->m_WordCurrent->EndsStatement) break;
      CCommand* element = children[f.index];
      if (!element->IsAlternative() && !f.ok) break;
      if (!element->IsOptional()) f.ok = false;
      if (TakesWord(element, *query->m_WordCurrent) && CheckWord(element, f.handler, query, *query->m_WordCurrent)) {
        f.index = element->IsAlternative() ? SkipAlternatives(f.command, f.index) : f.index + 1;
        root->Reset();  // a word is consumed: the active chain empties
        query->m_ErrorHint = nullptr;
        query->NextWord();
        f.ok = true;
        continue;
      }
      f.remembered = query->GetWordIndex();
      if (element->GetSequenceCount() && !root->IsActive(element)) {
        CLanguageEvent* handler = f.handler;
        enter(element, handler);  // f is not used past this point: the vector may move
        descended = true;
        break;
      }
      query->RestoreWord(f.remembered);
      if (element->IsRequired()) break;
      ++f.index;
    }
    if (descended) continue;

  finish : {
    TMatchFrame& done = frames.back();
    // 4. A required or alternative element left unmatched fails the command; the
    // first one gives the hint when nothing is recorded yet.
    for (uint32_t i = done.index; i < done.command->GetSequenceCount(); ++i) {
      CCommand* element = done.command->GetSequence()[i];
      if (element->IsOptional()) continue;
      done.ok = false;
      if (!query->m_ErrorHint && !query->m_ErrorMessage) query->m_ErrorHint = element->GetHint()->GetBuffer();
      break;
    }
    // 5. The farthest word.
    if (!query->m_ErrorCommand || query->m_WordCurrent > query->m_ErrorCommand)
      query->m_ErrorCommand = query->m_WordCurrent;
    // 6. The command leaves the active chain.
    done.marker->Leave();
    --pooled;
    childResult = done.ok;
    frames.pop_back();
    returning = true;
    result = childResult;
  }
  }
  return result;
}

}  // namespace gnx
