// The record of texts drawn, drawn cut, and of dialog controls over each other.
#include "platform/gdi/text_record.h"

#include <atomic>
#include <mutex>
#include <map>
#include <set>

#include "gdi/dc.h"
#include "gdi/objects.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi/window_dc.h"
#include "platform/rect.h"
#include "platform/utf16.h"
#include "platform/window.h"
#include "platform/window_position.h"

namespace platform {

namespace {

std::atomic<bool> g_On{false};

// The texts a memory bitmap holds until a paint copies it to a window: judged against
// their room when drawn, noted under the window that shows them.
struct Held {
  std::weak_ptr<Surface> surface;  // the bitmap, so one freed is never taken for a new one
  std::vector<TextRecordEntry> entries;
  std::set<std::string> lines;
};

struct Record {
  std::mutex lock;
  std::vector<TextRecordEntry> entries;
  std::set<std::string> seen;  // the lines of entries, each case once
  std::map<std::u16string, RECT> places;  // where each text was last drawn on the screen
  std::map<const Surface*, Held> held;
};
Record& TheRecord() {
  static Record* record = new Record;  // drawn into until the process ends
  return *record;
}

// Far enough to hold any window's coordinates.
constexpr RECT kEverywhere{-(1 << 28), -(1 << 28), 1 << 28, 1 << 28};

std::string ClassOf(HWND hwnd) {
  char16_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return ToUtf8(name);
}

SIZE SizeOf(const RECT& r) { return SIZE{r.right - r.left, r.bottom - r.top}; }

void Add(Record& record, const TextRecordEntry& entry) {
  if (record.seen.insert(TextRecordLine(entry)).second) record.entries.push_back(entry);
}

// Where the DC's text may go, in DC coordinates; false when nothing bounds it. A memory
// DC's bitmap is bounded by its edge: what is drawn past it never reaches a window.
bool RoomOf(const DeviceContext& dc, const RECT* clipped, Region& room) {
  bool bounded = false;
  room = Region(kEverywhere);
  if (dc.kind() == DeviceContext::Kind::kMemory && dc.surface) {
    room = Region(RECT{-dc.origin.x, -dc.origin.y, dc.surface->width() - dc.origin.x,
                       dc.surface->height() - dc.origin.y});
    bounded = true;
  }
  if (clipped) {
    room.intersect(Region(RECT{std::min(clipped->left, clipped->right), std::min(clipped->top, clipped->bottom),
                               std::max(clipped->left, clipped->right), std::max(clipped->top, clipped->bottom)}));
    bounded = true;
  } else if (dc.kind() == DeviceContext::Kind::kWindow && dc.window != 0) {
    RECT area{};
    if ((dc.window_flags & DCX_WINDOW) != 0) {
      GetWindowRect(dc.window, &area);
      area = RECT{0, 0, area.right - area.left, area.bottom - area.top};
    } else {
      GetClientRect(dc.window, &area);
    }
    room = Region(area);
    bounded = true;
  }
  if (dc.clip) {
    // What lies outside the repainted part is judged when that part is repainted.
    Region chosen = *dc.clip;
    if (dc.paint_region) {
      Region outside(kEverywhere);
      outside.subtract(*dc.paint_region);
      chosen.unite(outside);
    }
    room.intersect(chosen);
    bounded = bounded || !dc.paint_region;
  }
  return bounded;
}

// The window DC's window, or what the DC draws on when it has none.
void NameTheWindow(const DeviceContext& dc, TextRecordEntry& e) {
  if (dc.window != 0) {
    e.window_class = ClassOf(dc.window);
    e.id = GetDlgCtrlID(dc.window);
  } else {
    e.window_class = dc.kind() == DeviceContext::Kind::kMemory ? "(memory)" : "(screen)";
    e.id = 0;
  }
}

void Hold(Record& record, const std::shared_ptr<Surface>& surface, const TextRecordEntry& entry) {
  // A bitmap freed takes its texts along.
  for (auto it = record.held.begin(); it != record.held.end();)
    it = it->second.surface.expired() ? record.held.erase(it) : std::next(it);
  Held& held = record.held[surface.get()];
  if (held.surface.expired()) held = Held{surface, {}, {}};
  if (held.lines.insert(TextRecordLine(entry)).second) held.entries.push_back(entry);
}

void NoteOverlaps(HWND dialog, Record& record) {
  std::vector<std::pair<HWND, RECT>> controls;
  for (HWND c = GetWindow(dialog, GW_CHILD); c != 0; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!IsWindowVisible(c)) continue;
    // A group box is drawn round the controls it groups.
    const bool group = ClassOf(c) == "BUTTON" &&
                       (static_cast<DWORD>(GetWindowLongW(c, GWL_STYLE)) & BS_TYPEMASK) == BS_GROUPBOX;
    RECT r{};
    if (!group && GetWindowRect(c, &r) && r.right > r.left && r.bottom > r.top) controls.emplace_back(c, r);
  }
  for (size_t i = 0; i < controls.size(); ++i)
    for (size_t j = i + 1; j < controls.size(); ++j) {
      RECT both{};
      if (!IntersectRect(&both, &controls[i].second, &controls[j].second)) continue;
      TextRecordEntry e;
      e.kind = TextRecordEntry::Kind::kOverlap;
      e.window_class = ClassOf(dialog);
      e.id = GetDlgCtrlID(controls[i].first);
      e.size = SizeOf(controls[i].second);
      e.other_id = GetDlgCtrlID(controls[j].first);
      e.room = SizeOf(controls[j].second);
      Add(record, e);
    }
}

std::string Quoted(const std::u16string& text) {
  std::string out = "\"";
  for (char c : ToUtf8(text)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string Size(const SIZE& s) { return std::to_string(s.cx) + "x" + std::to_string(s.cy); }

}  // namespace

void SetTextRecord(bool on) {
  Record& record = TheRecord();
  std::lock_guard<std::mutex> hold(record.lock);
  record.entries.clear();
  record.seen.clear();
  record.places.clear();
  record.held.clear();
  g_On = on;
}

bool TextRecordOn() { return g_On; }

std::vector<TextRecordEntry> TakeTextRecord() {
  Record& record = TheRecord();
  std::lock_guard<std::mutex> hold(record.lock);
  EnumWindows(
      [](HWND hwnd, LPARAM data) {
        if (IsWindowVisible(hwnd) && ClassOf(hwnd) == ToUtf8(kDialogClassName))
          NoteOverlaps(hwnd, *reinterpret_cast<Record*>(data));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&record));
  std::vector<TextRecordEntry> taken;
  taken.swap(record.entries);
  record.seen.clear();
  return taken;
}

std::string TextRecordLine(const TextRecordEntry& e) {
  const std::string head = e.window_class + " " + std::to_string(e.id) + " ";
  switch (e.kind) {
    case TextRecordEntry::Kind::kDrawn: return "drawn " + head + Quoted(e.text);
    case TextRecordEntry::Kind::kCut:
      return "cut " + head + Quoted(e.text) + " " + Size(e.size) + " in " + Size(e.room);
    case TextRecordEntry::Kind::kOverlap:
      return "overlap " + head + Size(e.size) + " " + std::to_string(e.other_id) + " " + Size(e.room);
  }
  return std::string();
}

void NoteText(HDC handle, const RECT& ink, const RECT* clipped, const std::u16string& text) {
  if (!g_On) return;
  auto dc = LookupDC(handle);
  if (!dc) return;
  TextRecordEntry e;
  NameTheWindow(*dc, e);
  e.text = text;
  Region room;
  bool cut = false;
  if (ink.right > ink.left && RoomOf(*dc, clipped, room)) {
    Region outside(ink);
    outside.subtract(room);
    cut = !outside.is_empty();
    e.size = SizeOf(ink);
    e.room = SizeOf(room.bounds());
  }
  Record& record = TheRecord();
  std::lock_guard<std::mutex> hold(record.lock);
  Add(record, e);
  const bool memory = dc->kind() == DeviceContext::Kind::kMemory;
  if (!memory && ink.right > ink.left)
    record.places[text] = RECT{ink.left + dc->origin.x, ink.top + dc->origin.y, ink.right + dc->origin.x,
                               ink.bottom + dc->origin.y};
  if (memory && dc->surface) {
    // Seen, and so cut or not, only where a paint copies the bitmap.
    Hold(record, dc->surface, e);
    if (cut) {
      e.kind = TextRecordEntry::Kind::kCut;
      Hold(record, dc->surface, e);
    }
  } else if (cut) {
    e.kind = TextRecordEntry::Kind::kCut;
    Add(record, e);
  }
}

namespace {

void CopyHeld(HDC destination, const std::shared_ptr<Surface>& source) {
  if (!g_On || !source) return;
  auto to = LookupDC(destination);
  if (!to) return;
  Record& record = TheRecord();
  std::lock_guard<std::mutex> hold(record.lock);
  auto found = record.held.find(source.get());
  if (found == record.held.end() || found->second.surface.lock() != source) return;
  Held held = std::move(found->second);
  record.held.erase(found);
  // Copied into another bitmap, the texts wait for that one's copy.
  const bool memory = to->kind() == DeviceContext::Kind::kMemory;
  for (TextRecordEntry& e : held.entries) {
    if (memory && to->surface) {
      Hold(record, to->surface, e);
      continue;
    }
    NameTheWindow(*to, e);
    Add(record, e);
  }
}

}  // namespace

void NoteCopy(HDC destination, HDC source) {
  if (!g_On) return;
  if (auto from = LookupDC(source); from && from->kind() == DeviceContext::Kind::kMemory)
    CopyHeld(destination, from->surface);
}

void NoteBitmapCopy(HDC destination, HBITMAP source) {
  if (!g_On) return;
  if (auto bitmap = LookupBitmap(source)) CopyHeld(destination, bitmap->surface);
}

bool TextPlace(const std::u16string& text, RECT& place) {
  Record& record = TheRecord();
  std::lock_guard<std::mutex> hold(record.lock);
  auto found = record.places.find(text);
  // A caption squeezed to its room is drawn as its start and "…".
  if (found == record.places.end())
    for (auto it = record.places.begin(); it != record.places.end(); ++it) {
      const std::u16string& drawn = it->first;
      if (drawn.size() >= 2 && drawn.back() == u'\u2026' && text.size() >= drawn.size() &&
          text.compare(0, drawn.size() - 1, drawn, 0, drawn.size() - 1) == 0)
        found = it;
    }
  if (found == record.places.end()) return false;
  place = found->second;
  return true;
}

void MarkPaintClip(HDC handle) {
  if (!g_On) return;
  if (auto dc = LookupDC(handle)) dc->paint_region = dc->clip;
}

}  // namespace platform
