// The track file chooser over a "gpstraces" folder of its own: the types, the files
// listed without extensions, the OK button's state, the path handed back, and names
// that would leave the folder.
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gnx/client.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/utf16.h"
#include "platform/window.h"
#include "platform/window_messages.h"
#include "platform/window_position.h"
#include "shell/quorlan_file_dlg.h"
#include "shell/quorlan_msg_box.h"
#include "shell/resource_instance.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

using gnx::CQuorlanFileDlg;

// What the script does inside the dialog, in order.
struct Step {
  enum TKind { kType, kPick, kUnpick, kChooseType, kAddFile, kSelectName } kind;
  std::u16string text;  // the name typed, the file added or the name selected
  int index = 0;        // the entry picked or the type chosen
};

Step Type(std::u16string name) { return {Step::kType, std::move(name), 0}; }
Step Pick(int index) { return {Step::kPick, u"", index}; }
Step Unpick() { return {Step::kUnpick, u"", -1}; }
Step ChooseType(int index) { return {Step::kChooseType, u"", index}; }
Step AddFile(std::u16string name) { return {Step::kAddFile, std::move(name), 0}; }

// What a run of the dialog showed and gave back.
struct Outcome {
  std::vector<std::string> startList, list;  // entries at the start and after the steps
  bool okAtStart = false, ok = false;        // the OK button enabled
  std::string name;                          // the name field after the steps
  int result = 0;                            // the modal result; 0: OK refused, cancelled
  std::string fileName;                      // the caller's string afterwards
  int32_t typeIndex = 0;
  std::string question;  // the text of a message box over the chooser, when one showed
};

class QuorlanFileDlgTest : public ShellKernelTest {
 protected:
  void SetUp() override {
    ShellKernelTest::SetUp();
    m_Language = gnx::CAnyObject::GetLangID();
    gnx::CAnyObject::SetLangID(2);
    m_Traces = Folder() + "/gpstraces";
    ::mkdir(m_Traces.c_str(), 0755);
    for (const char* name : {"track.nmea", "a.b.plt", "noext", "TRACK.PLT", "walk.plt", "old.vtr"})
      std::ofstream(m_Traces + "/" + name) << "x";
    gnx::CString dir;
    gnx::CClient::GetSysDir(dir);
    m_SysDir = platform::ToUtf8(dir.GetBuffer());
  }
  void TearDown() override {
    gnx::CAnyObject::SetLangID(m_Language);
    ShellKernelTest::TearDown();
  }

  static std::vector<std::string> ListEntries(HWND list) {
    std::vector<std::string> entries;
    const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char16_t text[300] = {};
      SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      entries.push_back(platform::ToUtf8(text));
    }
    return entries;
  }

  // The visible dialog other than the chooser: a message box over it.
  static HWND BoxOver(HWND chooser) {
    std::pair<HWND, HWND> search{chooser, 0};
    EnumWindows(
        [](HWND h, LPARAM l) {
          auto* s = reinterpret_cast<std::pair<HWND, HWND>*>(l);
          char16_t cls[16] = {};
          GetClassNameW(h, cls, 16);
          if (h != s->first && std::u16string(cls) == kDialogClassName && IsWindowVisible(h)) s->second = h;
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.second;
  }

  // Runs the dialog on types (pairs of name and mask), doing the steps and then pressing
  // OK (or Cancel); a refused OK is answered by Cancel and reported as result 0. A
  // message box that OK brings up gets the button answer (its second without one).
  Outcome Run(uint32_t mode, bool allowEmpty, const std::vector<std::u16string>& types, int32_t typeIndex,
              const std::vector<Step>& steps, bool pressOk = true, const char16_t* start = u"caller", int answer = 0) {
    Outcome out;
    gnx::CPtr<gnx::CPtrArray<gnx::CString>> list(new gnx::CPtrArray<gnx::CString>);
    for (const std::u16string& t : types) list->Append(new gnx::CString(t.c_str()));
    gnx::CPtr<gnx::CString> fileName(new gnx::CString(start));
    out.typeIndex = typeIndex;
    {
      CQuorlanFileDlg dialog(mode, allowEmpty, list.Get(), fileName.Get(), &out.typeIndex);
      EXPECT_TRUE(dialog.Create(reinterpret_cast<const char16_t*>(uintptr_t{CQuorlanFileDlg::kTemplate}),
                                static_cast<HWND>(0), 0, gnx::CDialog::kTopLevelDialog, qrl::GetResourceInstance()));
      int phase = 0;
      platform::SetIdleHook([&]() {
        const HWND hwnd = dialog.GetHandle();
        const HWND files = GetDlgItem(hwnd, CQuorlanFileDlg::kFileList);
        if (phase == 0) {
          out.startList = ListEntries(files);
          out.okAtStart = IsWindowEnabled(GetDlgItem(hwnd, IDOK));
          for (const Step& s : steps) Do(dialog, s);
          out.list = ListEntries(files);
          out.ok = IsWindowEnabled(GetDlgItem(hwnd, IDOK));
          char16_t name[300] = {};
          GetWindowTextW(GetDlgItem(hwnd, CQuorlanFileDlg::kNameEdit), name, 300);
          out.name = platform::ToUtf8(name);
          PostMessageW(hwnd, WM_COMMAND, static_cast<WPARAM>(pressOk ? IDOK : IDCANCEL), 0);
        } else if (const HWND box = BoxOver(hwnd)) {
          char16_t text[300] = {};
          GetWindowTextW(GetDlgItem(box, gnx::CQuorlanMsgBox::kTextItem), text, 300);
          out.question = platform::ToUtf8(text);
          PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(answer ? answer : gnx::CQuorlanMsgBox::kSecondButton), 0);
          return true;
        } else {
          // Still open: OK was refused.
          PostMessageW(hwnd, WM_COMMAND, static_cast<WPARAM>(IDCANCEL), 0);
          phase = 5;
        }
        ++phase;
        return true;
      });
      const int result = dialog.ShowModal();
      platform::SetIdleHook({});
      out.result = phase > 5 ? 0 : result;
      if (dialog.IsValidWindow()) dialog.DestroyWindow();
    }
    out.fileName = platform::ToUtf8(fileName->GetBuffer());
    list->Clear();
    return out;
  }

  void Do(CQuorlanFileDlg& dialog, const Step& s) {
    const HWND hwnd = dialog.GetHandle();
    switch (s.kind) {
      case Step::kType:
        SetWindowTextW(GetDlgItem(hwnd, CQuorlanFileDlg::kNameEdit), s.text.c_str());
        break;
      case Step::kPick:
      case Step::kUnpick: {
        const HWND files = GetDlgItem(hwnd, CQuorlanFileDlg::kFileList);
        SendMessageW(files, LB_SETCURSEL, static_cast<WPARAM>(s.index), 0);
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(CQuorlanFileDlg::kFileList, LBN_SELCHANGE),
                     static_cast<LPARAM>(files));
        break;
      }
      case Step::kChooseType: {
        const HWND combo = GetDlgItem(hwnd, CQuorlanFileDlg::kTypeCombo);
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(s.index), 0);
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(CQuorlanFileDlg::kTypeCombo, CBN_SELCHANGE),
                     static_cast<LPARAM>(combo));
        break;
      }
      case Step::kAddFile:
        std::ofstream(m_Traces + "/" + platform::ToUtf8(s.text.c_str())) << "x";
        break;
      case Step::kSelectName:
        dialog.SelectFileName(s.text.c_str());
        break;
    }
  }

  std::string Path(const std::string& name) const { return m_SysDir + "gpstraces/" + name; }

  std::string m_Traces, m_SysDir;
  int32_t m_Language = 0;
};

const std::vector<std::u16string> kTrackTypes = {u"Track Point File (*.plt)", u"*.plt",
                                                 u"NMEA Text File (*.nmea)", u"*.nmea",
                                                 u"All files", u"*"};

using Entries = std::vector<std::string>;

TEST_F(QuorlanFileDlgTest, ListsChoosesAndBuildsThePath) {
  struct Case {
    const char* what;
    uint32_t mode;
    bool allowEmpty;
    std::vector<std::u16string> types;
    int32_t typeIndex;
    std::vector<Step> steps;
    bool pressOk;
    // expected
    Entries startList;
    bool okAtStart, ok;
    std::string name;
    int result;
    std::string fileName;  // "=" prefix: a path in gpstraces
    int32_t typeIndexAfter;
  };
  const Entries plt = {"a.b", "TRACK", "walk"};
  const Entries nmea = {"track"};
  const Entries all = {"a.b", "noext", "old", "track", "TRACK", "walk"};
  const Case cases[] = {
      {"typed name, nmea mask", 0, false, kTrackTypes, 1, {Type(u"track")}, true,
       nmea, false, true, "track", IDOK, "=track.nmea", 1},
      {"the extension is added again", 0, false, kTrackTypes, 1, {Type(u"track.nmea")}, true,
       nmea, false, true, "track.nmea", IDOK, "=track.nmea.nmea", 1},
      {"dotted and upper-case names lose their last extension", 0, false, kTrackTypes, 0, {Pick(1)}, true,
       plt, false, true, "TRACK", IDOK, "=TRACK.plt", 0},
      {"a name without extension stays whole", 0, false, kTrackTypes, 2, {Pick(1)}, true,
       all, false, true, "noext", IDOK, "=noext", 2},
      {"another type refills and is stored", 0, false, kTrackTypes, 0, {ChooseType(1), Type(u"t")}, true,
       plt, false, true, "t", IDOK, "=t.nmea", 1},
      {"the same type again does not refill", 0, false, kTrackTypes, 0,
       {AddFile(u"new.plt"), ChooseType(0)}, false, plt, false, false, "", IDCANCEL, "caller", 0},
      {"clearing after a choice empties the name", 0, false, kTrackTypes, 0, {Pick(2), Unpick()}, true,
       plt, false, false, "", 0, "caller", 0},
      {"clearing before any choice keeps the name", 0, false, kTrackTypes, 0, {Type(u"mine"), Unpick()}, true,
       plt, false, true, "mine", IDOK, "=mine.plt", 0},
      {"save mode starts with the caller's name", 1, false, kTrackTypes, 0, {}, true,
       plt, true, true, "caller", IDOK, "=caller.plt", 0},
      {"allow-empty starts enabled and gives an empty path", 0, true, kTrackTypes, 0, {}, true,
       plt, true, true, "", IDOK, "", 0},
      {"without allow-empty an emptied name disables OK", 0, false, kTrackTypes, 0, {Type(u"x"), Type(u"")}, true,
       plt, false, false, "", 0, "caller", 0},
      {"cancel leaves the caller's string", 1, false, kTrackTypes, 0, {Type(u"other")}, false,
       plt, true, true, "other", IDCANCEL, "caller", 0},
      // Names that would leave the folder never enable OK.
      {"parent folder", 0, false, kTrackTypes, 0, {Type(u"../gnxkernel")}, true,
       plt, false, false, "../gnxkernel", 0, "caller", 0},
      {"two dots alone", 0, true, kTrackTypes, 0, {Type(u"..")}, true, plt, true, false, "..", 0, "caller", 0},
      {"absolute path", 0, false, kTrackTypes, 0, {Type(u"/tmp/x")}, true, plt, false, false, "/tmp/x", 0, "caller", 0},
      {"backslash", 0, false, kTrackTypes, 0, {Type(u"a\\b")}, true, plt, false, false, "a\\b", 0, "caller", 0},
      {"control character", 0, false, kTrackTypes, 0, {Type(u"a\tb")}, true, plt, false, false, "a\tb", 0, "caller", 0},
      // The index and the list are taken as they can be.
      {"index past the list", 0, false, kTrackTypes, 9, {Type(u"x")}, true, all, false, true, "x", IDOK, "=x", 2},
      {"negative index", 0, false, kTrackTypes, -3, {Type(u"x")}, true, plt, false, true, "x", IDOK, "=x.plt", 0},
      {"unpaired last entry", 0, false, {u"Track Point File (*.plt)", u"*.plt", u"Lonely"}, 1, {Type(u"x")}, true,
       plt, false, true, "x", IDOK, "=x.plt", 0},
      {"no types", 0, false, {}, 0, {Type(u"x")}, true, {}, false, true, "x", IDOK, "=x", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove((m_Traces + "/new.plt").c_str());
    const Outcome out = Run(c.mode, c.allowEmpty, c.types, c.typeIndex, c.steps, c.pressOk);
    EXPECT_EQ(out.startList, c.startList);
    EXPECT_EQ(out.okAtStart, c.okAtStart);
    EXPECT_EQ(out.ok, c.ok);
    EXPECT_EQ(out.name, c.name);
    EXPECT_EQ(out.result, c.result);
    const std::string expected = c.fileName.rfind('=', 0) == 0 ? Path(c.fileName.substr(1)) : c.fileName;
    EXPECT_EQ(out.fileName, expected);
    EXPECT_EQ(out.typeIndex, c.typeIndexAfter);
  }
  // The refill after another type shows a file made meanwhile.
  const Outcome out = Run(0, false, kTrackTypes, 0, {AddFile(u"new.plt"), ChooseType(1), ChooseType(0)}, false);
  EXPECT_EQ(out.list, (Entries{"a.b", "new", "TRACK", "walk"}));
  std::remove((m_Traces + "/new.plt").c_str());
}

// A save never replaces a file unasked: a name whose file exists (in any case of its
// letters, as the write would open it) is taken only after "OK" to the question; its
// "Cancel" keeps the chooser open and the caller's string as it was. Opening, or a new
// name, asks nothing.
TEST_F(QuorlanFileDlgTest, InSaveModeAnExistingFileIsReplacedOnlyAfterOk) {
  const int ok = gnx::CQuorlanMsgBox::kFirstButton, cancel = gnx::CQuorlanMsgBox::kSecondButton;
  const std::string question = "A file with this name already exists. Replace it?";
  const struct {
    const char* what;
    uint32_t mode;
    std::u16string name;
    int32_t typeIndex;
    int answer;
    bool asked;
    int result;
    std::string fileName;  // "=" prefix: a path in gpstraces
  } cases[] = {
      {"an existing file, Cancel", 1, u"walk", 0, cancel, true, 0, "caller"},
      {"an existing file, OK", 1, u"walk", 0, ok, true, IDOK, "=walk.plt"},
      {"the file in other letters' case", 1, u"track", 0, cancel, true, 0, "caller"},
      {"the same name of another type", 1, u"walk", 1, 0, false, IDOK, "=walk.nmea"},
      {"a new name", 1, u"fresh", 0, 0, false, IDOK, "=fresh.plt"},
      {"opening", 0, u"walk", 0, 0, false, IDOK, "=walk.plt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome out = Run(c.mode, false, kTrackTypes, c.typeIndex, {Type(c.name)}, true, u"caller", c.answer);
    EXPECT_EQ(out.question, c.asked ? question : "");
    EXPECT_EQ(out.result, c.result);
    EXPECT_EQ(out.fileName, c.fileName.rfind('=', 0) == 0 ? Path(c.fileName.substr(1)) : c.fileName);
  }
  std::ifstream kept(m_Traces + "/walk.plt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), "x")
      << "the chooser writes nothing";
}

TEST_F(QuorlanFileDlgTest, SelectingANameAndTheLayoutFromTheBottomUp) {
  gnx::CPtr<gnx::CPtrArray<gnx::CString>> list(new gnx::CPtrArray<gnx::CString>);
  for (const std::u16string& t : kTrackTypes) list->Append(new gnx::CString(t.c_str()));
  gnx::CPtr<gnx::CString> fileName(new gnx::CString);
  int32_t typeIndex = 0;
  CQuorlanFileDlg dialog(0, false, list.Get(), fileName.Get(), &typeIndex);
  ASSERT_TRUE(dialog.Create(reinterpret_cast<const char16_t*>(uintptr_t{CQuorlanFileDlg::kTemplate}),
                            static_cast<HWND>(0), 0, gnx::CDialog::kTopLevelDialog, qrl::GetResourceInstance()));
  const HWND hwnd = dialog.GetHandle();
  const HWND files = GetDlgItem(hwnd, CQuorlanFileDlg::kFileList);
  const auto selection = [&]() { return static_cast<int>(SendMessageW(files, LB_GETCURSEL, 0, 0)); };

  // Case counts; a name not listed leaves no selection.
  EXPECT_TRUE(dialog.SelectFileName(u"walk"));
  EXPECT_EQ(selection(), 2);
  EXPECT_FALSE(dialog.SelectFileName(u"Walk"));
  EXPECT_EQ(selection(), -1);
  // Once the user chose from the list, the next call only rearms.
  SendMessageW(files, LB_SETCURSEL, 1, 0);
  SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(CQuorlanFileDlg::kFileList, LBN_SELCHANGE), static_cast<LPARAM>(files));
  EXPECT_FALSE(dialog.SelectFileName(u"walk"));
  EXPECT_EQ(selection(), 1);
  EXPECT_TRUE(dialog.SelectFileName(u"walk"));
  EXPECT_EQ(selection(), 2);

  const auto rect = [&](int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(hwnd, id), &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(hwnd, &a);
    ScreenToClient(hwnd, &b);
    return RECT{a.x, a.y, b.x, b.y};
  };
  // As it opens, before any resize, the list ends above the type label.
  EXPECT_EQ(rect(CQuorlanFileDlg::kFileList).bottom, rect(CQuorlanFileDlg::kTypeLabel).top - 4);

  // A taller dialog: buttons 3 pixels above the bottom, the combo box 6 above them, the
  // type label 2 above that, and the list down to 4 pixels above the label.
  RECT window{};
  GetWindowRect(hwnd, &window);
  SetWindowPos(hwnd, 0, 0, 0, window.right - window.left, window.bottom - window.top + 100, SWP_NOZORDER | SWP_NOMOVE);
  RECT client{};
  GetClientRect(hwnd, &client);
  const RECT ok = rect(IDOK), cancel = rect(IDCANCEL), combo = rect(CQuorlanFileDlg::kTypeCombo),
             label = rect(CQuorlanFileDlg::kTypeLabel), fileList = rect(CQuorlanFileDlg::kFileList);
  EXPECT_EQ(ok.bottom, client.bottom - 3);
  EXPECT_EQ(cancel.top, ok.top);
  EXPECT_LT(ok.right, cancel.left) << "each keeps its x";
  EXPECT_EQ(combo.bottom, ok.top - 6);
  EXPECT_EQ(label.bottom, combo.top - 2);
  EXPECT_EQ(fileList.bottom, label.top - 4);
  EXPECT_GT(fileList.bottom - fileList.top, 100) << "the list takes the new space";
  dialog.DestroyWindow();
  list->Clear();
}

TEST_F(QuorlanFileDlgTest, AMissingFolderGivesAnEmptyList) {
  std::system(("rm -rf '" + m_Traces + "'").c_str());
  const Outcome out = Run(0, false, kTrackTypes, 0, {Type(u"x")});
  EXPECT_TRUE(out.startList.empty());
  EXPECT_EQ(out.fileName, Path("x.plt"));
}

}  // namespace
}  // namespace shelltest
