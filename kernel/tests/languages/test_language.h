// A tiny language for the language tests: rules given as a table, one recording
// handler for all of them, and lexical rules switched on per test ("//" line comments,
// "/* */" block comments, ";" ending statements, "'" as a second string quote).
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "gnx/language.h"
#include "gnx/language_context.h"
#include "gnx/query.h"
#include "object_fixture.h"
#include "platform/utf16.h"

namespace gnx::testing {

// A null text turns into a visible word, because building a std::string from a null pointer is
// undefined.
inline std::string Utf8(const char16_t* text) { return text ? platform::ToUtf8(text) : std::string("(null)"); }
inline std::u16string Wide(const std::string& text) { return platform::FromUtf8(text); }

// Records every call it gets; OnCheck refuses the words in refuse and flags the words
// in flag with StyleError.
class TRecorder : public CLanguageEvent {
 public:
  struct TCall {
    std::string what;  // "execute", "terminate", "check"
    std::string text;
    int32_t current;   // the query's current word index during the call
  };
  struct TRange {
    int32_t start, end;
    TStyle style;
  };

  bool OnExecute(CQuery* query, const char16_t* text) override {
    // The call is recorded before anything can throw or stop, so a failing call still shows up in
    // m_Calls.
    m_Calls.push_back({"execute", Utf8(text), query->GetWordIndex()});
    if (m_ContextAt == Utf8(text)) m_Contexts.push_back(query->GetContext());
    // Throws a std::string, which a handler for std::exception would not catch.
    if (m_ThrowAt == Utf8(text)) throw std::string("handler error");
    return Utf8(text) != m_StopExecuteAt;
  }
  bool OnTerminate(CQuery* query, const char16_t* text) override {
    m_Calls.push_back({"terminate", Utf8(text), query->GetWordIndex()});
    return true;
  }
  bool OnCheck(CQuery* query, const char16_t* text, TStyle& style) override {
    m_Calls.push_back({"check", Utf8(text), query->GetWordIndex()});
    // Throws before the flags are looked at, so style keeps the caller's value.
    if (m_ThrowAtCheck == Utf8(text)) throw std::string("check error");
    // Flagging and refusing are independent: a word in both lists gets StyleError and is refused
    // as well. For other words style stays as it came in.
    for (const std::string& w : m_Flag)
      if (w == Utf8(text)) style = StyleError;
    for (const std::string& w : m_Refuse)
      if (w == Utf8(text)) return false;
    return true;
  }
  void OnHighlight(CQuery*, int32_t start, int32_t end, TStyle style) override {
    // Ranges have a list of their own, so Count and Texts do not see highlighting.
    m_Ranges.push_back({start, end, style});
  }

  int Count(const std::string& what) const {
    int n = 0;
    for (const TCall& c : m_Calls) n += c.what == what;
    return n;
  }
  // Keeps the order of the calls and any repeated texts.
  std::vector<std::string> Texts(const std::string& what) const {
    std::vector<std::string> out;
    for (const TCall& c : m_Calls)
      if (c.what == what) out.push_back(c.text);
    return out;
  }

  std::vector<TCall> m_Calls;
  std::vector<TRange> m_Ranges;
  std::vector<std::string> m_Refuse, m_Flag;
  std::string m_StopExecuteAt, m_ThrowAt, m_ThrowAtCheck, m_ContextAt;
  // Borrowed pointers: the recorder stores them and never frees them.
  std::vector<CLanguageContext*> m_Contexts;
};

struct TRuleSpec {
  // Not explicit, so a braced pair such as {"Id", ""} in a rule list becomes a spec without string
  // flag or message.
  TRuleSpec(std::string name, std::string rule, bool isString = false, std::string need = "",
            std::string incorrect = "")
      : name(std::move(name)), rule(std::move(rule)), isString(isString), need(std::move(need)),
        incorrect(std::move(incorrect)) {}
  std::string name;
  std::string rule;
  bool isString;
  std::string need, incorrect;  // AddMessage when need is not empty
};

class TTestLanguage : public CAnyLanguage {
 public:
  explicit TTestLanguage(std::vector<TRuleSpec> rules = {}) : m_Rules(std::move(rules)) {}
  TTestLanguage(std::initializer_list<TRuleSpec> rules) : m_Rules(rules) {}

  // Lexical switches.
  bool m_LineComments = false, m_BlockComments = false, m_Semicolons = false, m_SingleQuotes = false;
  bool m_PlainCharacters = false;  // every character but the markers' is plain
  bool m_HashIsTheSymbol = false;  // "#" is the only symbol
  bool m_Terminate = true;
  bool m_CaseSensitive = false;

  // Every command gets the address of this member, so the calls of all rules land in one list, in
  // the order they happen.
  TRecorder m_Handler;
  int m_Prepares = 0, m_EndQueries = 0, m_Contexts = 0;
  std::vector<std::string> m_Comments, m_Terminations;
  CQueryContext* m_CheckedNode = nullptr;
  std::vector<TRuleSpec> m_Rules;

  // The protected engine, for tests.
  using CAnyLanguage::AddElement;
  using CAnyLanguage::FindRule;
  using CAnyLanguage::IsKeyword;
  using CAnyLanguage::IsEqual;
  using CAnyLanguage::ParseRule;
  using CAnyLanguage::PrepareGrammar;
  // Passes no highlight handler and the empty range 0 to 0. The base is named explicitly because
  // these overloads hide its Tokenize; without that the longer one would call itself forever.
  void Tokenize(CQuery* query) { CAnyLanguage::Tokenize(query, nullptr, 0, 0); }
  void Tokenize(CQuery* query, CLanguageEvent* onHighlight, int32_t from, int32_t to) {
    CAnyLanguage::Tokenize(query, onHighlight, from, to);
  }

 protected:
  void DoPrepare() override {
    ++m_Prepares;
    // All commands go in before the first message, so a message may name a rule from anywhere in
    // the table.
    for (const TRuleSpec& r : m_Rules) AddCommand(CString(r.name.c_str()), CString(r.rule.c_str()), &m_Handler, r.isString);
    for (const TRuleSpec& r : m_Rules)
      if (!r.need.empty()) AddMessage(CString(r.name.c_str()), CString(r.need.c_str()), CString(r.incorrect.c_str()));
  }
  void DoEndQuery() override { ++m_EndQueries; }
  void DoComment(CQuery*, const char16_t* text) override { m_Comments.push_back(Utf8(text)); }
  bool DoTerminate(CQuery*, const char16_t* error) override {
    m_Terminations.push_back(Utf8(error));
    return m_Terminate;
  }
  bool IsCaseSensitive() override { return m_CaseSensitive; }
  bool IsNextCommand(const char16_t* word, int32_t& value) override {
    // Only the exact word ";" counts; ";;" goes on to the base. The second unit is read only after
    // the first matched, so an empty word is not read past its zero.
    return m_Semicolons && word[0] == u';' && !word[1] ? (value = 1, true) : CAnyLanguage::IsNextCommand(word, value);
  }
  bool IsBeginString(CQuery* query, const char16_t* at, int32_t& length) override {
    if (m_SingleQuotes && *at == u'\'') return (length = 1, true);
    return CAnyLanguage::IsBeginString(query, at, length);
  }
  bool IsEndString(CQuery* query, const char16_t* at, int32_t& length) override {
    // Says yes at any single quote without asking which quote opened the string. The tokenizer
    // tests still expect "it's" in double quotes to stay one word, so pairing the quotes is up to
    // the caller.
    if (m_SingleQuotes && *at == u'\'') return (length = 1, true);
    return CAnyLanguage::IsEndString(query, at, length);
  }
  bool IsLineComment(const char16_t* at, int32_t& length) override {
    // length is the width of the marker, and at[1] is read only once at[0] is a slash, which keeps
    // the look-ahead within the zero-terminated text.
    if (m_LineComments && at[0] == u'/' && at[1] == u'/') return (length = 2, true);
    return CAnyLanguage::IsLineComment(at, length);
  }
  bool IsBeginComment(const char16_t* at, int32_t& length) override {
    if (m_BlockComments && at[0] == u'/' && at[1] == u'*') return (length = 2, true);
    return CAnyLanguage::IsBeginComment(at, length);
  }
  bool IsEndComment(const char16_t* at, int32_t& length) override {
    if (m_BlockComments && at[0] == u'*' && at[1] == u'/') return (length = 2, true);
    return CAnyLanguage::IsEndComment(at, length);
  }
  // With the switch on, "," and "+" lose their role: "a,b#c+d" splits into "a,b", "#" and "c+d".
  bool IsSymbol(char16_t c) override { return m_HashIsTheSymbol ? c == u'#' : CAnyLanguage::IsSymbol(c); }
  bool IsPlainCharacter(char16_t c) override {
    // Leaves out the first unit of every marker the switches can turn on, whichever are on. A new
    // marker above needs its first unit here too, or it could be read as plain.
    return m_PlainCharacters && c != u'"' && c != u'\'' && c != u'/' && c != u'*';
  }
  CLanguageContext* CreateContext() override {
    ++m_Contexts;
    return CAnyLanguage::CreateContext();
  }
  bool DoCheckQuery(CQuery*, CQueryContext& node) override {
    // Each call overwrites the pointer, so it shows the last node checked; the node is not owned.
    m_CheckedNode = &node;
    return true;
  }
};

// The kernel of the object tests with a heap big enough for long texts.
class LanguageTest : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    m_Big = new CSmallObjectCache;
    // A failed assertion returns before the swap below, leaving the kernel on its first cache.
    // TearDown still runs then and frees m_Big.
    ASSERT_TRUE(m_Big->Initialize(64 << 20));
    g_KernelState->m_ObjectCache = m_Big;
  }
  void TearDown() override {
    // The first cache goes back before m_Big is deleted, so the kernel state never points to a
    // freed heap. Queries and languages local to a test body are already gone by now.
    g_KernelState->m_ObjectCache = m_Cache;
    delete m_Big;
    KernelTest::TearDown();
  }

  // The counted words as "text@position", a "c:" or "s:" in front of comment and
  // string words and a "!" after words that end a statement, joined by " | ".
  static std::string Describe(const CQuery& query) {
    std::string out;
    for (int32_t i = 0; i < query.GetWordCount(); ++i) {
      const CQuery::TWord& w = query.GetWords()[i];
      if (i) out += " | ";
      if (w.IsComment) out += "c:";
      if (w.IsString) out += "s:";
      // An empty word shows as its position alone: "a;b" with semicolons on gives "a@0 | ;@1! |
      // b@2 | @3!". A string word still carries its opening quote.
      out += Utf8(w.Text) + "@" + std::to_string(w.Position);
      if (w.EndsStatement) out += "!";
    }
    return out;
  }

  CSmallObjectCache* m_Big = nullptr;
};

}  // namespace gnx::testing
