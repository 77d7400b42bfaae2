#include "platform/settings.h"

#include <sys/auxv.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "platform/debug_output.h"
#include "platform/utf16.h"

namespace platform {
namespace {

struct SettingsState {
  std::mutex lock;
  std::string program_folder;  // override; empty means the default
  std::map<std::string, std::string> overrides;
  std::map<std::string, std::string> file;
  bool file_loaded = false;
  std::set<std::string> refused;  // key and value of each refusal logged
};

// Counts the changes made through this file's calls; bumped inside the lock after the
// change, so that a reader who sees the old count reads again later.
std::atomic<uint64_t> g_Generation{0};

SettingsState& State() {
  static SettingsState* state = new SettingsState;  // outlives every static destructor
  return *state;
}

// The folder of the path the program was started by, as execve was given it: for a
// program started through a symbolic link, the link's folder, not its target's. A
// folder of links to one build's files is a program folder of its own (its system
// database, settings and lock beside the map it holds); the target's folder would
// make every such folder share the build's. Taken when the library loads, before
// anything can change the working folder that a relative path is read against.
std::string StartFolder() {
  std::string path;
  if (const auto* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN))) path = started;
  if (path.empty()) {
    char resolved[4096];
    const ssize_t n = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
    if (n <= 0) return ".";
    path.assign(resolved, static_cast<size_t>(n));
  }
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (parent.empty()) parent = ".";
  std::filesystem::path folder = std::filesystem::absolute(parent, ec);
  if (ec) return ".";
  std::string text = folder.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

const std::string& ExecutableFolder() {
  static const std::string* folder = new std::string(StartFolder());  // outlives every static destructor
  return *folder;
}

// Made when the library loads (see StartFolder).
[[maybe_unused]] const std::string& g_StartFolder = ExecutableFolder();

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string FolderLocked(SettingsState& st) {
  if (!st.program_folder.empty()) return st.program_folder;
  if (const char* env = std::getenv("GNX_PROGRAM_DIR"); env && *env) {
    std::string s(env);
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
  }
  return ExecutableFolder();
}

void LoadFileLocked(SettingsState& st) {
  if (st.file_loaded) return;
  st.file_loaded = true;
  st.file.clear();
  std::ifstream in(FolderLocked(st) + "/platform.ini");
  std::string line;
  while (std::getline(in, line)) {
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '#' || t[0] == '[') continue;
    size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    st.file[Trim(t.substr(0, eq))] = Trim(t.substr(eq + 1));
  }
}

// "GNX_" and the key with ASCII letters upper-cased and every other character but
// digits as '_' (by ASCII alone: the answer never depends on the locale, and text
// calls read a setting for every text they draw).
std::string EnvName(const std::string& key) {
  std::string name(4 + key.size(), '_');
  name.replace(0, 4, "GNX_");
  for (size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) name[4 + i] = c;
    else if (c >= 'a' && c <= 'z') name[4 + i] = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

// A refused value goes to the debug log once: the screen's settings are read for every
// scaled length.
void ReportRefusedSetting(const std::string& key, const std::string& value, int min, int max) {
  {
    SettingsState& st = State();
    std::lock_guard<std::mutex> guard(st.lock);
    if (!st.refused.insert(key + '\n' + value).second) return;
  }
  // Outside the lock: the debug output reads a setting of its own.
  const std::string text = "Setting " + key + " = \"" + value + "\" refused: not a whole number from " +
                           std::to_string(min) + " to " + std::to_string(max) + "; its default is kept\n";
  OutputDebugStringW(FromUtf8(text).c_str());
}

}  // namespace

std::string ProgramFolder() {
  SettingsState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  return FolderLocked(st);
}

void SetProgramFolder(const std::string& folder) {
  SettingsState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  st.program_folder = folder;
  while (st.program_folder.size() > 1 && st.program_folder.back() == '/') st.program_folder.pop_back();
  st.file_loaded = false;
  g_Generation.fetch_add(1, std::memory_order_release);
}

std::string GetSetting(const std::string& key, const std::string& def) {
  SettingsState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  if (auto it = st.overrides.find(key); it != st.overrides.end()) return it->second;
  if (const char* env = std::getenv(EnvName(key).c_str()); env) return env;
  LoadFileLocked(st);
  if (auto it = st.file.find(key); it != st.file.end()) return it->second;
  return def;
}

bool ParseSettingNumber(const std::string& key, const std::string& value, int min, int max, int& number) {
  // Parsed as 64 bits and compared before any narrowing: a value beyond an int (say
  // 4294967297) must not wrap into the range (to 1).
  // Decimal, so that a leading zero ("096") is no octal; hexadecimal only after "0x".
  const char* text = value.c_str();
  const char* digits = text + (*text == '-' || *text == '+');
  const int base = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X') ? 16 : 10;
  char* end = nullptr;
  errno = 0;
  const long long n = std::strtoll(text, &end, base);
  const bool whole = end != text && *end == '\0' && errno != ERANGE;
  if (whole && n >= min && n <= max) {
    number = static_cast<int>(n);
    return true;
  }
  ReportRefusedSetting(key, value, min, max);
  return false;
}

int GetSettingInt(const std::string& key, int def, int min, int max) {
  const std::string v = GetSetting(key);
  int number = def;
  if (v.empty() || !ParseSettingNumber(key, v, min, max, number)) return def;
  return number;
}

void SetSetting(const std::string& key, const std::string& value) {
  SettingsState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  if (value.empty())
    st.overrides.erase(key);
  else
    st.overrides[key] = value;
  g_Generation.fetch_add(1, std::memory_order_release);
}

void ReloadSettings() {
  SettingsState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  st.file_loaded = false;
  g_Generation.fetch_add(1, std::memory_order_release);
}

WatchedSetting::WatchedSetting(std::string key) : key_(std::move(key)) {}

const std::string& WatchedSetting::value() {
  // The count is taken before the sources are read: a change that lands in between
  // leaves a newer count behind, and the next call reads again.
  const uint64_t generation = g_Generation.load(std::memory_order_acquire);
  if (read_ && generation == generation_) return value_;
  value_ = GetSetting(key_);
  generation_ = generation;
  read_ = true;
  return value_;
}

}  // namespace platform
