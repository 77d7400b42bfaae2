// A track file with a line that cannot be read, loaded through the Tracks tool of the
// real program in each language and on both screens: the progress dialog keeps the
// notice that names the line and the field, whole and in the interface language, until
// the person presses "Close"; then the track of the other lines is in the list.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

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
  void LoadShowsTheNoticeUntilClosed(const std::string& bytes, const std::string& told, const std::string& then,
                                     const std::string& after, const std::string& shots,
                                     const std::string& extension = "txt", const std::string& type = "");
};

// The tracks tool's button of the file commands: "Load track from file..." first.
constexpr int kTrackFileButton = 8;

// The track file walk.<extension> of the bytes given is loaded through the tracks tool,
// the chooser's type given by its name (its first, the text type, when none is): the
// notice shows its text, its lines as the dialog wraps them, with "Close" drawn whole,
// stays until "Close" is tapped; then the box the tool shows next, if one is named,
// closed the same way; and then the tool is back (showing the text after, when one is
// given).
void TrackFileTest::LoadShowsTheNoticeUntilClosed(const std::string& bytes, const std::string& told,
                                                  const std::string& then, const std::string& after,
                                                  const std::string& shots, const std::string& extension,
                                                  const std::string& type) {
  const TCase& c = GetParam();
  mkdir((m_Folder + "/gpstraces").c_str(), 0755);
  std::ofstream(m_Folder + "/gpstraces/walk." + extension, std::ios::binary) << bytes;
  const std::string name = m_Folder + "/" + shots + "-" + c.language + "-" + c.screen.name;
  const std::string shown = name + ".png", later = name + "-later.png", texts = name + ".txt",
                    list = name + "-closed.png";
  // The GPS button's "Tracks...", its "Load track from file...", the name typed in the
  // chooser (its keys give small letters; the text type is the first), or when a type
  // is given, that type chosen from the chooser's list and the file from its files; OK.
  CScript script(c.screen);
  script.Started().Menu(kGpsButton, {0}).Titled(c.title).Menu(kTrackFileButton, {0}).DialogShown();
  if (type.empty()) script.Type("WALK");
  else script.Line("tap_text Text File (*.txt)\nwait_idle\ntap_text " + type + "\nwait_idle\ntap_text walk\nwait_idle");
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
  script.DialogGone().Titled(c.title);
  if (!after.empty()) script.Shows(after);
  script.Shot(list);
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
  LoadShowsTheNoticeUntilClosed(log, told, "", "walk", "track-nmea", "nmea", "NMEA Text File (*.nmea)");
}

INSTANTIATE_TEST_SUITE_P(
    LanguagesAndScreens, TrackFileTest,
    ::testing::Values(TCase{"ru", kLarge, "Строка 3: поле «широта» не читается, пропущено строк: 1", "Закрыть", "Треки",
                            "Файл пустой", "Пустой трек"},
                      TCase{"uk", kLarge, "Рядок 3: поле «широта» не читається, пропущено рядків: 1", "Закрити",
                            "Треки", "Файл порожній", "Пустий трек"},
                      TCase{"en", kLarge, "Line 3: the latitude field cannot be read, lines left out: 1", "Close",
                            "Tracks", "The file is empty", "Track is empty"},
                      TCase{"ru", kSmall, "Строка 3: поле «широта» не читается, пропущено строк: 1", "Закрыть", "Треки",
                            "Файл пустой", "Пустой трек"},
                      TCase{"uk", kSmall, "Рядок 3: поле «широта» не читається, пропущено рядків: 1", "Закрити",
                            "Треки", "Файл порожній", "Пустий трек"},
                      TCase{"en", kSmall, "Line 3: the latitude field cannot be read, lines left out: 1", "Close",
                            "Tracks", "The file is empty", "Track is empty"}),
    [](const ::testing::TestParamInfo<TCase>& info) {
      return std::string(info.param.language) + "_" + (info.param.screen.width == 480 ? "large" : "small");
    });

}  // namespace
