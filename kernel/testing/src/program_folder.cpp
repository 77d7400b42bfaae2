#include "gnx/testing/program_folder.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace gnx::testing {
namespace fs = std::filesystem;

namespace {

// What a start writes: never taken from the build folder, every test has its own.
bool IsRunState(const std::string& name) {
  return name == "gnxkernel.gnx" || name == "gnxkernel.bkp" || name == "Errors.txt" || name == "Log";
}

bool IsModule(const fs::directory_entry& entry) {
  std::error_code ec;
  if (!entry.is_regular_file(ec)) return false;
  const std::string name = entry.path().filename().string();
  if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0) return true;
  return access(entry.path().c_str(), X_OK) == 0;  // the program
}

// The voice prompts: many megabytes that no test writes, so every folder links to the
// build's one copy rather than copying it for each test case.
bool IsSharedData(const fs::directory_entry& entry) {
  std::error_code ec;
  return entry.is_directory(ec) && entry.path().filename() == "msg";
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
    if (IsRunState(name)) continue;
    const fs::path target = fs::path(folder) / name;
    if (IsModule(entry) || IsSharedData(entry))
      fs::create_symlink(fs::absolute(entry.path()), target, ec);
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
