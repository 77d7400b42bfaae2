#include "gnx/language.h"

#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/language_context.h"
#include "gnx/lock.h"
#include "gnxsys/timestamp.h"

namespace gnx {

namespace {
// The largest word array a language keeps (about 8,000 characters of text): longer
// texts are rare and would hold their memory for as long as the language lives.
constexpr uint32_t kLargestKeptWords = 262144;
constexpr char16_t kQuote = u'"';
constexpr char16_t kErrorPrefix[] = u"ERROR: ";
constexpr char16_t kUnknownBefore[] = u"ERROR: '";
constexpr char16_t kUnknownAfter[] = u"' is unknown identifier";
}  // namespace

CAnyLanguage::CAnyLanguage()
    : m_Stub(nullptr),
      m_GrammarBuilt(false),
      m_PlainCharacters{},
      m_WordCharacters{},
      m_WordRunCharacters{},
      m_StringRunCharacters{},
      m_WhitespaceCharacters{} {}

CAnyLanguage::~CAnyLanguage() {
  ReleaseMarkers();
  m_Commands = nullptr;
  m_Keywords = nullptr;
  m_DefaultCommand = nullptr;
  m_Stub = nullptr;
}

void CAnyLanguage::ReleaseMarkers() {
  for (CCommandMarker* marker : m_MarkerPool) {
    marker->Reset();
    delete marker;  // pinned by the pool, deleted by it
  }
  m_MarkerPool.clear();
}

void CAnyLanguage::ResetMarkers() {
  for (CCommandMarker* marker : m_MarkerPool) marker->Reset();
  if (m_MarkerPool.size() <= kKeptMarkers) return;
  for (size_t i = kKeptMarkers; i < m_MarkerPool.size(); ++i) delete m_MarkerPool[i];
  m_MarkerPool.resize(kKeptMarkers);
  m_MarkerPool.shrink_to_fit();
}

// Empties the matcher's markers when a run ends, also when a handler's error passes out
// of it: a marker kept past the run must not link to the root it was entered under. The
// markers themselves, up to kKeptMarkers, stay in the pool for the next run (making them
// anew at every descriptor read was a good part of its cost); the language deletes them.
struct CAnyLanguage::TMarkerRelease {
  CAnyLanguage* language;
  ~TMarkerRelease() { language->ResetMarkers(); }
};

bool CAnyLanguage::LendWordStorage(CAnyMemoryBuffer& words, CAnyMemoryBuffer& chars, uint32_t wordBytes,
                                   uint32_t charBytes) {
  CLock guard(m_KeptLock);
  if (m_KeptWords.GetSize() < wordBytes || m_KeptChars.GetSize() < charBytes) return false;
  words.SwapContent(m_KeptWords);
  chars.SwapContent(m_KeptChars);
  return true;
}

void CAnyLanguage::KeepWordStorage(CAnyMemoryBuffer& words, CAnyMemoryBuffer& chars) {
  if (!words.GetBuffer() || !chars.GetBuffer() || words.GetSize() > kLargestKeptWords) return;
  CLock guard(m_KeptLock);
  if (words.GetSize() <= m_KeptWords.GetSize()) return;
  words.SwapContent(m_KeptWords);
  chars.SwapContent(m_KeptChars);
}

// --- defaults of the virtual operations ---

bool CAnyLanguage::IsTypeSourcer() { return false; }
bool CAnyLanguage::IsFieldSourcer() { return false; }
bool CAnyLanguage::IsMethodSourcer() { return false; }
bool CAnyLanguage::IsClassSourcer() { return false; }
CString CAnyLanguage::GetExtensions() { return CString(); }
CString CAnyLanguage::GetSource(CClass*) { return CString(); }
CString CAnyLanguage::GetSource(CMethod*) { return CString(); }
CString CAnyLanguage::GetSource(CField*) { return CString(); }
CString CAnyLanguage::GetSource(CType*) { return CString(); }
CLanguageContext* CAnyLanguage::CreateContext() { return new CLanguageContext; }
void CAnyLanguage::DoPrepare() {}
void CAnyLanguage::DoEndQuery() {}
void CAnyLanguage::DoComment(CQuery*, const char16_t*) {}
bool CAnyLanguage::DoTerminate(CQuery*, const char16_t*) { return true; }
bool CAnyLanguage::IsCaseSensitive() { return false; }
namespace {
// Case folding maps ASCII into ASCII and nothing else into it, so two characters,
// one of them ASCII, that differ after ASCII folding make two texts differ: most words
// the matcher tries against a literal are told apart by that alone.
char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c; }
bool FirstCharactersDiffer(char16_t a, char16_t b) { return (a < 0x80 || b < 0x80) && FoldAscii(a) != FoldAscii(b); }
}  // namespace

bool CAnyLanguage::IsEqual(const char16_t* literal, const char16_t* word) {
  if (!literal || !word) return CString::IsEqual(literal, word, false);
  // The same rule unit by unit: the matcher's words and literals are mostly ASCII, and
  // only two units outside ASCII need the whole folding.
  for (;; ++literal, ++word) {
    if (FirstCharactersDiffer(*literal, *word)) return false;
    if (*literal >= 0x80 && *word >= 0x80) return CString::IsEqual(literal, word, false);
    if (!*literal) return true;
  }
}
bool CAnyLanguage::IsDelimiter(const char16_t*) { return false; }
bool CAnyLanguage::IsNextCommand(const char16_t*, int32_t&) { return false; }

bool CAnyLanguage::IsBeginString(CQuery*, const char16_t* at, int32_t& length) {
  length = 1;
  return *at == kQuote;
}

bool CAnyLanguage::IsEndString(CQuery*, const char16_t* at, int32_t& length) {
  length = 1;
  return *at == kQuote;
}

bool CAnyLanguage::IsBeginComment(const char16_t*, int32_t& length) {
  length = 0;
  return false;
}

bool CAnyLanguage::IsEndComment(const char16_t*, int32_t& length) {
  length = 0;
  return false;
}

bool CAnyLanguage::IsLineComment(const char16_t*, int32_t& length) {
  length = 0;
  return false;
}

bool CAnyLanguage::IsSymbol(char16_t c) { return CString::IsSymbol(c); }
bool CAnyLanguage::IsPlainCharacter(char16_t) { return false; }
bool CAnyLanguage::DoCheckQuery(CQuery*, CQueryContext&) { return false; }

// --- rules ---

void CAnyLanguage::AddCommand(const CString& name, const CString& rule, CLanguageEvent* event, bool isString) {
  auto* command = new CCommand(name, rule, event);
  command->SetString(isString);
  command->SetIdentifier(!isString && rule.IsEmpty());
  if (name.IsEmpty()) m_DefaultCommand = command;
  GetCommands()->Append(name, command);
}

void CAnyLanguage::AddMessage(const CString& name, const CString& need, const CString& incorrect) {
  CCommand* command = FindRule(name);
  if (!command) return;
  *command->GetHint() = need;
  *command->GetMessage() = incorrect.IsEmpty() ? need : incorrect;
}

CCommand* CAnyLanguage::FindRule(const CString& name) { return GetCommands()->GetAt(name); }

bool CAnyLanguage::IsKeyword(const char16_t* word) {
  CDictionary<CCommand>* keywords = GetKeywords();
  return !keywords->IsEmpty() && keywords->IsExist(CString(word));
}

void CAnyLanguage::PrepareGrammar() {
  if (m_GrammarBuilt) return;
  // 1.-2.
  GetKeywords()->GetCaseSensitive()->SetValue(IsCaseSensitive());
  GetCommands()->GetCaseSensitive()->SetValue(IsCaseSensitive());
  DoPrepare();
  // 3.
  if (!m_DefaultCommand.IsExist())
    CClient::RaiseException(this, u"internal.gnx.CAnyLanguage.Prepare_Initialize.intialization_fail",
                            u"Default command not found");
  // 4. Every rule into its tree, in the table's order; this fills the keywords.
  CDictionary<CCommand>* commands = GetCommands();
  CAnyDomain::TIterator iterator;
  for (CAnyObject* rule = commands->DoFindFirst(iterator); rule; rule = commands->DoFindNext(iterator)) {
    auto* command = static_cast<CCommand*>(rule);
    ParseRule(command, command->GetRule()->GetBuffer());
  }
  PlaceSequences();
  NumberLiterals();
  for (char16_t c = 0; c < 128; ++c) {
    if (IsPlainCharacter(c)) m_PlainCharacters[c >> 6] |= uint64_t{1} << (c & 63);
    if (!CString::IsWhitespace(c) && !IsSymbol(c)) m_WordCharacters[c >> 6] |= uint64_t{1} << (c & 63);
    if (CString::IsWhitespace(c)) m_WhitespaceCharacters[c >> 6] |= uint64_t{1} << (c & 63);
  }
  for (int i = 0; i < 2; ++i) {
    m_WordRunCharacters[i] = m_PlainCharacters[i] & m_WordCharacters[i];
    m_StringRunCharacters[i] = m_PlainCharacters[i];
  }
  // A line end ends a string word (the tokenizer's rule), plain or not.
  m_StringRunCharacters[0] &= ~((uint64_t{1} << u'\n') | (uint64_t{1} << u'\r'));
  m_GrammarBuilt = true;
}

// --- statements ---

void CAnyLanguage::BeginStatement(CQuery* query) {
  query->ReleaseContext();
  query->m_ErrorHint = nullptr;
  query->m_ErrorMessage = nullptr;
  query->m_DefaultEvent = nullptr;
  query->m_ErrorCommand = query->m_WordCurrent;
}

void CAnyLanguage::SkipStatement(CQuery* query) {
  while (!query->m_WordCurrent->EndsStatement && query->m_WordCurrent->Text[0]) {
    int32_t before = query->m_WordIndex;
    query->NextWord();
    if (query->m_WordIndex == before) break;  // the last counted word
  }
  query->NextWord();
}

CAnyLanguage::TStatement CAnyLanguage::MatchStatement(CQuery* query, CCommandMarker* root) {
  TStatement statement;
  // 1.-2.
  root->Reset();
  BeginStatement(query);
  statement.first = query->m_WordIndex;
  // 3.
  bool matched = MatchCommand(m_DefaultCommand.Get(), query, root, nullptr);
  statement.accepted = matched && query->m_WordCurrent->EndsStatement && !query->m_ErrorMessage && !query->m_ErrorHint;
  // 4.
  SkipStatement(query);
  statement.last = query->m_WordIndex;
  return statement;
}

void CAnyLanguage::RunPass(CQuery* query, const TStatement& statement, TPassKind kind) {
  query->RestoreWord(statement.first);
  for (int32_t i = statement.first; i <= statement.last && i < query->m_WordCount; ++i) {
    query->NextWord();  // handlers see the word after theirs as current
    TWord& word = query->m_Words[i];
    if (word.IsComment) {
      if (kind == kExecutePass) DoComment(query, word.Text);
      continue;
    }
    if (!word.Event) continue;
    bool goOn = kind == kExecutePass ? word.Event->OnExecute(query, word.GetHandlerText())
                                     : word.Event->OnTerminate(query, word.GetHandlerText());
    if (!goOn) break;
  }
}

CString CAnyLanguage::StatementError(CQuery* query, bool accepted) {
  CString error;
  if (query->m_ErrorHint) {
    error = kErrorPrefix;
    error += query->m_ErrorHint;
  }
  if (query->m_ErrorMessage) {
    error = kErrorPrefix;
    error += query->m_ErrorMessage;
  }
  if (!accepted && query->m_ErrorCommand && query->m_ErrorCommand->Text[0]) {
    error = kUnknownBefore;
    error += query->m_ErrorCommand->Text;
    error += kUnknownAfter;
  }
  return error;
}

void CAnyLanguage::RunQuery(CQuery* query) {
  // 1.
  if (!query || query->GetQuery()->IsEmpty()) return;
  // 2.-3.
  CCommandMarker root;
  TMarkerRelease release{this};
  query->m_StartTime = gnxsys::CTimestamp::GetTimestamp();
  Tokenize(query, nullptr, 0, 0);
  // 4.
  while (query->m_WordCurrent->Text[0]) {
    TStatement statement = MatchStatement(query, &root);
    // 5.
    if (statement.accepted) {
      RunPass(query, statement, kExecutePass);
      RunPass(query, statement, kTerminatePass);
      query->RestoreWord(statement.last);
    }
    // 6. Only an accepted statement files its class: a refused one may have begun a
    // class while matching, and that half-described class must not reach the registry.
    if (query->m_Error.IsEmpty()) {
      if (statement.accepted) FileDescribedClass(query);
      query->m_Error = StatementError(query, statement.accepted);
      if (!query->m_Error.IsEmpty() && DoTerminate(query, query->m_Error.GetBuffer())) break;
    }
  }
  // 5.
  DoEndQuery();
  ResetMarkers();
  query->m_WorkTime = gnxsys::CTimestamp::GetInterval(query->m_StartTime);
}

void CAnyLanguage::FileDescribedClass(CQuery* query) {
  CLanguageContext* context = query->m_Context.IsExist() ? query->m_Context.Get() : nullptr;
  CClass* described = context ? context->GetCurrClass(false) : nullptr;
  if (!described) return;
  if (CClass* filed = CClass::FileInLibrary(described)) query->m_Result.Append(filed);
}

bool CAnyLanguage::CheckQuery(CQuery* query, CQueryContext& node) {
  if (!query || query->GetQuery()->IsEmpty()) return false;
  CCommandMarker root;
  TMarkerRelease release{this};
  Tokenize(query, nullptr, 0, 0);
  bool accepted = false;
  while (query->m_WordCurrent->Text[0]) {
    TStatement statement = MatchStatement(query, &root);
    // Only the execute pass, and the current word stays where the pass left it.
    if (statement.accepted) RunPass(query, statement, kExecutePass);
    accepted = statement.accepted;
    if (query->m_Error.IsEmpty()) {
      if (statement.accepted) FileDescribedClass(query);
      query->m_Error = StatementError(query, statement.accepted);
      if (!query->m_Error.IsEmpty() && DoTerminate(query, query->m_Error.GetBuffer())) break;
    }
  }
  DoEndQuery();
  ResetMarkers();
  DoCheckQuery(query, node);
  return accepted;
}

// --- highlighting ---

int32_t CAnyLanguage::HighlightEnd(CQuery* query, const TWord& word) {
  const int32_t length = static_cast<int32_t>(query->m_Query.GetLength());
  auto at = [&](int32_t position) { return query->m_QueryBuffer + (position < length ? position : length); };
  int32_t textLength = static_cast<int32_t>(CString::GetLength(word.Text));
  int32_t end = word.Position + textLength;
  if (word.IsString) {
    int32_t opening = 0, closing = 0;
    IsBeginString(query, at(word.Position), opening);
    IsEndString(query, at(word.Position + opening + textLength - 1), closing);
    end += opening + closing - 1;
  } else if (word.IsComment) {
    int32_t opening = 0, closing = 0;
    IsBeginComment(at(word.Position), opening);
    IsEndComment(at(word.Position + opening + textLength), closing);
    end += opening + closing;
  }
  return end;
}

void CAnyLanguage::HighlightQuery(CQuery* query, CLanguageEvent* onHighlight, int32_t from, int32_t to,
                                  bool lexicalOnly) {
  // 1.-2.
  if (!onHighlight)
    CClient::RaiseException(this, u"internal.gnx.CAnyLanguage.HighlightQuery.bad_parameter",
                            u"Parameter 'OnHighlight' is eqal zero");
  if (!query || query->GetQuery()->IsEmpty()) return;
  if (to <= from) to = static_cast<int32_t>(query->GetQuery()->GetLength());
  // 3.
  CCommandMarker root;
  try {
    Tokenize(query, onHighlight, from, to);
    Highlight(query, &root, onHighlight, lexicalOnly);
  } catch (...) {
    // An error while highlighting ends it; the caller only loses the rest of the ranges.
  }
  // 5.
  ResetMarkers();
}

void CAnyLanguage::Highlight(CQuery* query, CCommandMarker* root, CLanguageEvent* onHighlight, bool lexicalOnly) {
  // 4.
  do {
    TStatement statement;
    if (lexicalOnly) {
      statement.accepted = true;
      statement.first = query->m_WordIndex;
      statement.last = query->m_WordCount - 1;
    } else {
      int32_t first = query->m_WordIndex;
      try {
        statement = MatchStatement(query, root);
      } catch (...) {
        // A handler's error while matching: the statement counts as accepted up to here.
        query->m_ErrorCommand = query->m_WordCurrent;
        SkipStatement(query);
        statement.accepted = true;
        statement.first = first;
        statement.last = query->m_WordIndex;
      }
    }
    bool errorReported = false;
    for (int32_t i = statement.first; i <= statement.last && i < query->m_WordCount; ++i) {
      TWord& word = query->m_Words[i];
      int32_t start = word.Position;
      if (errorReported) {
        if (word.IsComment && word.IsVisual)
          onHighlight->OnHighlight(query, start, HighlightEnd(query, word), static_cast<TStyle>(word.Style));
        continue;
      }
      if (!statement.accepted && &word == query->m_ErrorCommand) {
        // One error range up to the end of the word before the range's last word.
        int32_t end = i < statement.last ? HighlightEnd(query, query->m_Words[statement.last - 1]) : start;
        onHighlight->OnHighlight(query, start, end < start ? start : end, CLanguageEvent::StyleError);
        errorReported = true;
        continue;
      }
      if (word.IsVisual)
        onHighlight->OnHighlight(query, start, HighlightEnd(query, word), static_cast<TStyle>(word.Style));
    }
    if (query->m_Error.IsEmpty()) query->m_Error = StatementError(query, statement.accepted);
  } while (!lexicalOnly && query->m_WordCurrent->Text[0]);
}

}  // namespace gnx
