// Platform settings: screen size and dpi, the COM port map, the display backend ...
//
// One file, "platform.ini" in the program folder, holds "key = value" lines. Each key
// may be overridden from the environment as GNX_<KEY> (upper case) and set by tests
// with SetSetting, which wins over both. Safe to call from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The program's folder: where the executable, the libraries, the system database and
// the log live. GNX_PROGRAM_DIR overrides it (tests give every case a folder of its
// own); otherwise it is the folder of the path the program was started by: for an
// executable started through a symbolic link, the link's folder. No trailing '/'.
std::string ProgramFolder();

// REQUIRES: folder exists. Used by tests; an empty folder restores the default.
void SetProgramFolder(const std::string& folder);

// The value of key, or def when no source has it.
std::string GetSetting(const std::string& key, const std::string& def = "");
int GetSettingInt(const std::string& key, int def);

// Sets key for this process, over the file and the environment. An empty value
// removes the override.
void SetSetting(const std::string& key, const std::string& value);

// Forgets the cached settings file, so that the next read loads it again.
void ReloadSettings();

// A key read very often (text calls read one for every text they draw): value()
// answers what GetSetting(key) answers now, but goes through the sources again only
// when one may have changed since its last read: a SetSetting, ReloadSettings or
// SetProgramFolder anywhere, or another text in the key's environment variable (set,
// changed or removed). Not shared between threads: keep one per thread.
class WatchedSetting {
 public:
  explicit WatchedSetting(std::string key);
  const std::string& value();

 private:
  std::string key_;
  std::string env_name_;
  bool read_ = false;
  uint64_t generation_ = 0;
  bool had_env_ = false;  // the environment variable was set at the last read
  std::string env_text_;  // to this text
  std::string value_;
};

}  // namespace platform
