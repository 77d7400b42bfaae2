// Runs one of the tests' independent Python readers of the stored file formats and
// returns what it prints (standard output and error together), for comparison with a
// golden text. Needs GNX_KERNEL_TESTS_DIR (set for the tests that use it).
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace gnx::testing {

// The system's own interpreter when there is one: wrappers found first on PATH can cost
// seconds per start.
inline std::string Python() {
  return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

// script: a reader's file name in the tests' storage/ folder; file: the file to read.
inline std::string RunPythonReader(const std::string& script, const std::string& file) {
  const std::string path = std::string(GNX_KERNEL_TESTS_DIR) + "/storage/" + script;
  const std::string command = Python() + " '" + path + "' '" + file + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "no python3";
  std::string out;
  char chunk[4096];
  while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
  pclose(pipe);
  return out;
}

}  // namespace gnx::testing
