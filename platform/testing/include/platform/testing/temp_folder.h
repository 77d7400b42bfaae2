// A temporary program folder for one test.
//
// The kernel keeps its system database, settings and log beside the program, so a test
// that touches any of them gets a folder of its own. Construction makes the folder and
// points the platform's program folder at it; destruction restores the default folder
// and removes the tree.
#pragma once

#include <string>

namespace platform::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string File(const std::string& name) const;
  // Writes bytes to path()/name, creating or replacing it.
  void Write(const std::string& name, const std::string& bytes) const;
  // The bytes of path()/name; empty when missing.
  std::string Read(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace platform::testing
