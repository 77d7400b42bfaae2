/*
 * Lists the entries of one folder whose names match a mask. FindFirst splits the path into folder
 * and mask, opens the folder and registers a Search object under m_Handle; FindNext looks that
 * object up and continues from where it stopped. Close, a new FindFirst or the destructor releases
 * the handle.
 */
#include "gnxsys/file_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "gnxsys/string.h"
#include "native_path.h"
#include "platform/handles.h"
#include "platform/utf16.h"

namespace gnxsys {
namespace {

// '*' matches any run and '?' one unit; units compare by the case rule.
bool MatchMask(const char16_t* mask, const char16_t* name) {
  // Remember the last '*' and where its run began, to come back to after a mismatch.
  const char16_t* starMask = nullptr;
  const char16_t* starName = nullptr;
  while (*name) {
    if (*mask == u'*') {
      starMask = ++mask;
      starName = name;
    } else if (*mask && (*mask == u'?' || CString::Lower(*mask) == CString::Lower(*name))) {
      ++mask;
      ++name;
    } else if (starMask) {
      // The star takes one more unit and matching restarts after it. With mask "a*bc" and name
      // "abbc", the 'c' fails on the second 'b'; the star then takes the first 'b' and "bc"
      // matches the rest.
      mask = starMask;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*mask == u'*') ++mask;
  return *mask == 0;
}

// One open search: the folder being read and the mask of its names.
class Search : public platform::HandleObject {
 public:
  // Takes over the open directory; the destructor closes it.
  Search(DIR* dir, std::u16string mask) : HandleObject(platform::HandleKind::kFind), dir_(dir), mask_(std::move(mask)) {}
  ~Search() override { closedir(dir_); }

  // The next entry that matches, or false at the end.
  bool Next(std::u16string& name, bool& isFolder) {
    while (dirent* entry = readdir(dir_)) {
      std::string native = entry->d_name;
      if (native == "." || native == "..") continue;
      std::u16string candidate = platform::FromUtf8(native);
      if (!MatchMask(mask_.c_str(), candidate.c_str())) continue;
      name = candidate;
      isFolder = entry->d_type == DT_DIR;
      // The entry type does not settle these two. fstatat without flags follows a link, so a link
      // to a folder counts as a folder and a dangling one does not.
      if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
        struct stat st;
        isFolder = fstatat(dirfd(dir_), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
      }
      return true;
    }
    return false;
  }

 private:
  DIR* dir_;
  std::u16string mask_;
};

// max leaves out the terminator, so name needs room for max + 1 units; longer names are cut.
void CopyName(const std::u16string& found, char16_t* name, uint32_t max) {
  if (!name) return;
  size_t n = std::min<size_t>(found.size(), max);
  found.copy(name, n);
  name[n] = 0;
}

}  // namespace

CFileSearch::CFileSearch() : m_Handle(0) {}

CFileSearch::~CFileSearch() { Close(); }

void CFileSearch::Close() {
  if (m_Handle) platform::CloseHandleEntry(m_Handle);
  m_Handle = 0;
}

bool CFileSearch::FindFirst(const char16_t* mask, char16_t* name, uint32_t max, bool& isFolder) {
  Close();
  if (!mask || !*mask) return false;
  std::u16string path = mask;
  while (path.size() > 1 && path.back() == u'/') path.pop_back();
  size_t slash = path.rfind(u'/');
  std::u16string folder = slash == std::u16string::npos ? u"." : slash == 0 ? u"/" : path.substr(0, slash);
  std::u16string last = slash == std::u16string::npos ? path : path.substr(slash + 1);
  // After the trimming only "/" gets here with an empty last part: it names no entry to search
  // for.
  if (last.empty()) return false;
  // As written, "*.*" would match only names with a dot; here it stands for all names.
  if (last == u"*.*") last = u"*";
  DIR* dir = opendir(NativePath(folder.c_str()).c_str());
  if (!dir) return false;
  auto search = std::make_shared<Search>(dir, last);
  std::u16string found;
  // Without a match no handle is registered, and the local pointer closes the directory on return.
  if (!search->Next(found, isFolder)) return false;
  m_Handle = platform::RegisterHandle(search);
  CopyName(found, name, max);
  return true;
}

bool CFileSearch::FindFirst(const char16_t* mask, char16_t* name, uint32_t max) {
  bool isFolder = false;
  return FindFirst(mask, name, max, isFolder);
}

bool CFileSearch::FindNext(char16_t* name, uint32_t max, bool& isFolder) {
  if (!name) return false;
  auto search = platform::LookupAs<Search>(m_Handle, platform::HandleKind::kFind);
  if (!search) return false;
  std::u16string found;
  if (!search->Next(found, isFolder)) return false;
  CopyName(found, name, max);
  return true;
}

bool CFileSearch::FindNext(char16_t* name, uint32_t max) {
  bool isFolder = false;
  return FindNext(name, max, isFolder);
}

uint32_t CFileSearch::SearchFilePath(const char16_t* path, uint32_t max, char16_t* result, char16_t**, char16_t*,
                                     char16_t*) {
  if (!result || max == 0) return 0;
  // Nothing is looked up: the path is copied to result as given.
  return static_cast<uint32_t>(platform::Utf16Copy(result, max, path ? path : u""));
}

}  // namespace gnxsys
