#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "gnx/command.h"
#include "gnx/literal_table.h"
#include "gnx/query.h"
#include "test_language.h"

namespace gnx {
namespace {

using testing::TRuleSpec;
using testing::TTestLanguage;
using testing::Utf8;
using testing::Wide;
using GrammarTest = testing::LanguageTest;

struct TGrammarCase {
  std::vector<TRuleSpec> rules;
  const char* input;
  bool accepted;          // the statement's words reached the execute pass
  const char* recorded;   // the hint, or "message:" and the message; "" for none
  const char* farthest;
  const char* error;      // the query's error text afterwards
};

TEST_F(GrammarTest, StatementsAgainstRules) {
  const char* kNone = "";
  const TGrammarCase cases[] = {
      // Alternatives: after A has matched, B is not tried.
      {{{"", "A | B C"}}, "A C", true, kNone, "", ""},
      {{{"", "A | B C"}}, "B C", true, kNone, "", ""},
      {{{"", "A | B C"}}, "C", false, "'C' this identifier is waiting", "C", "ERROR: 'C' is unknown identifier"},
      {{{"", "A | B C"}}, "A B C", false, "'C' this identifier is waiting", "B", "ERROR: 'B' is unknown identifier"},
      // An optional group, and the hint of its first missing element.
      {{{"", "A [B] C"}}, "A C", true, kNone, "", ""},
      {{{"", "A [B] C"}}, "A B C", true, kNone, "", ""},
      {{{"", "A [B] C"}}, "A D", false, "'B' this identifier is waiting", "D", "ERROR: 'D' is unknown identifier"},
      // The end of the statement stops the walk before the group is tried.
      {{{"", "A [B]"}}, "A", true, kNone, "", ""},
      {{{"", "A [B] C"}}, "A", false, "'C' this identifier is waiting", "", "ERROR: 'C' this identifier is waiting"},
      // A rule that refers to itself expands again only after a consumed word.
      {{{"", "R"}, {"R", "[R x] | y"}}, "y", true, kNone, "", ""},
      {{{"", "R"}, {"R", "[R x] | y"}}, "y x", true, kNone, "", ""},
      {{{"", "R"}, {"R", "[R x] | y"}}, "y x x", false, kNone, "x", "ERROR: 'x' is unknown identifier"},
      // Literal words are keywords, refused by identifiers; "~" keeps a word out.
      {{{"", "SET Id"}, {"Id", ""}, {"Other", "NAME"}}, "SET foo", true, kNone, "", ""},
      {{{"", "SET Id"}, {"Id", ""}, {"Other", "NAME"}}, "SET NAME", false, "'Id' this identifier is waiting", "NAME",
       "ERROR: 'NAME' is unknown identifier"},
      {{{"", "SET Id"}, {"Id", ""}, {"Other", "~NAME"}}, "SET NAME", true, kNone, "", ""},
      {{{"", "SET Id"}, {"Id", ""}}, "SET ,", false, "'Id' this identifier is waiting", ",", "ERROR: ',' is unknown identifier"},
      // A failure at the end of the text gives the hint alone; messages replace hints.
      {{{"", "SET Id"}, {"Id", "", false, "need a name", ""}}, "SET", false, "need a name", "", "ERROR: need a name"},
      {{{"", "SET Id"}, {"Id", "", false, "need a name", "bad %S name"}}, "SET bad", false, "message:bad %S name", "",
       "ERROR: bad %S name"},
      {{{"", "SET Id"}, {"Id", "", false, "need a name", ""}}, "SET bad", false, "message:need a name", "",
       "ERROR: need a name"},
      // A refused word is not matched: the hint, then the unknown word.
      {{{"", "SET Id"}, {"Id", "", false, "need a name", ""}}, "SET no", false, "need a name", "no",
       "ERROR: 'no' is unknown identifier"},
      // Strings take string words only.
      {{{"", "SAY Text"}, {"Text", "", true}}, "SAY \"hi\"", true, kNone, "", ""},
      {{{"", "SAY Text"}, {"Text", "", true}}, "SAY hi", false, "'Text' this identifier is waiting", "hi",
       "ERROR: 'hi' is unknown identifier"},
      // A stray "]" ends the rule text; "~" makes notation literal.
      {{{"", "X ]Y"}}, "X", true, kNone, "", ""},
      {{{"", "X ]Y"}}, "X Y", false, kNone, "Y", "ERROR: 'Y' is unknown identifier"},
      {{{"", "~[ a ~] ~| ~~"}}, "[ a ] | ~", true, kNone, "", ""},
      {{{"", "[A] | B C"}}, "B C", true, kNone, "", ""},
      {{{"", "[A] | B C"}}, "A C", true, kNone, "", ""},
      {{{"", "<a/>"}}, "< a / >", true, kNone, "", ""},
      // One rule's sequence reached through several copies, one inside another rule.
      {{{"", "P Q"}, {"P", "a b"}, {"Q", "P c"}}, "a b a b c", true, kNone, "", ""},
      {{{"", "P Q"}, {"P", "a b"}, {"Q", "P c"}}, "a b a c", false, "'b' this identifier is waiting", "c",
       "ERROR: 'c' is unknown identifier"},
  };
  for (const TGrammarCase& c : cases) {
    TTestLanguage language(c.rules);
    language.m_Handler.m_Refuse = {"no"};
    language.m_Handler.m_Flag = {"bad"};
    std::u16string text = Wide(c.input);
    CQuery query(text.c_str(), false);
    language.RunQuery(&query);
    std::string what = std::string("rules '") + c.rules[0].rule + "' input '" + c.input + "'";
    EXPECT_EQ(language.m_Handler.Count("execute") > 0, c.accepted) << what;
    std::string recorded = query.GetErrorHint() ? Utf8(query.GetErrorHint()) : "";
    if (!query.GetErrorMessage().IsEmpty()) recorded = "message:" + Utf8(query.GetErrorMessage().GetBuffer());
    EXPECT_EQ(recorded, c.recorded) << what;
    ASSERT_NE(query.GetErrorWord(), nullptr) << what;
    EXPECT_EQ(Utf8(query.GetErrorWord()->Text), c.farthest) << what;
    EXPECT_EQ(Utf8(query.GetError()->GetBuffer()), c.error) << what;
  }
}

// A literal and a word compare as the kernel's texts do, ignoring case, whatever their
// first or later characters: ASCII, Latin-1 and Cyrillic letters of both cases, digits,
// symbols.
TEST_F(GrammarTest, LiteralsCompareWithWordsIgnoringCase) {
  TTestLanguage language({{"", "x"}});
  std::vector<char16_t> firsts = {0, u'0', u'<', u'@', u'[', u'_', u'`', u'{', 0x7F, 0xC0, 0xD7, 0xE0, 0xF7, 0xFF, 0x178};
  for (char16_t c = u'A'; c <= u'Z'; ++c) firsts.insert(firsts.end(), {c, static_cast<char16_t>(c + 0x20)});
  for (char16_t c = 0x400; c <= 0x45F; c += 7) firsts.push_back(c);
  for (char16_t a : firsts) {
    for (char16_t b : firsts) {
      for (const char16_t* rest : {u"", u"bc"}) {
        // The pair first, or after starts equal but for case, in ASCII or beyond.
        const std::pair<const char16_t*, const char16_t*> leads[] = {{u"", u""}, {u"qZ", u"Qz"}, {u"\u0416", u"\u0436"}};
        for (const auto& lead : leads) {
          std::u16string literal = lead.first + (a ? std::u16string(1, a) + rest : u"");
          std::u16string word = lead.second + (b ? std::u16string(1, b) + u"BC" : u"");
          const char16_t* l = literal.c_str();
          const char16_t* w = word.c_str();
          ASSERT_EQ(language.IsEqual(l, w), CString::IsEqual(l, w, false)) << Utf8(l) << " / " << Utf8(w);
        }
      }
    }
  }
}

// The matcher compares words with literals by their numbers where both have one: two
// texts get the same number exactly when they compare equal, and a text outside ASCII
// gets none. Then whole statements: literals take the words of either case, and no
// other words.
TEST_F(GrammarTest, LiteralNumbersAgreeWithTheComparison) {
  TTestLanguage language({{"", "x"}});
  std::vector<std::u16string> texts = {u"",     u"0",    u"<",      u"@",      u"`",      u"[",       u"{",
                                       u"_",    u"\x7F", u"\u00C0", u"\u0416", u"\u0436", u"a\u0416", u"name",
                                       u"NAME", u"Name", u"nam",    u"names",  u"gxm_a"};
  for (char16_t c = u'A'; c <= u'Z'; ++c)
    texts.insert(texts.end(), {std::u16string(1, c), std::u16string(1, c + 0x20)});
  CLiteralTable table;
  std::vector<uint32_t> numbers;
  for (const std::u16string& text : texts) numbers.push_back(table.Add(text.c_str()));
  for (size_t l = 0; l < texts.size(); ++l) {
    const bool ascii = std::all_of(texts[l].begin(), texts[l].end(), [](char16_t c) { return c < 0x80; });
    ASSERT_EQ(numbers[l] != CLiteralTable::kUnknown, ascii) << Utf8(texts[l].c_str());
    for (size_t w = 0; w < texts.size(); ++w) {
      const uint32_t word = table.Find(texts[w].c_str());
      if (numbers[l] == CLiteralTable::kUnknown || word == CLiteralTable::kUnknown) continue;
      ASSERT_EQ(numbers[l] == word, language.IsEqual(texts[l].c_str(), texts[w].c_str()))
          << Utf8(texts[l].c_str()) << " / " << Utf8(texts[w].c_str());
    }
  }
  EXPECT_EQ(table.Find(u"other"), CLiteralTable::kNone);

  const std::pair<const char*, bool> statements[] = {
      {"begin X_y END", true},  {"BEGIN x_Y end", true}, {"Begin x_Y", false},          {"begins x_Y end", false},
      {"begin x_Z end", false}, {"begin x_Y en", false}, {"begin x_\u0416 end", false}, {"b\u0416gin x_Y end", false}};
  for (const auto& [input, accepted] : statements) {
    TTestLanguage words({{"", "BEGIN x_Y end"}});
    std::u16string text = Wide(input);
    CQuery query(text.c_str(), false);
    words.RunQuery(&query);
    EXPECT_EQ(words.m_Handler.Count("execute") > 0, accepted) << input;
  }
}

TEST_F(GrammarTest, StylesAndHandlersOfMatchedWords) {
  TTestLanguage language({{"", "SET Id"}, {"Id", ""}});
  language.m_Handler.m_Flag = {"bad"};
  CQuery query(u"SET bad", false);
  language.RunQuery(&query);
  const CQuery::TWord* w = query.GetWords();
  EXPECT_EQ(w[1].Style, CLanguageEvent::StyleError);  // OnCheck's style stays on the word
  EXPECT_EQ(w[1].LexicalStyle, CLanguageEvent::StyleNormal);
  EXPECT_EQ(w[0].Event, &language.m_Handler);
  EXPECT_EQ(w[1].Event, &language.m_Handler);
  EXPECT_EQ(query.GetDefaultEvent(), &language.m_Handler);
}

TEST_F(GrammarTest, CopiesOfARuleShareItsSequence) {
  TTestLanguage language(std::vector<TRuleSpec>{{"", "x"}});
  language.PrepareGrammar();
  auto* rule = new CCommand(CString(u"Pair"), CString(u"a b"), nullptr);
  auto* first = new CCommand;
  auto* second = new CCommand;
  first->CopyRule(rule);
  second->CopyRule(rule);
  language.ParseRule(rule, rule->GetRule()->GetBuffer());
  ASSERT_EQ(rule->GetChildCount(), 2u);
  EXPECT_EQ(first->GetChildren(), rule->GetChildren());
  EXPECT_EQ(second->GetChildCount(), 2u);
  EXPECT_EQ(Utf8(second->GetChild(1)->GetName()->GetBuffer()), "b");
  EXPECT_TRUE(language.IsKeyword(u"a"));
  EXPECT_TRUE(language.IsKeyword(u"B"));  // the tables ignore case by default
}

TEST_F(GrammarTest, RuleTextsIntoElements) {
  struct TCase {
    const char* rule;
    const char* elements;  // kind and name of each element, groups in parentheses
  };
  const TCase cases[] = {
      {"A | B C", "1A 1B 2C"},
      {"A [B] C", "2A 3(2B) 2C"},
      {"A | [B C] | D", "1A 1(2B 2C) 1D"},
      {"[R x] | y", "1(2R 2x) 1y"},
      {"X ]Y", "2X"},
      {"~[ ~] ~| ~~ ~KEY", "2[ 2] 2| 2~ 2KEY"},
      {"</a>;", "2< 2/ 2a 2> 2;"},
      {"a~ b", "2a 2b"},      // whitespace cancels a waiting "~"
      {"[[[a", "3(3(3(2a)))"},  // groups left open end with the text
  };
  for (const TCase& c : cases) {
    TTestLanguage language(std::vector<TRuleSpec>{{"", "x"}});
    language.PrepareGrammar();
    CCommand target;
    language.ParseRule(&target, Wide(c.rule).c_str());
    // Walks the tree without recursion: a stack of (command, next child).
    std::string out;
    std::vector<std::pair<CCommand*, uint32_t>> stack{{&target, 0}};
    while (!stack.empty()) {
      auto& [command, next] = stack.back();
      if (next == command->GetChildCount()) {
        stack.pop_back();
        if (!stack.empty()) out += ")";
        continue;
      }
      CCommand* element = command->GetChild(next++);
      if (!out.empty() && out.back() != '(') out += " ";
      out += std::to_string(element->GetKind());
      if (element->GetName()->IsEmpty()) {
        out += "(";
        stack.push_back({element, 0});
      } else {
        out += Utf8(element->GetName()->GetBuffer());
      }
    }
    EXPECT_EQ(out, c.elements) << c.rule;
  }
}

TEST_F(GrammarTest, MarkersListTheRulesEnteredNewestFirst) {
  CCommand a, b;
  CCommandMarker root;
  {
    CCommandMarker first(&a, &root);
    EXPECT_EQ(root.GetNext(), &first);
    {
      CCommandMarker second(&b, &root);
      EXPECT_EQ(root.GetNext(), &second);
      EXPECT_EQ(second.GetNext(), &first);
      EXPECT_TRUE(root.IsActive(&a) && root.IsActive(&b));
      root.Reset();  // a word consumed
      EXPECT_FALSE(root.IsActive(&a) || root.IsActive(&b));
    }
    EXPECT_EQ(root.GetNext(), nullptr);
  }
  CCommandMarker again(&b, &root);
  EXPECT_TRUE(root.IsActive(&b));
  EXPECT_FALSE(root.IsActive(&a));
}

// A text that nests a level a line (as a track file's grammar does) leaves no more than
// kKeptMarkers markers pooled once its run ends, and the next deep run makes what it
// needs again; a shallow run's markers all stay for the next.
TEST_F(GrammarTest, ADeepTextLeavesOnlyTheUsualMarkersPooled) {
  TTestLanguage language({{"", "Lines"}, {"Lines", "x [Lines]"}});
  const auto run = [&](int lines) {
    std::u16string text;
    for (int i = 0; i < lines; ++i) text += u"x\n";
    CQuery query(text.c_str(), false);
    language.m_Handler.m_Calls.clear();
    language.RunQuery(&query);
    EXPECT_TRUE(query.GetError()->IsEmpty()) << Utf8(query.GetError()->GetBuffer());
    return language.m_Handler.Count("execute");
  };
  EXPECT_EQ(run(3), 3);
  const size_t shallow = language.GetPooledMarkerCount();
  EXPECT_GT(shallow, 0u);
  EXPECT_EQ(run(3), 3);
  EXPECT_EQ(language.GetPooledMarkerCount(), shallow);
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(run(2000), 2000) << pass;
    EXPECT_EQ(language.GetPooledMarkerCount(), CAnyLanguage::kKeptMarkers) << pass;
  }
}

}  // namespace
}  // namespace gnx
