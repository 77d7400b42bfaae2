/*
 * Gives control tests a visible parent window whose handler stores each WM_COMMAND and WM_NOTIFY
 * as a Notice in arrival order. SetUp makes that window first, because Child hangs every control
 * on it. Tests act on a control, then read the notices back by code or as command ids.
 */
#include "controls_fixture.h"

#include <cstring>

namespace ctltest {

void CommonControlsTest::SetUp() {
  wmtest::WindowTest::SetUp();
  wmtest::RegisterRecorder();
  INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
  ASSERT_TRUE(InitCommonControlsEx(&init));
  parent = wmtest::Make(u"P", WS_VISIBLE, 0, 30, 240, 260);
  wmtest::Behaviours()["P"] = [this](HWND, UINT m, WPARAM w, LPARAM l, LRESULT* result) {
    if (m == WM_COMMAND) {
      notices.push_back(Notice{m, LOWORD(w), w, {}});
      return true;
    }
    if (m != WM_NOTIFY) return false;
    const auto* header = reinterpret_cast<const NMHDR*>(l);
    Notice n{m, header->code, w, {}};
    // For codes not singled out below, the sender's record must hold at least notify_record_size
    // bytes, because memcpy reads that many from its address. A fixture may raise the size only if
    // its control sends records that large.
    size_t size = notify_record_size;
    if (header->code == NM_CUSTOMDRAW) size = sizeof(NMCUSTOMDRAW);
    if (header->code == NM_CLICK || header->code == NM_DBLCLK || header->code == NM_RETURN)
      size = sizeof(NMHDR);  // these carry a bare header
    n.record.resize(size);
    std::memcpy(n.record.data(), header, size);
    notices.push_back(n);
    *result = 0;
    if (header->code == NM_CUSTOMDRAW) {
      DWORD stage = reinterpret_cast<const NMCUSTOMDRAW*>(l)->dwDrawStage;
      *result = stage == CDDS_PREPAINT ? prepaint_answer : itemprepaint_answer;
    }
    return true;
  };
}

HWND CommonControlsTest::Child(LPCWSTR cls, DWORD style, int x, int y, int w, int h, int id) {
  return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                         static_cast<HMENU>(id), 0, nullptr);
}

std::vector<int> CommonControlsTest::Commands() const {
  std::vector<int> out;
  for (const Notice& n : notices)
    if (n.message == WM_COMMAND) out.push_back(static_cast<int>(n.code));
  return out;
}

}  // namespace ctltest
