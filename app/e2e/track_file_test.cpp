// A track file with a line that cannot be read, loaded through the Tracks tool of the
// real program in each language and on both screens, and a waypoint file through the
// Waypoints tool: the progress dialog keeps the notice that names the line and the
// field, whole and in the interface language, until the person presses "Close"; then
// the track, or the waypoints, of the other lines are in the list. A track and
// waypoints saved over files that exist replace them only after the question.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "program_harness.h"
#include "screen_places.h"
#include "texts_file.h"

using namespace gnx_e2e;

namespace {

struct TCase {
  const char* language;
  TScreen screen;
  // The notice of a damaged line, the button that closes it, the tool's title and the
  // notice of a file that holds no text, in the language.
  const char* notice;
  const char* close;
  const char* title;
  const char* empty;
  const char* emptyTrack;  // the tracks tool's word when a file gave no track
  // The grid town's sample track (named alike in every language), the tracks tool's save item, the notepad's item that
  // lists the waypoints, the waypoints tool's title and save item, the chooser's question before it replaces a file and
  // its buttons.
  const char* track;
  const char* saveTrack;
  const char* notepad;
  const char* waypoints;
  const char* saveWaypoints;
  const char* replace;
  const char* cancel;
  const char* markNotice;  // the notice of the waypoint file's damaged line
};

void PrintTo(const TCase& c, std::ostream* os) { *os << c.language << "-" << c.screen.name; }

class TrackFileTest : public ProgramTest, public ::testing::WithParamInterface<TCase> {
 protected:
  bool MakesItsOwnTown() const override { return true; }
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    const TCase& c = GetParam();
    MakeTown(c.language, true);
    UseScreen(c.screen.width, c.screen.height, c.screen.dpi);
  }
  // Which tool loads the file: the tracks tool a text track walk.txt, the waypoints
  // tool an OziExplorer waypoint file marks.wpt.
  enum TTool { kTracks, kWaypoints };
  void LoadShowsTheNoticeUntilClosed(const std::string& bytes, const std::string& told, const std::string& then,
                                     const std::string& after, const std::string& shots, TTool tool = kTracks,
                                     const std::string& extension = "txt", const std::string& type = "");
  // The start of the names of the case's pictures and texts files.
  std::string CaseName(const std::string& shots) const {
    return m_Folder + "/" + shots + "-" + GetParam().language + "-" + GetParam().screen.name;
  }
};

// The tracks tool's button of the file commands: "Load track from file..." first. A
// list tool's notepad button (the waypoints' file commands in the waypoints tool), whose
// "Load waypoints from file..." follows "Waypoint on map" and a separator.
constexpr int kTrackFileButton = 8, kNotepadButtonOfAList = 5;
constexpr TMenuItem kLoadWaypointsItem{1, 1};

// The track file walk.<extension> (or the waypoint file marks.wpt) of the bytes given is
// loaded through its tool, a track's type in the chooser given by its name (its first,
// the text type, when none is): the notice shows its text, its lines as the dialog wraps them, with
// "Close" drawn whole, stays until "Close" is tapped; then the box the tool shows next,
// if one is named, closed the same way; and then the tool is back (showing the text
// after, when one is given), its texts in the case's "-closed.txt".
void TrackFileTest::LoadShowsTheNoticeUntilClosed(const std::string& bytes, const std::string& told,
                                                  const std::string& then, const std::string& after,
                                                  const std::string& shots, TTool tool, const std::string& extension,
                                                  const std::string& type) {
  const TCase& c = GetParam();
  mkdir((m_Folder + "/gpstraces").c_str(), 0755);
  std::ofstream(m_Folder + (tool == kTracks ? "/gpstraces/walk." + extension : "/gpstraces/marks.wpt"),
                std::ios::binary)
      << bytes;
  const std::string name = CaseName(shots);
  const std::string shown = name + ".png", later = name + "-later.png", texts = name + ".txt",
                    list = name + "-closed.png";
  const std::string title = tool == kTracks ? c.title : c.waypoints;
  CScript script(c.screen);
  script.Started();
  if (tool == kTracks) {
    // The GPS button's "Tracks...", its "Load track from file...", the name typed in
    // the chooser (its keys give small letters; the text type is the first), or when a
    // type is given, that type chosen from the chooser's list and the file from its files.
    script.Menu(kGpsButton, {0}).Titled(title).Menu(kTrackFileButton, {0}).DialogShown();
    if (type.empty()) script.Type("WALK");
    else
      script.Line("tap_text Text File (*.txt)\nwait_idle\ntap_text " + type + "\nwait_idle\ntap_text walk\nwait_idle");
  } else {
    // The notepad button's "Notepad...", its "Load waypoints from file...", the type
    // chosen in the chooser's list of types and the file in its list of files.
    script.Menu(kNotepadButton, {2, 2})
        .Titled(title)
        .Menu(kNotepadButtonOfAList, kLoadWaypointsItem)
        .DialogShown()
        .Line("tap_text Text File (*.txt)\nwait_idle")
        .Line("tap_text Waypoint File (*.wpt)\nwait_idle")
        .Line("tap_text marks\nwait_idle");
  }
  script.Line("texts " + m_Folder + "/before.txt")
      .Line("tap_text OK\nwait_idle")
      .Shows(told)
      .Line("texts " + texts)
      .Shot(shown)
      // Nothing closes it meanwhile.
      .Meanwhile(1500)
      .Idle()
      .Shot(later)
      .Line(std::string("tap_text ") + c.close + "\nwait_idle");
  if (!then.empty()) script.Shows(then).Line(std::string("tap_text ") + c.close + "\nwait_idle");
  script.DialogGone().Titled(title);
  if (!after.empty()) script.Shows(after);
  script.Line("texts " + name + "-closed.txt").Shot(list);
  const pid_t pid = Start(script);
  ASSERT_TRUE(WaitFor(list, 120)) << "no picture";

  // The notice, its lines as the dialog wraps them, and "Close" drawn whole.
  const std::string drawn = ReadText(texts);
  std::string notice;
  for (const TLine& l : ReadLines(texts)) {
    EXPECT_NE(l.kind, "cut") << l.utf8;
    if (l.kind != "drawn" || l.window_class != "STATIC" || l.id != 1085) continue;
    notice += (notice.empty() ? "" : " ") + l.utf8;
  }
  EXPECT_EQ(notice, told) << drawn;
  EXPECT_NE(drawn.find(std::string("drawn BUTTON 1 \"") + c.close + "\""), std::string::npos) << drawn;
  // It stayed: the screen a second and a half later is the same, and the dialog's face
  // fills the middle of both.
  TPicture first, second, closed;
  ASSERT_TRUE(ReadPng(shown, first) && ReadPng(later, second) && ReadPng(list, closed));
  EXPECT_EQ(first.pixels, second.pixels);
  constexpr uint32_t kDialogFace = 0xECE9D8;
  const int middle = c.screen.height / 2;
  EXPECT_GT(first.Count(kDialogFace, middle - c.screen.S(20), middle + c.screen.S(20)),
            c.screen.width * c.screen.S(40) / 4)
      << "the dialog";
  EXPECT_LT(closed.Count(kDialogFace, middle - c.screen.S(20), middle + c.screen.S(20)),
            first.Count(kDialogFace, middle - c.screen.S(20), middle + c.screen.S(20)) / 4)
      << "gone once closed";
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";
}

TEST_P(TrackFileTest, ALineThatCannotBeReadIsNamedUntilTheNoticeIsClosed) {
  // A text track of three points whose second latitude is damaged: the other two are
  // read, and the list shows the track.
  LoadShowsTheNoticeUntilClosed(
      "Datum,WGS 84\n"
      "TP,D,   50.450000,  30.520000,05/17/2026,12:00:00.000,0,-9999,1, , , , \n"
      "TP,D,   5x0.450100,  30.520100,05/17/2026,12:00:01.000,0,-9999,1, , , , \n"
      "TP,D,   50.450200,  30.520200,05/17/2026,12:00:02.000,0,-9999,1, , , , \n",
      GetParam().notice, "", "walk", "track-notice");
}

// A file of a UTF-16 byte-order mark and nothing after it holds no text: it is said to
// be empty, where the progress dialog once closed without a word; the tool then says
// that no track came of it.
TEST_P(TrackFileTest, AFileOfAByteOrderMarkAloneIsSaidToBeEmpty) {
  LoadShowsTheNoticeUntilClosed(std::string("\xFF\xFE", 2), GetParam().empty, GetParam().emptyTrack, "", "track-empty");
}

// OziExplorer's own waypoint lines have 24 fields, the last three empty, and each is a
// waypoint of its own (five once read as one); a control byte (octal 024) before a
// latitude is no blank, so that line is named, and the list holds the other five beside
// the town's own.
TEST_P(TrackFileTest, AWaypointFileOfOziExplorersLayoutIsListedWhole) {
  std::string marks = "OziExplorer Waypoint File Version 1.1\r\nWGS 84\r\nReserved 2\r\ngarmin\r\n";
  const char* names[] = {"Mill", "Gate", "Pond", "Well", "Ford"};
  for (int i = 0; i < 5; ++i)
    marks += std::to_string(i + 1) + "," + names[i] + ",50.45" + std::to_string(i) +
             ",30.52,38495.75,0,1,3,0,65535,,0,0,0,-777,6,0,17,0,10.0,2,,,\r\n";
  marks += "6,Weir,\02450.456,30.52,38495.75,0,1,3,0,65535,,0,0,0,-777,6,0,17,0,10.0,2,,,\r\n";
  LoadShowsTheNoticeUntilClosed(marks, GetParam().markNotice, "", "", "marks-notice", kWaypoints);
  if (HasFatalFailure()) return;
  std::string listed;
  for (const TLine& l : ReadLines(CaseName("marks-notice") + "-closed.txt"))
    if (l.kind == "drawn") listed += "|" + l.utf8;
  for (const char* name : names) EXPECT_NE(listed.find(std::string("|") + name), std::string::npos) << name << listed;
  EXPECT_EQ(listed.find("Weir"), std::string::npos) << listed;
}

// A receiver's NMEA log at 1 Hz, its fractions of a second drifting, blanks beside some
// of its times, and a carriage return inside one GGA's latitude (its checksum right):
// the line of that GGA alone is named, where its latitude was read as 50 degrees
// without a word and the times with blanks refused their lines; the track is listed.
TEST_P(TrackFileTest, ANmeaLogNamesTheLineOfADamagedLatitudeAlone) {
  const char* const times[] = {"120000.379", " 120001.378", "120002.377 ", "120003.376", "120004.376"};
  std::string log;
  for (int i = 0; i < 5; ++i) {
    char latitude[16];
    std::snprintf(latitude, sizeof latitude, "%.3f", 5027.0 + i * 0.006);
    std::string ggaLatitude = latitude;
    if (i == 3) ggaLatitude.insert(2, "\r");
    log += NmeaSentence(std::string("GPGGA,") + times[i] + "," + ggaLatitude + ",N,03031.200,E,1,08,0.9,150.0,M,,M,,") +
           NmeaSentence(std::string("GPRMC,") + times[i] + ",A," + latitude + ",N,03031.200,E,0.5,54.7,170526,,");
  }
  // The GGA of the fourth second is the file's seventh line.
  std::string told = GetParam().notice;
  told.replace(told.find('3'), 1, "7");
  LoadShowsTheNoticeUntilClosed(log, told, "", "walk", "track-nmea", kTracks, "nmea", "NMEA Text File (*.nmea)");
}

// The cases' texts in each language; the screens come with the cases.
// clang-format off
const TCase kLanguages[] = {
    {"ru", kLarge, "Строка 3: поле «широта» не читается, пропущено строк: 1", "Закрыть", "Треки", "Файл пустой",
     "Пустой трек", "DemoDrive", "Сохранить трек в файле...", "Блокнот...", "Метки",
     "Сохранить метки в файле...", "Файл с таким именем уже существует. Заменить его?", "Отменить",
     "Строка 10: поле «широта» не читается, пропущено строк: 1"},
    {"uk", kLarge, "Рядок 3: поле «широта» не читається, пропущено рядків: 1", "Закрити", "Треки", "Файл порожній",
     "Пустий трек", "DemoDrive", "Зберегти трек у файлі...", "Блокнот...", "Мітки", "Зберегти мітки в файлі...",
     "Файл з такою назвою вже існує. Замінити його?", "Відмінити",
     "Рядок 10: поле «широта» не читається, пропущено рядків: 1"},
    {"en", kLarge, "Line 3: the latitude field cannot be read, lines left out: 1", "Close", "Tracks",
     "The file is empty", "Track is empty", "DemoDrive", "Save track to file...", "Notepad...", "Waypoints",
     "Save waypoints to file...", "A file with this name already exists. Replace it?", "Cancel",
     "Line 10: the latitude field cannot be read, lines left out: 1"},
};
// clang-format on

std::vector<TCase> EachLanguageOnBothScreens() {
  std::vector<TCase> cases;
  for (const TScreen& screen : {kLarge, kSmall})
    for (TCase c : kLanguages) {
      c.screen = screen;
      cases.push_back(c);
    }
  return cases;
}

// The file's bytes, or "(none)" without the file.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "(none)";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A save never replaces a file unasked. The sample track saved over a text file of its
// name, and the waypoints over one the person names: the chooser asks whether to
// replace it, in the interface language, its text whole; "Cancel" keeps the file byte
// for byte and the chooser open (Escape closes it); "OK" replaces the file with what was
// saved. The test looks at each file before it lets the script go on.
TEST_P(TrackFileTest, ASaveOverAnExistingFileAsksAndCancelKeepsTheFile) {
  const TCase& c = GetParam();
  const TScreen& s = c.screen;
  mkdir((m_Folder + "/gpstraces").c_str(), 0755);
  const std::string trackFile = m_Folder + "/gpstraces/" + c.track + ".txt",
                    waypointFile = m_Folder + "/gpstraces/marks.txt";
  const std::string kept = "Datum,WGS 84\nkept as it was\n";
  std::ofstream(trackFile, std::ios::binary) << kept;
  std::ofstream(waypointFile, std::ios::binary) << kept;
  const std::string name = m_Folder + "/track-replace-" + c.language + "-" + s.name;
  const std::string asked = name + "-asked.png", texts = name + "-asked.txt", trackKept = name + "-track-kept.png",
                    trackGo = name + "-track-go", waypointsKept = name + "-waypoints-kept.png",
                    waypointsGo = name + "-waypoints-go", done = name + "-done.png";
  const auto menuItem = [](const std::string& item) { return "tap_text " + item + "\nwait_gone #32768\nwait_idle"; };
  // The chooser's OK, the question (its texts recorded, when shot), and its answer.
  const auto answered = [&](CScript& script, const char* answer, const std::string& shot) -> CScript& {
    if (!shot.empty()) script.Line("texts " + m_Folder + "/before.txt");
    script.Line("tap_text OK\nwait_idle").Shows(c.replace);
    if (!shot.empty()) script.Line("texts " + texts).Shot(shot);
    return script.Line(std::string("tap_text ") + answer + "\nwait_idle");
  };
  // The tracks tool, the sample track's row chosen, its save item: the chooser offers the
  // track's name.
  CScript script(s);
  script.Started().Menu(kGpsButton, {0}).Titled(c.title);
  script.Line(std::string("tap_text ") + c.track + "\nwait_idle").Shows(c.track);
  const auto saveTrack = [&]() -> CScript& {
    return script.OpenMenu(kTrackFileButton).Line(menuItem(c.saveTrack)).DialogShown();
  };
  // After "Cancel" the chooser is still there.
  answered(saveTrack(), c.cancel, asked).DialogShown().Key(27).DialogGone().Shot(trackKept).File(trackGo);
  answered(saveTrack(), "OK", "").DialogGone().Titled(c.title);
  // The waypoints tool through the notepad's list item, its save item, the name typed.
  const auto saveWaypoints = [&]() -> CScript& {
    return script.OpenMenu(kNotepadButtonOfAList).Line(menuItem(c.saveWaypoints)).DialogShown().Type("MARKS");
  };
  script.OpenMenu(kNotepadButtonOfAList).Line(menuItem(c.notepad)).Titled(c.waypoints);
  answered(saveWaypoints(), c.cancel, "").DialogShown().Key(27).DialogGone().Shot(waypointsKept).File(waypointsGo);
  answered(saveWaypoints(), "OK", "").DialogGone().Titled(c.waypoints).Shot(done);
  const pid_t pid = Start(script);

  ASSERT_TRUE(WaitFor(trackKept, 120)) << "no picture";
  EXPECT_EQ(Bytes(trackFile), kept) << "Cancel kept the track's file";
  std::ofstream(trackGo) << "go\n";
  ASSERT_TRUE(WaitFor(waypointsKept, 120)) << "no picture";
  EXPECT_NE(Bytes(trackFile).find("\nTP,D,"), std::string::npos) << "OK replaced it with the track";
  EXPECT_EQ(Bytes(waypointFile), kept) << "Cancel kept the waypoints' file";
  std::ofstream(waypointsGo) << "go\n";
  ASSERT_TRUE(WaitFor(done, 120)) << "no picture";
  EXPECT_NE(Bytes(waypointFile).find("\nWP,D,"), std::string::npos) << "OK replaced it with the waypoints";

  // The question, its lines as the box wraps them, whole, with its two buttons.
  std::string question;
  for (const TLine& l : ReadLines(texts)) {
    EXPECT_NE(l.kind, "cut") << l.utf8;
    if (l.kind != "drawn" || l.window_class != "STATIC" || l.id != 1085) continue;
    question += (question.empty() ? "" : " ") + l.utf8;
  }
  const std::string drawn = ReadText(texts);
  EXPECT_EQ(question, c.replace) << drawn;
  EXPECT_NE(drawn.find("drawn BUTTON 1004 \"OK\""), std::string::npos) << drawn;
  EXPECT_NE(drawn.find(std::string("drawn BUTTON 1006 \"") + c.cancel + "\""), std::string::npos) << drawn;
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndScreens, TrackFileTest, ::testing::ValuesIn(EachLanguageOnBothScreens()),
                         [](const ::testing::TestParamInfo<TCase>& info) {
                           return std::string(info.param.language) + "_" +
                                  (info.param.screen.width == 480 ? "large" : "small");
                         });

}  // namespace
