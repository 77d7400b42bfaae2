// CQuery: a text for a language (gnx/language.h) and everything a run leaves behind:
// the word list and the current word, the error state of the statement being matched,
// the error text, the result objects, the statement's context and the run time.
//
// The words live in two buffers reserved once, at the first tokenizing, from the text's
// length L: room for L + 4 words and for 2 L + 4 characters of word texts (every
// character of the text is stored at most once, each word adds one terminating zero,
// and a comment word with no text gets one space). A query takes the buffers its
// language kept from a query released before when they are large enough, and leaves
// its own to the language when it is released. Tokenizing writes into them and
// allocates nothing per word; a TWord points into the text buffer, so words are
// compared and handed on as pointers. Words exist in memory only and are never stored.
//
// A query is used by one thread at a time, with one language at a time.
#pragma once

#include <cstdint>

#include "gnx/buffer.h"
#include "gnx/language_event.h"
#include "gnx/object.h"
#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnx/string.h"

namespace gnx {

class CAnyLanguage;
class CLanguageContext;

class CQuery : public CAnyObject {
 public:
  using TStyle = CLanguageEvent::TStyle;

  // One word of the text.
  struct TWord {
    // The word's text in the word buffer; a string word begins with its opening
    // delimiter.
    char16_t* Text;
    int32_t Position;  // index in the text of the word's first character
    uint8_t Style;     // shown style: the lexical one, possibly changed by OnCheck
    uint8_t LexicalStyle;
    uint8_t IsComment;
    uint8_t IsString;
    uint8_t IsVisual;       // the word lies in the highlight range
    uint8_t EndsStatement;  // IsNextCommand holds for it, or its text is empty
    // The number of the grammar's literal the word equals, as CLiteralTable answers
    // it (0: unknown, compare the texts); set with the lexical styles.
    uint32_t Literal;
    CLanguageEvent* Event;  // the handler that accepted the word while matching

    // The text as handlers see it: a string word without its opening delimiter.
    const char16_t* GetHandlerText() const { return IsString && Text[0] ? Text + 1 : Text; }
  };

  CQuery();
  // Create(text, logging).
  CQuery(const char16_t* text, bool logging);
  ~CQuery() override;
  CQuery(const CQuery&) = delete;
  CQuery& operator=(const CQuery&) = delete;

  // Takes the text (null: empty) and clears the run state (times, word positions, error
  // state, highlight range and handler). Raises "internal.gnx.CQuery.Create.
  // memory_error" for a text whose word buffers could not be had.
  void Create(const char16_t* text, bool logging);

  CString* GetQuery() { return &m_Query; }
  CString* GetLog() { return &m_Log; }
  CString* GetError() { return &m_Error; }
  // A copy of the message recorded for the statement being matched (empty when none).
  CString GetErrorMessage() const { return CString(m_ErrorMessage); }
  // The hint recorded for the statement being matched; null when none.
  const char16_t* GetErrorHint() const { return m_ErrorHint; }
  // The farthest word that matching reached in the statement; null before matching.
  const TWord* GetErrorWord() const { return m_ErrorCommand; }
  CPtrArray<CAnyObject>* GetResult() { return &m_Result; }
  // The name of the database the query's names are resolved in.
  CString* GetCurrentDatabase() { return &m_CurrentDatabase; }
  CAnyLanguage* GetLanguage() const;
  double GetWorkTime() const { return m_WorkTime; }
  bool IsLogging() const { return m_IsLogging; }
  int32_t GetWordIndex() const { return m_WordIndex; }
  TWord* GetWords() const { return m_Words; }
  int32_t GetWordCount() const { return m_WordCount; }
  // The current word; null before the first tokenization.
  TWord* GetCurrentWord() const { return m_WordCurrent; }
  // The first handler that accepted a word in the current statement; null when none.
  CLanguageEvent* GetDefaultEvent() const { return m_DefaultEvent; }
  CLanguageEvent* GetHighlightEvent() const { return m_OnHighlight; }

  // Flags of the current word; false without one.
  bool IsCurrentComment() const { return m_WordCurrent && m_WordCurrent->IsComment; }
  bool IsCurrentString() const { return m_WordCurrent && m_WordCurrent->IsString; }
  bool IsCurrentVisual() const { return m_WordCurrent && m_WordCurrent->IsVisual; }
  // False when the current word starts the text; otherwise whether the character just
  // before it is whitespace.
  bool IsCurrentWithWhitespace() const;
  // Whether the current word's text occurs earlier in the same statement, compared by
  // the language's IsEqual: the search runs backwards and stops at a word that ends a
  // statement.
  bool IsCurrentExist() const;

  // The statement's context; made by the language's CreateContext (owner: this query)
  // when there is none. Null with neither context nor language.
  CLanguageContext* GetContext();
  // Replaces the context by a new one from language, owned by this query.
  CLanguageContext* ApplyContext(CAnyLanguage& language);

  // Ends the word being built with a zero at writePosition. When that word is not
  // empty, writePosition moves past the zero and the next word is opened there, at text
  // position start; an empty word stays open (it is reused).
  void AddWord(int32_t& writePosition, int32_t start);
  // Advances to the next word that is not a comment; never past the last counted word.
  void NextWord() {
    int32_t index = m_WordIndex;
    while (index + 1 < m_WordCount) {
      ++index;
      if (!m_Words[index].IsComment) break;
    }
    if (index < 0 || index >= m_WordCount) return;
    m_WordIndex = index;
    m_WordCurrent = &m_Words[index];
  }
  // Makes the word at index current; an index outside the counted words changes
  // nothing.
  void RestoreWord(int32_t index) {
    if (index < 0 || index >= m_WordCount) return;
    m_WordIndex = index;
    m_WordCurrent = &m_Words[index];
  }

 private:
  friend class CAnyLanguage;

  // Makes the word buffers hold the words of the text as it stands now (kept from an
  // earlier tokenizing when they are large enough, else the language's kept ones, else
  // new) and points the word array, the word texts and the text at their storage.
  void PrepareBuffers(CAnyLanguage& language);
  void ReserveWords(uint32_t length);
  // Points the word array and the word texts at the two buffers, whatever they hold.
  void UseBuffers();
  // Opens word 0 at position 0 with an empty text: one word, none current yet.
  void ResetWords();
  // Opens a new word at the write position; false when the word array is full.
  bool OpenWord(int32_t writePosition, int32_t start);
  TWord* BuildingWord() const { return &m_Words[m_WordCount - 1]; }
  // Appends a character to the word being built; false when the text buffer is full.
  // One place stays free for the zero that ends the word.
  bool PutChar(int32_t& writePosition, char16_t c) {
    if (static_cast<uint32_t>(writePosition) + 1 >= m_CharCapacity) return false;
    m_WordBuffer[writePosition++] = c;
    return true;
  }
  void ReleaseContext();

  int64_t m_StartTime;
  double m_WorkTime;
  TWord* m_Words;
  char16_t* m_WordBuffer;
  int32_t m_WordIndex;
  int32_t m_WordCount;
  TWord* m_WordCurrent;
  const char16_t* m_ErrorHint;
  const char16_t* m_ErrorMessage;
  TWord* m_ErrorCommand;
  const char16_t* m_QueryBuffer;
  int32_t m_QueryPosition;
  int32_t m_QueryMinPosition;
  int32_t m_QueryMaxPosition;
  CAnyBuffer m_Buffer1;
  CAnyBuffer m_Buffer2;
  CLanguageEvent* m_DefaultEvent;
  CLanguageEvent* m_OnHighlight;
  CPtr<CLanguageContext> m_Context;
  bool m_IsLogging;
  CString m_Query;
  CString m_Log;
  CString m_Error;
  CPtrArray<CAnyObject> m_Result;
  CPtr<CAnyLanguage> m_Language;
  CString m_CurrentDatabase;
  // Tables named by a language; the language framework itself does not use them.
  CAnyPtrArray m_Tables;
  CString m_CurrentView;

  // What Create reserved: words and characters the two buffers hold.
  uint32_t m_WordCapacity;
  uint32_t m_CharCapacity;

  // The descriptor fields and the members holding them (the registry checks them).
  GNX_MEMBERS(CQuery);
};

}  // namespace gnx
