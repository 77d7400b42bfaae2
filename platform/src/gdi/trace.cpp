/*
 * Records selections, deletions and drawing calls in one shared list and turns them into lines of
 * text. SetGdiTrace sets two flags: g_on admits entries from TraceGdi, and g_drawing, which is set
 * only along with it, admits those from TraceDraw. Both are read without the lock, so a call costs
 * little while tracing is off; g_lock guards the list itself. The two line builders work on the
 * copy GdiTrace returns and so format without holding the lock.
 */
#include "gdi/trace.h"

#include <atomic>
#include <mutex>
#include <string_view>

#include "gdi/dc.h"
#include "gdi/objects.h"
#include "platform/gdi/pen_brush.h"
#include "text/font_object.h"

namespace platform {
namespace {

std::atomic<bool> g_on{false};
std::atomic<bool> g_drawing{false};
std::mutex g_lock;
std::vector<GdiTraceEntry>* g_entries = new std::vector<GdiTraceEntry>;

std::string PointsText(const std::vector<POINT>& points) {
  std::string out;
  for (const POINT& p : points) out += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
  return out;
}

// The text in quotes, characters outside printable ASCII as \uXXXX.
std::string QuotedText(const std::u16string& text) {
  static const char* kHex = "0123456789abcdef";
  std::string out = " \"";
  for (char16_t c : text) {
    if (c >= 0x20 && c < 0x7F && c != u'"' && c != u'\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
    }
  }
  return out + "\"";
}

std::string Hex6(COLORREF color) {
  static const char* kHex = "0123456789abcdef";
  std::string out;
  // Digits run from bit 23 down, which puts blue first: RGB(255, 0, 0) prints as 0000ff.
  for (int shift = 20; shift >= 0; shift -= 4) out += kHex[(color >> shift) & 0xF];
  return out;
}

std::string PenLook(uint32_t handle) {
  auto pen = LookupPen(handle);
  if (!pen) return "none";
  // Any style other than null and dash is reported as solid.
  const char* style = pen->style == PS_NULL ? "null" : pen->style == PS_DASH ? "dash" : "solid";
  return std::string(style) + " " + std::to_string(pen->width) + " " + Hex6(pen->color);
}

std::string BrushLook(uint32_t handle) {
  auto brush = LookupBrush(handle);
  if (!brush) return "none";
  switch (brush->kind) {
    case BrushObject::Kind::kSolid: return "solid " + Hex6(brush->color);
    case BrushObject::Kind::kHollow: return "hollow";
    case BrushObject::Kind::kPattern: return "pattern";
  }
  return "none";
}

// The shapes with an interior. GdiDrawLines names the brush for these alone, whereas GdiTraceLines
// prints it for every drawing call.
bool Fills(const std::string& call) { return call == "Polygon" || call == "Rectangle" || call == "Ellipse"; }

}  // namespace

void SetGdiTrace(bool on, bool drawing) {
  std::lock_guard<std::mutex> guard(g_lock);
  // Only switching on clears the list. Switching off keeps the entries, so they can still be read
  // after the recording ends.
  if (on) g_entries->clear();
  g_on = on;
  g_drawing = on && drawing;
}

std::vector<GdiTraceEntry> GdiTrace() {
  std::lock_guard<std::mutex> guard(g_lock);
  return *g_entries;
}

std::vector<std::string> GdiTraceLines() {
  std::vector<std::string> lines;
  for (const GdiTraceEntry& e : GdiTrace()) {
    switch (e.op) {
      case GdiTraceEntry::Op::kSelect:
        lines.push_back("select dc=" + std::to_string(e.dc) + " obj=" + std::to_string(e.object) +
                        " prev=" + std::to_string(e.previous));
        break;
      case GdiTraceEntry::Op::kDelete:
        lines.push_back("delete obj=" + std::to_string(e.object) + (e.ok ? " ok" : " refused"));
        break;
      case GdiTraceEntry::Op::kDeleteDC:
        // For a deleted DC the handle is taken from object, not from dc.
        lines.push_back("deletedc dc=" + std::to_string(e.object) + (e.ok ? " ok" : " refused"));
        break;
      case GdiTraceEntry::Op::kDraw:
        lines.push_back(e.call + " dc=" + std::to_string(e.dc) + " pen=" + std::to_string(e.pen) +
                        " brush=" + std::to_string(e.brush) + PointsText(e.points) +
                        (e.call == "ExtTextOutW" ? QuotedText(e.text) : std::string()));
        break;
    }
  }
  return lines;
}

std::vector<std::string> GdiDrawLines(bool looks) {
  std::vector<std::string> lines;
  for (const GdiTraceEntry& e : GdiTrace()) {
    if (e.op != GdiTraceEntry::Op::kDraw) continue;
    // With looks the line describes the pen and brush instead of giving handle numbers, so it does
    // not depend on which handles were dealt out. A rectangle might read: Rectangle [solid 1
    // 000000] {solid ffffff} (0,0) (4,4).
    std::string line = e.call + (looks ? " [" + e.pen_look + "]" : " pen=" + std::to_string(e.pen));
    if (Fills(e.call)) line += looks ? " {" + e.brush_look + "}" : " brush=" + std::to_string(e.brush);
    line += PointsText(e.points);
    if (e.call == "ExtTextOutW") line += QuotedText(e.text);
    lines.push_back(line);
  }
  return lines;
}

void TraceGdi(GdiTraceEntry::Op op, uint32_t dc, uint32_t object, uint32_t previous, bool ok) {
  if (!g_on) return;
  std::lock_guard<std::mutex> guard(g_lock);
  GdiTraceEntry entry;
  entry.op = op;
  entry.dc = dc;
  entry.object = object;
  entry.previous = previous;
  entry.ok = ok;
  g_entries->push_back(std::move(entry));
}

bool TracingDrawing() { return g_drawing; }

void TraceDraw(const char* call, uint32_t dc, std::vector<POINT> points, std::u16string text) {
  if (!g_drawing) return;
  // These stay 0 when dc cannot be found; the call is recorded all the same.
  uint32_t pen = 0, brush = 0;
  GdiTraceEntry entry;
  if (auto object = LookupDC(dc)) {
    pen = object->pen;
    brush = object->brush;
    if (std::string_view(call) == "ExtTextOutW") {
      entry.text_color = object->text_color;
      if (auto font = LookupFont(object->font)) {
        entry.font_height = font->logfont.lfHeight;
        entry.font_escapement = font->logfont.lfEscapement;
      }
    }
  }
  entry.op = GdiTraceEntry::Op::kDraw;
  entry.dc = dc;
  entry.object = 0;
  entry.previous = 0;
  entry.ok = true;
  entry.call = call;
  entry.points = std::move(points);
  entry.text = std::move(text);
  entry.pen = pen;
  entry.brush = brush;
  // The looks are stored as text now, because the pen or brush may be changed or deleted before
  // the trace is read. These lookups finish before g_lock is taken, so the lock covers only the
  // append.
  entry.pen_look = PenLook(pen);
  entry.brush_look = BrushLook(brush);
  std::lock_guard<std::mutex> guard(g_lock);
  g_entries->push_back(std::move(entry));
}

}  // namespace platform
