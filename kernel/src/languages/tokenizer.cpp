// The tokenizer of the languages: the query's text into its word list, asking the
// language's lexical operations where strings, comments, symbols and statement ends
// are. It writes only into the query's two word buffers.
#include "gnx/language.h"
#include "gnx/query.h"

namespace gnx {

namespace {
constexpr char16_t kLineFeed = 10;
constexpr char16_t kCarriageReturn = 13;
constexpr char16_t kCommentFiller = u' ';

bool IsLineEnd(char16_t c) { return c == kLineFeed || c == kCarriageReturn; }

// How far a marker found at position takes the reading: its reported length, but at
// least one character (a marker of no length would be found again and again) and never
// past the end of the text.
int32_t MarkerLength(int32_t reported, int32_t position, int32_t length) {
  int32_t left = length - position;
  if (reported < 1) return 1;
  return reported > left ? left : reported;
}
}  // namespace

void CAnyLanguage::Tokenize(CQuery* query, CLanguageEvent* onHighlight, int32_t from, int32_t to) {
  // 1.-2.
  PrepareGrammar();
  query->PrepareBuffers(*this);
  query->m_OnHighlight = onHighlight;
  query->m_QueryPosition = 0;
  query->m_QueryMinPosition = from;
  query->m_QueryMaxPosition = to;
  query->m_Language = this;
  query->m_Log.Clear();
  query->m_Error.Clear();
  query->m_Result.Clear();
  query->m_ErrorHint = nullptr;
  query->m_ErrorMessage = nullptr;
  query->m_ErrorCommand = nullptr;
  query->m_DefaultEvent = nullptr;

  // 3.
  query->ResetWords();

  // 4.
  enum TState { kNormal, kLineComment, kBlockComment, kString };
  TState state = kNormal;
  char16_t opening = 0;
  const char16_t* text = query->m_QueryBuffer;
  const int32_t length = static_cast<int32_t>(query->m_Query.GetLength());
  int32_t write = 0;
  int32_t& position = query->m_QueryPosition;
  auto building = [query] { return query->BuildingWord(); };
  auto isEmpty = [&] { return query->m_WordBuffer + write == building()->Text; };
  // Copies the character at position and those after it that bits holds: each would
  // take the same branch alone, and the language need not be asked about them.
  // The run works on locals: the position is the query's member.
  auto copyRun = [&](const uint64_t(&bits)[2]) {
    int32_t from = position, to = write;
    char16_t* words = query->m_WordBuffer;
    const uint32_t capacity = query->m_CharCapacity;
    char16_t c = text[from];
    do {
      if (static_cast<uint32_t>(to) + 1 < capacity) words[to++] = c;  // as PutChar: a place stays for the zero
      ++from;
    } while (from < length && HasBit(bits, c = text[from]));
    position = from;
    write = to;
  };
  auto isWhitespace = [this](char16_t c) {
    return c < 128 ? HasBit(m_WhitespaceCharacters, c) : CString::IsWhitespace(c);
  };

  while (position < length) {
    const char16_t* at = text + position;
    const char16_t c = *at;
    const bool plain = IsPlain(c);
    int32_t marker = 0;
    switch (state) {
      case kLineComment:
        if (!IsLineEnd(c)) {
          query->PutChar(write, c);
          ++position;
          break;
        }
        if (isEmpty()) query->PutChar(write, kCommentFiller);
        query->AddWord(write, position);
        ++position;  // the line end belongs to no word
        state = kNormal;
        break;

      case kString: {
        if (HasBit(m_StringRunCharacters, c)) {
          copyRun(m_StringRunCharacters);
          break;
        }
        int32_t ignored = 0;
        bool lineEnd = IsLineEnd(c);
        if (plain && !lineEnd) {
          query->PutChar(write, c);
          ++position;
          break;
        }
        bool ends = IsEndString(query, at, marker);
        if (!lineEnd && (!ends || (c != opening && IsBeginString(query, at, ignored)))) {
          query->PutChar(write, c);
          ++position;
          break;
        }
        position += MarkerLength(marker, position, length);
        query->AddWord(write, position);
        state = kNormal;
        break;
      }

      case kBlockComment:
        if (plain || !IsEndComment(at, marker)) {
          query->PutChar(write, c);
          ++position;
          break;
        }
        position += MarkerLength(marker, position, length);
        if (isEmpty()) query->PutChar(write, kCommentFiller);
        query->AddWord(write, position);
        state = kNormal;
        break;

      case kNormal: {
        if (HasBit(m_WordRunCharacters, c)) {
          copyRun(m_WordRunCharacters);
          break;
        }
        bool line = !plain && IsLineComment(at, marker);
        bool block = false;
        if (!line && !plain) {
          marker = 0;
          block = IsBeginComment(at, marker);
        }
        if (line || block) {
          query->AddWord(write, position);
          building()->IsComment = 1;
          position += MarkerLength(marker, position, length);
          state = line ? kLineComment : kBlockComment;
        } else if (!plain && (marker = 0, IsBeginString(query, at, marker))) {
          query->AddWord(write, position);
          building()->IsString = 1;
          query->PutChar(write, c);
          position += MarkerLength(marker, position, length);
          opening = c;
          state = kString;
        } else if (IsWordCharacter(c)) {
          query->PutChar(write, c);
          ++position;
        } else if (isWhitespace(c)) {
          query->AddWord(write, position);
          building()->Position = position + 1;
          ++position;
        } else if (IsSymbol(c)) {
          query->AddWord(write, position);
          query->PutChar(write, c);
          query->AddWord(write, position + 1);
          ++position;
        } else {
          query->PutChar(write, c);
          ++position;
        }
        break;
      }
    }
  }

  // 5. The last word ends; one empty word closes the text, and the entry after it is
  // empty too without being counted.
  query->m_WordBuffer[write] = 0;
  int32_t closing = write + 1 < static_cast<int32_t>(query->m_CharCapacity) ? write + 1 : write;
  query->OpenWord(closing, length);
  if (static_cast<uint32_t>(query->m_WordCount) < query->m_WordCapacity) {
    TWord& after = query->m_Words[query->m_WordCount];
    after = *building();
  }
  query->NextWord();

  // 6.
  Classify(query);
}

void CAnyLanguage::Classify(CQuery* query) {
  const int32_t count = query->m_WordCount;
  TWord* words = query->m_Words;
  for (int32_t i = 0; i < count; ++i) {
    int32_t value = 0;
    words[i].EndsStatement = (!words[i].Text[0] || IsNextCommand(words[i].Text, value)) ? 1 : 0;
    words[i].Literal =
        words[i].IsString || words[i].IsComment ? CLiteralTable::kUnknown : m_Literals.Find(words[i].Text);
  }
  if (!query->m_OnHighlight) return;

  int32_t first = 0;
  while (first < count && words[first].Position < query->m_QueryMinPosition) ++first;
  if (first < count) {
    words[first].IsVisual = 1;
    if (first > 0) words[first - 1].IsVisual = 1;
    for (int32_t i = first + 1; i < count; ++i) {
      if (words[i].Text[0]) words[i].IsVisual = 1;
      if (words[i].Position >= query->m_QueryMaxPosition) break;
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    TWord& word = words[i];
    TStyle style = CLanguageEvent::StyleNormal;
    if (word.IsComment)
      style = CLanguageEvent::StyleComment;
    else if (word.IsString)
      style = CLanguageEvent::StyleString;
    else if (IsDelimiter(word.Text))
      style = CLanguageEvent::StyleDelimiter;
    else if (word.Text[0] && !word.Text[1] && CString::IsSymbol(word.Text[0]))
      style = CLanguageEvent::StyleSymbol;
    else if (IsKeyword(word.Text))
      style = CLanguageEvent::StyleKeyword;
    word.LexicalStyle = word.Style = static_cast<uint8_t>(style);
  }
}

}  // namespace gnx
