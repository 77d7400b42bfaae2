// DeviceContext: the state behind an HDC, and the area its drawing reaches.
//
// Drawing coordinates are the DC's own; origin places the DC's (0, 0) on its surface
// (a window DC sits at its window's place on the screen). Drawing reaches the surface
// ∩ the DC's visible area (a window DC's part of the screen) ∩ the clip region.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "gdi/object.h"
#include "gdi/region.h"
#include "gdi/surface.h"

namespace platform {

class FontObject;

class DeviceContext : public HandleObject {
 public:
  enum class Kind { kMemory, kScreen, kWindow };
  explicit DeviceContext(Kind kind);
  ~DeviceContext() override;

  Kind kind() const { return kind_; }

  // Where drawing goes. A window DC's surface and place follow its window: refresh()
  // asks the window manager again before each drawing call.
  std::shared_ptr<Surface> surface;
  POINT origin{0, 0};
  std::optional<Region> visible;  // surface coordinates; none means the whole surface
  std::function<void(DeviceContext&)> refresher;
  void refresh() {
    if (refresher) refresher(*this);
  }

  // The clip region, in DC coordinates; none when drawing is not clipped.
  std::optional<Region> clip;
  // The clip BeginPaint chose (the update region), kept while the text record runs:
  // it says what is repainted, not where a text belongs.
  std::optional<Region> paint_region;

  HPEN pen = 0;
  HBRUSH brush = 0;
  HFONT font = 0;
  // The object behind font while it is selected (text calls ask for it per text).
  std::shared_ptr<FontObject> font_object;
  HBITMAP bitmap = 0;
  HPALETTE palette = 0;
  COLORREF text_color = 0;
  COLORREF bk_color = 0xFFFFFF;
  int bk_mode = 2;  // OPAQUE
  int rop2 = 13;    // R2_COPYPEN
  POINT brush_origin{0, 0};
  POINT position{0, 0};
  uint32_t window = 0;
  uint32_t window_flags = 0;  // how a window DC was asked for (GetDCEx flags)

  // The area drawing reaches, in DC coordinates. Empty without a surface.
  Region reach() const;
  // The same, shared: kept from one drawing call to the next while the surface's size,
  // the origin, the visible area and the clip stay what they were.
  std::shared_ptr<const Region> shared_reach() const;
  // The part of the surface the DC may draw on (visible area and surface bounds), in
  // DC coordinates: reach() without the clip region.
  Region device_area() const;

 private:
  Kind kind_;
  struct ReachKey {
    bool surface = false;
    int32_t width = 0;
    int32_t height = 0;
    POINT origin{0, 0};
    std::optional<Region> visible;
    std::optional<Region> clip;
  // The clip BeginPaint chose (the update region), kept while the text record runs:
  // it says what is repainted, not where a text belongs.
  std::optional<Region> paint_region;
  };
  mutable ReachKey reach_key_;
  mutable std::shared_ptr<const Region> reach_;
};

std::shared_ptr<DeviceContext> LookupDC(HDC dc);
// Registers a new DC with the default objects selected. kMemory DCs get the default
// bitmap and draw on nothing until a bitmap is selected.
HDC NewDC(DeviceContext::Kind kind, std::shared_ptr<DeviceContext>* out = nullptr);
// Puts the DC's objects back (their selection counts drop) and forgets the handle.
void ReleaseDCObjects(DeviceContext& dc);

// The screen: a 32-bit surface of the configured size ("ScreenWidth", "ScreenHeight",
// default 480 x 640) and resolution ("Dpi", default 192), made on first use.
std::shared_ptr<Surface> ScreenSurface();
int ScreenDpi();
// Drops the screen so that the next use makes it again from the settings (tests).
void ResetScreenSurface();

}  // namespace platform
