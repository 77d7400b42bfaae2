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

// Every number read from the settings goes through this one parse: a whole number
// (decimal, or hexadecimal after "0x"), with no other character, from min to max.
// GetSettingInt answers def when no source has the key (or its value is empty), and
// when its value is no such number: that value is refused, the debug log names the
// key, the value and the range (once for each value), and def is kept.
// REQUIRES: min <= def <= max.
int GetSettingInt(const std::string& key, int def, int min, int max);
// The parse itself, for a value read under key some other way: true with number set,
// or false with the refusal logged as above.
bool ParseSettingNumber(const std::string& key, const std::string& value, int min, int max, int& number);

// Sets key for this process, over the file and the environment. An empty value
// removes the override.
void SetSetting(const std::string& key, const std::string& value);

// Forgets the cached settings file, so that the next read loads it again.
void ReloadSettings();

// A key read very often (text calls read one for every text they draw): value()
// answers what GetSetting(key) answered at its first read, and goes to the sources
// again only after a SetSetting, ReloadSettings or SetProgramFolder anywhere. The
// environment is taken as it stood then (as a program takes it at its start): a
// variable changed later is seen after the next of those changes. Not shared between
// threads: keep one per thread.
class WatchedSetting {
 public:
  explicit WatchedSetting(std::string key);
  const std::string& value();

 private:
  std::string key_;
  bool read_ = false;
  uint64_t generation_ = 0;
  std::string value_;
};

}  // namespace platform
