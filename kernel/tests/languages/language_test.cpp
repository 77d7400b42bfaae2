#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gnx/language.h"
#include "gnx/query.h"
#include "gnx/regex.h"
#include "gnxsys/exception.h"
#include "gnx/testing/sink_capture.h"
#include "test_language.h"

namespace gnx {
namespace {

using testing::TRecorder;
using testing::TRuleSpec;
using testing::TTestLanguage;
using testing::Utf8;
using testing::Wide;
using LanguageTest = testing::LanguageTest;

std::vector<TRuleSpec> Sentences() { return {{"", "A | B C"}}; }

TEST_F(LanguageTest, EmptyTextDoesNothing) {
  TTestLanguage language(Sentences());
  CQuery query(u"", false);
  query.GetError()->SetBuffer(u"kept");
  language.RunQuery(&query);
  EXPECT_EQ(language.m_Prepares, 0);
  EXPECT_EQ(language.m_EndQueries, 0);
  EXPECT_EQ(Utf8(query.GetError()->GetBuffer()), "kept");
  CQueryContext* node = reinterpret_cast<CQueryContext*>(&query);  // never looked at
  EXPECT_FALSE(language.CheckQuery(&query, *node));
  EXPECT_EQ(language.m_CheckedNode, nullptr);
}

TEST_F(LanguageTest, GrammarWithoutStartRuleRaises) {
  TTestLanguage language({{"Only", "x"}});
  CQuery query(u"x", false);
  testing::SinkCapture sink;
  EXPECT_THROW(language.RunQuery(&query), gnxsys::CException);
  EXPECT_NE(sink.Output().find("internal.gnx.CAnyLanguage.Prepare_Initialize.intialization_fail: Default command not found"),
            std::string::npos);
  // The regular expressions engine has no grammar of its own.
  CGNXRegEx regex;
  EXPECT_THROW(regex.RunQuery(&query), gnxsys::CException);
}

TEST_F(LanguageTest, HighlightWithoutHandlerRaises) {
  TTestLanguage language(Sentences());
  CQuery query(u"A", false);
  testing::SinkCapture sink;
  EXPECT_THROW(language.HighlightQuery(&query, nullptr, 0, 0, true), gnxsys::CException);
  EXPECT_NE(sink.Output().find("internal.gnx.CAnyLanguage.HighlightQuery.bad_parameter: Parameter 'OnHighlight' is eqal zero"),
            std::string::npos);
}

TEST_F(LanguageTest, FirstFailingStatementStopsTheRun) {
  for (bool stop : {true, false}) {
    TTestLanguage language(Sentences());
    language.m_Semicolons = true;
    language.m_Terminate = stop;
    CQuery query(u"A C ; C ; B C ; D", false);
    language.RunQuery(&query);
    EXPECT_EQ(Utf8(query.GetError()->GetBuffer()), "ERROR: 'C' is unknown identifier");
    // Once the query holds an error, later statements' errors are not computed.
    EXPECT_EQ(language.m_Terminations, std::vector<std::string>{"ERROR: 'C' is unknown identifier"});
    std::vector<std::string> executed = stop ? std::vector<std::string>{"A", "C"} : std::vector<std::string>{"A", "C", "B", "C"};
    EXPECT_EQ(language.m_Handler.Texts("execute"), executed) << stop;
    EXPECT_EQ(language.m_EndQueries, 1);
    EXPECT_GE(query.GetWorkTime(), 0.0);
  }
}

TEST_F(LanguageTest, MessagesOfRules) {
  TTestLanguage language({{"", "SET Id"}, {"Id", "", false, "need", ""}, {"Kind", "", false, "need", "wrong"}});
  language.PrepareGrammar();
  CCommand* id = language.FindRule(CString(u"Id"));
  CCommand* kind = language.FindRule(CString(u"KIND"));  // by the tables' case rule
  ASSERT_TRUE(id && kind);
  EXPECT_EQ(Utf8(id->GetHint()->GetBuffer()), "need");
  EXPECT_EQ(Utf8(id->GetMessage()->GetBuffer()), "need");
  EXPECT_EQ(Utf8(kind->GetHint()->GetBuffer()), "need");
  EXPECT_EQ(Utf8(kind->GetMessage()->GetBuffer()), "wrong");
  CCommand* start = language.FindRule(CString());
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(Utf8(start->GetHint()->GetBuffer()), "Syntax error");
}

TEST_F(LanguageTest, ExecuteThenTerminatePassOverTheMatchedWords) {
  TTestLanguage language({{"", "A B C"}});
  CQuery query(u"A B C", false);
  language.m_Handler.m_StopExecuteAt = "B";
  language.RunQuery(&query);
  std::vector<std::string> order;
  for (const TRecorder::TCall& c : language.m_Handler.m_Calls)
    if (c.what != "check") order.push_back(c.what + " " + c.text + " @" + std::to_string(c.current));
  // While a word is handled the current word is already the next one; a false result
  // ends only its own pass; the current word goes back to where the passes began.
  EXPECT_EQ(order, (std::vector<std::string>{"execute A @1", "execute B @2", "terminate A @1", "terminate B @2",
                                             "terminate C @3"}));
  EXPECT_EQ(query.GetWordIndex(), 3);
}

TEST_F(LanguageTest, CommentsOfAcceptedStatementsGoToDoComment) {
  TTestLanguage language(Sentences());
  language.m_LineComments = true;
  language.m_Semicolons = true;
  CQuery query(u"B //one\nC ; C //two\n", false);
  language.m_Terminate = false;
  language.RunQuery(&query);
  EXPECT_EQ(language.m_Comments, std::vector<std::string>{"one"});
  EXPECT_EQ(language.m_Handler.Texts("execute"), (std::vector<std::string>{"B", "C"}));
}

TEST_F(LanguageTest, GrammarWithoutKeywordsIsBuiltOnce) {
  TTestLanguage language({{"", "Id"}, {"Id", ""}});
  for (int run = 0; run < 3; ++run) {
    CQuery query(u"name", false);
    language.RunQuery(&query);
    EXPECT_TRUE(query.GetError()->IsEmpty());
  }
  EXPECT_EQ(language.m_Prepares, 1);
  EXPECT_EQ(language.m_EndQueries, 3);
}

TEST_F(LanguageTest, OneContextPerStatement) {
  TTestLanguage language({{"", "A B"}});
  language.m_Semicolons = true;
  language.m_Handler.m_ContextAt = "A";
  language.m_Handler.m_StopExecuteAt = "";
  CQuery query(u"A B ; A B", false);
  language.RunQuery(&query);
  ASSERT_EQ(language.m_Handler.m_Contexts.size(), 2u);
  EXPECT_EQ(language.m_Contexts, 2);  // one made per statement
  ASSERT_NE(language.m_Handler.m_Contexts[1], nullptr);
  EXPECT_EQ(language.m_Handler.m_Contexts[1]->GetOwnerObject(), &query);
  EXPECT_EQ(query.GetContext(), language.m_Handler.m_Contexts[1]);  // the same until the next statement
  EXPECT_EQ(language.m_Contexts, 2);
}

TEST_F(LanguageTest, HandlerErrorsPassOutAndTheLanguageRunsAgain) {
  TTestLanguage language({{"", "A B"}});
  language.m_Handler.m_ThrowAt = "A";
  CQuery query(u"A B", false);
  EXPECT_THROW(language.RunQuery(&query), std::string);
  language.m_Handler.m_ThrowAt.clear();
  language.m_Handler.m_ThrowAtCheck = "B";
  EXPECT_THROW(language.RunQuery(&query), std::string);
  language.m_Handler.m_ThrowAtCheck.clear();
  m_Big->CollectGarbage();  // nothing the failed runs left behind may be taken from under the next one
  language.RunQuery(&query);
  EXPECT_TRUE(query.GetError()->IsEmpty());
}

// The matcher keeps its markers from run to run: a run that a handler's error ends deep
// in a recursive rule leaves none of them entered, so the runs after it match as the
// first run of a new language does.
TEST_F(LanguageTest, RunsAfterAnErrorDeepInARecursiveRuleMatchAsAFreshLanguage) {
  const std::vector<TRuleSpec> rules{{"", "A R B"}, {"R", "[R x] | y"}};
  const char16_t* const texts[] = {u"A y x x B", u"A y B", u"A y x", u"A x B", u"A y x x x B"};
  TTestLanguage used(rules);
  used.m_Handler.m_ThrowAtCheck = "x";
  CQuery failing(u"A y x x B", false);
  EXPECT_THROW(used.RunQuery(&failing), std::string);
  used.m_Handler.m_ThrowAtCheck.clear();
  m_Big->CollectGarbage();
  for (const char16_t* text : texts) {
    TTestLanguage fresh(rules);
    CQuery expected(text, false), again(text, false);
    fresh.RunQuery(&expected);
    used.RunQuery(&again);
    EXPECT_EQ(Utf8(again.GetError()->GetBuffer()), Utf8(expected.GetError()->GetBuffer())) << Utf8(text);
  }
}

TEST_F(LanguageTest, CheckQueryRunsTheExecutePassAndHandsOnTheNode) {
  TTestLanguage language(Sentences());
  CQuery query(u"B C", false);
  alignas(8) unsigned char storage[16] = {};
  CQueryContext& node = *reinterpret_cast<CQueryContext*>(storage);  // passed on, never read
  EXPECT_TRUE(language.CheckQuery(&query, node));
  EXPECT_EQ(language.m_CheckedNode, &node);
  EXPECT_EQ(language.m_Handler.Count("execute"), 2);
  EXPECT_EQ(language.m_Handler.Count("terminate"), 0);
  CQuery failing(u"C", false);
  EXPECT_FALSE(language.CheckQuery(&failing, node));
  EXPECT_EQ(Utf8(failing.GetError()->GetBuffer()), "ERROR: 'C' is unknown identifier");
}

TEST_F(LanguageTest, LexicalHighlightReportsEveryWordOfTheRange) {
  TTestLanguage language({{"", "SET Id"}, {"Id", ""}});
  language.m_LineComments = true;
  CQuery query(u"//lead\nSET x , \"s\" //c\n", false);
  TRecorder highlight;
  language.HighlightQuery(&query, &highlight, 0, 0, true);
  std::vector<std::string> ranges;
  for (const TRecorder::TRange& r : highlight.m_Ranges)
    ranges.push_back(std::to_string(r.start) + "-" + std::to_string(r.end) + ":" + std::to_string(r.style));
  // SET@6 (it opens at the line end), x@11, ","@13, "s"@15 with both quotes, c@19 (a
  // line comment's marker is no block marker); the leading comment is not reported.
  EXPECT_EQ(ranges, (std::vector<std::string>{"6-9:1", "11-12:0", "13-14:6", "15-18:4", "19-20:8"}));
}

TEST_F(LanguageTest, HighlightMarksTheErrorRangeOfAFailedStatement) {
  TTestLanguage language({{"", "SET Id"}, {"Id", ""}});
  CQuery query(u"SET SET more words", false);
  TRecorder highlight;
  language.HighlightQuery(&query, &highlight, 0, 0, false);
  ASSERT_EQ(highlight.m_Ranges.size(), 2u);
  EXPECT_EQ(highlight.m_Ranges[0].start, 0);
  EXPECT_EQ(highlight.m_Ranges[0].style, CLanguageEvent::StyleKeyword);
  // From the farthest word to the end of the word before the range's last one.
  EXPECT_EQ(highlight.m_Ranges[1].start, 4);
  EXPECT_EQ(highlight.m_Ranges[1].end, 18);
  EXPECT_EQ(highlight.m_Ranges[1].style, CLanguageEvent::StyleError);
  EXPECT_EQ(Utf8(query.GetError()->GetBuffer()), "ERROR: 'SET' is unknown identifier");
}

TEST_F(LanguageTest, HighlightGoesOnAfterAHandlerError) {
  TTestLanguage language({{"", "A B"}});
  language.m_Handler.m_ThrowAtCheck = "B";
  CQuery query(u"A B", false);
  TRecorder highlight;
  language.HighlightQuery(&query, &highlight, 0, 0, false);
  EXPECT_EQ(highlight.m_Ranges.size(), 2u);  // both words, as for an accepted statement
}

// Random statements over a grammar with recursion, strings, comments and statement
// ends: every run ends, with one of the error forms or none.
TEST_F(LanguageTest, RandomTextsRunAndHighlight) {
  const char* vocabulary[] = {"SET", "x", "y", "(", ")", ";", ",", "\"s t\"", "\"open", "//c\n", "/*b*/", "~", "[", "]", "\n"};
  std::mt19937 random(4103);
  for (int round = 0; round < 400; ++round) {
    TTestLanguage language({{"", "SET Item [Items] | E"}, {"Items", ", Item [Items]"}, {"Item", "Id | Text | E"},
                            {"E", "( [E] ) | y"}, {"Id", ""}, {"Text", "", true}});
    language.m_LineComments = language.m_BlockComments = language.m_Semicolons = true;
    language.m_Terminate = random() % 2;
    std::string text;
    for (int n = static_cast<int>(random() % 40); n > 0; --n) text += std::string(vocabulary[random() % 15]) + " ";
    std::u16string wide = Wide(text);
    CQuery query(wide.c_str(), false);
    language.RunQuery(&query);
    std::string error = Utf8(query.GetError()->GetBuffer());
    ASSERT_TRUE(error.empty() || error.rfind("ERROR: ", 0) == 0) << text;
    TRecorder highlight;
    language.HighlightQuery(&query, &highlight, static_cast<int32_t>(random() % 20), static_cast<int32_t>(random() % 60),
                            random() % 2);
    for (const TRecorder::TRange& r : highlight.m_Ranges) {
      ASSERT_LE(r.start, r.end) << text;
      ASSERT_LE(r.start, static_cast<int32_t>(wide.size())) << text;
    }
  }
}

// Nesting grows with the text, not with the thread's stack.
TEST_F(LanguageTest, DeeplyNestedTextsMatchWithoutRecursion) {
  struct TCase {
    std::vector<TRuleSpec> rules;
    std::string open, close;
    int depth;
  };
  const TCase cases[] = {
      {{{"", "L"}, {"L", "x [L]"}}, "x ", "", 20000},
      {{{"", "E"}, {"E", "( [E] )"}}, "(", ")", 10000},
  };
  for (const TCase& c : cases) {
    TTestLanguage language(c.rules);
    std::string text;
    for (int i = 0; i < c.depth; ++i) text += c.open;
    for (int i = 0; i < c.depth; ++i) text += c.close;
    std::u16string wide = Wide(text);
    CQuery query(wide.c_str(), false);
    language.RunQuery(&query);
    EXPECT_TRUE(query.GetError()->IsEmpty()) << Utf8(query.GetError()->GetBuffer());
    EXPECT_EQ(language.m_Handler.Count("execute"), 2 * c.depth - (c.close.empty() ? c.depth : 0));
    // Cut short, the same text fails cleanly.
    std::u16string cut = wide.substr(0, wide.size() - 1);
    CQuery truncated(cut.c_str(), false);
    language.RunQuery(&truncated);
    if (!c.close.empty()) {
      EXPECT_FALSE(truncated.GetError()->IsEmpty());
    }
  }
}

}  // namespace
}  // namespace gnx
