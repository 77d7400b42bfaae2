// The whole start-up and shutdown of the application object, as the program entry runs
// it, in a fresh program folder on the driven clock.
#include <sys/stat.h>

#include "gnx/client.h"
#include "gnx/testing/program_folder.h"
#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/scripted_answers.h"
#include "platform/settings.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/window_recorder.h"
#include "platform/window.h"
#include "shell/container_app.h"
#include "shell/container_frame.h"
#include "shell/quorlan_msg_box.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

TEST(ContainerAppRunTest, StartsShowsTheFrameClosesTheSplashAndEndsWithTheFrame) {
  platform::testing::TempFolder temp;
  const std::string folder = temp.path() + "/Quorlan Program";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  std::string error;
  ASSERT_TRUE(gnx::testing::CopyProgramFolder(gnx::testing::TemplateFolder(), folder, error)) << error;
  platform::SetProgramFolder(folder);
  wmtest::BeginWindowTest();

  gnx::CClient* client = nullptr;
  {
    gnx::CContainerApp app;
    int step = 0;
    HWND splash = 0;
    bool frameShown = false, splashGoneAfterASecond = false;
    platform::SetIdleHook(platform::AnsweringIdleHook([&]() {
      switch (step++) {
        case 0:
          splash = app.GetSplashWnd();
          frameShown = app.GetMainFrame() && IsWindowVisible(app.GetMainFrame()->GetHandle());
          platform::AdvanceClock(gnx::CContainerApp::kSplashPeriodMs);
          break;
        case 1:
          splashGoneAfterASecond = splash != 0 && !IsWindow(splash);
          // Exit, and "Yes" to the question.
          platform::AnswerNextDialog({{}, gnx::CQuorlanMsgBox::kFirstButton});
          PostMessageW(app.GetMainFrame()->GetHandle(), WM_COMMAND, gnx::CContainerFrame::kExitCommand, 0);
          break;
        default:
          PostQuitMessage(0);  // only when the close did not end the loop
          break;
      }
      return true;
    }));
    EXPECT_TRUE(app.Run());
    platform::SetIdleHook({});
    client = gnx::CAnyObject::GetClient();
    EXPECT_TRUE(frameShown);
    EXPECT_TRUE(splashGoneAfterASecond);
    EXPECT_EQ(step, 2);  // the frame's destruction ended the loop
    EXPECT_TRUE(FileExists(folder + "/setting"));
    EXPECT_FALSE(IsWindow(app.GetMainFrame()->GetHandle()));
  }
  ASSERT_NE(client, nullptr);
  client->Disconnect();
  delete client;
  wmtest::EndWindowTest();
  platform::SetProgramFolder("");
}

}  // namespace
}  // namespace shelltest
