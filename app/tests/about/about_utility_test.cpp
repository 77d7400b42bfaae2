// The About page in the program folder the kernel was connected in: the label layout at
// 96 and 192 dpi, the English texts, the background and the logo on the screen, and no
// page without its logo file.
#include <cstdio>
#include <string>
#include <vector>

#include "about/about_utility.h"
#include "gnx/message.h"
#include "gnx/server.h"
#include "shell/quorlan_command.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "platform/painting.h"
#include "platform/utf16.h"
#include "platform/window.h"
#include "platform/window_position.h"
#include "shell/container_frame.h"
#include "shell/screen_scale.h"
#include "shell/utility_manager.h"
#include "shell/shell_fixture.h"

namespace shelltest {
namespace {

// The tool with its command-bar list in view.
class OpenAbout : public qrl::CQuorlanAboutUtility {
 public:
  using qrl::CQuorlanAboutUtility::m_ToolBarCommands;
};

// Runs the About tool inside a shown main frame. Resolution and language are global to the
// program, so they are saved before a test changes them and put back afterwards.
class AboutTest : public ShellKernelTest {
 protected:
  void SetUp() override {
    ShellKernelTest::SetUp();
    m_DpiX = gnx::g_ScreenDpiX;
    m_DpiY = gnx::g_ScreenDpiY;
    m_Language = gnx::CAnyObject::GetLangID();
    gnx::CAnyObject::SetLangID(2);
    // The old values are already stored here, so TearDown restores the right ones even if this
    // assertion ends SetUp early.
    ASSERT_TRUE(m_App->CreateUnits());
    m_App->GetMainFrame()->Show(true);
  }
  void TearDown() override {
    gnx::g_ScreenDpiX = m_DpiX;
    gnx::g_ScreenDpiY = m_DpiY;
    gnx::CAnyObject::SetLangID(m_Language);
    ShellKernelTest::TearDown();
  }
  // A new About tool run through the utility manager; its window when the run succeeded.
  qrl::CQuorlanAboutUtility* RunAbout(bool& ran) {
    // The tool is returned even when the run fails, and the caller must then remove it, as the
    // test without the logo does.
    auto* about = new qrl::CQuorlanAboutUtility;
    qrl::CUtilityManager* manager = m_App->GetUtilityManager();
    about->SetOwner(manager);
    int64_t result = 0;
    // The message carries the tool as an integer parameter; success is the return value, and
    // result is not looked at.
    ran = manager->RunMessage(u"RunUtility", nullptr, &result, reinterpret_cast<intptr_t>(about));
    return about;
  }
  // A window's rectangle in its parent's client coordinates.
  static RECT InParent(gnx::CWindow* window) {
    RECT r{};
    GetWindowRect(window->GetHandle(), &r);
    // GetWindowRect answers in screen coordinates, so both corners are converted to the parent's
    // client area.
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ScreenToClient(GetParent(window->GetHandle()), &corners[0]);
    ScreenToClient(GetParent(window->GetHandle()), &corners[1]);
    return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  }
  int32_t m_DpiX = 0, m_DpiY = 0, m_Language = 0;
};

TEST_F(AboutTest, LabelsAreLaidOutForTheResolution) {
  struct Case {
    int32_t dpi, left, width, height, step, firstTop;
  };
  // The page stays 240 pixels wide at both resolutions while the margins double: 240 - 2 * 5 =
  // 230, and 240 - 2 * 10 = 220.
  const Case cases[] = {{96, 5, 230, 14, 15, 64}, {192, 10, 220, 28, 30, 128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    // Set before the tool is run, so that the page is created at this resolution.
    gnx::g_ScreenDpiX = gnx::g_ScreenDpiY = c.dpi;
    bool ran = false;
    qrl::CQuorlanAboutUtility* about = RunAbout(ran);
    ASSERT_TRUE(ran);
    gnx::CQuorlanAboutUtilityWnd* wnd = about->GetAboutWnd();
    ASSERT_TRUE(wnd->IsValidWindow());
    EXPECT_TRUE(about->IsActive());
    wnd->Move(0, 0, 240, 400, true);
    // Each label under the one before, a line high at least, and as many lines as its
    // text wraps into: the text never runs past the label's right edge.
    int32_t top = c.firstTop;
    for (int32_t i = 0; i < gnx::CQuorlanAboutUtilityWnd::kLabelCount; ++i) {
      const RECT r = InParent(wnd->GetLabel(i));
      EXPECT_EQ(r.left, c.left) << i;
      EXPECT_EQ(r.right - r.left, c.width) << i;
      EXPECT_EQ(r.top, top) << i;
      EXPECT_GE(r.bottom - r.top, c.height) << i;
      // Only the gap between labels is fixed, so a wrapped label pushes the next ones down. At 96
      // dpi a one-line first label covers 64 to 78, and the next starts at 78 + 15 - 14 = 79.
      top = r.bottom + c.step - c.height;
      const HWND label = wnd->GetLabel(i)->GetHandle();
      HDC dc = GetDC(label);
      // A fresh device context has the system font; the label's own font must be selected or the
      // measured width would not be that of the shown text.
      const HGDIOBJ old = SelectObject(dc, static_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
      TEXTMETRICW tm{};
      GetTextMetricsW(dc, &tm);
      const gnx::CString text = wnd->GetLabel(i)->GetValue();
      SIZE size{0, 0};
      GetTextExtentPoint32W(dc, text.GetBuffer(), static_cast<int>(text.GetLength()), &size);
      SelectObject(dc, old);
      ReleaseDC(label, dc);
      // Only a text with a space can be broken between words, so a single long word is not
      // expected to take two lines.
      const bool words = std::u16string(text.GetBuffer()).find(u' ') != std::u16string::npos;
      if (words && size.cx > r.right - r.left) {
        EXPECT_GE(r.bottom - r.top, 2 * tm.tmHeight) << i << ": wrapped";
      }
    }
    EXPECT_EQ(platform::ToUtf8(wnd->GetLabel(1)->GetValue().GetBuffer()), "Version 2.0");
    EXPECT_EQ(platform::ToUtf8(wnd->GetLabel(7)->GetValue().GetBuffer()), "https://quorlan.example.org");
    gnx::CString name;
    about->GetName(name);
    EXPECT_EQ(platform::ToUtf8(name.GetBuffer()), "Quorlan");
    // Ends this page before the next resolution gets a new tool.
    EXPECT_TRUE(m_App->GetUtilityManager()->StopAllUtilities());
    EXPECT_FALSE(about->IsActive());
  }
}

TEST_F(AboutTest, ThePageShowsTheBackgroundAndTheCentredLogo) {
  gnx::g_ScreenDpiX = gnx::g_ScreenDpiY = 96;
  bool ran = false;
  qrl::CQuorlanAboutUtility* about = RunAbout(ran);
  ASSERT_TRUE(ran);
  gnx::CQuorlanAboutUtilityWnd* wnd = about->GetAboutWnd();
  wnd->Move(0, 0, 240, 400, true);
  // Painting is forced now, the frame first and then the page, because the checks below read
  // pixels from the screen.
  UpdateWindow(m_App->GetMainFrame()->GetHandle());
  UpdateWindow(wnd->GetHandle());

  int32_t logoWidth = 0, logoHeight = 0;
  wnd->GetLogo()->GetSize(logoWidth, logoHeight);
  ASSERT_GT(logoWidth, 0);
  ASSERT_LE(logoWidth, 240);
  // Only the low 24 bits are kept, here and for each pixel read, so that the comparisons concern
  // colour alone.
  const uint32_t mask = static_cast<uint32_t>(wnd->GetLogo()->GetBitmapMaskColor()) & 0xFFFFFF;

  POINT origin{0, 0};
  ClientToScreen(wnd->GetHandle(), &origin);
  HDC screen = GetDC(0);
  auto at = [&](int x, int y) { return GetPixel(screen, origin.x + x, origin.y + y) & 0xFFFFFF; };
  // Below the last label, and at the right end of the first, the page's colour.
  EXPECT_EQ(at(120, 300), gnx::CQuorlanAboutUtilityWnd::kBackgroundColor);
  // At 96 dpi the first label covers x 5 to 235 from y 64, so this point lies inside it, near its
  // right end.
  EXPECT_EQ(at(230, 70), gnx::CQuorlanAboutUtilityWnd::kBackgroundColor);
  // The logo from y 0, centred: its pixels where it has them, the page where it is masked.
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, wnd->GetLogo()->GetHandle());
  // A logo 100 pixels wide would start at (240 - 100) / 2 = 70.
  const int left = (240 - logoWidth) / 2;
  int drawn = 0, masked = 0;
  // Every third pixel in both directions is enough of a sample and keeps the slow GetPixel calls
  // down.
  for (int y = 0; y < logoHeight; y += 3) {
    for (int x = 0; x < logoWidth; x += 3) {
      const uint32_t source = GetPixel(memory, x, y) & 0xFFFFFF;
      if (source == mask) {
        EXPECT_EQ(at(left + x, y), gnx::CQuorlanAboutUtilityWnd::kBackgroundColor) << x << "," << y;
        ++masked;
      } else {
        EXPECT_EQ(at(left + x, y), source) << x << "," << y;
        ++drawn;
      }
    }
  }
  // Both kinds of pixel must have been met; otherwise one branch of the loop would have checked
  // nothing.
  EXPECT_GT(drawn, 0);
  EXPECT_GT(masked, 0);
  // The logo's bitmap is taken out of the memory context before that is deleted, since the bitmap
  // belongs to the page.
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(0, screen);
  EXPECT_TRUE(m_App->GetUtilityManager()->StopAllUtilities());
}

TEST_F(AboutTest, WithoutItsLogoThePageDoesNotOpen) {
  std::remove((Folder() + "/Quorlan.bmp").c_str());
  // Starts as true, so the false expected below has to come from the run itself.
  bool ran = true;
  qrl::CQuorlanAboutUtility* about = RunAbout(ran);
  EXPECT_FALSE(ran);
  EXPECT_FALSE(about->GetAboutWnd()->IsValidWindow());
  EXPECT_FALSE(about->IsActive());
  EXPECT_EQ(m_App->GetUtilityManager()->GetRunningCount(), 0u);
  // The failed run left no tool in the manager, so the test disposes of it.
  about->Remove(true);
}

TEST_F(AboutTest, CommandListsLeadBackToTheMapAndTheCommonTools) {
  // The cast is unchecked: each entry must be a CQuorlanCommand and not null. A 0 among the ids
  // stands for a separator.
  auto ids = [](gnx::CArray<gnx::CAnyCommand>& list) {
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < list.GetCount(); ++i)
      out.push_back(static_cast<qrl::CQuorlanCommand*>(list.GetAt(i))->GetCommandId());
    return out;
  };
  OpenAbout about;
  gnx::CArray<gnx::CAnyCommand> menu;
  ASSERT_TRUE(about.GetMenuCommands(&menu));
  EXPECT_EQ(ids(menu), (std::vector<int32_t>{305, 0, 353, 0, 304}));  // no map database yet
  EXPECT_EQ(menu.GetAt(0)->GetOwner(), nullptr);
  ASSERT_TRUE(m_Client->GetServer()->CreateDatabase(gnx::CString(u"map"), nullptr, nullptr, 0));
  // The same array is passed again without clearing, and the three ids expected show that the call
  // replaces the contents instead of adding to them.
  ASSERT_TRUE(about.GetMenuCommands(&menu));
  EXPECT_EQ(ids(menu), (std::vector<int32_t>{353, 0, 304}));
  EXPECT_TRUE(about.GetMenuCommands(nullptr));

  about.CreateCommands();
  EXPECT_EQ(ids(about.m_ToolBarCommands), (std::vector<int32_t>{144, 0, 306, 150, 149, 145, 147, 146}));
  qrl::CQuorlanCommand map(&about, nullptr, qrl::CQuorlanAboutUtility::kMapCommand, nullptr);
  // The map command stays enabled even when told otherwise, while command 353 below obeys the same
  // call.
  map.SetEnabled(false);
  EXPECT_TRUE(map.IsEnabled());
  qrl::CQuorlanCommand help(&about, nullptr, 353, nullptr);
  help.SetEnabled(false);
  EXPECT_FALSE(help.IsEnabled());
  menu.Clear();

  // Run, its tool-bar list becomes the frame's command bar (the separator as a gap).
  bool ran = false;
  RunAbout(ran);
  ASSERT_TRUE(ran);
  gnx::CCeUtilityToolBar* bar = m_App->GetMainFrame()->GetUtilityToolBar();
  ASSERT_NE(bar, nullptr);
  std::vector<int32_t> onBar;
  for (int i = 0; i < bar->GetCount(); ++i) {
    auto* command = static_cast<qrl::CQuorlanCommand*>(bar->GetCommand(i));
    // A separator has no command on the bar, so null is written as 0 to make the list comparable
    // with the tool's own.
    onBar.push_back(command ? command->GetCommandId() : 0);
  }
  EXPECT_EQ(onBar, (std::vector<int32_t>{144, 0, 306, 150, 149, 145, 147, 146}));
  EXPECT_EQ(bar->GetCommand(1), nullptr);
}

TEST_F(AboutTest, ItKeepsTheInputPanelButtonOff) {
  qrl::CQuorlanAboutUtility about;
  // Starts at 5 so that the 0 expected below proves the tool wrote an answer.
  int64_t result = 5;
  EXPECT_TRUE(about.RunMessage(u"GetSipBtn", nullptr, &result));
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(about.RunMessage(u"Other", nullptr, &result));  // no owner to climb to
}

}  // namespace
}  // namespace shelltest
