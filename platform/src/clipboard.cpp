/*
 * Keeps one clipboard for the process, shared by its threads behind a mutex. OpenClipboard ties it
 * to the calling thread; emptying, closing, and setting or getting handles then work on that
 * thread alone and fail elsewhere. Text from SetClipboardText is held apart from the handles as a
 * plain string, which GetClipboardText reads without opening. A writer opens, empties, sets and
 * closes, as SetClipboardText does.
 */
#include "platform/clipboard.h"

#include <map>
#include <mutex>

#include "platform/gdi/object.h"
#include "platform/message_queue.h"

namespace platform {
namespace {

struct Clipboard {
  std::mutex lock;
  bool open = false;
  DWORD opener_thread = 0;
  HWND owner = 0;
  std::map<UINT, HANDLE> data;
  std::u16string text;  // CF_UNICODETEXT without a memory handle
  bool has_text = false;
};

Clipboard& Board() {
  static Clipboard* board = new Clipboard;
  return *board;
}

bool OpenedHere(const Clipboard& c) { return c.open && c.opener_thread == CurrentThreadId(); }

// What the clipboard owns goes when replaced or emptied.
void Release(UINT format, HANDLE data) {
  // Bitmaps are deleted here; handles of other formats are just dropped.
  if (format == CF_BITMAP && data != 0) DeleteObject(data);
}

}  // namespace

bool SetClipboardText(const std::u16string& text) {
  if (!OpenClipboard(0)) return false;
  EmptyClipboard();
  {
    // The inner scope frees the lock before CloseClipboard takes it again; the mutex is not
    // recursive.
    Clipboard& c = Board();
    std::lock_guard<std::mutex> guard(c.lock);
    c.text = text;
    c.has_text = true;
  }
  CloseClipboard();
  return true;
}

bool GetClipboardText(std::u16string* text) {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> guard(c.lock);
  if (!c.has_text || text == nullptr) return false;
  *text = c.text;
  return true;
}

}  // namespace platform

BOOL OpenClipboard(HWND owner) {
  platform::Clipboard& c = platform::Board();
  std::lock_guard<std::mutex> guard(c.lock);
  // The same thread may open again with the same owner. No count is kept, so one close ends both.
  if (c.open && !(platform::OpenedHere(c) && c.owner == owner)) return FALSE;
  c.open = true;
  c.opener_thread = platform::CurrentThreadId();
  c.owner = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  platform::Clipboard& c = platform::Board();
  std::lock_guard<std::mutex> guard(c.lock);
  if (!platform::OpenedHere(c)) return FALSE;
  c.open = false;
  return TRUE;
}

BOOL EmptyClipboard() {
  platform::Clipboard& c = platform::Board();
  std::map<UINT, HANDLE> old;
  {
    std::lock_guard<std::mutex> guard(c.lock);
    if (!platform::OpenedHere(c)) return FALSE;
    old.swap(c.data);
    c.text.clear();
    c.has_text = false;
  }
  // The handles were swapped out under the lock, so they can be deleted after it is released.
  for (auto& [format, data] : old) platform::Release(format, data);
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  platform::Clipboard& c = platform::Board();
  HANDLE old = 0;
  {
    std::lock_guard<std::mutex> guard(c.lock);
    if (!platform::OpenedHere(c)) return 0;
    auto it = c.data.find(format);
    if (it != c.data.end()) old = it->second;
    c.data[format] = data;
  }
  // Setting the handle already stored must not delete it, as the clipboard still holds it.
  if (old != data) platform::Release(format, old);
  return data;
}

HANDLE GetClipboardData(UINT format) {
  platform::Clipboard& c = platform::Board();
  std::lock_guard<std::mutex> guard(c.lock);
  if (!platform::OpenedHere(c)) return 0;
  auto it = c.data.find(format);
  return it == c.data.end() ? 0 : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  platform::Clipboard& c = platform::Board();
  std::lock_guard<std::mutex> guard(c.lock);
  if (format == CF_UNICODETEXT && c.has_text) return TRUE;
  return c.data.count(format) ? TRUE : FALSE;
}
