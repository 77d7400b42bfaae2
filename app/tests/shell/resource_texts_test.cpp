// Every text of resources/ read as a person reads it in each language: the strings of
// the program's table and the texts of its dialogs hold a Russian, a Ukrainian and an
// English part; the libraries' tables one text per language. No part is empty, none
// has doubled or edge blanks or a blank before a colon, each is in its own language:
// no Cyrillic letter in an English text, no Latin-only word in a Cyrillic part that
// the English part translates, no letter of the other Cyrillic language.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/utf16.h"

namespace {

const std::string kResources = std::string(GNX_APP_TEST_DATA) + "/../../resources";

struct TText {
  std::string where;      // file:line
  std::u16string text;
  int language;           // 0, 1, 2, or -1 for a three-language text
  std::string id;         // a table entry's id; empty for a three-language text
};

// The words that read the same in every language, so a text may keep them in all
// three parts; any other text the same in all three was never translated.
struct TSame {
  const char16_t* text;
  const char* reason;
};
constexpr TSame kSameInEveryLanguage[] = {
    {u"GPS", "the name of the satellite system, written so in every language"},
    {u"OK", "the handheld's button word, the same in Russian and Ukrainian interfaces"},
};

bool SameInEveryLanguage(const std::u16string& text) {
  for (const TSame& s : kSameInEveryLanguage)
    if (text == s.text) return true;
  return false;
}

// The quoted texts of the resource scripts: table entries and dialog items (a
// three-language text when the table names no language), with where they stand.
std::vector<TText> ReadTexts(const std::string& file) {
  std::vector<TText> texts;
  std::ifstream in(kResources + "/" + file);
  EXPECT_TRUE(in) << file;
  int table = -2;  // -2 outside a table; else the table's language (-1 none)
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first.empty() || first[0] == '#') continue;
    if (first == "STRINGTABLE") {
      std::string language;
      words >> language;
      table = language == "ru" ? 0 : language == "uk" ? 1 : language == "en" ? 2 : -1;
      continue;
    }
    if (first == "END") table = -2;
    const size_t open = line.find('"'), close = line.rfind('"');
    if (open == std::string::npos || close == open) continue;
    const bool entry = table != -2;  // an id, by number or by its name of the ids file
    const bool item = first == "ITEM" && (line.find(" static ") != std::string::npos ||
                                          line.find(" button ") != std::string::npos);
    if (!entry && !item) continue;
    const std::string quoted = line.substr(open + 1, close - open - 1);
    if (quoted.empty() || quoted[0] == '#') continue;  // a picture's number
    texts.push_back({file + ":" + std::to_string(number), platform::FromUtf8(quoted), entry ? table : -1,
                     entry ? first : std::string()});
  }
  return texts;
}

bool IsCyrillic(char16_t c) { return c >= 0x400 && c <= 0x4FF; }
bool IsLatin(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

std::vector<std::u16string> Split(const std::u16string& text, char16_t by) {
  std::vector<std::u16string> parts(1);
  for (char16_t c : text)
    if (c == by) parts.emplace_back();
    else parts.back() += c;
  return parts;
}

// The words of a text: runs of letters.
std::vector<std::u16string> Words(const std::u16string& text) {
  std::vector<std::u16string> words(1);
  for (char16_t c : text)
    if (IsLatin(c) || IsCyrillic(c)) words.back() += c;
    else if (!words.back().empty()) words.emplace_back();
  if (words.back().empty()) words.pop_back();
  return words;
}

// What is wrong with one language's part; empty when nothing is.
std::string Fault(const std::u16string& part, int language, const std::u16string& english) {
  if (part.empty()) return "an empty part";
  if (part.front() == u' ' || part.back() == u' ') return "a blank at its edge";
  if (part.find(u"  ") != std::u16string::npos) return "a doubled blank";
  if (part.find(u" :") != std::u16string::npos) return "a blank before a colon";
  static const std::u16string kRussianOnly = u"ыэъёЫЭЪЁ", kUkrainianOnly = u"іїєґІЇЄҐ";
  for (char16_t c : part) {
    if (language == 2 && IsCyrillic(c)) return "a Cyrillic letter in English";
    if (language == 2 && c >= 0xC0 && c < 0x250 && c != 0xD7 && c != 0xF7) return "a letter English has not";
    if (language == 1 && kRussianOnly.find(c) != std::u16string::npos) return "a Russian letter in Ukrainian";
    if (language == 0 && kUkrainianOnly.find(c) != std::u16string::npos) return "a Ukrainian letter in Russian";
  }
  if (language < 2 && !english.empty())
    for (const std::u16string& word : Words(part)) {
      bool latin = true;
      for (char16_t c : word) latin = latin && IsLatin(c);
      // A name or an abbreviation the English part keeps as it is ("GPS", "COM") is
      // no word left untranslated.
      if (latin && english.find(word) == std::u16string::npos) return "an English word left in a Cyrillic part";
    }
  return std::string();
}

// What is wrong with a text's three parts together: the same in every language, and
// not one of the words that are so.
std::string Untranslated(const std::vector<std::u16string>& parts) {
  if (parts.size() != 3 || parts[2].empty() || parts[0] != parts[2] || parts[1] != parts[2]) return std::string();
  return SameInEveryLanguage(parts[2]) ? std::string() : "the same in all three languages";
}

TEST(ResourceTexts, EveryTextIsWholeAndInItsOwnLanguage) {
  std::vector<std::string> faults;
  for (const char* file :
       {"QuorlanPDA/QuorlanPDA.rc", "GNXForms/GNXForms.rc", "GNXGraph/GNXGraph.rc", "GNXKernel/GNXKernel.rc"}) {
    for (const TText& t : ReadTexts(file)) {
      const std::string shown = t.where + " \"" + platform::ToUtf8(t.text) + "\": ";
      if (t.language >= 0) {
        if (const std::string f = Fault(t.text, t.language, u""); !f.empty()) faults.push_back(shown + f);
        continue;
      }
      const std::vector<std::u16string> parts = Split(t.text, u';');
      if (parts.size() == 1) {
        // A text of one part is a name, a number or a sign, the same in every language.
        for (char16_t c : t.text)
          if (IsCyrillic(c)) {
            faults.push_back(shown + "one language where three are needed");
            break;
          }
        continue;
      }
      if (parts.size() != 3) {
        faults.push_back(shown + std::to_string(parts.size()) + " parts");
        continue;
      }
      for (int language = 0; language < 3; ++language)
        if (const std::string f = Fault(parts[static_cast<size_t>(language)], language, parts[2]); !f.empty())
          faults.push_back(shown + "part " + std::to_string(language) + ": " + f);
      if (const std::string f = Untranslated(parts); !f.empty()) faults.push_back(shown + f);
    }
    // A library's entry: one id in the three tables.
    std::map<std::string, std::vector<std::u16string>> entries;
    for (const TText& t : ReadTexts(file))
      if (t.language >= 0) {
        std::vector<std::u16string>& parts = entries[t.id];
        parts.resize(3);
        parts[static_cast<size_t>(t.language)] = t.text;
      }
    for (const auto& [id, parts] : entries)
      if (const std::string f = Untranslated(parts); !f.empty())
        faults.push_back(std::string(file) + " id " + id + " \"" + platform::ToUtf8(parts[2]) + "\": " + f);
  }
  std::string all;
  for (const std::string& f : faults) all += f + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " texts:\n" << all;
}

// The reader sees what the scripts hold: each file gives texts, the program's table
// three-language ones.
TEST(ResourceTexts, TheScriptsAreRead) {
  const std::vector<TText> program = ReadTexts("QuorlanPDA/QuorlanPDA.rc");
  ASSERT_GT(program.size(), 150u);
  int threeLanguage = 0;
  for (const TText& t : program) threeLanguage += t.language == -1 && Split(t.text, u';').size() == 3;
  EXPECT_GT(threeLanguage, 150);
  EXPECT_FALSE(ReadTexts("GNXGraph/GNXGraph.rc").empty());
  // The checks find what they are for.
  EXPECT_EQ(Fault(u"Load  waypoints", 2, u""), "a doubled blank");
  EXPECT_EQ(Fault(u" Start GPS...", 2, u""), "a blank at its edge");
  EXPECT_EQ(Fault(u"Назва :", 1, u"Name:"), "a blank before a colon");
  EXPECT_EQ(Fault(u"Реальная", 2, u""), "a Cyrillic letter in English");
  EXPECT_EQ(Fault(u"Настройки Routes", 1, u"Route settings"), "an English word left in a Cyrillic part");
  EXPECT_EQ(Fault(u"COM-порт", 1, u"COM-port"), "");
  EXPECT_EQ(Fault(u"Настройки мыши", 1, u"x"), "a Russian letter in Ukrainian");
  EXPECT_EQ(Fault(u"ñrossroad", 2, u""), "a letter English has not");
  EXPECT_EQ(Untranslated({u"Min X", u"Min X", u"Min X"}), "the same in all three languages");
  EXPECT_EQ(Untranslated({u"GPS", u"GPS", u"GPS"}), "");
  EXPECT_EQ(Untranslated({u"Мин. X", u"Мін. X", u"Min X"}), "");
}

}  // namespace
