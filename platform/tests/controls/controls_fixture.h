// A parent window that records the notifications and commands its controls send.
#pragma once

#include <string>
#include <vector>

#include "platform/testing/window_recorder.h"
#include "platform/common_controls.h"

namespace ctltest {

struct Notice {
  UINT message;  // WM_NOTIFY or WM_COMMAND
  UINT code;     // the NMHDR code, or the command id
  WPARAM wParam;
  std::vector<unsigned char> record;  // a copy of the notification record
};

class CommonControlsTest : public wmtest::WindowTest {
 protected:
  void SetUp() override;
  HWND Child(LPCWSTR cls, DWORD style, int x, int y, int w, int h, int id);
  // The notifications of code seen so far, as the records they carried.
  template <typename Record>
  std::vector<Record> Records(UINT code) const {
    std::vector<Record> out;
    for (const Notice& n : notices)
      if (n.message == WM_NOTIFY && n.code == code && n.record.size() >= sizeof(Record))
        out.push_back(*reinterpret_cast<const Record*>(n.record.data()));
    return out;
  }
  std::vector<int> Commands() const;

  HWND parent = 0;
  std::vector<Notice> notices;
  // What the parent answers to WM_NOTIFY, by draw stage for custom draw.
  LRESULT prepaint_answer = 0;
  LRESULT itemprepaint_answer = 0;
  size_t notify_record_size = sizeof(NMHDR);
};

}  // namespace ctltest
