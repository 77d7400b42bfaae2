// CTextFile: a text or byte stream file with a numeric open mode, line counting and
// positioning by line.
//
// The mode is a set of bits (1 read, 2 write, 4 append, 16 untranslated bytes):
//   1 "r", 2 "w", 3 "w+", 6 "a", 7 "a+", and with 16 the same as bytes ("rb" ...);
//   every other number opens as "w+" (read and write, the file emptied or created).
// Without bit 16 the file is text as on the handheld: a line feed written becomes
// CR LF and a CR LF read becomes a line feed, so logs, tracks and waypoints keep
// CR LF ends and files made on the device read cleanly. Line counting, GoToString,
// GetStringNum and positions work on the bytes as stored.
//
// Wide text (char16_t) is stored as UTF-8.
//
// Every operation reports failure by its result (false, 0 or -1) and never throws;
// operations other than Open, Close, IsOpen and GetPath answer false, 0 or -1 on a
// closed object. One object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace gnxsys {

class CTextFile {
 public:
  CTextFile();
  ~CTextFile();  // Close
  CTextFile(const CTextFile&) = delete;
  CTextFile& operator=(const CTextFile&) = delete;

  // Opens path in mode (above); a null or empty path gives false. Keeps a copy of the
  // path, also when the open fails. An open stream is closed first.
  bool Open(const char16_t* path, uint32_t mode);
  // Closes the stream and releases the path copy.
  void Close();
  bool IsOpen() const { return m_Stream != nullptr; }
  // The path given to Open; null while no path is kept.
  const char16_t* GetPath() const { return m_HasPath ? m_Path.c_str() : nullptr; }

  // Writes the text; true unless the runtime reports an error. The wide form writes
  // UTF-8.
  bool WriteString(const char* text);
  bool WriteString(const char16_t* text);

  // Reads one line, at most size - 1 units, the line feed kept, and terminates it; a
  // longer line arrives in several calls. False at the end of the file or on an error
  // (size 0 gives false; size 1 stores only the terminator).
  bool ReadString(char* buffer, uint32_t size);
  bool ReadString(char16_t* buffer, uint32_t size);

  // Reads one byte (0xFF included); false at the end or on an error.
  bool ReadChar(char& c);
  // Reads one UTF-16 unit decoded from UTF-8 (a character beyond U+FFFF gives its
  // two surrogates in two calls; a malformed sequence gives U+FFFD); false at the end
  // or on an error.
  bool ReadChar(char16_t& c);
  // Writes one byte; true when it was written.
  bool WriteChar(char c);
  // Writes one unit as UTF-8. A high surrogate waits for its low one; a lone
  // surrogate is written as U+FFFD.
  bool WriteChar(char16_t c);

  // The number of line feeds in the whole file; the position does not change. 0 when
  // the file cannot be rewound.
  uint32_t GetStringCount();
  // Rewinds, then reads until n line feeds were passed or the end came: the position
  // is at the start of line n (from 0), or at the end of a shorter file.
  bool GoToString(uint32_t n);
  // The number of line feeds before the position; the position does not change. -1
  // when the file cannot be rewound or ends before the position.
  int32_t GetStringNum();
  // Hands the bytes written so far to the operating system, so that another reader of
  // the file (or what remains after the process is killed) sees them; true on success.
  bool Flush();
  // The size of the file in bytes (written text included).
  uint32_t GetSize();
  // The stream position in bytes, -1 on failure.
  int32_t GetPosition();
  // Sets the position from the start; true on success.
  bool GoToPosition(uint32_t offset);

 private:
  int ReadByte();  // a translated byte, or EOF
  bool PutBytes(const char* bytes, size_t n);
  bool FlushPendingSurrogate();

  std::FILE* m_Stream;
  std::u16string m_Path;
  bool m_HasPath;
  bool m_Binary;
  bool m_Writable;
  char16_t m_PendingLow;   // the second half of a character read, 0 when none
  char16_t m_PendingHigh;  // a high surrogate waiting to be written, 0 when none
};

}  // namespace gnxsys
