// Every window a person reaches from the map tool, at both screen sizes and in the
// three languages, looked at as the platform's record of texts sees it: no text drawn
// cut, no dialog control over another, no text of another language, and a title in
// the title strip of every window. One script, played for each language and size; the
// shots of the last run stay in the build folder (sweep/<language>-<size>/).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "demomap/inventory.h"
#include "platform/utf16.h"
#include "program_harness.h"
#include "second_database.h"

using namespace gnx_e2e;

namespace {

struct TSweep {
  const char* language;  // ru, uk, en
  int index;             // the part of a three-language text: 0, 1, 2
  int width, height, dpi;
  int S(int v96) const { return v96 * dpi / 96; }
  int BarTop() const { return height - S(26); }
  std::string Name() const { return std::string(language) + "-" + std::to_string(width) + "x" + std::to_string(height); }
};

void PrintTo(const TSweep& s, std::ostream* os) { *os << s.Name(); }

// --- the interface's texts, as resources/ gives them ---

using TParts = std::vector<std::u16string>;  // Russian, Ukrainian, English

std::vector<std::u16string> Split(const std::u16string& text) {
  std::vector<std::u16string> parts(1);
  for (char16_t c : text)
    if (c == u';') parts.emplace_back();
    else parts.back() += c;
  return parts;
}

// The texts of the resource scripts in three languages: a program's three-part text,
// or a library's entry of one id in its three tables.
std::vector<TParts> InterfaceTexts() {
  std::vector<TParts> texts;
  for (const char* file : {"QuorlanPDA/QuorlanPDA.rc", "GNXForms/GNXForms.rc", "GNXGraph/GNXGraph.rc",
                           "GNXKernel/GNXKernel.rc"}) {
    std::ifstream in(std::string(GNX_RESOURCES_DIR) + "/" + file);
    EXPECT_TRUE(in) << file;
    std::map<int, TParts> tables;
    int table = -1;
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::string first, language;
      words >> first;
      if (first == "STRINGTABLE") {
        words >> language;
        table = language == "ru" ? 0 : language == "uk" ? 1 : language == "en" ? 2 : -1;
        continue;
      }
      const size_t open = line.find('"'), close = line.rfind('"');
      if (open == std::string::npos || close == open) continue;
      const std::u16string quoted = platform::FromUtf8(line.substr(open + 1, close - open - 1));
      const std::vector<std::u16string> parts = Split(quoted);
      if (parts.size() == 3) {
        texts.push_back(parts);
      } else if (table >= 0 && !first.empty() && std::isdigit(static_cast<unsigned char>(first[0]))) {
        TParts& entry = tables[std::stoi(first)];
        entry.resize(3);
        entry[static_cast<size_t>(table)] = quoted;
      }
    }
    for (auto& [id, parts] : tables)
      if (!parts[0].empty() && !parts[1].empty() && !parts[2].empty()) texts.push_back(parts);
  }
  // The town's own three-language texts: its maps, its layer views and its settlement
  // kinds.
  for (const char16_t* alias : {demomap::kTownAlias, demomap::kRegionAlias, demomap::kCentreAlias})
    texts.push_back(Split(alias));
  for (const demomap::TSettlementKind& k : demomap::kSettlementKinds) texts.push_back(Split(k.alias));
  for (const char16_t* alias : demomap::kViewAliases) texts.push_back(Split(alias));
  return texts;
}

bool IsCyrillic(char16_t c) { return c >= 0x400 && c <= 0x4FF; }
bool IsLetter(char16_t c) { return IsCyrillic(c) || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

std::vector<std::u16string> Words(const std::u16string& text) {
  std::vector<std::u16string> words(1);
  for (char16_t c : text)
    if (IsLetter(c)) words.back() += c;
    else if (!words.back().empty()) words.emplace_back();
  if (words.back().empty()) words.pop_back();
  return words;
}

// The words of the town's own names (settlements, districts, streets, houses, maps): a
// Ukrainian street name is the town's, in every language.
std::set<std::u16string> TownWords() {
  std::set<std::u16string> words;
  auto add = [&](const char16_t* text) {
    for (const std::u16string& w : Words(text)) words.insert(w);
  };
  for (const demomap::TSettlement& s : demomap::kSettlements) add(s.name), add(s.district), add(s.region);
  for (const demomap::TStreet& s : demomap::kStreets) add(s.name);
  for (const demomap::THouse& h : demomap::kHouses) add(h.number);
  // The databases' and maps' own names, which the administration tool's tree shows
  // (an alias's English part may read the same: "Centre").
  for (const char16_t* name : {demomap::kDatabaseName, demomap::kTownMap, demomap::kRegionMap, demomap::kCentreMap, u"Second"})
    add(name);
  return words;
}

// What is foreign in a text drawn in a window of the language: a text of the
// interface in another language (where this language says it otherwise), and in an
// English window a Cyrillic word that is none of the town's names. A text made of the
// town's names alone is the town's ("Yasnohirsk" is a settlement and a map's alias).
std::string Foreign(const std::u16string& text, int language, const std::vector<TParts>& texts,
                    const std::set<std::u16string>& town) {
  bool own = false, other = false;
  for (const TParts& parts : texts) {
    if (parts[static_cast<size_t>(language)] == text) own = true;
    for (int k = 0; k < 3; ++k)
      if (k != language && parts[static_cast<size_t>(k)] == text && parts[static_cast<size_t>(language)] != text)
        other = true;
  }
  std::vector<std::u16string> words = Words(text);
  // A name shortened to its column ends in "…": its last word is the start of one.
  if (!words.empty() && !text.empty() && text.back() == u'\u2026') {
    const std::u16string& start = words.back();
    if (std::any_of(town.begin(), town.end(), [&](const std::u16string& w) { return w.rfind(start, 0) == 0; }))
      words.pop_back();
  }
  const bool theTowns = !words.empty() && std::all_of(words.begin(), words.end(), [&](const std::u16string& w) {
    return town.count(w) != 0;
  });
  if (theTowns) return std::string();
  if (other && !own) return "an interface text of another language";
  if (language == 2)
    for (const std::u16string& w : words)
      if (IsCyrillic(w[0]) && !town.count(w)) return "Cyrillic in an English window";
  return std::string();
}

// --- what the sweep knows it has not mended ---

// Cut texts and overlaps that stay, by window class and control id, each with why.
struct TKnown {
  const char* window_class;
  int id;
  const char* reason;
};
constexpr TKnown kKnown[] = {
    // The map's own labels run off the map window's edge wherever the map is moved:
    // they are the map, not text laid out in a window.
    {"GNX:2", 1929, "the map's labels cross the map window's edge"},
};

// Texts of another language that stay, each with why.
struct TKnownForeign {
  const char16_t* text;
  const char* reason;
};
constexpr TKnownForeign kKnownForeign[] = {
    {nullptr, nullptr},  // none left
};

// Pages that come back drawn otherwise than the first time, each with why.
struct TKnownAgain {
  const char* window;
  const char* reason;
};
constexpr TKnownAgain kKnownAgain[] = {
    {nullptr, nullptr},  // none left
};

bool KnownAgain(const std::string& window) {
  for (const TKnownAgain& k : kKnownAgain)
    if (k.window && window == k.window) return true;
  return false;
}

bool KnownForeign(const std::u16string& text) {
  for (const TKnownForeign& k : kKnownForeign)
    if (k.text && text == k.text) return true;
  return false;
}

bool Known(const std::string& window_class, int id) {
  for (const TKnown& k : kKnown)
    if (window_class == k.window_class && id == k.id) return true;
  return false;
}

// One record line read back: kind, window class, id and the rest.
struct TLine {
  std::string kind, window_class, rest;
  int id = 0;
  std::u16string text;
};

TLine Parse(const std::string& line) {
  TLine l;
  std::istringstream words(line);
  words >> l.kind >> l.window_class >> l.id;
  std::getline(words, l.rest);
  const size_t open = line.find('"');
  if (open != std::string::npos) {
    std::string text;
    for (size_t i = open + 1; i < line.size() && line[i] != '"'; ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      text += line[i];
    }
    l.text = platform::FromUtf8(text);
  }
  return l;
}

class SweepTest : public ProgramTest, public ::testing::WithParamInterface<TSweep> {
 protected:
  bool MakesItsOwnTown() const override { return true; }

  std::u16string Tr(const std::u16string& english) const {
    for (const TParts& p : m_Texts)
      if (p[2] == english) return p[static_cast<size_t>(GetParam().index)];
    ADD_FAILURE() << "no resource text " << platform::ToUtf8(english);
    return english;
  }

  // The script's pieces.
  std::string Button(int index) const {
    const TSweep& s = GetParam();
    return "tap " + std::to_string(s.S(10) + index * s.S(24)) + " " + std::to_string(s.BarTop() + s.S(10)) +
           "\nwait 300\nwait_idle\n";
  }
  // A menu item, counted from the menu's top: S(30) an item, S(8) a separator.
  std::string Item(int item, int separators) const {
    const TSweep& s = GetParam();
    return "tap_menu " + std::to_string(s.S(50)) + " " +
           std::to_string(1 + item * s.S(30) + separators * s.S(8) + s.S(15)) + "\nwait 600\nwait_idle\n";
  }
  std::string TapText(const std::u16string& english) const {
    return "tap_text " + platform::ToUtf8(Tr(english)) + "\nwait 300\nwait_idle\n";
  }
  // The window's shot and texts, then a shot of the whole screen painted anew: what
  // the steps before left on the screen must be what a fresh paint draws.
  std::string Look(const std::string& name) {
    m_Windows.push_back(name);
    const std::string at = m_Folder + "/" + name;
    return "shot " + at + ".png\ntexts " + at + ".txt\nredraw\nwait_idle\nshot " + at + "-fresh.png\ntexts " + at +
           "-fresh.txt\n";
  }
  static std::string Escape() { return "key 27\nwait 300\nwait_idle\n"; }

  // Every window, menu and page that the map tool's bar leads to.
  std::string Script() {
    const TSweep& s = GetParam();
    constexpr int kMenu = 0, kMap = 1, kFind = 5, kNotepad = 6, kSelected = 7, kRoute = 8, kGps = 9;
    std::string script = "wait 2000\nwait_idle\n" + Look("map");
    for (int b : {kMenu, kMap, kFind, kNotepad, kSelected, kRoute, kGps})
      script += Button(b) + Look("menu-" + std::to_string(b)) + Escape();
    const struct {
      const char* name;
      int button, item, separators;
      std::vector<std::u16string> pages;  // tabs after the first, by their English caption
    } tools[] = {
        {"about", kMenu, 0, 0, {}},
        {"browsing", kMap, 3, 1, {}},
        {"legend", kMap, 4, 1, {}},
        {"search", kFind, 0, 0, {u"Addresses"}},
        {"notepad", kNotepad, 2, 2, {u"Waypoint attributes"}},
        {"selected", kSelected, 0, 0, {}},
        {"points", kRoute, 2, 0, {}},
        {"passages", kRoute, 5, 1, {}},
        {"routes", kRoute, 6, 1, {u"Attributes", u"Segments"}},
        {"tracks", kGps, 0, 0, {u"Track attributes"}},
        {"gps", kGps, 3, 1, {u"GPS data", u"Satellites"}},
    };
    for (const auto& t : tools) {
      script += Button(t.button) + Item(t.item, t.separators) + Look(t.name);
      for (size_t p = 0; p < t.pages.size(); ++p)
        script += TapText(t.pages[p]) + Look(std::string(t.name) + "-page" + std::to_string(p + 2));
      // The route list's page comes back as it was first drawn (its empty strip too).
      // Its tab is the strip's first (its caption is the title's too, so it is tapped
      // by its place).
      if (std::string(t.name) == "routes") {
        script += "tap " + std::to_string(s.S(20)) + " " + std::to_string(s.S(37)) + "\nwait 300\nwait_idle\n" +
                  Look("routes-again");
        m_Again.emplace_back("routes", "routes-again");
      }
      // The tool's own menu, then its second button brings the map tool back.
      script += Button(kMenu) + Look(std::string(t.name) + "-menu") + Escape() + Button(kMap);
    }
    // The navigation settings are a tool of their own with three pages; a waypoint
    // placed on the map asks for its attributes in a dialog.
    script += Button(kGps) + Item(2, 1) + Look("navigation") + TapText(u"Messages") + Look("navigation-page2") +
              TapText(u"Route recalculation") + Look("navigation-page3") + Button(kMenu) + Look("navigation-menu") +
              Escape() + Button(kMap);
    // The input panel over the settlement search, raised and lowered by the bar's button.
    const std::string panelButton = "tap " + std::to_string(s.width - s.S(13)) + " " +
                                    std::to_string(s.BarTop() + s.S(13)) + "\nwait 300\nwait_idle\n";
    script += Button(kFind) + Item(0, 0) + panelButton + Look("input-panel") + panelButton + Button(kMap);
    script += Button(kNotepad) + Item(0, 0) + "tap " + std::to_string(s.width / 2) + " " + std::to_string(s.height / 2) +
              "\nwait 600\nwait_idle\n" + Look("waypoint") + Escape();
    return script;
  }

  // The administration tool's windows: its tree, its pages for a database and a map,
  // its menu and the dialogs of its bar.
  std::string AdminScript();

  void SetUp() override {
    ProgramTest::SetUp();
    m_Texts = InterfaceTexts();
  }
  void Sweep(const std::string& script, bool secondDatabase);

  std::vector<TParts> m_Texts;
  std::vector<std::string> m_Windows;
  // Windows looked at twice, a page left and come back to: the work area the same.
  std::vector<std::pair<std::string, std::string>> m_Again;
};

// The tree's rows by the names it shows (the databases' and maps' own names, the
// computer's in the interface language), its pages by their tabs; the bar's buttons:
// the menu, "Open map", "Register database" and, last, "Delete".
std::string SweepTest::AdminScript() {
  constexpr int kMenu = 0, kRegister = 2, kDelete = 6;
  auto tapName = [](const std::u16string& name) {
    return "tap_text " + platform::ToUtf8(name) + "\nwait 300\nwait_idle\n";
  };
  std::string script = "wait 2000\nwait_idle\n" + Look("admin") + Button(kMenu) + Look("admin-menu") + Escape();
  // A database selected brings the tab strip: its facts on "Attributes".
  script += tapName(demomap::kDatabaseName) + Look("admin-database") + TapText(u"Attributes") +
            Look("admin-database-page2") + TapText(u"Maps");
  // A map (the centre, which is not open, so it may go): its facts and its layers.
  script += tapName(demomap::kCentreMap) + Look("admin-map") + TapText(u"Attributes") + Look("admin-map-page2") +
            TapText(u"Layers") + Look("admin-map-page3") + TapText(u"Maps");
  // "Delete" asks first; "No" keeps the map.
  script += Button(kDelete) + "wait_window #32770\nwait_idle\n" + Look("admin-delete") + TapText(u"No");
  // The computer selected: "Register database" opens its dialog.
  script += tapName(Tr(u"My computer")) + Button(kRegister) + "wait_window #32770\nwait_idle\n" +
            Look("admin-register") + Escape();
  return script;
}

// Where the screen differs from its fresh paint: the count of pixels and their
// bounds, or nothing when it is the same.
std::string Stale(const TPicture& shot, const TPicture& fresh) {
  if (shot.width != fresh.width || shot.height != fresh.height) return "another size";
  int n = 0, left = shot.width, top = shot.height, right = -1, bottom = -1;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
      if (shot.At(x, y) != fresh.At(x, y)) {
        ++n;
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  if (n == 0) return std::string();
  return std::to_string(n) + " pixels in " + std::to_string(left) + "," + std::to_string(top) + " - " +
         std::to_string(right) + "," + std::to_string(bottom);
}

// Plays a script on a town of the run's language and size (with a second map database
// when asked: the program then starts in its administration tool) and checks every
// window it looked at.
void SweepTest::Sweep(const std::string& script, bool secondDatabase) {
  const TSweep& s = GetParam();
  std::ofstream(m_Folder + "/platform.ini") << "ScreenWidth = " << s.width << "\nScreenHeight = " << s.height
                                             << "\nDpi = " << s.dpi << "\n";
  const std::string bare = "env -u LANG -u LC_ALL -u LC_MESSAGES -u GNX_LANGUAGE ";
  ASSERT_EQ(std::system((bare + "'" + GNX_DEMOMAP_TOOL + "' --language " + s.language + " '" + m_Folder +
                         "' 2>/dev/null")
                            .c_str()),
            0);
  if (secondDatabase) {
    ASSERT_TRUE(RegisterSecondDatabase(m_Folder));
  }
  m_Unset = {"LANG", "LC_ALL", "LC_MESSAGES"};
  m_Environment.emplace_back("GNX_LANGUAGE", s.language);
  const std::string errors = m_Folder + "/errors.txt";
  const pid_t pid = Start(script, "", errors);
  const std::string last = m_Folder + "/" + m_Windows.back() + "-fresh.txt";
  const bool finished = WaitFor(last, 240);
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);

  // The shots stay for a reviewer, a folder per language and size; each case replaces
  // its own (the administration tool's are named "admin-...").
  const std::string keep = std::string(GNX_SWEEP_SHOTS) + "/" + s.Name();
  const std::string own = secondDatabase ? "-name 'admin-*'" : "! -name 'admin-*'";
  std::system(("mkdir -p '" + keep + "' && find '" + keep + "' -type f " + own + " -delete").c_str());
  for (const std::string& window : m_Windows)
    std::system(("cp '" + m_Folder + "/" + window + ".png' '" + m_Folder + "/" + window + ".txt' '" + m_Folder + "/" + window + "-fresh.png' '" + keep +
                 "'/ 2>/dev/null")
                    .c_str());
  ASSERT_TRUE(finished) << "the script's last window never came";
  // Every line played: a tab or menu item not found would leave its window unseen.
  EXPECT_EQ(ReadText(errors).find("test script"), std::string::npos) << ReadText(errors);

  const std::set<std::u16string> town = TownWords();
  for (const std::string& window : m_Windows) {
    SCOPED_TRACE(window);
    TPicture shot, fresh;
    ASSERT_TRUE(ReadPng(m_Folder + "/" + window + ".png", shot));
    ASSERT_TRUE(ReadPng(m_Folder + "/" + window + "-fresh.png", fresh));
    EXPECT_TRUE(TitleShown(shot, s.dpi)) << "an empty title strip";
    EXPECT_EQ(Stale(shot, fresh), "") << "pixels a fresh paint does not draw";
    std::ifstream in(m_Folder + "/" + window + ".txt");
    ASSERT_TRUE(in);
    for (std::string line; std::getline(in, line);) {
      const TLine l = Parse(line);
      if (l.kind == "drawn") {
        const std::string foreign = KnownForeign(l.text) ? std::string() : Foreign(l.text, s.index, m_Texts, town);
        EXPECT_TRUE(foreign.empty()) << foreign << ": " << line;
      } else {
        EXPECT_TRUE(Known(l.window_class, l.id)) << line;
      }
    }
  }
  // A page that comes back is drawn whole again, between the title strip and the bar.
  for (const auto& [first, again] : m_Again) {
    SCOPED_TRACE(again);
    TPicture before, after;
    ASSERT_TRUE(ReadPng(m_Folder + "/" + first + ".png", before) && ReadPng(m_Folder + "/" + again + ".png", after));
    int changed = 0;
    for (int y = s.S(26); y < s.BarTop(); ++y)
      for (int x = 0; x < s.width; ++x) changed += before.At(x, y) != after.At(x, y);
    if (!KnownAgain(again)) {
      EXPECT_EQ(changed, 0) << "pixels of the page differ from its first drawing";
    }
  }
}

TEST_P(SweepTest, EveryWindowShowsItsTextsWholeAndInItsLanguage) { Sweep(Script(), false); }

TEST_P(SweepTest, TheAdministrationToolShowsItsTextsWholeAndInItsLanguage) { Sweep(AdminScript(), true); }

INSTANTIATE_TEST_SUITE_P(AllLanguagesBothScreens, SweepTest,
                         ::testing::Values(TSweep{"ru", 0, 480, 640, 192}, TSweep{"uk", 1, 480, 640, 192},
                                           TSweep{"en", 2, 480, 640, 192}, TSweep{"ru", 0, 240, 320, 96},
                                           TSweep{"uk", 1, 240, 320, 96}, TSweep{"en", 2, 240, 320, 96}),
                         [](const ::testing::TestParamInfo<TSweep>& info) {
                           return std::string(info.param.language) + (info.param.width == 480 ? "Large" : "Small");
                         });

}  // namespace
