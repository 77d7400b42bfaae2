// A track file with a line that cannot be read, loaded through the Tracks tool of the
// real program in each language and on both screens: the progress dialog keeps the
// notice that names the line and the field, whole and in the interface language, until
// the person presses "Close"; then the track of the other lines is in the list.
#include <gtest/gtest.h>
#include <sys/stat.h>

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
  // The notice, the button that closes it and the tool's title, in the language.
  const char* notice;
  const char* close;
  const char* title;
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
};

// The tracks tool's button of the file commands: "Load track from file..." first.
constexpr int kTrackFileButton = 8;

TEST_P(TrackFileTest, ALineThatCannotBeReadIsNamedUntilTheNoticeIsClosed) {
  const TCase& c = GetParam();
  // A text track of three points whose second latitude is damaged.
  mkdir((m_Folder + "/gpstraces").c_str(), 0755);
  std::ofstream(m_Folder + "/gpstraces/walk.txt", std::ios::binary)
      << "Datum,WGS 84\n"
         "TP,D,   50.450000,  30.520000,05/17/2026,12:00:00.000,0,-9999,1, , , , \n"
         "TP,D,   5x0.450100,  30.520100,05/17/2026,12:00:01.000,0,-9999,1, , , , \n"
         "TP,D,   50.450200,  30.520200,05/17/2026,12:00:02.000,0,-9999,1, , , , \n";
  const std::string name = m_Folder + "/track-notice-" + c.language + "-" + c.screen.name;
  const std::string shown = name + ".png", later = name + "-later.png", texts = name + ".txt",
                    list = name + "-closed.png";
  // The GPS button's "Tracks...", its "Load track from file...", the name typed in the
  // chooser (its keys give small letters; the text type is the first), OK.
  CScript script(c.screen);
  script.Started()
      .Menu(kGpsButton, {0})
      .Titled(c.title)
      .Menu(kTrackFileButton, {0})
      .DialogShown()
      .Type("WALK")
      .Line("texts " + m_Folder + "/before.txt")
      .Line("tap_text OK\nwait_idle")
      .Shows(c.notice)
      .Line("texts " + texts)
      .Shot(shown)
      // Nothing closes it meanwhile.
      .Meanwhile(1500)
      .Idle()
      .Shot(later)
      .Line(std::string("tap_text ") + c.close + "\nwait_idle")
      .DialogGone()
      .Shows("walk")
      .Shot(list);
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
  EXPECT_EQ(notice, c.notice) << drawn;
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

INSTANTIATE_TEST_SUITE_P(
    LanguagesAndScreens, TrackFileTest,
    ::testing::Values(
        TCase{"ru", kLarge, "Строка 3: поле «широта» не читается, пропущено строк: 1", "Закрыть", "Треки"},
        TCase{"uk", kLarge, "Рядок 3: поле «широта» не читається, пропущено рядків: 1", "Закрити", "Треки"},
        TCase{"en", kLarge, "Line 3: the latitude field cannot be read, lines left out: 1", "Close", "Tracks"},
        TCase{"ru", kSmall, "Строка 3: поле «широта» не читается, пропущено строк: 1", "Закрыть", "Треки"},
        TCase{"uk", kSmall, "Рядок 3: поле «широта» не читається, пропущено рядків: 1", "Закрити", "Треки"},
        TCase{"en", kSmall, "Line 3: the latitude field cannot be read, lines left out: 1", "Close", "Tracks"}),
    [](const ::testing::TestParamInfo<TCase>& info) {
      return std::string(info.param.language) + "_" + (info.param.screen.width == 480 ? "large" : "small");
    });

}  // namespace
