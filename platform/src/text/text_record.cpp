// The record of texts drawn, drawn cut, and of dialog controls over each other.
#include "platform/gdi/text_record.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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
// The text being drawn in pieces on this thread, if any.
thread_local TextPieces* t_Pieces = nullptr;

// A text a memory bitmap holds, in the bitmap's own coordinates: its ink and the room
// the drawing code gave it (none when it chose none).
struct HeldText {
  std::u16string text;
  RECT ink{};
  std::optional<Region> room;
  Region unseen;   // the ink's part inside the bitmap that no copy has shown yet
  Region present;  // and the part that no fill has wiped since
};

// The texts of a bitmap until a paint copies them onto a window.
struct Held {
  std::weak_ptr<Surface> surface;  // the bitmap, so one freed is never taken for a new one
  std::vector<HeldText> texts;
};

struct Record {
  std::mutex lock;
  std::vector<TextRecordEntry> entries;
  std::set<std::string> seen;  // the lines of entries, each case once
  std::map<std::u16string, RECT> places;  // where each text was last drawn on the screen
  std::map<std::u16string, RECT> recent;  // and those noted on a window since the last take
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
// DC's bitmap edge is no room: a paint's buffer is as large as the part it repaints.
bool RoomOf(const DeviceContext& dc, const RECT* clipped, Region& room) {
  bool bounded = false;
  room = Region(kEverywhere);
  if (clipped) {
    room = Region(RECT{std::min(clipped->left, clipped->right), std::min(clipped->top, clipped->bottom),
                       std::max(clipped->left, clipped->right), std::max(clipped->top, clipped->bottom)});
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

// Whether the ink leaves its room only across the top or bottom of a window that
// scrolls up and down: a list's row half shown at its edge, its scroll bar telling
// that there is more. Across the sides it is cut still: columns are meant to fit.
bool ScrolledOff(const DeviceContext& dc, const Region& outside) {
  if (dc.window == 0 || (static_cast<DWORD>(GetWindowLongW(dc.window, GWL_STYLE)) & WS_VSCROLL) == 0) return false;
  RECT client{};
  GetClientRect(dc.window, &client);
  Region beyond = outside;
  beyond.subtract(RECT{kEverywhere.left, kEverywhere.top, kEverywhere.right, client.top});
  beyond.subtract(RECT{kEverywhere.left, client.bottom, kEverywhere.right, kEverywhere.bottom});
  return beyond.is_empty();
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

// A text seen on the screen at place (screen pixels): where a script's tap finds it,
// and a line of the next places file.
void NotePlace(Record& record, const std::u16string& text, const RECT& place) {
  record.places[text] = place;
  record.recent[text] = place;
}

void Hold(Record& record, const std::shared_ptr<Surface>& surface, HeldText text) {
  // A bitmap freed takes its texts along.
  for (auto it = record.held.begin(); it != record.held.end();)
    it = it->second.surface.expired() ? record.held.erase(it) : std::next(it);
  Held& held = record.held[surface.get()];
  if (held.surface.expired()) held = Held{surface, {}};
  text.unseen = Region(text.ink);
  text.unseen.intersect(RECT{0, 0, surface->width(), surface->height()});
  text.present = text.unseen;
  // Drawn again at the same place, the text replaces what it covered.
  for (HeldText& t : held.texts)
    if (t.text == text.text && EqualRect(&t.ink, &text.ink)) {
      t = std::move(text);
      return;
    }
  held.texts.push_back(std::move(text));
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
  record.recent.clear();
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

std::vector<TextRecordPlace> TakeTextPlaces() {
  Record& record = TheRecord();
  std::lock_guard<std::mutex> hold(record.lock);
  std::vector<TextRecordPlace> taken;
  for (const auto& [text, place] : record.recent) taken.push_back(TextRecordPlace{text, place});
  record.recent.clear();
  return taken;
}

std::string TextPlaceLine(const TextRecordPlace& p) {
  return std::to_string(p.place.left) + " " + std::to_string(p.place.top) + " " + std::to_string(p.place.right) + " " +
         std::to_string(p.place.bottom) + " " + Quoted(p.text);
}

TextPieces::TextPieces(HDC dc, std::u16string whole) : m_Dc(dc), m_Whole(std::move(whole)) {
  if (!t_Pieces) t_Pieces = this;
}

TextPieces::~TextPieces() {
  if (t_Pieces != this) return;
  t_Pieces = nullptr;
  if (m_Ink.right > m_Ink.left) NoteText(m_Dc, m_Ink, nullptr, m_Whole);
}

void NoteText(HDC handle, const RECT& ink, const RECT* clipped, const std::u16string& text) {
  if (!g_On) return;
  if (t_Pieces && t_Pieces->m_Dc == handle) {
    RECT& whole = t_Pieces->m_Ink;
    if (ink.right > ink.left && ink.bottom > ink.top) {
      if (whole.right <= whole.left) whole = ink;
      else UnionRect(&whole, &whole, &ink);
    }
    return;
  }
  auto dc = LookupDC(handle);
  if (!dc) return;
  TextRecordEntry e;
  NameTheWindow(*dc, e);
  e.text = text;
  Region room;
  const bool bounded = ink.right > ink.left && RoomOf(*dc, clipped, room);
  bool cut = false;
  if (bounded) {
    Region outside(ink);
    outside.subtract(room);
    cut = !outside.is_empty() && !ScrolledOff(*dc, outside);
    e.size = SizeOf(ink);
    e.room = SizeOf(room.bounds());
  }
  Record& record = TheRecord();
  std::lock_guard<std::mutex> hold(record.lock);
  Add(record, e);
  const bool memory = dc->kind() == DeviceContext::Kind::kMemory;
  if (!memory && ink.right > ink.left) {
    NotePlace(
        record, text,
        RECT{ink.left + dc->origin.x, ink.top + dc->origin.y, ink.right + dc->origin.x, ink.bottom + dc->origin.y});
  }
  if (memory) {
    // Seen, and so cut or not, only where a paint copies the bitmap.
    if (!dc->surface || ink.right <= ink.left) return;
    HeldText held{text, ink, std::nullopt, {}, {}};
    OffsetRect(&held.ink, dc->origin.x, dc->origin.y);
    if (bounded) {
      room.offset(dc->origin.x, dc->origin.y);
      held.room = std::move(room);
    }
    Hold(record, dc->surface, std::move(held));
  } else if (cut) {
    e.kind = TextRecordEntry::Kind::kCut;
    Add(record, e);
  }
}

// A text a later fill wiped from a memory bitmap is no longer there to be copied: a
// list that draws its rows, then its cells again at a new column width, shows only the
// second drawing, however late its paint comes.
void NoteCover(const DeviceContext& dc, const RECT& area) {
  if (!g_On || dc.kind() != DeviceContext::Kind::kMemory || !dc.surface) return;
  Region covered(area);
  if (dc.clip) covered.intersect(*dc.clip);
  covered.offset(dc.origin.x, dc.origin.y);
  Record& record = TheRecord();
  std::lock_guard<std::mutex> hold(record.lock);
  auto found = record.held.find(dc.surface.get());
  if (found == record.held.end() || found->second.surface.lock() != dc.surface) return;
  std::vector<HeldText>& texts = found->second.texts;
  // Wiped piece by piece too: a row's cell, then the room beyond the last column.
  for (auto it = texts.begin(); it != texts.end();) {
    it->present.subtract(covered);
    it = it->present.is_empty() ? texts.erase(it) : std::next(it);
  }
}

namespace {

// A bitmap's part copied: from (x, y) of the source's bitmap, width by height, to
// (to_x, to_y) of the destination DC, to_width by to_height.
struct Copy {
  int x, y, width, height;
  int to_x, to_y, to_width, to_height;
  int32_t X(int32_t v) const { return to_x + static_cast<int32_t>(int64_t{v - x} * to_width / width); }
  int32_t Y(int32_t v) const { return to_y + static_cast<int32_t>(int64_t{v - y} * to_height / height); }
  RECT Map(const RECT& r) const {
    RECT m{X(r.left), Y(r.top), X(r.right), Y(r.bottom)};
    if (m.left > m.right) std::swap(m.left, m.right);
    if (m.top > m.bottom) std::swap(m.top, m.bottom);
    return m;
  }
};

Region MapRegion(const Region& region, const Copy& copy) {
  if (copy.width == copy.to_width && copy.height == copy.to_height) {
    Region moved = region;
    moved.offset(copy.to_x - copy.x, copy.to_y - copy.y);
    return moved;
  }
  // Scaled: its bounds are near enough for a room.
  return Region(copy.Map(region.bounds()));
}

// The texts of the copied part of the bitmap, noted under the destination's window and
// judged there: against their own room and the window's (its client area, the clip
// its code chose); copied into another bitmap, they wait for that one's copy.
void CopyHeld(HDC destination, const std::shared_ptr<Surface>& source, const Copy& copy) {
  if (!source || copy.width == 0 || copy.height == 0) return;
  auto to = LookupDC(destination);
  if (!to) return;
  Record& record = TheRecord();
  std::lock_guard<std::mutex> hold(record.lock);
  auto found = record.held.find(source.get());
  if (found == record.held.end() || found->second.surface.lock() != source) return;
  const RECT part{std::min(copy.x, copy.x + copy.width), std::min(copy.y, copy.y + copy.height),
                  std::max(copy.x, copy.x + copy.width), std::max(copy.y, copy.y + copy.height)};
  std::vector<HeldText> shown;
  std::vector<HeldText>& texts = found->second.texts;
  for (auto it = texts.begin(); it != texts.end();) {
    // Only what no fill has wiped since is copied: a text overdrawn inside the part and
    // reaching beyond it (a row drawn wider than the window before its column was fitted)
    // shows nothing there.
    Region copied = it->present;
    copied.intersect(part);
    if (copied.is_empty()) {
      ++it;
      continue;
    }
    shown.push_back(*it);
    // Copied whole (as far as the bitmap holds it), a text is seen; one across the
    // part's edge waits for the rest.
    it->unseen.subtract(part);
    it = it->unseen.is_empty() ? texts.erase(it) : std::next(it);
  }
  const bool memory = to->kind() == DeviceContext::Kind::kMemory;
  for (const HeldText& t : shown) {
    const RECT ink = copy.Map(t.ink);
    std::optional<Region> own;
    if (t.room) own = MapRegion(*t.room, copy);
    if (memory) {
      if (!to->surface) continue;
      HeldText moved{t.text, ink, own, {}, {}};
      OffsetRect(&moved.ink, to->origin.x, to->origin.y);
      if (moved.room) moved.room->offset(to->origin.x, to->origin.y);
      Hold(record, to->surface, std::move(moved));
      continue;
    }
    if (ink.right > ink.left)
      NotePlace(
          record, t.text,
          RECT{ink.left + to->origin.x, ink.top + to->origin.y, ink.right + to->origin.x, ink.bottom + to->origin.y});
    TextRecordEntry e;
    NameTheWindow(*to, e);
    e.text = t.text;
    Region room;
    const bool bounded = RoomOf(*to, nullptr, room);
    if (own) room.intersect(*own);
    Add(record, e);
    if (!bounded && !own) continue;
    Region outside(ink);
    outside.subtract(room);
    if (outside.is_empty() || ScrolledOff(*to, outside)) continue;
    e.kind = TextRecordEntry::Kind::kCut;
    e.size = SizeOf(ink);
    e.room = SizeOf(room.bounds());
    Add(record, e);
  }
}

}  // namespace

void NoteCopy(HDC destination, int x, int y, int width, int height, HDC source, int source_x, int source_y,
              int source_width, int source_height) {
  if (!g_On) return;
  auto from = LookupDC(source);
  if (!from || from->kind() != DeviceContext::Kind::kMemory) return;
  CopyHeld(
      destination, from->surface,
      Copy{source_x + from->origin.x, source_y + from->origin.y, source_width, source_height, x, y, width, height});
}

void NoteBitmapCopy(HDC destination, int x, int y, int width, int height, HBITMAP source, int source_x, int source_y) {
  if (!g_On) return;
  if (auto bitmap = LookupBitmap(source))
    CopyHeld(destination, bitmap->surface, Copy{source_x, source_y, width, height, x, y, width, height});
}

bool TextPlace(const std::u16string& text, RECT& place) {
  Record& record = TheRecord();
  std::lock_guard<std::mutex> hold(record.lock);
  auto found = record.places.find(text);
  // A caption squeezed to its room is drawn as its start and "…", a list's row that
  // keeps its end in brackets as its start, "…" and that end.
  if (found == record.places.end())
    for (auto it = record.places.begin(); it != record.places.end(); ++it) {
      const std::u16string& drawn = it->first;
      const size_t dots = drawn.find(u'\u2026');
      if (dots == std::u16string::npos || dots == 0 || text.size() < drawn.size()) continue;
      const size_t after = drawn.size() - dots - 1;
      if (text.compare(0, dots, drawn, 0, dots) == 0 &&
          text.compare(text.size() - after, after, drawn, dots + 1, after) == 0)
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
