// CAnyLanguage: the cartridge base of the kernel's declarative languages. A language
// reads the text of a CQuery (gnx/query.h): it cuts the text into words with lexical
// rules that the subclass tunes (strings, comments, symbols, delimiters, statement
// ends, case), matches each statement against a grammar of named rules that the
// subclass registers in DoPrepare (gnx/command.h gives the notation), lets word
// handlers (gnx/language_event.h) check each word while matching and act on the words
// once a statement has matched, and leaves results, an error text and timing in the
// query.
//
// Statement matching is recursive descent with backtracking over the grammar, run on
// an explicit stack: nesting grows with the text, never the thread's stack. The
// grammar is built on the first run (DoPrepare, then every rule text parsed) and kept
// as long as the language lives.
//
// Error texts of a failed statement, each applicable step replacing the one before:
// "ERROR: " + the recorded hint; "ERROR: " + the recorded message; for a statement not
// accepted whose farthest word is not empty, "ERROR: '" + that word + "' is unknown
// identifier". Registered texts are used as they stand (a "%S" in them is not
// formatted).
//
// A language and its queries are used by one thread at a time; building the grammar
// changes the language, so two threads must not run one language at once. Handlers'
// errors pass out of RunQuery and CheckQuery unchanged.
#pragma once

#include <cstdint>
#include <vector>

#include "gnx/cartridge.h"
#include "gnx/command.h"
#include "gnx/dictionary.h"
#include "gnx/language_event.h"
#include "gnx/literal_table.h"
#include "gnx/query.h"
#include "gnx/reference.h"
#include "gnx/string.h"
#include "gnxsys/mutex.h"

namespace gnx {

class CClass;
class CField;
class CLanguageContext;
class CMethod;
class CQueryContext;
class CType;

class CAnyLanguage : public CAnyCartridge {
 public:
  using TStyle = CLanguageEvent::TStyle;
  using TWord = CQuery::TWord;

  CAnyLanguage();
  ~CAnyLanguage() override;
  CAnyLanguage(const CAnyLanguage&) = delete;
  CAnyLanguage& operator=(const CAnyLanguage&) = delete;

  // Runs the query's text statement by statement: tokenizes, matches, and for each
  // accepted statement makes the execute and the terminate pass over its words. An
  // empty text does nothing at all. Raises "internal.gnx.CAnyLanguage.
  // Prepare_Initialize.intialization_fail" when the grammar has no start rule.
  void RunQuery(CQuery* query);
  // RunQuery with the execute pass only and no timing; then hands node to
  // DoCheckQuery. True when the last statement handled was accepted; false for an
  // empty text. The node is only passed on.
  bool CheckQuery(CQuery* query, CQueryContext& node);
  // Reports the words of the text between from and to (to not above from: the whole
  // text) as ranges to onHighlight: with lexicalOnly their lexical styles, else
  // statement by statement with the matched styles and one error range for a statement
  // that fails. Raises "internal.gnx.CAnyLanguage.HighlightQuery.bad_parameter" for a
  // null onHighlight.
  void HighlightQuery(CQuery* query, CLanguageEvent* onHighlight, int32_t from, int32_t to, bool lexicalOnly);
  // The markers a run leaves pooled for the next: far more than a descriptor's nesting
  // needs, far fewer than a long text's. A file of a day's track points nests two
  // levels a line, and its reader's pool kept two hundred thousand markers for the
  // program's life.
  static constexpr size_t kKeptMarkers = 256;
  // The markers the matcher keeps between runs (at most kKeptMarkers once a run ended).
  size_t GetPooledMarkerCount() const { return m_MarkerPool.size(); }

  // --- virtual operations, in order ---
  virtual bool IsTypeSourcer();
  virtual bool IsFieldSourcer();
  virtual bool IsMethodSourcer();
  virtual bool IsClassSourcer();
  // The language's file extensions, separated by ";". Empty by default.
  virtual CString GetExtensions();
  // Source texts; empty by default.
  virtual CString GetSource(CClass* item);
  virtual CString GetSource(CMethod* item);
  virtual CString GetSource(CField* item);
  virtual CString GetSource(CType* item);

 protected:
  // A new context for a statement, owned by the caller's query; the default makes a
  // CLanguageContext without owner.
  virtual CLanguageContext* CreateContext();
  // Registers the rules and messages (AddCommand, AddMessage). Default: nothing.
  virtual void DoPrepare();
  // Called once after the statements of a run. Default: nothing.
  virtual void DoEndQuery();
  // A comment word of an accepted statement. Default: nothing.
  virtual void DoComment(CQuery* query, const char16_t* text);
  // A statement failed with error; true stops the run (the default).
  virtual bool DoTerminate(CQuery* query, const char16_t* error);
  // The case rule of the rule and keyword tables. Default false.
  virtual bool IsCaseSensitive();
  // Compares a literal of the grammar with a word; default: equal ignoring case. The
  // matcher compares ASCII words with the grammar's ASCII literals by the default's
  // rule without asking (CLiteralTable): an override must keep to it for those.
  virtual bool IsEqual(const char16_t* literal, const char16_t* word);
  virtual bool IsDelimiter(const char16_t* word);
  // Whether the word ends a statement. Default false, the long untouched.
  virtual bool IsNextCommand(const char16_t* word, int32_t& value);
  // Lexical markers at a position of the text: whether one starts there, and its
  // length in characters. Strings: '"' of length 1 by default; comments: none.
  virtual bool IsBeginString(CQuery* query, const char16_t* at, int32_t& length);
  virtual bool IsEndString(CQuery* query, const char16_t* at, int32_t& length);
  virtual bool IsBeginComment(const char16_t* at, int32_t& length);
  virtual bool IsEndComment(const char16_t* at, int32_t& length);
  virtual bool IsLineComment(const char16_t* at, int32_t& length);
  // Whether the character is a word of its own; default the kernel's symbol class. The
  // answer for a character below 128 is asked once, when the grammar is built.
  virtual bool IsSymbol(char16_t c);
  // Whether a character below 128 never takes part in a marker: at a position holding
  // it, IsBeginString, IsEndString, IsBeginComment, IsEndComment and IsLineComment
  // answer false whatever the text around it, so the tokenizer reads it without asking
  // them. Asked once for each such character when the grammar is built. Default false.
  virtual bool IsPlainCharacter(char16_t c);
  // Receives the node CheckQuery was given. Default false.
  virtual bool DoCheckQuery(CQuery* query, CQueryContext& node);

  // Registers a rule. An empty name makes it the start rule; an empty rule text makes
  // a value rule that takes one string word (isString) or one identifier.
  void AddCommand(const CString& name, const CString& rule, CLanguageEvent* event, bool isString);
  // Sets the hint (need) and the message (incorrect, or need when empty) of a
  // registered rule; a name without a rule is ignored. Call before the grammar is built.
  void AddMessage(const CString& name, const CString& need, const CString& incorrect);
  CLanguageEvent* GetStub() { return m_Stub; }

  // --- grammar engine ---
  // Builds the grammar when it is not built yet (see the header comment).
  void PrepareGrammar();
  // Parses a rule text into target's sequence.
  void ParseRule(CCommand* target, const char16_t* rule);
  // Adds the element for a token to sequence: resolved against the rules unless
  // literal; a word that names no rule becomes a keyword.
  CCommand* AddElement(CPtrArray<CCommand>* sequence, const CString& token, uint8_t kind, bool resolve);
  // Matches command against the query's words from the current word on; true when its
  // sequence is satisfied. root is the run's root marker, inherited the handler in
  // force above (null at the start rule).
  bool MatchCommand(CCommand* command, CQuery* query, CCommandMarker* root, CLanguageEvent* inherited);
  // Gives every rule and element its sequence as a plain run (CCommand::GetSequence),
  // one run per shared sequence; the runs live in m_Sequences.
  void PlaceSequences();
  // Numbers the names of the sequences' literal elements (m_Literals).
  void NumberLiterals();

  // --- tokenizer and statements ---
  // Cuts the query's text into words (building the grammar first when needed) and
  // makes the first word that is not a comment current.
  void Tokenize(CQuery* query, CLanguageEvent* onHighlight, int32_t from, int32_t to);
  void BeginStatement(CQuery* query);
  void SkipStatement(CQuery* query);

  // The rule of that name (by the tables' case rule); null when none.
  CCommand* FindRule(const CString& name);
  // Whether the word is a keyword of the grammar.
  bool IsKeyword(const char16_t* word);
  // The keywords and the rules; made empty on first use.
  CDictionary<CCommand>* GetKeywords() { return m_Keywords.Get(); }
  CDictionary<CCommand>* GetCommands() { return m_Commands.Get(); }

 private:
  friend class CQuery;

  enum TPassKind { kExecutePass, kTerminatePass };
  struct TStatement {
    int32_t first = 0;
    int32_t last = 0;
    bool accepted = false;
  };

  // Matches the statement that starts at the current word; leaves the current word
  // after the statement.
  TStatement MatchStatement(CQuery* query, CCommandMarker* root);
  // One pass over the words first..last of an accepted statement; false ends it.
  void RunPass(CQuery* query, const TStatement& statement, TPassKind kind);
  // Files the class the statement's context describes, if any, through the class
  // registry and appends the class that stands for it to the results.
  void FileDescribedClass(CQuery* query);
  // The statement's error text from the query's recorded error state.
  CString StatementError(CQuery* query, bool accepted);
  void Highlight(CQuery* query, CCommandMarker* root, CLanguageEvent* onHighlight, bool lexicalOnly);
  // Frees the markers the matcher kept.
  void ReleaseMarkers();
  // Empties every pooled marker (no command, parent or chain) and keeps the first
  // kKeptMarkers pooled; the others are freed.
  void ResetMarkers();

  struct TMarkerRelease;
  // The end of a word for highlighting: its position plus its text and markers.
  int32_t HighlightEnd(CQuery* query, const TWord& word);
  bool TakesWord(CCommand* element, const TWord& word);
  bool CheckWord(CCommand* element, CLanguageEvent* inForce, CQuery* query, TWord& word);
  void Classify(CQuery* query);

  CLanguageEvent* m_Stub;
  CRef<CCommand> m_DefaultCommand;
  CRef<CDictionary<CCommand>> m_Keywords;
  CRef<CDictionary<CCommand>> m_Commands;
  // Set once the grammar is built (a grammar need not have keywords); not stored.
  bool m_GrammarBuilt;
  // IsPlainCharacter of the characters below 128, a bit each; set with the grammar.
  uint64_t m_PlainCharacters[2];
  bool IsPlain(char16_t c) const { return c < 128 && (m_PlainCharacters[c >> 6] >> (c & 63)) & 1; }
  // The characters below 128 that are neither white space nor a symbol: inside a word,
  // the tokenizer only copies them.
  uint64_t m_WordCharacters[2];
  bool IsWordCharacter(char16_t c) const { return c < 128 && (m_WordCharacters[c >> 6] >> (c & 63)) & 1; }
  // The characters below 128 that the tokenizer copies without asking the language
  // anything: plain word characters outside strings, plain characters other than line
  // ends inside them; and white space. Set with the grammar from the answers above.
  uint64_t m_WordRunCharacters[2];
  uint64_t m_StringRunCharacters[2];
  uint64_t m_WhitespaceCharacters[2];
  static bool HasBit(const uint64_t (&bits)[2], char16_t c) { return c < 128 && (bits[c >> 6] >> (c & 63)) & 1; }
  // The word buffers of a released query, kept for the next query of this language:
  // making them anew for each text took fresh heap memory at every descriptor read. A
  // query takes them only when they hold its words, and builds its words anew in them;
  // queries may be released on other threads, hence the lock. A leaf lock: nothing
  // else is taken while it is held (swapping the buffers allocates nothing).
  bool LendWordStorage(CAnyMemoryBuffer& words, CAnyMemoryBuffer& chars, uint32_t wordBytes, uint32_t charBytes);
  void KeepWordStorage(CAnyMemoryBuffer& words, CAnyMemoryBuffer& chars);
  gnxsys::CMutex m_KeptLock;
  CAnyMemoryBuffer m_KeptWords;
  CAnyMemoryBuffer m_KeptChars;
  // Markers the matcher reuses between matches: one per nesting level. The pool pins
  // each (a pointer count), so that a collector pass run by an allocation during the
  // match never takes one; it deletes them itself.
  std::vector<CCommandMarker*> m_MarkerPool;
  // The built grammar's sequences, one after another (the elements are held by their
  // rules' counted arrays); filled once, with the grammar.
  std::vector<CCommand*> m_Sequences;
  // The names of the elements the matcher compares with words (neither string nor
  // identifier elements), numbered with the grammar; each element holds its number.
  CLiteralTable m_Literals;

  // The descriptor fields and the members holding them (the registry checks them).
  GNX_MEMBERS(CAnyLanguage);
};

}  // namespace gnx
