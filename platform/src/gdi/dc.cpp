/*
 * Keeps the state behind each HDC and the calls that change it: selected objects, colours, modes
 * and the clip region. The public calls find their DC through LookupDC, which refreshes it first,
 * so a window DC's surface and place are current before they are used. Selecting an object moves a
 * selection count from the old one to the new, and ReleaseDCObjects gives those counts back before
 * DeleteDC closes the handle. The area open to drawing is worked out from surface, visible area,
 * origin and clip, and is cached for repeated drawing. All screen DCs made here share one surface,
 * created under a lock on first use.
 */
#include "gdi/dc.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "gdi/objects.h"
#include "gdi/region_object.h"
#include "gdi/trace.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/object.h"
#include "platform/gdi/palette.h"
#include "platform/screen.h"

namespace platform {
namespace {

constexpr int kDefaultDpi = 192;
static_assert(kMaxScreenSide <= Surface::kMaxSide, "every screen the settings allow can be made");

struct ScreenState {
  std::mutex lock;
  std::shared_ptr<Surface> surface;
  int dpi = kDefaultDpi;
};

ScreenState& TheScreen() {
  // Allocated once and not deleted, so no destructor takes the screen away from code still running
  // at exit.
  static ScreenState* state = new ScreenState;
  return *state;
}

void AddSelection(uint32_t handle, HandleKind kind) {
  if (auto object = LookupAs<GdiObject>(handle, kind)) object->add_selection();
}

void RemoveSelection(uint32_t handle, HandleKind kind) {
  if (auto object = LookupAs<GdiObject>(handle, kind)) object->remove_selection();
}

// Swaps the object in slot for object, keeping selection counts; answers the old one.
uint32_t Swap(uint32_t& slot, uint32_t object, HandleKind kind) {
  const uint32_t previous = slot;
  // The new object is counted before the old one is let go, so selecting the same object again
  // does not let its count dip in between.
  AddSelection(object, kind);
  RemoveSelection(previous, kind);
  slot = object;
  return previous;
}

// The same with the object already looked up (selections look it up once).
uint32_t Swap(uint32_t& slot, uint32_t handle, HandleObject& object, HandleKind kind) {
  const uint32_t previous = slot;
  // The cast is unchecked: the caller must already have matched the object's kind, as the switch
  // in SelectObject does.
  static_cast<GdiObject&>(object).add_selection();
  RemoveSelection(previous, kind);
  slot = handle;
  return previous;
}

}  // namespace

DeviceContext::DeviceContext(Kind kind) : HandleObject(HandleKind::kDC), kind_(kind) {}
DeviceContext::~DeviceContext() = default;

// The visible area is in surface coordinates, so it is applied before the shift into DC
// coordinates. A 480 x 640 surface with origin (10, 20) gives columns -10 to 470 and rows -20 to
// 620.
Region DeviceContext::device_area() const {
  if (!surface) return Region();
  Region area = Region::FromRect(0, 0, surface->width(), surface->height());
  if (visible) area.intersect(*visible);
  area.offset(-origin.x, -origin.y);
  return area;
}

Region DeviceContext::reach() const {
  Region area = device_area();
  // The clip is already in DC coordinates, so it can be applied only after device_area() has done
  // its shift.
  if (clip) area.intersect(*clip);
  return area;
}

// Compares every input of reach() with the values saved at the last computation, and builds a new
// region when one differs. The surface counts by presence and size, not identity, so changing to
// another bitmap of equal size keeps the cached region. A change makes a new object rather than
// editing the old one, so callers still holding the earlier pointer see no change.
std::shared_ptr<const Region> DeviceContext::shared_reach() const {
  const bool has = surface != nullptr;
  const int32_t w = has ? surface->width() : 0, h = has ? surface->height() : 0;
  ReachKey& k = reach_key_;
  if (reach_ && k.surface == has && k.width == w && k.height == h && k.origin.x == origin.x &&
      k.origin.y == origin.y && k.visible == visible && k.clip == clip)
    return reach_;
  k.surface = has;
  k.width = w;
  k.height = h;
  k.origin = origin;
  k.visible = visible;
  k.clip = clip;
  reach_ = std::make_shared<const Region>(reach());
  return reach_;
}

std::shared_ptr<DeviceContext> LookupDC(HDC dc) {
  auto object = LookupAs<DeviceContext>(dc, HandleKind::kDC);
  // The refresher may replace the surface, origin or visible area, so values read before a lookup
  // can be stale after it.
  if (object) object->refresh();
  return object;
}

HDC NewDC(DeviceContext::Kind kind, std::shared_ptr<DeviceContext>* out) {
  auto dc = std::make_shared<DeviceContext>(kind);
  Swap(dc->pen, GetStockObject(BLACK_PEN), HandleKind::kPen);
  Swap(dc->brush, GetStockObject(WHITE_BRUSH), HandleKind::kBrush);
  Swap(dc->font, GetStockObject(SYSTEM_FONT), HandleKind::kFont);
  // Swap keeps just the handle and the count, so the font object has to be set alongside it;
  // SelectObject does the same.
  dc->font_object = LookupFont(dc->font);
  Swap(dc->palette, GetStockObject(DEFAULT_PALETTE), HandleKind::kPalette);
  if (kind == DeviceContext::Kind::kMemory) {
    dc->bitmap = DefaultBitmap();
    dc->surface = LookupBitmap(dc->bitmap)->surface;
  } else {
    // Window DCs start on the screen surface too; their refresher, once set, can change that.
    dc->surface = ScreenSurface();
  }
  if (out) *out = dc;
  return RegisterHandle(dc);
}

void ReleaseDCObjects(DeviceContext& dc) {
  Swap(dc.pen, 0, HandleKind::kPen);
  Swap(dc.brush, 0, HandleKind::kBrush);
  Swap(dc.font, 0, HandleKind::kFont);
  dc.font_object.reset();
  Swap(dc.palette, 0, HandleKind::kPalette);
  if (auto bitmap = LookupBitmap(dc.bitmap)) {
    // Stock bitmaps carry no count or owner from SelectObject, so there is nothing to undo for
    // them. For others, clearing selected_in is what lets another DC select the bitmap.
    if (!bitmap->is_stock()) {
      bitmap->remove_selection();
      bitmap->selected_in = 0;
    }
  }
  dc.bitmap = 0;
  dc.surface.reset();
}

std::shared_ptr<Surface> ScreenSurface() {
  ScreenState& s = TheScreen();
  // Held through creation, so two threads asking first still get one surface, and dpi is set
  // together with it.
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.surface) {
    Surface::Format format;
    // The screen model reads the settings, with their limits, for both.
    const ScreenGeometry screen = Screen();
    format.width = screen.width;
    format.height = screen.height;
    s.dpi = screen.dpi;
    s.surface = Surface::Create(format);
  }
  return s.surface;
}

int ScreenDpi() {
  // Called for its effect: the configured dpi is stored when the surface is made, and until then
  // the field holds just the default.
  ScreenSurface();
  return TheScreen().dpi;
}

void ResetScreenSurface() {
  ScreenState& s = TheScreen();
  std::lock_guard<std::mutex> guard(s.lock);
  // Drops this reference alone. A DC that still holds the old surface keeps it alive and goes on
  // drawing there until its own pointer is replaced.
  s.surface.reset();
}

}  // namespace platform

using platform::DeviceContext;
using platform::HandleKind;
using platform::LookupDC;

// The DC passed in is ignored, since a memory DC starts on the default bitmap whatever it is meant
// to match.
HDC CreateCompatibleDC(HDC) { return platform::NewDC(DeviceContext::Kind::kMemory); }

BOOL DeleteDC(HDC dc) {
  auto object = LookupDC(dc);
  // Screen and window DCs are refused here with FALSE and keep their objects and handle.
  const bool ok = object && object->kind() == DeviceContext::Kind::kMemory;
  if (ok) {
    // Objects are released while the handle is still open; the local shared pointer keeps the DC
    // alive through both steps.
    platform::ReleaseDCObjects(*object);
    platform::CloseHandleEntry(dc);
  }
  platform::TraceGdi(platform::GdiTraceEntry::Op::kDeleteDC, 0, dc, 0, ok);
  return ok ? TRUE : FALSE;
}

int GetDeviceCaps(HDC dc, int index) {
  auto object = LookupDC(dc);
  if (!object) return 0;
  // Every DC here is a raster display: memory DCs measure as the screen does.
  auto screen = platform::ScreenSurface();
  const int dpi = platform::ScreenDpi();
  const auto millimetres = [dpi](int pixels) {
    // At 192 dpi, 640 pixels are 84.67 mm and answer 85. The floor of 1 keeps a tiny screen from
    // measuring zero.
    return std::max(1, static_cast<int>(std::lround(pixels * 25.4 / dpi)));
  };
  switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZSIZE: return millimetres(screen->width());
    case VERTSIZE: return millimetres(screen->height());
    case HORZRES: return screen->width();
    case VERTRES: return screen->height();
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case LOGPIXELSX: case LOGPIXELSY: return dpi;
    default: return 0;  // PHYSICAL* are 0 on a display
  }
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  auto object = LookupDC(dc);
  if (!object) return CLR_INVALID;
  return std::exchange(object->text_color, color);
}
COLORREF GetTextColor(HDC dc) {
  auto object = LookupDC(dc);
  return object ? object->text_color : CLR_INVALID;
}
COLORREF SetBkColor(HDC dc, COLORREF color) {
  auto object = LookupDC(dc);
  if (!object) return CLR_INVALID;
  return std::exchange(object->bk_color, color);
}
COLORREF GetBkColor(HDC dc) {
  auto object = LookupDC(dc);
  return object ? object->bk_color : CLR_INVALID;
}
int SetBkMode(HDC dc, int mode) {
  auto object = LookupDC(dc);
  // A bad mode leaves the current one in place. The 0 returned is neither TRANSPARENT nor OPAQUE,
  // so it cannot be taken for a previous mode.
  if (!object || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(object->bk_mode, mode);
}
int GetBkMode(HDC dc) {
  auto object = LookupDC(dc);
  return object ? object->bk_mode : 0;
}
int SetROP2(HDC dc, int mode) {
  auto object = LookupDC(dc);
  if (!object || mode < R2_BLACK || mode > R2_WHITE) return 0;
  return std::exchange(object->rop2, mode);
}
int GetROP2(HDC dc) {
  auto object = LookupDC(dc);
  return object ? object->rop2 : 0;
}

BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* previous) {
  auto object = LookupDC(dc);
  if (!object) return FALSE;
  if (previous) *previous = object->brush_origin;
  object->brush_origin = POINT{x, y};
  return TRUE;
}
BOOL GetBrushOrgEx(HDC dc, POINT* origin) {
  auto object = LookupDC(dc);
  if (!object || !origin) return FALSE;
  *origin = object->brush_origin;
  return TRUE;
}

namespace {

int ReachShape(const DeviceContext& dc) { return platform::RegionShapeCode(dc.reach()); }

}  // namespace

// Region 0 removes the clip, while an unknown handle answers ERROR and leaves the old clip
// standing. The DC stores a region value, not the handle. The result describes the whole reach, so
// a simple clip can still report a complex shape when the visible area is one.
int SelectClipRgn(HDC dc, HRGN region) {
  auto object = LookupDC(dc);
  if (!object) return ERROR;
  if (region == 0) {
    object->clip.reset();
  } else {
    auto r = platform::LookupRegion(region);
    if (!r) return ERROR;
    object->clip = r->region;
  }
  return ReachShape(*object);
}

// Answers -1 for a bad handle, 0 when there is no clip, with the caller's region left untouched,
// and 1 after filling it.
int GetClipRgn(HDC dc, HRGN region) {
  auto object = LookupDC(dc);
  auto r = platform::LookupRegion(region);
  if (!object || !r) return -1;
  if (!object->clip) return 0;
  r->region = *object->clip;
  return 1;
}

int GetClipBox(HDC dc, RECT* box) {
  auto object = LookupDC(dc);
  if (!object || !box) return ERROR;
  const platform::Region reach = object->reach();
  *box = reach.bounds();
  return platform::RegionShapeCode(reach);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  auto object = LookupDC(dc);
  if (!object) return ERROR;
  // With no clip there is nothing to subtract from, so the clip starts as the whole drawable area.
  // On a 480 x 640 surface at origin 0, excluding the top 40 rows leaves rows 40 to 640. From then
  // on the clip is a stored region and does not grow if the surface or visible area does.
  if (!object->clip) object->clip = object->device_area();
  object->clip->subtract(RECT{left, top, right, bottom});
  return ReachShape(*object);
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  auto object = LookupDC(dc);
  if (!object) return ERROR;
  if (!object->clip) object->clip = object->device_area();
  object->clip->intersect(RECT{left, top, right, bottom});
  return ReachShape(*object);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ handle) {
  auto object = LookupDC(dc);
  HGDIOBJ previous = 0;
  // One look into the handle table for what is selected: icons are selected by the
  // thousand in a redraw.
  const auto target = object ? platform::LookupAnyHandle(handle) : nullptr;
  if (target) {
    switch (target->kind()) {
      case HandleKind::kPen: previous = platform::Swap(object->pen, handle, *target, HandleKind::kPen); break;
      case HandleKind::kBrush: previous = platform::Swap(object->brush, handle, *target, HandleKind::kBrush); break;
      case HandleKind::kFont:
        previous = platform::Swap(object->font, handle, *target, HandleKind::kFont);
        // font and font_object must change together, because text calls use the object without
        // looking the handle up again.
        object->font_object = std::static_pointer_cast<platform::FontObject>(target);
        break;
      // For a region the answer is SelectClipRgn's shape code, not a previous handle.
      case HandleKind::kRegion: previous = static_cast<HGDIOBJ>(SelectClipRgn(dc, handle)); break;
      case HandleKind::kBitmap: {
        auto* bitmap = static_cast<platform::BitmapObject*>(target.get());
        if (object->kind() != DeviceContext::Kind::kMemory) break;
        // A bitmap that is not stock can be selected in one DC at a time; if another holds it, the
        // call answers 0 and changes nothing.
        if (!bitmap->is_stock() && bitmap->selected_in != 0 && bitmap->selected_in != dc) break;
        // Already selected here: its handle is the previous one, and count and owner stay as they
        // are.
        if (object->bitmap == handle) {
          previous = handle;
          break;
        }
        if (auto old = platform::LookupBitmap(object->bitmap); old && !old->is_stock()) {
          old->selected_in = 0;
          old->remove_selection();
        }
        if (!bitmap->is_stock()) {
          bitmap->selected_in = dc;
          bitmap->add_selection();
        }
        previous = std::exchange(object->bitmap, handle);
        // From here on drawing goes to the new bitmap's pixels, and shared_reach() notices if the
        // size differs.
        object->surface = bitmap->surface;
        break;
      }
      default: break;
    }
  }
  // Failures are traced as well; previous stays 0 for a bad DC, an unknown handle, a kind not
  // handled or a refused bitmap.
  platform::TraceGdi(platform::GdiTraceEntry::Op::kSelect, dc, handle, previous, previous != 0);
  return previous;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT kind) {
  auto object = LookupDC(dc);
  if (!object) return 0;
  switch (kind) {
    case OBJ_PEN: return object->pen;
    case OBJ_BRUSH: return object->brush;
    case OBJ_FONT: return object->font;
    case OBJ_PAL: return object->palette;
    case OBJ_BITMAP: return object->bitmap;
    default: return 0;
  }
}
