// CFile: the system's byte file.
//
// Opens a file by path, moves a 64-bit file position, reads and writes in chunks of
// 64 KB with 64-bit sizes, and reports every write to the system information
// object's observers, which may refuse it and which count the bytes written. Failures
// of an open file are thrown as CException with the codes below; a failed open or a
// short read is reported by the result.
//
//   1015 "system.gnx.CSysFile.Disconnect"   closing the file failed
//   1016 "system.gnx.CSysFile.Seek"         Seek or GetPosition failed (or no file)
//   1016 "system.gnx.CSysFile.SetEOF"       SetEOF failed (or no file)
//   1016 "File was not connected"           GetSize without a file
//   1016 "system.gnx.CSysFile.GetFileSize"  GetSize failed
//   1017 "system.gnx.CSysFile.Write"        a write failed or was short (or no file)
//
// Paths are UTF-16 with '/' separators. Share flags (1 read, 2 write, 4 delete) have
// no POSIX meaning and are ignored: no advisory locks are taken, so two objects may
// open the same file. One object is used by one thread at a time.
#pragma once

#include <cstdint>

#include "gnxsys/sys_object.h"

namespace gnxsys {

class CFile : public CSysObject {
 public:
  // Where Seek counts from; any other value counts as kBegin.
  using TSeekStart = int32_t;
  static constexpr TSeekStart kBegin = 0, kCurrent = 1, kEnd = 2;

  // Access bits of Connect (combined).
  static constexpr int kAccessAll = 1, kAccessWrite = 2, kAccessExecute = 4, kAccessRead = 8;
  // Share bits of Connect (ignored, see above).
  static constexpr int kShareRead = 1, kShareWrite = 2, kShareDelete = 4;

  static constexpr int32_t kDisconnectError = 1015, kFileError = 1016, kWriteError = 1017;

  CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // Closes any open file first (through Disconnect, so it may throw 1015). A null or
  // empty path gives false. With create the file is created anew (an existing one is
  // emptied); without, an existing file is opened and a missing one created empty.
  // Folders are not opened. A missing name opens the file of its folder whose name
  // matches it without regard to case, as IsExist finds it. The first argument is not
  // used. True when the file is open; on failure no file is open.
  virtual bool Connect(const char16_t* path, bool unused, bool create, int access, int share);
  // Closes the open file; throws 1015 when closing fails (the file counts as closed
  // all the same). Without a file nothing happens.
  virtual void Disconnect();
  // Disconnect; a failure to close is logged, never thrown.
  virtual ~CFile();

  bool IsConnected() const { return m_Handle >= 0; }
  // The open file's descriptor, -1 while no file is open.
  int GetDescriptor() const { return m_Handle; }

  // The current position. Throws 1016 without a file or on failure.
  int64_t GetPosition();
  // Moves the position by offset from start. Throws 1016 without a file or when the
  // result would lie before the start of the file.
  void Seek(int64_t offset, TSeekStart start);
  // Reads exactly size bytes into buffer, in chunks of 64 KB. False on a short or
  // failed read (the bytes read so far stay in buffer) or without a file; size 0 gives
  // true. Reads are not counted.
  bool Read(void* buffer, int64_t size);
  // Writes exactly size bytes at the position, in chunks of 64 KB. Size 0, a negative
  // size or a refusal by an observer gives false; when allowed the write counter grows
  // by size. Throws 1017 without a file and when a chunk cannot be written whole (the
  // earlier chunks stay written).
  bool Write(const void* buffer, int64_t size);
  // Ends the file at the position. Throws 1016 without a file or on failure.
  void SetEOF();
  // The file size. Throws 1016 "File was not connected" without a file and
  // "system.gnx.CSysFile.GetFileSize" on failure.
  int64_t GetSize();

  // Moves from to to; false when either is null, when to exists (nothing is replaced)
  // or on failure.
  static bool Rename(const char16_t* from, const char16_t* to);
  // Copies the file from to to; without overwrite an existing target makes it fail.
  // False when either is null or on failure (a partial target is removed).
  static bool Copy(const char16_t* from, const char16_t* to, bool overwrite);
  // Deletes the file; true on success. Folders are not deleted.
  static bool Delete(const char16_t* path);
  // Whether a file or folder matches path (a mask with wildcards works too; names
  // match without regard to case). False for null or empty.
  static bool IsExist(const char16_t* path);
  // The system information object's byte counters (the read counter stays 0).
  static int64_t GetReadSize();
  static int64_t GetWriteSize();

 protected:
  // Creates path as a new file open for reading and writing, only when nothing (not
  // even a dangling link) stands there; it takes the permissions of permissionsOf when
  // that file exists. Closes any open file first. True when open.
  bool ConnectExclusive(const char16_t* path, const char16_t* permissionsOf);
  // Makes the written bytes durable (fsync). Throws 1017 without a file or on failure.
  void Flush();

 private:
  int m_Handle;  // file descriptor, -1 while no file is open
};

}  // namespace gnxsys
