// CGradient: a list of coloured vertices for gradient fills.
//
// Each vertex is a 16-byte record: x, y (int32), red, green, blue as 8.8 fixed point
// (the colour byte shifted left by 8) and alpha 0 (uint16 each). The stored form is
// the vertex buffer's (u32 byte count, then the records, little-endian).
//
// Indexes passed to the vertex operations must be below GetCount().
//
// Thread safety: none.
#pragma once

#include <cstdint>

#include "gnx/buffer.h"
#include "gnx/object.h"

namespace gnx {

class CPoints;

class CGradient : public CAnyObject {
 public:
  struct TGradVert {
    int32_t x;
    int32_t y;
    uint16_t Red;
    uint16_t Green;
    uint16_t Blue;
    uint16_t Alpha;
  };
  static_assert(sizeof(TGradVert) == 16);
  // The mode of a gradient fill and an alpha-blend setting: parameters of operations
  // this platform does not draw.
  using TMode = int32_t;
  struct TBlend {
    uint8_t BlendOp;
    uint8_t BlendFlags;
    uint8_t SourceConstantAlpha;
    uint8_t AlphaFormat;
  };

  CGradient() = default;
  ~CGradient() override = default;
  CGradient(const CGradient&) = delete;
  CGradient& operator=(const CGradient&) = delete;

  bool ObjectToBuffer(CStream* stream) override;
  // False, with the vertices unchanged, for a short stream or a byte count that is no
  // whole number of vertices.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return m_Buffer.GetPreferredSize(); }

  CBuffer<TGradVert>* GetBuffer() { return &m_Buffer; }
  uint32_t GetCount() const { return m_Buffer.GetCount(); }
  TGradVert* GetVertexes() const { return m_Buffer.GetBuffer(); }
  TGradVert GetVertex(uint32_t i) const { return m_Buffer.GetAt(i); }
  void GetPoint(uint32_t i, int32_t* x, int32_t* y) const;
  // 0x00BBGGRR.
  int32_t GetColor(uint32_t i) const;

  void SetPoint(uint32_t i, int32_t x, int32_t y);
  void SetColor(uint32_t i, int32_t color);
  void SetVertex(uint32_t i, int32_t x, int32_t y, int32_t color);
  void Append(int32_t x, int32_t y, int32_t color);
  void ApplyGradient(CGradient* other);
  // Vertex 0 the centre (x, y) in centerColor, vertices 1..n the points in edgeColor,
  // and the n - 1 triangles (0, k, k + 1) in triangles; answers n - 1 (0 and nothing
  // changed without points).
  int32_t CreateRadial(CPoints* points, int32_t x, int32_t y, int32_t edgeColor, int32_t centerColor,
                       CBuffer<int32_t>& triangles);

 private:
  static void Paint(TGradVert& v, int32_t color);

  CBuffer<TGradVert> m_Buffer;

  GNX_MEMBERS(CGradient);
};

}  // namespace gnx
