// A map view drawn as the program draws it, into a memory bitmap instead of a window:
// a 32-bit DIB section selected into a memory DC, a canvas on that DC and a mapper over
// the view. The town benchmarks time the mapper; the peer draws into the same size.
#pragma once

#include <memory>

#include "gnx/ptr.h"
#include "gnxgeo/map_view.h"
#include "gnxgeo/mapper.h"
#include "gnxgraphics/canvas.h"
#include "platform/gdi.h"

namespace bench {

class CMapSurface {
 public:
  CMapSurface() = default;
  CMapSurface(const CMapSurface&) = delete;
  CMapSurface& operator=(const CMapSurface&) = delete;
  ~CMapSurface() { Close(); }

  // Makes the bitmap, the canvas and the mapper over view, and draws once (the first
  // draw also makes the mapper's memory image).
  void Open(gnx::CMapView* view, int32_t width, int32_t height) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = -height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    void* bits = nullptr;
    m_Dc = CreateCompatibleDC(0);
    m_Surface = CreateDIBSection(m_Dc, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, 0, 0);
    m_Before = SelectObject(m_Dc, m_Surface);
    m_Canvas = new gnx::CCanvas;
    m_Canvas->AttachToDevice(m_Dc, false, false, false);
    m_Mapper = std::make_unique<gnx::CMapper>();
    m_Mapper->Initialize(view, m_Canvas.Get(), nullptr, gnx::TSize(width, height), gnx::TSize(width, height), true);
    m_Mapper->Redraw(nullptr, false);
  }

  // The mapper first, then the canvas, then the bitmap and its DC; nothing when not open.
  void Close() {
    if (!m_Dc) return;
    m_Mapper.reset();
    m_Canvas->Release(false);
    m_Canvas = nullptr;
    SelectObject(m_Dc, m_Before);
    DeleteObject(m_Surface);
    DeleteDC(m_Dc);
    m_Dc = 0;
  }

  HDC Dc() const { return m_Dc; }
  gnx::CMapper* Mapper() const { return m_Mapper.get(); }

 private:
  HDC m_Dc = 0;
  HBITMAP m_Surface = 0;
  HGDIOBJ m_Before = 0;
  gnx::CPtr<gnx::CCanvas> m_Canvas;
  std::unique_ptr<gnx::CMapper> m_Mapper;
};

}  // namespace bench
