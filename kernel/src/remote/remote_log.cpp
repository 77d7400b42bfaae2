/*
 * Builds log file paths and appends text to a log, opening and closing the file for each write
 * under one process-wide lock.
 */
#include "gnx/remote_log.h"

#include <mutex>
#include <vector>

#include "gnx/kernel_state.h"
#include "gnx/string.h"
#include "gnxsys/exception.h"
#include "gnxsys/file.h"
#include "gnxsys/string.h"
#include "platform/settings.h"
#include "platform/utf16.h"

namespace gnx::remote {
namespace {

// A local static is built on first use, so logging also works during static initialization.
std::mutex& LogLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

std::u16string DefaultLogPath(const char16_t* fileName) {
  std::u16string path;
  if (g_KernelState && g_KernelState->m_SysDir[0]) {
    // Used without adding a separator, so the system folder must already end in one; the fallback
    // adds its own.
    path = g_KernelState->m_SysDir;
  } else {
    path = platform::FromUtf8(platform::ProgramFolder());
    path += u'/';
  }
  path += u"Log/";
  path += fileName;
  return path;
}

bool WriteLogText(const char16_t* text, bool newFile, const char16_t* path) {
  if (!text || !path) return false;
  uint32_t units = CString::GetLength(text);
  // Longer text is cut at the limit, not split over several writes.
  if (units > kMaxLogWrite) units = kMaxLogWrite;
  std::vector<char> bytes(units + 1, 0);
  uint32_t size = units ? gnxsys::CString::FromUnicode(bytes.data(), text, units) : 0;

  std::lock_guard<std::mutex> hold(LogLock());
  gnxsys::CFile file;
  constexpr int kAccess = gnxsys::CFile::kAccessRead | gnxsys::CFile::kAccessWrite;
  constexpr int kShare = gnxsys::CFile::kShareRead | gnxsys::CFile::kShareWrite;
  try {
    if (!file.Connect(path, false, newFile, kAccess, kShare)) return false;
    file.Seek(0, gnxsys::CFile::kEnd);
    // Empty text counts as written, though the file is still opened.
    bool written = size == 0 || file.Write(bytes.data(), size);
    file.Disconnect();
    return written;
  } catch (const gnxsys::CException&) {
    // The file refused a seek, a write or its close: the line is lost, the operation
    // that logs it goes on.
    return false;
  }
}

}  // namespace gnx::remote
