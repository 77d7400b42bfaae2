#include "gnxsys/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "gnxsys/exception.h"
#include "gnxsys/string.h"
#include "native_path.h"
#include "platform/utf16.h"

namespace gnxsys {
namespace {

constexpr char16_t kIndent[] = u"                ";  // 16 blanks
constexpr size_t kMaxWarning = 4095;                  // units of one warning text
constexpr size_t kMaxPath = 16384;                    // units of the temporary's path
constexpr size_t kMaxWrittenLine = 4095;              // units of one key line written
constexpr int64_t kMaxFileBytes = int64_t{1} << 30;   // positions are 32-bit; saving doubles
constexpr int kTemporaryAttempts = 16;
constexpr char16_t kTemporaryMark[] = u".new-";
constexpr size_t kTemporarySuffix = 5 + 8;  // kTemporaryMark and 8 hex digits

bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

std::u16string Trimmed(std::u16string_view s) {
  size_t begin = 0, end = s.size();
  while (begin < end && IsSpace(s[begin])) ++begin;
  while (end > begin && IsSpace(s[end - 1])) --end;
  return std::u16string(s.substr(begin, end - begin));
}

bool IsBlank(const char16_t* s) {
  for (; *s; ++s)
    if (!IsSpace(*s)) return false;
  return true;
}

// Substitutes the "%s" of pattern by args in order.
std::u16string Substitute(std::u16string_view pattern, std::initializer_list<std::u16string_view> args) {
  std::u16string out;
  auto arg = args.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] == u's') {
      if (arg != args.end()) out += *arg++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::u16string Decimal(long long value) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%lld", value);
  return std::u16string(digits, digits + std::char_traits<char>::length(digits));
}

// The leading decimal number of s (optional sign); 0 when there is none. Digits wrap
// in 64 bits like the runtime's unchecked conversion.
int64_t LeadingNumber(const char16_t* s) {
  bool negative = false;
  if (*s == u'-' || *s == u'+') negative = *s++ == u'-';
  uint64_t value = 0;
  for (; *s >= u'0' && *s <= u'9'; ++s) value = value * 10 + static_cast<uint64_t>(*s - u'0');
  return static_cast<int64_t>(negative ? 0 - value : value);
}

std::u16string RandomSuffix() {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  std::random_device device;
  uint32_t bits = device();
  std::u16string out = kTemporaryMark;
  for (int i = 0; i < 8; ++i, bits >>= 4) out += kHex[bits & 0xF];
  return out;
}

// Where a save goes: the file a symbolic link at path leads to, so that the save
// replaces that file and the link stays; path itself otherwise (also for a link that
// leads nowhere).
std::u16string SaveTarget(const std::u16string& path) {
  std::string native = NativePath(path.c_str());
  struct stat st;
  if (::lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* resolved = ::realpath(native.c_str(), nullptr);
  if (!resolved) return path;
  std::u16string target = platform::FromUtf8(resolved);
  std::free(resolved);
  return target;
}

// Makes a finished rename durable: the folder's entry is what changed.
void SyncFolderOf(const std::u16string& path) {
  size_t slash = path.rfind(u'/');
  std::u16string folder = slash == std::u16string::npos ? u"." : slash == 0 ? u"/" : path.substr(0, slash);
  int fd = ::open(NativePath(folder.c_str()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

CIniFile::CIniFile() : CIniFile(0) {}

CIniFile::CIniFile(uint16_t flags) : m_Position(0), m_SectionStart(0), m_SectionEnd(0), m_Flags(flags) {}

CIniFile::~CIniFile() {
  CloseFile();
  m_Path.clear();
}

void CIniFile::ResetFile() {
  m_Position = 0;
  m_SectionStart = 0;
  m_SectionEnd = Length();
}

void CIniFile::ResetSection() { m_Position = m_SectionStart; }

void CIniFile::CloseFile() {
  m_Text.clear();
  m_SectionName.reset();
  m_Position = m_SectionStart = m_SectionEnd = 0;
}

void CIniFile::Warn(int kind, const char16_t* text) {
  if (!(m_Flags & (kWarn | kError | kFatal))) return;
  std::u16string_view given = text ? text : u"";
  std::u16string_view section = m_SectionName ? std::u16string_view(*m_SectionName) : std::u16string_view();
  auto compose = [&](std::u16string_view head) -> std::u16string {
    switch (kind) {
      case kKeyNotFound:
        return Substitute(u"%sIniFile: Warning, failed to find key.\n%sFile    = %s\n%sSection = [%s]\n%sKey     = \"%s\"\n",
                          {head, kIndent, m_Path, kIndent, section, kIndent, given});
      case kSectionNotFound:
        return Substitute(u"%sIniFile: Warning, failed to find section.\n%sFile    = %s\n%sSection = [%s]\n",
                          {head, kIndent, m_Path, kIndent, given});
      case kInvalidLine:
        return Substitute(u"%sIniFile: Warning, invalid file format.\n%sFile = %s\n%sLine = %s\n",
                          {head, kIndent, m_Path, kIndent, given});
      case kReadError:
        return Substitute(u"%sIniFile: Warning, I/O read error.\n%sFile  = %s\n", {head, kIndent, m_Path});
      default:
        return Substitute(u"%sIniFile: Warning, I/O write error.\n%sFile  = %s\n", {head, kIndent, m_Path});
    }
  };
  auto emit = [](std::u16string message) {
    if (message.size() > kMaxWarning) message.resize(kMaxWarning);
    CException::Debug(message.c_str());
  };
  if (m_Flags & kWarn) emit(compose(u"[WRN] "));
  if (m_Flags & kError) emit(compose(u"[ERR] "));
  if (m_Flags & kFatal) emit(Substitute(u"%sIniFile: Fatal error.\n", {u"[ERR] "}));
}

char16_t* CIniFile::ReadLine(char16_t* buffer, int max) {
  if (!buffer || max <= 0 || m_Position >= Length() || m_Position >= m_SectionEnd) return nullptr;
  size_t lf = m_Text.find(u'\n', m_Position);
  size_t end = lf == std::u16string::npos ? m_Text.size() : lf;
  size_t n = std::min<size_t>(end - m_Position, static_cast<size_t>(max) - 1);
  m_Text.copy(buffer, n, m_Position);
  buffer[n] = 0;
  // A line longer than the buffer is consumed whole: its tail never reads as a line.
  m_Position = static_cast<uint32_t>(lf == std::u16string::npos ? m_Text.size() : lf + 1);
  return buffer;
}

CIniFile::TLineKind CIniFile::GetSectionFromLine(const char16_t* line, std::u16string& name) {
  name.clear();
  if (line[0] != u'[') return kOther;
  std::u16string_view rest(line + 1);
  size_t close = rest.find(u']');
  if (close == std::u16string_view::npos) return kInvalid;
  name = Trimmed(rest.substr(0, close));
  if (name.size() > kMaxSectionName) name.resize(kMaxSectionName);
  return kHeader;
}

CIniFile::TLineKind CIniFile::GetKeyFromLine(const char16_t* line, std::u16string& key) {
  key.clear();
  if (IsBlank(line) || line[0] == u'#') return kOther;
  if (line[0] == u'[') return kHeader;
  std::u16string_view view(line);
  size_t eq = view.find(u'=');
  if (eq == std::u16string_view::npos) return kInvalid;
  key = Trimmed(view.substr(0, eq));
  return kKey;
}

void CIniFile::GetDataFromLine(const char16_t* line, char16_t* value, bool trim) {
  std::u16string_view view(line);
  size_t eq = view.find(u'=');
  std::u16string data(eq == std::u16string_view::npos ? std::u16string_view() : view.substr(eq + 1, kMaxValue));
  if (trim) data = Trimmed(data);
  AddNewLines(value, data.c_str());
}

void CIniFile::InsertStr(const char16_t* s, int from, int to) {
  std::u16string_view insert = s ? s : u"";
  // The text of an empty file is one line feed; new lines replace it, and positions
  // after it move back with it.
  if (m_Text == u"\n") {
    m_Text = insert;
    for (uint32_t* p : {&m_Position, &m_SectionStart, &m_SectionEnd})
      if (*p >= 1) --*p;
    return;
  }
  size_t begin = std::min<size_t>(static_cast<size_t>(std::max(from, 0)), m_Text.size());
  size_t end = std::clamp<size_t>(static_cast<size_t>(std::max(to, 0)), begin, m_Text.size());
  m_Text.replace(begin, end - begin, insert);
}

uint32_t CIniFile::AdjustLineBreaks(const char16_t* source, char16_t* target, uint32_t size, TLineBreakMode mode) {
  uint32_t out = 0;
  for (uint32_t i = 0; i < size; ++i) {
    char16_t c = source[i];
    if (mode == kReading) {
      bool crlf = c == u'\r' && i + 1 < size && source[i + 1] == u'\n';
      target[out++] = c == u'\r' && !crlf ? u'\n' : c;
    } else {
      if (c == u'\n' && (i == 0 || source[i - 1] != u'\r')) target[out++] = u'\r';
      target[out++] = c;
    }
  }
  return out;
}

void CIniFile::AddNewLines(char16_t* target, const char16_t* source) {
  for (; *source; ++source) {
    if (source[0] == u'\\' && source[1] == u'n') {
      *target++ = u'\n';
      ++source;
    } else {
      *target++ = *source;
    }
  }
  *target = 0;
}

bool CIniFile::RemoveNewLines(char16_t* target, int size, const char16_t* source) {
  if (size <= 0) return false;
  int out = 0;
  for (; *source; ++source) {
    int need = *source == u'\n' ? 2 : 1;
    if (out + need > size - 1) {
      target[out] = 0;
      return false;
    }
    if (*source == u'\n') {
      target[out++] = u'\\';
      target[out++] = u'n';
    } else {
      target[out++] = *source;
    }
  }
  target[out] = 0;
  return true;
}

bool CIniFile::LoadText() {
  try {
    // A load only reads (a save writes a new file beside it), so a read-only file
    // loads; emptying it anew needs writing.
    const bool create = (m_Flags & kCreate) != 0;
    if (!Connect(m_Path.c_str(), true, create, create ? kAccessRead | kAccessWrite : kAccessRead,
                 kShareRead | kShareWrite))
      return false;
    int64_t n = GetSize();
    std::string bytes(static_cast<size_t>(std::clamp<int64_t>(n, 0, kMaxFileBytes)), '\0');
    bool read = n <= kMaxFileBytes && Read(bytes.data(), static_cast<int64_t>(bytes.size()));
    Disconnect();
    // A 0 byte would end the text early, and a later save would cut the file there.
    if (!read || bytes.find('\0') != std::string::npos) return false;
    m_Text.resize(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) m_Text[i] = CString::ToUnicode(static_cast<unsigned char>(bytes[i]));
    AdjustLineBreaks(m_Text.data(), m_Text.data(), Length(), kReading);
    if (m_Text.empty() || m_Text.back() != u'\n') m_Text += u'\n';
    ResetFile();
    m_SectionName.reset();
    return true;
  } catch (const CException&) {
    try {
      Disconnect();
    } catch (const CException&) {
    }
    return false;
  }
}

bool CIniFile::LoadFile(const char16_t* path) {
  std::u16string copy = path ? path : u"";  // path may be our own m_Path
  CloseFile();
  m_Path = copy;
  if (m_Path.empty() || !LoadText()) {
    CloseFile();
    Warn(kReadError, nullptr);
    return false;
  }
  return true;
}

bool CIniFile::ReloadFile() { return LoadFile(m_Path.c_str()); }

bool CIniFile::WriteTemporary(const std::u16string& temporary, const std::u16string& target) {
  std::vector<char16_t> lines(m_Text.size() * 2 + 1);
  uint32_t units = AdjustLineBreaks(m_Text.data(), lines.data(), Length(), kWriting);
  std::string bytes(units, '\0');
  CString::FromUnicode(bytes.data(), lines.data(), units);
  try {
    // 1. Every byte into the temporary file; a refusal ends the save.
    if (!Write(bytes.data(), static_cast<int64_t>(bytes.size()))) {
      Disconnect();
      return false;
    }
  } catch (const CException&) {
    try {
      Disconnect();
    } catch (const CException&) {
    }
    CFile::Delete(temporary.c_str());
    throw;
  }
  try {
    // 2. On the disk before the rename, so the path never names a half-written file.
    Flush();
    Disconnect();
  } catch (const CException&) {
    try {
      Disconnect();
    } catch (const CException&) {
    }
    return false;
  }
  // 3. One atomic step replaces the old file with the new one.
  if (std::rename(NativePath(temporary.c_str()).c_str(), NativePath(target.c_str()).c_str()) != 0) return false;
  SyncFolderOf(target);
  return true;
}

bool CIniFile::SaveFile() {
  const std::u16string target = m_Path.empty() ? m_Path : SaveTarget(m_Path);
  if (target.empty() || target.size() + kTemporarySuffix >= kMaxPath) {
    Warn(kWriteError, nullptr);
    return false;
  }
  // A fresh name created exclusively: nothing planted at a predictable name can
  // redirect the write.
  std::u16string temporary;
  bool created = false;
  for (int attempt = 0; attempt < kTemporaryAttempts && !created; ++attempt) {
    temporary = target + RandomSuffix();
    created = ConnectExclusive(temporary.c_str(), target.c_str());
  }
  if (!created) {
    Warn(kWriteError, nullptr);
    return false;
  }
  if (!WriteTemporary(temporary, target)) {
    CFile::Delete(temporary.c_str());
    Warn(kWriteError, nullptr);
    return false;
  }
  return true;
}

bool CIniFile::FindSection(const char16_t* name) {
  ResetFile();
  m_SectionName.reset();
  std::u16string wanted(name);
  if (wanted.size() > kMaxSectionName) wanted.resize(kMaxSectionName);
  std::vector<char16_t> line(kMaxLine);
  std::u16string header;
  while (ReadLine(line.data(), kMaxLine)) {
    TLineKind kind = GetSectionFromLine(line.data(), header);
    if (kind == kInvalid) {
      Warn(kInvalidLine, line.data());
      return false;
    }
    if (kind == kHeader && header == wanted) return true;
  }
  return false;
}

bool CIniFile::SetSection(const char16_t* name) {
  if (!name) return false;
  if (!FindSection(name)) {
    ResetFile();
    if (m_Flags & kCreate) {
      CreateSection(name);
      // Once only: a name that cannot be found again (blanks around it, an invalid
      // line before it) must not create sections without end.
      uint16_t flags = m_Flags;
      m_Flags &= static_cast<uint16_t>(~kCreate);
      bool found = SetSection(name);
      m_Flags = flags;
      return found;
    }
    Warn(kSectionNotFound, name);
    return false;
  }
  m_SectionStart = m_Position;
  // The section runs to the next header line (or the end of the text) ...
  size_t next = m_Text.size();
  for (size_t p = m_SectionStart; p < m_Text.size();) {
    if (m_Text[p] == u'[') {
      next = p;
      break;
    }
    size_t lf = m_Text.find(u'\n', p);
    if (lf == std::u16string::npos) break;
    p = lf + 1;
  }
  // ... less the blank lines before it: it ends after its last non-blank line.
  size_t last = next;
  while (last > m_SectionStart && IsSpace(m_Text[last - 1])) --last;
  if (last == m_SectionStart) {
    m_SectionEnd = m_SectionStart;
  } else {
    size_t lf = m_Text.find(u'\n', last - 1);
    m_SectionEnd = static_cast<uint32_t>(lf == std::u16string::npos ? m_Text.size() : lf + 1);
  }
  m_SectionName = std::u16string(name);
  m_Position = m_SectionStart;
  return true;
}

bool CIniFile::CreateSection(const char16_t* name) {
  if (!name) return false;
  uint32_t position = m_Position, start = m_SectionStart, end = m_SectionEnd;
  std::optional<std::u16string> current = m_SectionName;
  uint16_t flags = m_Flags;
  m_Flags &= static_cast<uint16_t>(~(kWarn | kCreate));
  bool exists = SetSection(name);
  m_Flags = flags;
  if (exists) {
    m_Position = position;
    m_SectionStart = start;
    m_SectionEnd = end;
    m_SectionName = current;
    return false;
  }
  std::u16string header = u"[" + std::u16string(name).substr(0, kMaxSectionName) + u"]\n";
  InsertStr(header.c_str(), static_cast<int>(Length()), static_cast<int>(Length()));
  m_SectionStart = m_SectionEnd = m_Position = Length();
  m_SectionName = std::u16string(name);
  return true;
}

CIniFile::TLineKind CIniFile::SearchKey(const char16_t* key, char16_t* line, uint32_t& lineStart) {
  ResetSection();
  std::u16string found;
  for (;;) {
    lineStart = m_Position;
    if (!ReadLine(line, kMaxLine)) return kOther;
    TLineKind kind = GetKeyFromLine(line, found);
    if (kind == kInvalid) {
      Warn(kInvalidLine, line);
      return kind;
    }
    // A header ends the lines before the first section (met only while no section is
    // set): the search stops in front of it, and a new key is added there.
    if (kind == kHeader) return kind;
    if (kind == kKey && found == key) return kind;
  }
}

bool CIniFile::ReadStr(const char16_t* key, char16_t* value, const char16_t* defaultValue, bool trim) {
  if (key) {
    std::vector<char16_t> line(kMaxLine);
    uint32_t lineStart = 0;
    TLineKind kind = SearchKey(key, line.data(), lineStart);
    if (kind == kKey) {
      if (value) GetDataFromLine(line.data(), value, trim);
      return true;
    }
    if (kind != kInvalid) Warn(kKeyNotFound, key);
  }
  if (value && defaultValue) {
    std::u16string_view def(defaultValue);
    def = def.substr(0, kMaxValue);
    def.copy(value, def.size());
    value[def.size()] = 0;
  }
  return false;
}

template <class T>
bool CIniFile::ReadNumber(const char16_t* key, T& value, T defaultValue) {
  std::vector<char16_t> text(kMaxValue + 1);
  if (!ReadStr(key, text.data(), nullptr, true)) {
    value = defaultValue;
    return false;
  }
  value = static_cast<T>(LeadingNumber(text.data()));
  return true;
}

bool CIniFile::ReadNum(const char16_t* key, uint32_t& value, uint32_t defaultValue) { return ReadNumber(key, value, defaultValue); }
bool CIniFile::ReadNum(const char16_t* key, uint16_t& value, uint16_t defaultValue) { return ReadNumber(key, value, defaultValue); }
bool CIniFile::ReadNum(const char16_t* key, char& value, char defaultValue) { return ReadNumber(key, value, defaultValue); }
bool CIniFile::ReadNum(const char16_t* key, int16_t& value, int16_t defaultValue) { return ReadNumber(key, value, defaultValue); }

bool CIniFile::ReadBool(const char16_t* key, bool& value, bool defaultValue) {
  uint32_t number = 0;
  bool found = ReadNumber<uint32_t>(key, number, defaultValue ? 1 : 0);
  value = number != 0;
  return found;
}

bool CIniFile::WriteStr(const char16_t* key, const char16_t* value) {
  if (!key) return false;
  if (!value) {
    CException::ShowMessage(u"%sInternal Error: gnxsys::CIniFile::WriteStr", u"Invalid argument");
    value = u"";
  }
  // 1. Where the new line goes: over the key's line or an invalid line, in front of a
  // header, or at the section end.
  std::vector<char16_t> line(kMaxLine);
  uint32_t from = 0;
  TLineKind kind = SearchKey(key, line.data(), from);
  uint32_t to = kind == kKey || kind == kInvalid ? m_Position : from;
  // 2. Line feeds of the value as "\n".
  std::vector<char16_t> escaped(kMaxValue);
  if (!RemoveNewLines(escaped.data(), kMaxValue, value)) {
    CException::ShowMessage(u"system.gnx.CIniFile.RemoveNewLines", u"Destination buffer too small");
  }
  // 3. The line, cut to what one line may hold.
  std::u16string written = std::u16string(key) + u" = " + escaped.data() + u"\n";
  if (written.size() > kMaxWrittenLine) {
    written.resize(kMaxWrittenLine - 1);
    written += u'\n';
  }
  // 4. In place; the section end follows the change in length.
  InsertStr(written.c_str(), static_cast<int>(from), static_cast<int>(to));
  m_SectionEnd += static_cast<uint32_t>(written.size()) - (to - from);
  return true;
}

bool CIniFile::WriteNum(const char16_t* key, uint16_t value) { return WriteStr(key, Decimal(value).c_str()); }
bool CIniFile::WriteNum(const char16_t* key, uint32_t value) { return WriteStr(key, Decimal(value).c_str()); }
bool CIniFile::WriteNum(const char16_t* key, int16_t value) { return WriteStr(key, Decimal(value).c_str()); }
bool CIniFile::WriteNum(const char16_t* key, char value) {
  return WriteStr(key, Decimal(static_cast<signed char>(value)).c_str());
}
bool CIniFile::WriteBool(const char16_t* key, bool value) { return WriteStr(key, value ? u"1" : u"0"); }

}  // namespace gnxsys
