// The program folder that every test lays out over the build's: what a run of the
// program left in the build folder is not taken along, and what a test writes among
// the shared voice prompts stays in its own folder.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "gnx/testing/program_folder.h"

namespace gnx::testing {
namespace {

namespace fs = std::filesystem;

// A temporary folder that leaves the platform's program folder alone (the started
// test kernel lives there).
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string base = fs::temp_directory_path().string() + "/gnxlayout.XXXXXX";
    if (mkdtemp(base.data())) m_Path = base;
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(m_Path, ec);
  }
  const std::string& Path() const { return m_Path; }

 private:
  std::string m_Path;
};

void Touch(const fs::path& path, bool executable = false) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << path.filename().string();
  if (executable) fs::permissions(path, fs::perms::owner_exec, fs::perm_options::add);
}

// A socket as a running program leaves one; false when the system refuses.
bool MakeSocket(const fs::path& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof address.sun_path) {
    close(fd);
    return false;
  }
  text.copy(address.sun_path, text.size());
  const bool made = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return made;
}

// Each entry of folder: "link", "file" or "folder" (other kinds by name).
std::map<std::string, std::string> Kinds(const fs::path& folder) {
  std::map<std::string, std::string> kinds;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const fs::file_status status = entry.symlink_status();
    kinds[entry.path().filename().string()] = fs::is_symlink(status)        ? "link"
                                              : fs::is_regular_file(status) ? "file"
                                              : fs::is_directory(status)    ? "folder"
                                                                            : "other";
  }
  return kinds;
}

TEST(ProgramFolderLayout, TakesWhatTheBuildShipsAndNothingARunLeft) {
  ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const fs::path bin = fs::path(scratch.Path()) / "bin", folder = fs::path(scratch.Path()) / "Program";
  // What the build makes.
  Touch(bin / "QuorlanPDA", true);
  Touch(bin / "libGNXKernel.so", true);
  Touch(bin / "logo.bmp");
  Touch(bin / "memory.ini");
  Touch(bin / "msg" / "en" / "left.wav");
  Touch(bin / "msg" / "right.wav");
  // What a program started in the build folder leaves there.
  for (const char* left :
       {"gnxkernel.gnx", "gnxkernel.bkp", "gnxkernel.jnl", "gnxkernel.jnl.new", "DemoTown.gnx", "Errors.txt",
        "platform.ini", ".quorlanpda.lock", "setting/qrlmaputility.cnf", "gpstraces/trace.nmea", "Log/ServerLog.log"})
    Touch(bin / left);
  ASSERT_TRUE(MakeSocket(bin / ".quorlanpda.sock"));
  ASSERT_EQ(mkfifo((bin / "pipe").c_str(), 0600), 0);
  fs::create_symlink(bin / "logo.bmp", bin / "logo-link.bmp");

  std::string error;
  ASSERT_TRUE(LayOutProgramFolder(folder.string(), bin.string(), {}, error)) << error;
  const std::map<std::string, std::string> expected = {{"QuorlanPDA", "link"}, {"libGNXKernel.so", "link"},
                                                       {"logo.bmp", "file"},   {"memory.ini", "file"},
                                                       {"msg", "folder"}};
  EXPECT_EQ(Kinds(folder), expected);
  const std::map<std::string, std::string> prompts = {{"en", "link"}, {"right.wav", "link"}};
  EXPECT_EQ(Kinds(folder / "msg"), prompts);
  EXPECT_TRUE(fs::exists(folder / "msg" / "en" / "left.wav"));

  // A test's own recording beside the shared prompts.
  Touch(folder / "msg" / "u_turn.wav");
  EXPECT_FALSE(fs::exists(bin / "msg" / "u_turn.wav"));

  // The template's copy of the folder keeps the links as links.
  const fs::path copy = fs::path(scratch.Path()) / "Copy";
  ASSERT_TRUE(CopyProgramFolder(folder.string(), copy.string(), error)) << error;
  EXPECT_EQ(Kinds(copy / "msg"), (std::map<std::string, std::string>{{"en", "link"}, {"right.wav", "link"},
                                                                      {"u_turn.wav", "file"}}));
}

}  // namespace
}  // namespace gnx::testing
