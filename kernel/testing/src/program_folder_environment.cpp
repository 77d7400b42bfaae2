// Every kernel test process gets a program folder of its own, so the error log that
// raised errors write lands there and not beside the test binary.
#include <gtest/gtest.h>

#include <memory>

#include "platform/testing/temp_folder.h"

namespace {

class ProgramFolderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { folder_ = std::make_unique<platform::testing::TempFolder>(); }
  void TearDown() override { folder_.reset(); }

 private:
  std::unique_ptr<platform::testing::TempFolder> folder_;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new ProgramFolderEnvironment);

}  // namespace
