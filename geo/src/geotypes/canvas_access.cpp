#include "geotypes/canvas_access.h"

namespace gnx {
namespace {

// The access while the graphics library has no canvas to hand the calls to: nothing
// is drawn, and there is no scaler and no icon.
class CNoCanvas final : public CCanvasAccess {
 public:
  CScaler* GetScaler(CCanvas*) override { return nullptr; }
  CBitmap* GetIcon(CCanvas*) override { return nullptr; }
  void GetBitmapSize(CBitmap*, int32_t& width, int32_t& height) override { width = height = 0; }
  bool SetPretranslation(CCanvas*, bool) override { return true; }
  void PreparePoint(CCanvas*, int32_t&, int32_t&) override {}
  void Pixel(CCanvas*, int32_t, int32_t) override {}
  void Rectangle(CCanvas*, int32_t, int32_t, int32_t, int32_t) override {}
  void Circle(CCanvas*, int32_t, int32_t, int32_t) override {}
  void Polyline(CCanvas*, CPoints*) override {}
  void Polygon(CCanvas*, CPoints*) override {}
  void OutText(CCanvas*, int32_t, int32_t, int32_t, int32_t, CString*) override {}
  void PatBlt(CCanvas*, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void BitBlt(CBitmap*, CCanvas*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void CreatePen(CCanvas*, int32_t, int32_t, int32_t, uint32_t, int32_t, int32_t, uint32_t) override {}
  void CreateXorPen(CCanvas*, int32_t) override {}
  TPenState GetPen(CCanvas*) override { return {}; }
  void SetPen(CCanvas*, const TPenState&) override {}
  void CreateBrush(CCanvas*, int32_t, int32_t, int32_t) override {}
  int32_t GetBrushType(CCanvas*) override { return 0; }
  void SetBrushType(CCanvas*, int32_t) override {}
  void DefaultBackground(CCanvas*) override {}
  int32_t GetRop(CCanvas*) override { return 0; }
  void SetRop(CCanvas*, int32_t) override {}
};

CNoCanvas g_NoCanvas;
CCanvasAccess* g_Access = &g_NoCanvas;

}  // namespace

CCanvasAccess& Canvas() { return *g_Access; }

CCanvasAccess* SetCanvasAccess(CCanvasAccess* access) {
  CCanvasAccess* before = g_Access;
  g_Access = access ? access : &g_NoCanvas;
  return before;
}

}  // namespace gnx
