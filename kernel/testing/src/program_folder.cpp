#include "gnx/testing/program_folder.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace gnx::testing {
namespace fs = std::filesystem;

namespace {

// What a run of the program writes into its folder: never taken from the build folder
// (a person may have started the program there, and a test must start as from a fresh
// build), every test has its own. Map databases go too: one is read only beside the
// system database that wrote it.
bool IsRunState(const std::string& name) {
  static const char* const kNames[] = {"Errors.txt", "Log", "setting", "gpstraces", "platform.ini",
                                       ".quorlanpda.lock", ".quorlanpda.sock"};
  for (const char* run : kNames)
    if (name == run) return true;
  const size_t dot = name.rfind('.');
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  const std::string unfinished = ".jnl.new";  // a start journal's write cut off
  const bool journal =
      extension == ".jnl" || (name.size() > unfinished.size() &&
                              name.compare(name.size() - unfinished.size(), unfinished.size(), unfinished) == 0);
  return extension == ".gnx" || extension == ".bkp" || journal;
}

// What the build ships is files and folders; a socket, a pipe or a link there is what
// some run left.
bool IsShipped(const fs::directory_entry& entry) {
  std::error_code ec;
  const fs::file_status status = entry.symlink_status(ec);
  return !ec && (fs::is_regular_file(status) || fs::is_directory(status));
}

bool IsModule(const fs::directory_entry& entry) {
  std::error_code ec;
  if (!entry.is_regular_file(ec)) return false;
  const std::string name = entry.path().filename().string();
  if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0) return true;
  return access(entry.path().c_str(), X_OK) == 0;  // the program
}

// The voice prompts: many megabytes that no test writes, so every folder shares the
// build's one copy rather than copying it for each test case.
bool IsSharedData(const fs::directory_entry& entry) {
  std::error_code ec;
  return entry.is_directory(ec) && entry.path().filename() == "msg";
}

// A folder of the folder's own with a link for each entry of the shared one: what a
// test writes there (its own recordings, say) stays in its folder, and the build's
// prompts stay as the build made them.
void LinkEntries(const fs::path& shared, const fs::path& target, std::error_code& ec) {
  fs::create_directory(target, ec);
  for (const fs::directory_entry& entry : fs::directory_iterator(shared, ec)) {
    fs::create_symlink(fs::absolute(entry.path()), target / entry.path().filename(), ec);
    if (ec) return;
  }
}

}  // namespace

bool LayOutProgramFolder(const std::string& folder, const std::string& bin,
                         const std::vector<std::string>& extraModules, std::string& error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    error = "cannot make " + folder + ": " + ec.message();
    return false;
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(bin, ec)) {
    const std::string name = entry.path().filename().string();
    if (IsRunState(name) || !IsShipped(entry)) continue;
    const fs::path target = fs::path(folder) / name;
    if (IsModule(entry))
      fs::create_symlink(fs::absolute(entry.path()), target, ec);
    else if (IsSharedData(entry))
      LinkEntries(entry.path(), target, ec);
    else
      fs::copy(entry.path(), target, fs::copy_options::recursive, ec);
    if (ec) {
      error = "cannot lay out " + target.string() + ": " + ec.message();
      return false;
    }
  }
  if (ec) {
    error = "cannot read " + bin + ": " + ec.message();
    return false;
  }
  for (const std::string& module : extraModules) {
    const fs::path target = fs::path(folder) / fs::path(module).filename();
    fs::create_symlink(fs::absolute(module), target, ec);
    if (ec) {
      error = "cannot link " + module + ": " + ec.message();
      return false;
    }
  }
  return true;
}

bool CopyProgramFolder(const std::string& from, const std::string& folder, std::string& error) {
  std::error_code ec;
  fs::copy(from, folder, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (ec) {
    error = "cannot copy the template " + from + ": " + ec.message();
    return false;
  }
  return true;
}

std::string TemplateFolder() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::string();
  return (self.parent_path() / "templates" / self.filename()).string();
}

}  // namespace gnx::testing
