/*
 * Reads and writes a file through a C stdio stream, either as raw bytes or as UTF-16 units stored
 * in UTF-8. Input passes through ReadByte and output through PutBytes, which translate line ends
 * in text mode, while the counting methods read the stream directly. A character beyond U+FFFF
 * takes two units, so one half may wait between calls: m_PendingLow for the reader, m_PendingHigh
 * for the writer. Open must succeed first; until then the other operations return false, 0 or -1,
 * and Close does nothing harmful.
 */
#include "gnxsys/text_file.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "native_path.h"

namespace gnxsys {
namespace {

constexpr uint32_t kRead = 1, kWrite = 2, kAppend = 4, kBytes = 16;

// The runtime mode for a mode number; "e" keeps the descriptor out of child programs.
const char* ModeString(uint32_t mode) {
  switch (mode) {
    case kRead: return "re";
    case kWrite: return "we";
    case kRead | kWrite: return "w+e";
    case kWrite | kAppend: return "ae";
    case kRead | kWrite | kAppend: return "a+e";
    case kBytes | kRead: return "rbe";
    case kBytes | kWrite: return "wbe";
    case kBytes | kRead | kWrite: return "wb+e";
    case kBytes | kWrite | kAppend: return "abe";
    case kBytes | kRead | kWrite | kAppend: return "ab+e";
    default: return "w+e";
  }
}

bool IsContinuation(int b) { return b >= 0x80 && b <= 0xBF; }
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

constexpr char16_t kReplacement = 0xFFFD;

// UTF-8 of one code point (no surrogates). Returns the byte count.
size_t EncodeUtf8(uint32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

}  // namespace

CTextFile::CTextFile()
    : m_Stream(nullptr), m_HasPath(false), m_Binary(false), m_Writable(false), m_PendingLow(0), m_PendingHigh(0) {}

CTextFile::~CTextFile() { Close(); }

bool CTextFile::Open(const char16_t* path, uint32_t mode) {
  if (!path || !*path) return false;
  Close();
  const char* modeString = ModeString(mode);
  // Both flags are taken from the mode string, not the number, so they also hold for the default
  // mode. "re" contains none of w, a and +, and so counts as read-only.
  m_Binary = std::strchr(modeString, 'b') != nullptr;
  m_Writable = std::strpbrk(modeString, "wa+") != nullptr;
  m_Path = path;
  m_HasPath = true;
  m_Stream = std::fopen(NativePath(path).c_str(), modeString);
  return m_Stream != nullptr;
}

void CTextFile::Close() {
  if (m_Stream) {
    // Must run before fclose, since a high surrogate still waiting is written as U+FFFD through
    // the open stream.
    FlushPendingSurrogate();
    std::fclose(m_Stream);
  }
  m_Stream = nullptr;
  // Its storage too: a file kept in an object of the kernel heap, whose end runs no
  // destructor, would hold it to the process's end.
  std::u16string().swap(m_Path);
  m_HasPath = false;
  m_PendingLow = m_PendingHigh = 0;
}

// In text mode CR LF is read as one line feed. A CR before anything else is returned as it is, and
// the byte after it is pushed back for the next read.
int CTextFile::ReadByte() {
  int c = std::getc(m_Stream);
  if (c != '\r' || m_Binary) return c;
  int next = std::getc(m_Stream);
  if (next == '\n') return '\n';
  if (next != EOF) std::ungetc(next, m_Stream);
  return c;
}

bool CTextFile::PutBytes(const char* bytes, size_t n) {
  if (m_Binary) return std::fwrite(bytes, 1, n, m_Stream) == n;
  // Text mode: every line feed is written as CR LF.
  while (n > 0) {
    const char* lf = static_cast<const char*>(std::memchr(bytes, '\n', n));
    size_t run = lf ? static_cast<size_t>(lf - bytes) : n;
    if (std::fwrite(bytes, 1, run, m_Stream) != run) return false;
    if (!lf) break;
    if (std::fwrite("\r\n", 1, 2, m_Stream) != 2) return false;
    // Steps over the run and its line feed, which has already gone out as CR LF.
    bytes += run + 1;
    n -= run + 1;
  }
  return true;
}

// Ends the wait for a low surrogate: the unpaired high one is written as U+FFFD. Does nothing and
// succeeds when none is waiting.
bool CTextFile::FlushPendingSurrogate() {
  if (!m_PendingHigh) return true;
  m_PendingHigh = 0;
  char bytes[4];
  return PutBytes(bytes, EncodeUtf8(kReplacement, bytes));
}

// The bytes go out without any change of encoding; only line feeds are translated, in text mode.
bool CTextFile::WriteString(const char* text) {
  if (!m_Stream || !text) return false;
  return PutBytes(text, std::strlen(text)) && !std::ferror(m_Stream);
}

bool CTextFile::WriteString(const char16_t* text) {
  if (!m_Stream || !text) return false;
  bool ok = true;
  // WriteChar stands before ok so that it still runs after a failure, and the rest of the text is
  // attempted. A high surrogate at the end stays pending, so a pair may be split over two calls.
  for (; *text; ++text) ok = WriteChar(*text) && ok;
  return ok && !std::ferror(m_Stream);
}

// Reads up to and including a line feed, or until size - 1 bytes are stored; a longer line
// continues in the next call. The end of the file with nothing read gives false, while a size of 1
// gives an empty string and true.
bool CTextFile::ReadString(char* buffer, uint32_t size) {
  if (!m_Stream || !buffer || size == 0) return false;
  uint32_t n = 0;
  int c = 0;
  while (n + 1 < size && (c = ReadByte()) != EOF) {
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = 0;
  if (std::ferror(m_Stream)) return false;
  return n > 0 || size == 1;
}

bool CTextFile::ReadString(char16_t* buffer, uint32_t size) {
  if (!m_Stream || !buffer || size == 0) return false;
  uint32_t n = 0;
  char16_t c = 0;
  // A pair may be cut by the end of the buffer; its low half then waits in m_PendingLow and begins
  // the next read.
  while (n + 1 < size && ReadChar(c)) {
    buffer[n++] = c;
    if (c == u'\n') break;
  }
  buffer[n] = 0;
  if (std::ferror(m_Stream)) return false;
  return n > 0 || size == 1;
}

bool CTextFile::ReadChar(char& c) {
  if (!m_Stream) return false;
  int b = ReadByte();
  if (b == EOF) return false;  // the int result tells the byte 0xFF from the end
  c = static_cast<char>(b);
  return true;
}

bool CTextFile::ReadChar(char16_t& c) {
  if (!m_Stream) return false;
  // The second half of a pair comes before any new byte, as its four bytes have already been
  // consumed.
  if (m_PendingLow) {
    c = m_PendingLow;
    m_PendingLow = 0;
    return true;
  }
  int b = ReadByte();
  if (b == EOF) return false;
  if (b < 0x80) {
    c = static_cast<char16_t>(b);
    return true;
  }
  // The lead byte tells the length. 0x80 to 0xBF cannot begin a character and gets length 1, which
  // yields U+FFFD, as do leads above 0xF4.
  int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  if (length == 1 || b > 0xF4) {
    c = kReplacement;
    return true;
  }
  // The mask keeps the payload of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For D0
  // 96 that leaves 0x10, and the loop makes it 0x416.
  uint32_t cp = static_cast<uint32_t>(b) & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    int next = std::getc(m_Stream);  // continuation bytes are never CR: no translation
    if (!IsContinuation(next)) {
      // The byte that broke the sequence may begin the next character, so it goes back to the
      // stream.
      if (next != EOF) std::ungetc(next, m_Stream);
      c = kReplacement;
      return true;
    }
    cp = (cp << 6) | (static_cast<uint32_t>(next) & 0x3F);
  }
  // The smallest code point for each length, which rejects overlong forms: C0 80 decodes to 0,
  // below 0x80, and becomes U+FFFD.
  static constexpr uint32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    c = kReplacement;
  } else if (cp >= 0x10000) {
    // Splits the code point into a pair: U+1F600 leaves 0xF600, giving D83D now and DE00 for the
    // next call.
    cp -= 0x10000;
    c = static_cast<char16_t>(0xD800 + (cp >> 10));
    m_PendingLow = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    c = static_cast<char16_t>(cp);
  }
  return true;
}

bool CTextFile::WriteChar(char c) {
  if (!m_Stream) return false;
  return PutBytes(&c, 1);
}

bool CTextFile::WriteChar(char16_t c) {
  if (!m_Stream) return false;
  char bytes[4];
  if (m_PendingHigh && IsLowSurrogate(c)) {
    // The reverse of the split in ReadChar: D83D and DE00 give 0x10000 + 0xF400 + 0x200, which is
    // U+1F600.
    uint32_t cp = 0x10000 + ((static_cast<uint32_t>(m_PendingHigh) - 0xD800) << 10) + (c - 0xDC00u);
    m_PendingHigh = 0;
    return PutBytes(bytes, EncodeUtf8(cp, bytes));
  }
  // Here c does not complete a pair, so a waiting high surrogate is written as U+FFFD before it,
  // keeping the order of the text.
  bool ok = FlushPendingSurrogate();
  if (IsHighSurrogate(c)) {
    m_PendingHigh = c;
    return ok;
  }
  if (IsLowSurrogate(c)) c = kReplacement;
  return PutBytes(bytes, EncodeUtf8(c, bytes)) && ok;
}

// Counts line feeds over the whole file, so a last line without one is not counted: "a\nb" gives
// 1. The position is put back afterwards.
uint32_t CTextFile::GetStringCount() {
  if (!m_Stream) return 0;
  long position = std::ftell(m_Stream);
  if (position < 0 || std::fseek(m_Stream, 0, SEEK_SET) != 0) return 0;
  uint32_t count = 0;
  for (int c; (c = std::getc(m_Stream)) != EOF;) count += c == '\n';
  std::fseek(m_Stream, position, SEEK_SET);
  return count;
}

// Lines count from 0, and the stream ends up just after the nth line feed. With fewer lines it
// stays at the end of the file and still returns true.
bool CTextFile::GoToString(uint32_t n) {
  if (!m_Stream || std::fseek(m_Stream, 0, SEEK_SET) != 0) return false;
  m_PendingLow = 0;
  for (uint32_t seen = 0; seen < n;) {
    int c = std::getc(m_Stream);
    if (c == EOF) break;
    seen += c == '\n';
  }
  return true;
}

// Counts the line feeds before the current position, which gives the zero-based number that
// GoToString takes. Reading exactly position bytes brings the stream back to where it was.
int32_t CTextFile::GetStringNum() {
  if (!m_Stream) return -1;
  long position = std::ftell(m_Stream);
  if (position < 0 || std::fseek(m_Stream, 0, SEEK_SET) != 0) return -1;
  int32_t count = 0;
  for (long i = 0; i < position; ++i) {
    int c = std::getc(m_Stream);
    if (c == EOF) {
      std::fseek(m_Stream, position, SEEK_SET);
      return -1;
    }
    count += c == '\n';
  }
  return count;
}

bool CTextFile::Flush() {
  if (!m_Stream) return false;
  return !m_Writable || std::fflush(m_Stream) == 0;
}

uint32_t CTextFile::GetSize() {
  if (!m_Stream) return 0;
  // Written bytes still in the buffer count; a read-only stream keeps its buffer.
  if (m_Writable) std::fflush(m_Stream);
  struct stat st;
  if (fstat(fileno(m_Stream), &st) != 0) return 0;
  return static_cast<uint32_t>(st.st_size);
}

int32_t CTextFile::GetPosition() {
  if (!m_Stream) return -1;
  return static_cast<int32_t>(std::ftell(m_Stream));
}

bool CTextFile::GoToPosition(uint32_t offset) {
  if (!m_Stream) return false;
  // A low surrogate left from the old place must not appear before the text at the new one.
  m_PendingLow = 0;
  return std::fseek(m_Stream, static_cast<long>(offset), SEEK_SET) == 0;
}

}  // namespace gnxsys
