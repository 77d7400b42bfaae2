// A damaged copy of the demo map: its file cut short inside a page. Opening it fails
// with a clear error, and nothing else in the folder is lost: the system database and
// the resource database open as before, and the damaged file is left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gnx/testing/sink_capture.h"
#include "gnxsys/exception.h"
#include "town_fixture.h"

namespace demomap::testing {
namespace {

class TownDamageTest : public TownTest {};

TEST_F(TownDamageTest, AMapCutInsideAPageFailsToOpenAndLosesNothingElse) {
  const std::string map = Folder() + "/" + kDatabaseFile;
  const std::string resources = Folder() + "/Resource.gnx";
  Stop();
  const uintmax_t whole = std::filesystem::file_size(map);
  ASSERT_GT(whole, 65536u + 4096u);
  std::filesystem::resize_file(map, 65536 + 4096);
  const std::string cut = ReadAll(map);
  const std::string resourceBytes = ReadAll(resources);
  ASSERT_TRUE(Start());

  std::string raised;
  gnx::CDatabase* opened = nullptr;
  {
    gnx::testing::SinkCapture sink;
    try {
      opened = Server()->GetDatabase(gnx::CString(kDatabaseName));
    } catch (const gnxsys::CException& e) {
      raised = Utf8(e.GetText());
    }
    raised += sink.Output();
  }
  EXPECT_EQ(opened, nullptr);
  EXPECT_NE(raised.find("beyond the end of the file"), std::string::npos) << raised;

  // The rest of the folder still works, and nothing was written over.
  EXPECT_NE(Server()->GetResourceDatabase(), nullptr);
  ASSERT_TRUE(Restart());
  EXPECT_NE(Server()->GetDatabaseProxy(gnx::CString(kDatabaseName)), nullptr) << "still registered";
  EXPECT_NE(Server()->GetResourceDatabase(), nullptr);
  Stop();
  EXPECT_EQ(ReadAll(map), cut);
  EXPECT_EQ(ReadAll(resources), resourceBytes);
}

}  // namespace
}  // namespace demomap::testing
