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
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demomap/inventory.h"
#include "platform/utf16.h"
#include "program_harness.h"
#include "screen_places.h"
#include "screen_text.h"
#include "second_database.h"
#include "texts_file.h"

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
std::vector<TParts> InterfaceTexts(std::map<std::string, TParts>* named = nullptr) {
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
        if (named && first.rfind("kStr", 0) == 0) (*named)[first] = parts;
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
bool IsLatin(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsLetter(char16_t c) { return IsCyrillic(c) || IsLatin(c); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::vector<std::u16string> Words(const std::u16string& text) {
  std::vector<std::u16string> words(1);
  for (char16_t c : text)
    if (IsLetter(c)) words.back() += c;
    else if (!words.back().empty()) words.emplace_back();
  if (words.back().empty()) words.pop_back();
  return words;
}

// The words of a text with the digits they hold ("COM1", "2D"), leaving out a web
// address, which is no word of any language.
std::vector<std::u16string> Tokens(const std::u16string& text) {
  std::vector<std::u16string> tokens;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u' ', start);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string piece = text.substr(start, end - start);
    start = end + 1;
    if (piece.find(u"://") != std::u16string::npos) continue;
    tokens.emplace_back();
    for (char16_t c : piece)
      if (IsLetter(c) || IsDigit(c)) tokens.back() += c;
      else if (!tokens.back().empty()) tokens.emplace_back();
    if (tokens.back().empty()) tokens.pop_back();
  }
  return tokens;
}

// The words of the town's own names (settlements, districts, streets, houses, maps)
// in a window of the language: of a three-language alias only the language's part, so
// that an English "Main streets" in a Russian legend is a text of another language.
std::set<std::u16string> TownWords(int language) {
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
  // The maps' aliases, their layer views' and their settlement kinds' names, as a town
  // of the language stores them.
  auto addPart = [&](const char16_t* alias) { add(PartOf(alias, language).c_str()); };
  for (const char16_t* alias : {demomap::kTownAlias, demomap::kRegionAlias, demomap::kCentreAlias}) addPart(alias);
  for (const char16_t* alias : demomap::kViewAliases) addPart(alias);
  for (const demomap::TSettlementKind& k : demomap::kSettlementKinds) addPart(k.alias);
  return words;
}

// The words that read the same in every language, so a Russian or Ukrainian window
// shows them in Latin letters, each with its reason.
struct TSameWord {
  const char16_t* word;
  const char* reason;
};
constexpr TSameWord kSameInEveryLanguage[] = {
    {u"GPS", "the name of the satellite system, written so in every language"},
    {u"OK", "the handheld's button word, the same in Russian and Ukrainian interfaces"},
    {u"ok", "the task bar's OK button, the handheld's own word"},
    {u"COM", "the kind of a serial port, as the device names it"},
    {u"COM1", "a serial port's name, as the device knows it"},
    {u"X", "the map's axis, its letter in every language"},
    {u"Y", "the map's axis, its letter in every language"},
    {u"N", "a coordinate's hemisphere, as the map's coordinate format writes it"},
    {u"S", "a coordinate's hemisphere, as the map's coordinate format writes it"},
    {u"E", "a coordinate's hemisphere, as the map's coordinate format writes it"},
    {u"W", "a coordinate's hemisphere, as the map's coordinate format writes it"},
    {u"2D", "a flat view, written so in every language"},
    {u"3D", "a view in perspective, written so in every language"},
    {u"gnx", "the extension of a database file, a name on disk"},
    {u"db", "the name of the databases' folder on disk"},
};

bool SameInEveryLanguage(const std::u16string& word) {
  for (const TSameWord& s : kSameInEveryLanguage)
    if (word == s.word) return true;
  return false;
}

bool StartsATownWord(const std::u16string& start, const std::set<std::u16string>& town) {
  return std::any_of(town.begin(), town.end(), [&](const std::u16string& w) { return w.rfind(start, 0) == 0; });
}

// What is foreign in a text drawn in a window of the language: a text of the
// interface in another language (where this language says it otherwise); word by
// word, in an English window a Cyrillic word, in a Russian or Ukrainian one a Latin
// word, that is none of the town's names nor a word the same in every language. A text made of the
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
  if (!words.empty() && !text.empty() && text.back() == u'\u2026' && StartsATownWord(words.back(), town))
    words.pop_back();
  const bool theTowns = !words.empty() && std::all_of(words.begin(), words.end(), [&](const std::u16string& w) {
    return town.count(w) != 0;
  });
  if (theTowns) return std::string();
  if (other && !own) return "an interface text of another language";
  if (language == 2) {
    for (const std::u16string& w : words)
      if (IsCyrillic(w[0]) && !town.count(w)) return "Cyrillic in an English window";
    return std::string();
  }
  std::vector<std::u16string> tokens = Tokens(text);
  if (!tokens.empty() && text.back() == u'\u2026' && StartsATownWord(tokens.back(), town)) tokens.pop_back();
  for (const std::u16string& token : tokens) {
    if (std::none_of(token.begin(), token.end(), IsLatin) || SameInEveryLanguage(token)) continue;
    const std::vector<std::u16string> letters = Words(token);
    if (!std::all_of(letters.begin(), letters.end(), [&](const std::u16string& w) { return town.count(w) != 0; }))
      return "a Latin word in a Cyrillic window";
  }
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
    {"CMapUtilWnd", 1929, "the map's labels cross the map window's edge"},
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

class SweepTest : public ProgramTest, public ::testing::WithParamInterface<TSweep> {
 protected:
  bool MakesItsOwnTown() const override { return true; }

  std::u16string Tr(const std::u16string& english) const {
    for (const TParts& p : m_Texts)
      if (p[2] == english) return p[static_cast<size_t>(GetParam().index)];
    ADD_FAILURE() << "no resource text " << platform::ToUtf8(english);
    return english;
  }
  // A program text by its resource name, in the run's language, as UTF-8.
  std::string Named(const std::string& name) const {
    auto found = m_Named.find(name);
    if (found != m_Named.end()) return platform::ToUtf8(found->second[static_cast<size_t>(GetParam().index)]);
    ADD_FAILURE() << "no resource text named " << name;
    return name;
  }
  // The map tool's title: the program's name and the map's.
  std::string MapTitle() const {
    return Named("kStrQuorlan") + " - " + platform::ToUtf8(PartOf(demomap::kTownAlias, GetParam().index));
  }

  // The script's pieces. Each step waits for the window it opens (a menu, a dialog, the
  // tool's title); a tap at the place of the tap before waits out the double tap first.
  CScript& Tap(CScript& script, TPlace p) {
    if (m_LastTap && m_LastTap->x == p.x && m_LastTap->y == p.y) script.Apart();
    m_LastTap = p;
    return script.Tap(p);
  }
  CScript& TapText(CScript& script, const std::string& text) {
    m_LastTap.reset();
    return script.Line("tap_text " + text + "\nwait_idle");
  }
  CScript& OpenMenu(CScript& script, int button) {
    return Tap(script, script.Screen().Button(button)).Line("wait_window #32768\nwait_idle");
  }
  // A menu item by its text; the menu goes and the window of the item comes up.
  CScript& Choose(CScript& script, const std::string& item, const std::string& title) {
    return TapText(script, item).Line("wait_gone #32768").Titled(title);
  }
  static CScript& Escape(CScript& script, const char* gone) {
    return script.Key(27).Line(std::string("wait_gone ") + gone + "\nwait_idle");
  }
  // The window's shot and texts, then a shot of the whole screen painted anew: what
  // the steps before left on the screen must be what a fresh paint draws.
  CScript& Look(CScript& script, const std::string& name) {
    m_Windows.push_back(name);
    const std::string at = m_Folder + "/" + name;
    return script.Shot(at + ".png")
        .Line("texts " + at + ".txt\nredraw\nwait_idle")
        .Shot(at + "-fresh.png")
        .Line("texts " + at + "-fresh.txt");
  }
  // A tool's own menu (its first button), looked at and closed; then its second
  // button brings the map tool back.
  CScript& MenuAndBack(CScript& script, const std::string& name) {
    Look(OpenMenu(script, kMenuButton), name + "-menu");
    Escape(script, "#32768");
    return Tap(script, script.Screen().Button(kMapButton)).Titled(MapTitle());
  }
  TScreen Screen() const {
    const TSweep& s = GetParam();
    return TScreen{"sweep", s.width, s.height, s.dpi};
  }

  // Every window, menu and page that the map tool's bar leads to.
  std::string Script() {
    CScript script(Screen());
    script.Started().Titled(MapTitle());
    Look(script, "map");
    for (int b : {kMenuButton, kMapButton, kFindButton, kNotepadButton, kSelectedButton, kRouteButton, kGpsButton}) {
      Look(OpenMenu(script, b), "menu-" + std::to_string(b));
      Escape(script, "#32768");
    }
    const struct {
      const char* name;
      int button;
      std::string item, title;            // the menu item and the title of what it opens
      std::vector<std::u16string> pages;  // tabs after the first, by their English caption
    } tools[] = {
        {"about", kMenuButton, Named("kStrAbout"), Named("kStrQuorlan"), {}},
        {"browsing", kMapButton, Named("kStrMapBrowsing"), Named("kStrMapBrowsingTitle"), {}},
        {"legend", kMapButton, Named("kStrMapLegend"), Named("kStrMapLegendTitle"), {}},
        {"search", kFindButton, Named("kStrSettlementSearch") + "...", Named("kStrSettlementSearch"), {u"Addresses"}},
        {"notepad", kNotepadButton, Named("kStrNotepadWindow"), Named("kStrWaypoints"), {u"Waypoint attributes"}},
        {"selected", kSelectedButton, Named("kStrSelectedObjectsList"), Named("kStrSelectedObjectsTitle"), {}},
        {"points", kRouteButton, Named("kStrRoutePoints"), Named("kStrRoutePointsTitle"), {}},
        {"passages", kRouteButton, Named("kStrPassages"), Named("kStrGraphSettings"), {}},
        {"routes", kRouteButton, Named("kStrRoutes"), Named("kStrRoutesTitle"), {u"Attributes", u"Segments"}},
        {"tracks", kGpsButton, Named("kStrTracks"), Named("kStrTracksName"), {u"Track attributes"}},
        {"gps", kGpsButton, Named("kStrStartGps"), Named("kStrStartGpsTitle"), {u"GPS data", u"Satellites"}},
        {"navigation",
         kGpsButton,
         Named("kStrNavigationSettings"),
         Named("kStrNavigationSettingsTitle"),
         {u"Messages", u"Route recalculation"}},
    };
    for (const auto& t : tools) {
      Look(Choose(OpenMenu(script, t.button), t.item, t.title), t.name);
      // A page is no window of its own: its tab found and tapped is the step (a tool
      // may name itself after its page).
      for (size_t p = 0; p < t.pages.size(); ++p)
        Look(TapText(script, platform::ToUtf8(Tr(t.pages[p]))), std::string(t.name) + "-page" + std::to_string(p + 2));
      // The route list's page comes back as it was first drawn (its empty strip too).
      // Its tab is the strip's first (its caption is the title's too, so it is tapped
      // by its place).
      if (std::string(t.name) == "routes") {
        Look(Tap(script, script.Screen().FirstTab()).Titled(t.title), "routes-again");
        m_Again.emplace_back("routes", "routes-again");
      }
      MenuAndBack(script, t.name);
    }
    // The input panel over the settlement search, raised and lowered by the bar's button
    // at its right end.
    Choose(OpenMenu(script, kFindButton), Named("kStrSettlementSearch") + "...", Named("kStrSettlementSearch"));
    const TScreen& screen = script.Screen();
    const TPlace panelButton{screen.width - screen.S(13), screen.BarTop() + screen.S(13)};
    Look(Tap(script, panelButton), "input-panel");
    Tap(script, panelButton);
    Tap(script, screen.Button(kMapButton)).Titled(MapTitle());
    // A waypoint placed on the map asks for its attributes in a dialog.
    Choose(OpenMenu(script, kNotepadButton), Named("kStrWaypointOnMap"), MapTitle());
    Tap(script, script.Screen().Middle()).Titled(Named("kStrWaypointAttributes"));
    Look(script, "waypoint");
    Escape(script, "#32770");
    return script;
  }

  // The administration tool's windows: its tree, its pages for a database and a map,
  // its menu and the dialogs of its bar.
  std::string AdminScript();

  void SetUp() override {
    ProgramTest::SetUp();
    m_Texts = InterfaceTexts(&m_Named);
  }
  void Sweep(const std::string& script, bool secondDatabase);

  std::vector<TParts> m_Texts;
  std::map<std::string, TParts> m_Named;  // the program's texts by their resource names
  std::vector<std::string> m_Windows;
  // Windows looked at twice, a page left and come back to: the work area the same.
  std::vector<std::pair<std::string, std::string>> m_Again;
  std::optional<TPlace> m_LastTap;
};

// The tree's rows by the names it shows (the databases' and maps' own names, the
// computer's in the interface language), its pages by their tabs; the bar's buttons:
// the menu, "Open map", "Register database" and, last, "Delete".
std::string SweepTest::AdminScript() {
  constexpr int kRegister = 2, kDelete = 6;
  const std::string title = Named("kStrAdministratorTitle");
  CScript script(Screen());
  script.Started(false).Titled(title);
  Look(script, "admin");
  Look(OpenMenu(script, kMenuButton), "admin-menu");
  Escape(script, "#32768");
  auto tab = [&](const std::u16string& english) -> CScript& {
    return TapText(script, platform::ToUtf8(Tr(english))).Titled(title);
  };
  // A database selected brings the tab strip: its facts on "Attributes".
  TapText(script, platform::ToUtf8(demomap::kDatabaseName)).Titled(title);
  Look(script, "admin-database");
  Look(tab(u"Attributes"), "admin-database-page2");
  tab(u"Maps");
  // A map (the centre, which is not open, so it may go): its facts and its layers.
  TapText(script, platform::ToUtf8(demomap::kCentreMap)).Titled(title);
  Look(script, "admin-map");
  Look(tab(u"Attributes"), "admin-map-page2");
  Look(tab(u"Layers"), "admin-map-page3");
  tab(u"Maps");
  // "Delete" asks first; "No" keeps the map.
  Tap(script, script.Screen().Button(kDelete)).DialogShown();
  Look(script, "admin-delete");
  TapText(script, platform::ToUtf8(Tr(u"No"))).DialogGone().Titled(title);
  // The computer selected: "Register database" opens its dialog.
  TapText(script, platform::ToUtf8(Tr(u"My computer"))).Titled(title);
  Tap(script, script.Screen().Button(kRegister)).DialogShown();
  Look(script, "admin-register");
  Escape(script, "#32770");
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
  // The last window's texts, or the script stopped at a step whose window never came
  // (another window opened in its place).
  const std::string last = m_Folder + "/" + m_Windows.back() + "-fresh.txt";
  bool finished = false;
  for (int i = 0; i < 2400 && !finished; ++i) {
    if (ReadText(errors).find("test script") != std::string::npos) break;
    finished = Exists(last);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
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
  // Every line played: a tab or menu item not found, or a window not the one a step
  // expects, would leave windows unseen.
  EXPECT_EQ(ReadText(errors).find("test script"), std::string::npos) << ReadText(errors);
  ASSERT_TRUE(finished) << "the script's last window never came";

  const std::set<std::u16string> town = TownWords(s.index);
  for (const std::string& window : m_Windows) {
    SCOPED_TRACE(window);
    TPicture shot, fresh;
    ASSERT_TRUE(ReadPng(m_Folder + "/" + window + ".png", shot));
    ASSERT_TRUE(ReadPng(m_Folder + "/" + window + "-fresh.png", fresh));
    EXPECT_TRUE(TitleShown(shot, s.dpi)) << "an empty title strip";
    EXPECT_FALSE(TitleHasBlankSquare(shot)) << "a blank square for the title strip's OK button";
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

// The language check on its own, a row a text: what it lets through and what it
// fails, as the sweep meets them in a window of the language.
TEST(SweepLanguageCheck, FindsTheWordsOfAnotherLanguage) {
  const std::vector<TParts> texts = InterfaceTexts();
  constexpr const char* kLatin = "a Latin word in a Cyrillic window";
  const struct {
    const char16_t* text;
    int language;  // 0 ru, 1 uk, 2 en
    const char* fault;
  } rows[] = {
      {u"Legend", 1, kLatin},  // a hard-coded English word in a Ukrainian window
      {u"Карта Legend", 0, kLatin},
      {u"Baud rate:", 1, "an interface text of another language"},  // English part of a resource text
      {u"Легенда карти", 1, ""},
      {u"Легенда карти", 0, "an interface text of another language"},
      {u"Легенда карты", 2, "an interface text of another language"},
      {u"Вокзальна площа", 2, "Cyrillic in an English window"},
      {u"Legend", 2, ""},
      {u"Пуск GPS", 1, ""},
      {u"COM1", 0, ""},
      {u"N 49° 29'20.02\"", 0, ""},
      {u"https://quorlan.example.org", 1, ""},
      {u"DemoTown", 1, ""},  // the database's own name
      {u"Demo\u2026", 0, ""},
      // The town's three-language names: a window's own part, not another's.
      {u"Главные улицы", 0, ""},
      {u"Main streets", 0, "an interface text of another language"},
      {u"Road graph", 1, "an interface text of another language"},
      {u"Граф доріг", 2, "an interface text of another language"},
      {u"Міста", 0, "an interface text of another language"},
      {u"Yasnohirsk", 0, ""},  // a settlement of the town as well as the map's English alias
      {u"Ясногорск", 2, "an interface text of another language"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(Foreign(r.text, r.language, texts, TownWords(r.language)), r.fault)
        << platform::ToUtf8(r.text) << " in " << r.language;
}

INSTANTIATE_TEST_SUITE_P(AllLanguagesBothScreens, SweepTest,
                         ::testing::Values(TSweep{"ru", 0, 480, 640, 192}, TSweep{"uk", 1, 480, 640, 192},
                                           TSweep{"en", 2, 480, 640, 192}, TSweep{"ru", 0, 240, 320, 96},
                                           TSweep{"uk", 1, 240, 320, 96}, TSweep{"en", 2, 240, 320, 96}),
                         [](const ::testing::TestParamInfo<TSweep>& info) {
                           return std::string(info.param.language) + (info.param.width == 480 ? "Large" : "Small");
                         });

}  // namespace
