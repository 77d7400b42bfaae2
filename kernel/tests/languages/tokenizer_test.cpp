#include <gtest/gtest.h>

#include <random>
#include <string>

#include "gnx/query.h"
#include "heap/heap_probe.h"
#include "test_language.h"

namespace gnx {
namespace {

using testing::TTestLanguage;
using testing::Wide;
using TokenizerTest = testing::LanguageTest;

// A language with one rule, so that tokenizing builds a grammar.
std::vector<testing::TRuleSpec> AnyRule() { return {{"", "x"}}; }

struct TTokenCase {
  const char* text;
  const char* lexical;  // "/" line comments, "*" block comments, ";" statement ends, "'" quotes,
                        // "#" the language's only symbol
  const char* words;
};

TEST_F(TokenizerTest, WordsOfTexts) {
  const TTokenCase cases[] = {
      {"a b", "", "a@0 | b@2 | @3!"},
      {"a,b", "", "a@0 | ,@1 | b@2 | @3!"},
      {"say \"hi there\" now", "", "say@0 | s:\"hi there@4 | now@15 | @18!"},
      {"a \"bc\nd", "", "a@0 | s:\"bc@2 | d@6 | @7!"},    // a string ends at the line end
      {"\"abc", "", "s:\"abc@0 | @4!"},                   // ... and at the end of the text
      {"   x", "", "x@3 | @4!"},                          // no empty first word
      {"a ", "", "a@0 | @2! | @2!"},                     // the open empty word, then the closing one
      {")(", "", ")@0 | (@1 | @2! | @2!"},  // a symbol leaves an open empty word
      {"\u043f\u0440\u0438 \u043c\u0438\u0440", "", "\u043f\u0440\u0438@0 | \u043c\u0438\u0440@4 | @7!"},
      {"a_1+b2", "", "a_1@0 | +@3 | b2@4 | @6!"},
      {"a //c\nb", "/", "a@0 | c:c@2 | b@5 | @7!"},       // the next word opens at the line end
      {"//x\r\ny", "/", "c:x@0 | y@5 | @6!"},
      {"a //", "/", "a@0 | c:@2! | @4!"},
      {"//\nb", "/", "c: @0 | b@2 | @4!"},               // an empty comment gets a space
      {"a/**/b", "*", "a@0 | c: @1 | b@5 | @6!"},
      {"/* x\ny */z", "*", "c: x\ny @0 | z@9 | @10!"},
      {"/* open", "*", "c: open@0 | @7!"},
      {"a;b", ";", "a@0 | ;@1! | b@2 | @3!"},
      {"'it\"s' \"it's\"", "'", "s:'it\"s@0 | s:\"it's@7 | @13! | @13!"},
      {"\"\"", "", "s:\"@0 | @2! | @2!"},
      {"a,b#c+d", "#", "a,b@0 | #@3 | c+d@4 | @7!"},
  };
  for (const TTokenCase& c : cases) {
    TTestLanguage language(AnyRule());
    std::string lexical = c.lexical;
    language.m_LineComments = lexical.find('/') != std::string::npos;
    language.m_BlockComments = lexical.find('*') != std::string::npos;
    language.m_Semicolons = lexical.find(';') != std::string::npos;
    language.m_SingleQuotes = lexical.find('\'') != std::string::npos;
    language.m_HashIsTheSymbol = lexical.find('#') != std::string::npos;
    std::u16string text = Wide(c.text);
    CQuery query(text.c_str(), false);
    language.Tokenize(&query);
    EXPECT_EQ(Describe(query), c.words) << "text: " << c.text;
  }
}

TEST_F(TokenizerTest, HandlersSeeStringsWithoutTheirQuote) {
  TTestLanguage language(AnyRule());
  CQuery query(u"say \"hi there\" now", false);
  language.Tokenize(&query);
  const CQuery::TWord& word = query.GetWords()[1];
  EXPECT_EQ(testing::Utf8(word.Text), "\"hi there");
  EXPECT_EQ(testing::Utf8(word.GetHandlerText()), "hi there");
  EXPECT_EQ(query.GetLanguage(), &language);
}

TEST_F(TokenizerTest, CurrentWordSkipsCommentsAndStopsAtTheLastWord) {
  TTestLanguage language(AnyRule());
  language.m_LineComments = true;
  CQuery query(u"//one\n//two\na //three\nb", false);
  language.Tokenize(&query);
  ASSERT_EQ(Describe(query), "c:one@0 | c:two@5 | a@11 | c:three@14 | b@21 | @23!");
  EXPECT_EQ(query.GetWordIndex(), 2);  // the first word that is not a comment
  EXPECT_FALSE(query.IsCurrentWithWhitespace());  // a opens at the line end, after "o"
  query.NextWord();
  EXPECT_EQ(query.GetWordIndex(), 4);
  query.NextWord();
  EXPECT_EQ(query.GetWordIndex(), 5);
  query.NextWord();
  EXPECT_EQ(query.GetWordIndex(), 5);  // stays at the last counted word
  query.RestoreWord(3);
  EXPECT_TRUE(query.IsCurrentComment());
  query.RestoreWord(99);  // outside the words: nothing changes
  EXPECT_EQ(query.GetWordIndex(), 3);
}

TEST_F(TokenizerTest, WhitespaceBeforeTheCurrentWord) {
  TTestLanguage language(AnyRule());
  CQuery query(u"a b,c", false);
  language.Tokenize(&query);
  EXPECT_FALSE(query.IsCurrentWithWhitespace());  // the first word of the text
  query.NextWord();
  EXPECT_TRUE(query.IsCurrentWithWhitespace());
  query.NextWord();
  EXPECT_FALSE(query.IsCurrentWithWhitespace());  // "," follows b directly
}

TEST_F(TokenizerTest, EarlierWordsOfTheStatement) {
  TTestLanguage language(AnyRule());
  language.m_Semicolons = true;
  CQuery query(u"a B A ; b a", false);
  language.Tokenize(&query);
  query.RestoreWord(2);
  EXPECT_TRUE(query.IsCurrentExist());  // "a" before it, equal ignoring case
  query.RestoreWord(1);
  EXPECT_FALSE(query.IsCurrentExist());
  query.RestoreWord(5);
  EXPECT_FALSE(query.IsCurrentExist());  // the search stops at ";"
}

TEST_F(TokenizerTest, HighlightRangeAndLexicalStyles) {
  TTestLanguage language({{"", "SET Id"}, {"Id", ""}});
  language.m_LineComments = true;
  CQuery query(u"SET x , \"s\" //c\nnext", false);
  testing::TRecorder highlight;
  language.Tokenize(&query, &highlight, 6, 9);
  // Words: SET@0 x@4 ,@6 "s@8 c@12 next@15 final@20; the range ends with the first
  // word at or past 9.
  const CQuery::TWord* w = query.GetWords();
  ASSERT_EQ(query.GetWordCount(), 7);
  const int styles[] = {CLanguageEvent::StyleKeyword, CLanguageEvent::StyleNormal, CLanguageEvent::StyleSymbol,
                        CLanguageEvent::StyleString,  CLanguageEvent::StyleComment, CLanguageEvent::StyleNormal,
                        CLanguageEvent::StyleNormal};
  const bool visual[] = {false, true, true, true, true, false, false};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(w[i].LexicalStyle, styles[i]) << i;
    EXPECT_EQ(w[i].Style, styles[i]) << i;
    EXPECT_EQ(w[i].IsVisual != 0, visual[i]) << i;
  }
}

TEST_F(TokenizerTest, TheBuffersAreReservedOnce) {
  TTestLanguage language(AnyRule());
  CQuery query(u"abc def", false);
  language.Tokenize(&query);
  const CQuery::TWord* words = query.GetWords();
  language.Tokenize(&query);
  EXPECT_EQ(query.GetWords(), words);  // tokenizing again reuses them
  // ... and takes no block of the heap, however many words the text has.
  CQuery many(u"a b c d e f , ; \"s t\" g h i j k l m n o p", false);
  language.Tokenize(&many);
  CHeapProbe::Counts before, after;
  ASSERT_EQ(CHeapProbe::Walk(*m_Big, &before), "");
  language.Tokenize(&many);
  ASSERT_EQ(CHeapProbe::Walk(*m_Big, &after), "");
  EXPECT_EQ(after.allocated, before.allocated);
  // A text changed behind the query's back gets buffers of its own size.
  query.GetQuery()->SetBuffer(u"a b c d e f g h i j k l m n o p q r s t u v w x y z");
  language.Tokenize(&query);
  EXPECT_EQ(query.GetWordCount(), 27);
}

// A released query leaves its buffers to its language: the next query whose words they
// hold takes them instead of new heap blocks, and builds its own words in them.
TEST_F(TokenizerTest, TheNextQueryTakesTheBuffersOfAReleasedOne) {
  TTestLanguage language(AnyRule());
  {
    CQuery first(u"a b c d e f g h i j", false);
    language.Tokenize(&first);
  }
  CQuery second(u"x \"y\" z", false);
  CQuery longer(u"a b c d e f g h i j k l m n o p q r s t u v w x y z", false);
  CHeapProbe::Counts before, after;
  ASSERT_EQ(CHeapProbe::Walk(*m_Big, &before), "");
  language.Tokenize(&second);
  ASSERT_EQ(CHeapProbe::Walk(*m_Big, &after), "");
  EXPECT_EQ(after.allocated, before.allocated);
  EXPECT_EQ(Describe(second), "x@0 | s:\"y@2 | z@6 | @7!");
  // A text the kept buffers cannot hold gets buffers of its own size.
  language.Tokenize(&longer);
  EXPECT_EQ(longer.GetWordCount(), 27);
  EXPECT_NE(longer.GetWords(), second.GetWords());
}

// Characters a language declares plain are read without asking its markers: random
// texts come out in the same words as when every marker is asked.
TEST_F(TokenizerTest, PlainCharactersGiveTheWordsOfAskedMarkers) {
  const char16_t units[] = u"ab  \"'/*\n\r,;~\u0416\t";
  const size_t unitCount = sizeof(units) / sizeof(units[0]) - 1;
  std::mt19937 random(9127);
  for (int round = 0; round < 1000; ++round) {
    std::u16string text;
    for (int n = static_cast<int>(random() % 60) + 1; n > 0; --n) text += units[random() % unitCount];
    const bool lineComments = random() % 2, blockComments = random() % 2;
    std::string words[2];
    for (int plain = 0; plain < 2; ++plain) {
      TTestLanguage language(AnyRule());
      language.m_LineComments = lineComments;
      language.m_BlockComments = blockComments;
      language.m_SingleQuotes = true;
      language.m_PlainCharacters = plain;
      CQuery query(text.c_str(), false);
      language.Tokenize(&query);
      words[plain] = Describe(query);
    }
    ASSERT_EQ(words[1], words[0]) << testing::Utf8(text.c_str());
  }
}

// Random texts of quotes, comment markers, line ends and symbols: the words stay inside
// the two buffers (L + 4 words, 2 L + 4 characters), positions ascend, and the last
// counted word is the empty one that ends the statement.
TEST_F(TokenizerTest, RandomTextsStayInsideTheirBuffers) {
  const char16_t units[] = u"ab  \"'/*\n\r,;~\u0416\t";
  const size_t unitCount = sizeof(units) / sizeof(units[0]) - 1;
  std::mt19937 random(4115);
  for (int round = 0; round < 3000; ++round) {
    TTestLanguage language(AnyRule());
    language.m_LineComments = random() % 2;
    language.m_BlockComments = random() % 2;
    language.m_Semicolons = random() % 2;
    language.m_SingleQuotes = random() % 2;
    std::u16string text;
    for (int n = static_cast<int>(random() % 80); n > 0; --n) text += units[random() % unitCount];
    if (text.empty()) text = u"a";
    CQuery query(text.c_str(), false);
    language.Tokenize(&query);

    const int32_t length = static_cast<int32_t>(text.size());
    const CQuery::TWord* words = query.GetWords();
    const char16_t* base = words[0].Text;
    ASSERT_LE(query.GetWordCount() + 1, length + 4) << testing::Utf8(text.c_str());
    for (int32_t i = 0; i < query.GetWordCount(); ++i) {
      const CQuery::TWord& w = words[i];
      ASSERT_GE(w.Text, base);
      ASSERT_LT(w.Text + std::char_traits<char16_t>::length(w.Text), base + 2 * length + 4);
      ASSERT_LE(w.Position, length);
      if (i) {
        ASSERT_LE(words[i - 1].Position, w.Position) << testing::Utf8(text.c_str());
      }
    }
    const CQuery::TWord& last = words[query.GetWordCount() - 1];
    ASSERT_EQ(last.Text[0], 0);
    ASSERT_TRUE(last.EndsStatement);
    ASSERT_EQ(last.Position, length);
  }
}

}  // namespace
}  // namespace gnx
