/*
 * Ties a fresh directory to the platform's program folder for the life of one object, with plain
 * binary file access beneath it.
 */
#include "platform/testing/temp_folder.h"

#include <cstdlib>  // mkdtemp
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/settings.h"

namespace platform::testing {

TempFolder::TempFolder() {
  std::string base = std::filesystem::temp_directory_path().string() + "/gnxtest.XXXXXX";
  // mkdtemp replaces the X's in place, so base must be writable and afterwards holds the real
  // path.
  if (!mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed");
  path_ = base;
  SetProgramFolder(path_);
}

TempFolder::~TempFolder() {
  SetProgramFolder("");
  std::error_code ec;
  // Gives the owner back any rights a test took from the folder, without which its entries could
  // not be removed; the error code keeps the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string TempFolder::File(const std::string& name) const { return path_ + "/" + name; }

void TempFolder::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempFolder::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace platform::testing
