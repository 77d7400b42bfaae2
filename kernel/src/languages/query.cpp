/*
 * Keeps a query's text and the words cut from it in two flat buffers: one of word records, one of
 * the zero-ended characters those records point into. Create takes the text and checks its size
 * but reserves no room; CAnyLanguage::Tokenize then calls PrepareBuffers and ResetWords and closes
 * words through AddWord. The records hold raw pointers into the character buffer, so each path
 * through PrepareBuffers ends in UseBuffers, which takes the addresses and capacities anew.
 */
#include "gnx/query.h"

#include <cstdint>

#include "gnx/client.h"
#include "gnx/language.h"
#include "gnx/language_context.h"
#include "gnx/literal_table.h"

namespace gnx {

namespace {
// Room Create reserves for a text of L characters: L + 4 words, 2 L + 4 characters.
constexpr uint64_t kExtraWords = 4;
constexpr uint64_t kExtraChars = 4;
// Sizes are computed in 64 bits and compared with this limit before PrepareBuffers narrows them to
// uint32_t, so that cast loses nothing.
constexpr uint64_t kLargestBuffer = 0xFFFFFFF0u;

uint64_t WordBytes(uint32_t length) { return (length + kExtraWords) * sizeof(CQuery::TWord); }
// Leaves room for a text of one-character words, each with its own zero: 10 characters ask for 2 *
// 10 + 4 = 24 units, 48 bytes.
uint64_t CharBytes(uint32_t length) { return (2 * static_cast<uint64_t>(length) + kExtraChars) * sizeof(char16_t); }
}  // namespace

CQuery::CQuery()
    : m_StartTime(0),
      m_WorkTime(0),
      m_Words(nullptr),
      m_WordBuffer(nullptr),
      m_WordIndex(0),
      m_WordCount(0),
      m_WordCurrent(nullptr),
      m_ErrorHint(nullptr),
      m_ErrorMessage(nullptr),
      m_ErrorCommand(nullptr),
      m_QueryBuffer(nullptr),
      m_QueryPosition(0),
      m_QueryMinPosition(0),
      m_QueryMaxPosition(0),
      m_DefaultEvent(nullptr),
      m_OnHighlight(nullptr),
      m_IsLogging(false),
      m_WordCapacity(0),
      m_CharCapacity(0) {}

CQuery::CQuery(const char16_t* text, bool logging) : CQuery() { Create(text, logging); }

// The counterpart of the loan in PrepareBuffers: once the context is released, the language, if
// one was set, is offered both buffers.
CQuery::~CQuery() {
  ReleaseContext();
  if (CAnyLanguage* language = GetLanguage())
    language->KeepWordStorage(m_Buffer1.GetMemoryBuffer(), m_Buffer2.GetMemoryBuffer());
}

void CQuery::Create(const char16_t* text, bool logging) {
  m_Query.SetBuffer(text);
  m_StartTime = 0;
  m_WorkTime = 0;
  m_WordIndex = 0;
  m_WordCount = 0;
  m_WordCurrent = nullptr;
  m_ErrorHint = nullptr;
  m_ErrorMessage = nullptr;
  m_ErrorCommand = nullptr;
  m_DefaultEvent = nullptr;
  m_QueryPosition = 0;
  m_QueryMinPosition = 0;
  m_QueryMaxPosition = 0;
  m_OnHighlight = nullptr;
  m_IsLogging = logging;
  m_QueryBuffer = m_Query.GetBuffer();
  const uint32_t length = m_Query.GetLength();
  if (WordBytes(length) > kLargestBuffer || CharBytes(length) > kLargestBuffer)
    CClient::RaiseException(this, u"internal.gnx.CQuery.Create.memory_error", u"Not enough memory for the words of a text");
}

void CQuery::ReserveWords(uint32_t length) {
  if (WordBytes(length) > kLargestBuffer || CharBytes(length) > kLargestBuffer)
    CClient::RaiseException(this, u"internal.gnx.CQuery.Create.memory_error", u"Not enough memory for the words of a text");
  m_Buffer1.Resize(static_cast<uint32_t>(WordBytes(length)), true);
  m_Buffer2.Resize(static_cast<uint32_t>(CharBytes(length)), true);
  UseBuffers();
}

void CQuery::UseBuffers() {
  // The division drops a partial record at the end, so the capacities count whole entries only.
  m_WordCapacity = m_Buffer1.GetSize() / sizeof(TWord);
  m_CharCapacity = m_Buffer2.GetSize() / sizeof(char16_t);
  m_Words = static_cast<TWord*>(m_Buffer1.GetBuffer());
  m_WordBuffer = static_cast<char16_t*>(m_Buffer2.GetBuffer());
}

// Tries the query's own buffers first, then storage lent by the language, then a reservation of
// its own. A text above the limit skips the loan and reaches ReserveWords, which raises the error.
void CQuery::PrepareBuffers(CAnyLanguage& language) {
  const uint32_t length = m_Query.GetLength();
  m_QueryBuffer = m_Query.GetBuffer();
  const uint64_t wordBytes = WordBytes(length);
  const uint64_t charBytes = CharBytes(length);
  if (m_Buffer1.GetBuffer() && m_Buffer2.GetBuffer() && m_Buffer1.GetSize() >= wordBytes &&
      m_Buffer2.GetSize() >= charBytes) {
    UseBuffers();
    return;
  }
  if (wordBytes <= kLargestBuffer && charBytes <= kLargestBuffer &&
      language.LendWordStorage(m_Buffer1.GetMemoryBuffer(), m_Buffer2.GetMemoryBuffer(),
                               static_cast<uint32_t>(wordBytes), static_cast<uint32_t>(charBytes))) {
    UseBuffers();
    return;
  }
  ReserveWords(length);
}

CAnyLanguage* CQuery::GetLanguage() const { return m_Language.Get(); }

void CQuery::ResetWords() {
  m_WordCount = 0;
  // The index stands before the first word until Tokenize, having read the whole text, calls
  // NextWord.
  m_WordIndex = -1;
  OpenWord(0, 0);
  m_WordCurrent = m_Words;
}

// Starts an empty word at writePosition and counts it at once, so the count includes the word
// still being built. With either buffer full it returns false and changes nothing; the unsigned
// casts refuse negative values too.
bool CQuery::OpenWord(int32_t writePosition, int32_t start) {
  if (static_cast<uint32_t>(m_WordCount) >= m_WordCapacity ||
      static_cast<uint32_t>(writePosition) >= m_CharCapacity)
    return false;
  TWord& word = m_Words[m_WordCount];
  word.Text = m_WordBuffer + writePosition;
  word.Text[0] = 0;
  word.Position = start;
  word.Style = word.LexicalStyle = 0;
  word.IsComment = word.IsString = word.IsVisual = word.EndsStatement = 0;
  word.Event = nullptr;
  word.Literal = CLiteralTable::kUnknown;
  ++m_WordCount;
  return true;
}

// Ends the word being built and opens the next one behind its zero. After "ab" written at 0,
// writePosition is 2: the zero goes to 2 and the next word starts at 3.
void CQuery::AddWord(int32_t& writePosition, int32_t start) {
  if (m_WordCount <= 0 || static_cast<uint32_t>(writePosition) >= m_CharCapacity) return;
  TWord* word = BuildingWord();
  m_WordBuffer[writePosition] = 0;
  if (m_WordBuffer + writePosition == word->Text) return;  // an empty word is reused
  ++writePosition;
  OpenWord(writePosition, start);
}

// Looks at the character just before the current word: in "a b" the word b has position 2 and
// character 1 is a space. A word at position 0 has nothing before it and gives false.
bool CQuery::IsCurrentWithWhitespace() const {
  if (!m_WordCurrent || !m_QueryBuffer || m_WordCurrent->Position <= 0) return false;
  if (static_cast<uint32_t>(m_WordCurrent->Position) > m_Query.GetLength()) return false;
  return CString::IsWhitespace(m_QueryBuffer[m_WordCurrent->Position - 1]);
}

// Searches backwards for an equal word within the same statement. It relies on the EndsStatement
// marks set by Classify, which also marks empty words.
bool CQuery::IsCurrentExist() const {
  CAnyLanguage* language = GetLanguage();
  if (!m_WordCurrent || !language) return false;
  for (int32_t i = m_WordIndex - 1; i >= 0; --i) {
    const TWord& word = m_Words[i];
    if (word.EndsStatement) return false;
    if (language->IsEqual(word.Text, m_WordCurrent->Text)) return true;
  }
  return false;
}

CLanguageContext* CQuery::GetContext() {
  if (!m_Context.IsExist()) {
    CAnyLanguage* language = GetLanguage();
    if (!language) return nullptr;
    m_Context = language->CreateContext();
    if (m_Context.IsExist()) m_Context->SetOwnerObject(this);
  }
  return m_Context.Get();
}

// Unlike GetContext, which keeps an existing context, this always replaces it with one from the
// given language.
CLanguageContext* CQuery::ApplyContext(CAnyLanguage& language) {
  ReleaseContext();
  m_Context = language.CreateContext();
  if (m_Context.IsExist()) m_Context->SetOwnerObject(this);
  return m_Context.Get();
}

void CQuery::ReleaseContext() {
  // A context lives for one statement: the last holder frees it.
  if (m_Context.IsExist()) m_Context.Remove();
}

}  // namespace gnx
