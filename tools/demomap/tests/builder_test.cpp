// The builder program run as it is run on a fresh machine: in a program folder with
// the libraries only, it makes the system database, "memory.ini", the map and the
// resource database, and the map's object pages are those of every other run; on a
// folder that has the map a second run refuses, touching nothing. A folder given
// relative to the working folder is the same folder; one the builder cannot work in
// is refused with its reason, and no map is left in it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gnx/testing/program_folder.h"
#include "platform/testing/temp_folder.h"
#include "town_fixture.h"

namespace demomap::testing {
namespace {

// The builder program on folder (run in the working folder cwd when given); its exit
// code, with its error output in errors.
int RunBuilder(const std::string& folder, std::string& errors, const std::string& cwd = std::string()) {
  platform::testing::TempFolder logs;
  const std::string log = logs.File("errors.log");
  // An English desktop, whatever the test's: what a refusal tells a person is in its language.
  const std::string command = (cwd.empty() ? std::string() : "cd '" + cwd + "' && ") + "GNX_LANGUAGE=en '" +
                              GNX_DEMOMAP_TOOL + "' --grid --language en '" + folder + "' 2>'" + log + "'";
  const int status = std::system(command.c_str());
  errors = ReadAll(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DemoMapBuilder, AFreshFolderGetsTheSameMapAsEveryRun) {
  platform::testing::TempFolder temp;
  const std::string folder = temp.File("program");
  std::filesystem::create_directory(folder);
  const char* bin = std::getenv("GNX_BUILD_PROGRAM_FOLDER");
  ASSERT_NE(bin, nullptr);
  std::string error;
  ASSERT_TRUE(gnx::testing::LayOutProgramFolder(folder, bin, {}, error)) << error;
  std::filesystem::remove(folder + "/memory.ini");
  ASSERT_FALSE(std::filesystem::exists(folder + "/gnxkernel.gnx"));

  std::string errors;
  ASSERT_EQ(RunBuilder(folder, errors), 0) << errors;
  for (const char* made : {"gnxkernel.gnx", kDatabaseFile, "Resource.gnx"})
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + made)) << made;
  // The kernel adds its own defaults to the file the builder laid.
  const std::string settings = ReadAll(folder + "/memory.ini");
  const std::string heap = "Heap size = " + std::to_string(kHeapSize);
  EXPECT_TRUE(settings.rfind(heap, 0) == 0 && settings.size() > heap.size() && !std::isdigit(settings[heap.size()]))
      << settings;

  // Page 0 carries the stamps of the system database the map was made beside; every
  // other page is the same as in the test kernel's template, made by another run on a
  // fresh folder.
  const std::string map = ReadAll(folder + "/" + kDatabaseFile);
  const std::string other = ReadAll(gnx::testing::TemplateFolder() + "/" + kDatabaseFile);
  constexpr size_t kPage = 65536;
  ASSERT_EQ(map.size(), other.size());
  ASSERT_GT(map.size(), kPage);
  EXPECT_TRUE(map.compare(kPage, std::string::npos, other, kPage, std::string::npos) == 0);
  // So is the recorded drive.
  const std::string drive = std::string("/") + kTracesFolder + "/" + kDriveFile;
  EXPECT_FALSE(ReadAll(folder + drive).empty());
  EXPECT_EQ(ReadAll(folder + drive), ReadAll(gnx::testing::TemplateFolder() + drive));
}

TEST(DemoMapBuilder, ASecondRunReplacesNothing) {
  platform::testing::TempFolder folder;
  std::string error;
  ASSERT_TRUE(gnx::testing::CopyProgramFolder(gnx::testing::TemplateFolder(), folder.path(), error)) << error;
  const std::vector<std::string> names = {"gnxkernel.gnx", kDatabaseFile, "Resource.gnx", "memory.ini",
                                          std::string(kTracesFolder) + "/" + kDriveFile};
  std::vector<std::string> before;
  for (const std::string& name : names) before.push_back(ReadAll(folder.File(name)));

  // Also under another letter case of the file name: the program's lookups ignore it.
  std::string errors;
  EXPECT_EQ(RunBuilder(folder.path(), errors), 1);
  EXPECT_NE(errors.find("is not replaced"), std::string::npos) << errors;
  std::filesystem::rename(folder.File(kDatabaseFile), folder.File("demotown.GNX"));
  EXPECT_EQ(RunBuilder(folder.path(), errors), 1);
  EXPECT_NE(errors.find("is not replaced"), std::string::npos) << errors;
  std::filesystem::rename(folder.File("demotown.GNX"), folder.File(kDatabaseFile));

  std::vector<std::string> after;
  for (const std::string& name : names) after.push_back(ReadAll(folder.File(name)));
  EXPECT_TRUE(before == after);
}

TEST(DemoMapBuilder, ItRefusesAFolderThatIsNotThere) {
  std::string errors;
  EXPECT_EQ(RunBuilder("/nonexistent/program", errors), 1);
  EXPECT_NE(errors.find("no program folder"), std::string::npos) << errors;
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A program folder at temp/program with the build's libraries linked, no system
// database and no map.
std::string FreshProgramFolder(const platform::testing::TempFolder& temp) {
  const std::string folder = temp.File("program");
  std::filesystem::create_directory(folder);
  const char* bin = std::getenv("GNX_BUILD_PROGRAM_FOLDER");
  std::string error;
  EXPECT_TRUE(bin && gnx::testing::LayOutProgramFolder(folder, bin, {}, error)) << error;
  return folder;
}

TEST(DemoMapBuilder, AFolderRelativeToTheWorkingFolderGetsTheMap) {
  platform::testing::TempFolder temp;
  const std::string folder = FreshProgramFolder(temp);
  // A recording of the drive's name that the folder holds already is the user's: kept.
  const std::string drive = folder + "/" + kTracesFolder + "/" + kDriveFile;
  std::filesystem::create_directory(folder + "/" + kTracesFolder);
  WriteAll(drive, "$GPGGA,mine\n");
  std::string errors;
  ASSERT_EQ(RunBuilder("program/", errors, temp.path()), 0) << errors;
  for (const char* made : {"gnxkernel.gnx", kDatabaseFile, "Resource.gnx"})
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + made)) << made;
  EXPECT_EQ(ReadAll(drive), "$GPGGA,mine\n");
}

struct TRefusal {
  const char* m_Case;
  // Makes the folder unfit; answers the folder to give the builder.
  std::function<std::string(const std::string& folder)> m_Spoil;
  const char* m_Reason;
};

TEST(DemoMapBuilder, AFolderItCannotWorkInIsRefusedWithItsReason) {
  const TRefusal kCases[] = {
      {"a library of its own",
       [](const std::string& folder) {
         const std::string kernel = folder + "/libGNXKernel.so";
         const std::string linked = std::filesystem::read_symlink(kernel).string();
         std::filesystem::remove(kernel);
         std::filesystem::copy_file(linked, kernel);
         return folder;
       },
       "holds its own copy of libGNXKernel.so"},
      {"no file can be made",
       [](const std::string& folder) {
         ::chmod(folder.c_str(), 0555);
         // A process that may write everywhere is shown a folder of a read-only tree.
         return ::access(folder.c_str(), W_OK) == 0 ? std::string("/sys") : folder;
       },
       "cannot be written"},
      {"a system database of another kind",
       [](const std::string& folder) {
         WriteAll(folder + "/gnxkernel.gnx", std::string(3 * 65536, 'x'));
         return folder;
       },
       "gnxkernel.gnx is damaged. Copy it away to keep it."},
      // Refused once the kernel has made the system database and the map: all of it goes.
      {"a resource database of another program folder",
       [](const std::string& folder) {
         const std::string other = folder + "/../other";
         std::filesystem::create_directory(other);
         std::string error;
         EXPECT_TRUE(gnx::testing::LayOutProgramFolder(other, std::getenv("GNX_BUILD_PROGRAM_FOLDER"), {}, error));
         EXPECT_EQ(RunBuilder(other, error), 0) << error;
         std::filesystem::copy_file(other + "/Resource.gnx", folder + "/Resource.gnx");
         return folder;
       },
       "Resource.gnx was made beside another system database. The databases of one program folder"},
  };
  for (const TRefusal& refusal : kCases) {
    SCOPED_TRACE(refusal.m_Case);
    platform::testing::TempFolder temp;
    const std::string folder = refusal.m_Spoil(FreshProgramFolder(temp));
    std::map<std::string, std::string> before;
    for (const char* name : {"gnxkernel.gnx", kDatabaseFile, "Resource.gnx"})
      if (std::filesystem::exists(folder + "/" + name)) before[name] = ReadAll(folder + "/" + name);
    std::string errors;
    EXPECT_EQ(RunBuilder(folder, errors), 1) << errors;
    EXPECT_EQ(errors.rfind("demomap: ", 0), 0u) << errors;
    EXPECT_NE(errors.find(refusal.m_Reason), std::string::npos) << errors;
    // Nothing of the build is left: the folder's databases are as they were.
    for (const char* name : {"gnxkernel.gnx", kDatabaseFile, "Resource.gnx"}) {
      EXPECT_EQ(std::filesystem::exists(folder + "/" + name), before.count(name) == 1) << name;
      if (before.count(name)) { EXPECT_TRUE(ReadAll(folder + "/" + name) == before[name]) << name; }
    }
    ::chmod(temp.File("program").c_str(), 0755);
  }
}

}  // namespace
}  // namespace demomap::testing
