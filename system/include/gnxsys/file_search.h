// CFileSearch: the names in a folder that match a mask.
//
// The mask is a folder path and a last component that may hold '*' (any run) and '?'
// (one character); "*.*" matches every name. Names match without regard to case (the
// case rule of CString), as on the handheld's file system, and are reported as
// stored. "." and ".." are never reported. The search holds a 32-bit platform
// handle, 0 while no search is open. One object is used by one thread at a time.
#pragma once

#include <cstdint>

namespace gnxsys {

class CFileSearch {
 public:
  CFileSearch();
  ~CFileSearch();  // closes an open search
  CFileSearch(const CFileSearch&) = delete;
  CFileSearch& operator=(const CFileSearch&) = delete;

  // Closes an open search and starts a new one. On a match copies the name (without
  // folder) into name, at most max units followed by a terminator (name may be null:
  // nothing is copied), sets isFolder and returns true. Without a match no search is
  // open and the result is false.
  // REQUIRES: name, when not null, holds max + 1 units.
  bool FindFirst(const char16_t* mask, char16_t* name, uint32_t max, bool& isFolder);
  bool FindFirst(const char16_t* mask, char16_t* name, uint32_t max);
  // The next match, reported as by FindFirst; false with a null name, without an open
  // search, and when no more names match.
  bool FindNext(char16_t* name, uint32_t max, bool& isFolder);
  bool FindNext(char16_t* name, uint32_t max);
  // Closes the open search; nothing happens without one.
  void Close();

  // Copies path into result, at most max units with the terminator included, and
  // returns the length of result. The last three arguments are not used.
  static uint32_t SearchFilePath(const char16_t* path, uint32_t max, char16_t* result,
                                 char16_t** filePart = nullptr, char16_t* a = nullptr,
                                 char16_t* b = nullptr);

 private:
  uint32_t m_Handle;
};

}  // namespace gnxsys
