/*
 * Keeps a gradient as an array of vertices, each a position and a colour with 16 bits per channel,
 * and stores it as that raw array. Colours come in and go out as packed 8 bit channels, red
 * lowest, and Paint and GetColor convert between the two forms. CreateRadial fills the array with
 * a centre and an outline and gives the triangles that join them.
 */
#include "gnxgraphics/gradient.h"

#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnxgraphics/points.h"

namespace gnx {
namespace {

constexpr uint32_t kVertexSize = sizeof(CGradient::TGradVert);

}  // namespace

GNX_MEMBER_TABLE(CGradient) {
  static const TMemberOffset k[] = {GNX_MEMBER(CGradient, m_Buffer)};
  return {k, 1};
}

bool CGradient::ObjectToBuffer(CStream* stream) { return m_Buffer.ObjectToBuffer(stream); }

bool CGradient::ObjectFromBuffer(CStream* stream) {
  // The byte count is checked before anything of the gradient changes.
  const uint32_t start = stream->GetPosition();
  // The length is only peeked at: the stream is set back because the buffer reads it again itself.
  uint32_t bytes = 0;
  if (!stream->ReadU32(bytes)) return false;
  stream->Seek(start);
  // The 4 covers the length itself, and the sum is made in 64 bits so a huge length cannot wrap. A
  // length that is no whole number of vertices is reported as an underflow too.
  if (bytes % kVertexSize != 0 || !stream->Expect(uint64_t{bytes} + 4)) {
    if (bytes % kVertexSize != 0) stream->SetUnderflow();
    return false;
  }
  CModificator guard(this);
  return m_Buffer.ObjectFromBuffer(stream);
}

void CGradient::Paint(TGradVert& v, int32_t color) {
  // Each 8 bit channel goes into the high byte: 0xFF becomes 0xFF00. GetColor shifts it back down,
  // so a colour survives the round trip except for its top byte.
  v.Red = static_cast<uint16_t>((color & 0xFF) << 8);
  v.Green = static_cast<uint16_t>(((color >> 8) & 0xFF) << 8);
  v.Blue = static_cast<uint16_t>(((color >> 16) & 0xFF) << 8);
  v.Alpha = 0;
}

void CGradient::GetPoint(uint32_t i, int32_t* x, int32_t* y) const {
  const TGradVert& v = m_Buffer[i];
  if (x) *x = v.x;
  if (y) *y = v.y;
}

int32_t CGradient::GetColor(uint32_t i) const {
  const TGradVert& v = m_Buffer[i];
  return (v.Red >> 8) | ((v.Green >> 8) << 8) | ((v.Blue >> 8) << 16);
}

void CGradient::SetPoint(uint32_t i, int32_t x, int32_t y) {
  CModificator guard(this);
  m_Buffer[i].x = x;
  m_Buffer[i].y = y;
}

void CGradient::SetColor(uint32_t i, int32_t color) {
  CModificator guard(this);
  Paint(m_Buffer[i], color);
}

void CGradient::SetVertex(uint32_t i, int32_t x, int32_t y, int32_t color) {
  CModificator guard(this);
  m_Buffer[i].x = x;
  m_Buffer[i].y = y;
  Paint(m_Buffer[i], color);
}

void CGradient::Append(int32_t x, int32_t y, int32_t color) {
  TGradVert v{};
  v.x = x;
  v.y = y;
  Paint(v, color);
  CModificator guard(this);
  m_Buffer.Append(v);
}

void CGradient::ApplyGradient(CGradient* other) {
  // Applying a gradient to itself must stop here, since the Clear below would empty the source.
  if (!other || other == this) return;
  CModificator guard(this);
  m_Buffer.Clear();
  m_Buffer.Write(0, other->m_Buffer.GetSize(), other->m_Buffer.GetBuffer());
}

int32_t CGradient::CreateRadial(CPoints* points, int32_t x, int32_t y, int32_t edgeColor, int32_t centerColor,
                                CBuffer<int32_t>& triangles) {
  const int32_t n = points ? static_cast<int32_t>(points->GetCount()) : 0;
  if (n < 1) return 0;
  CModificator guard(this);
  // The array only grows: vertices beyond n + 1 from earlier use stay in it.
  if (m_Buffer.GetCount() < static_cast<uint32_t>(n) + 1) m_Buffer.Resize((n + 1) * kVertexSize, true);
  // One point gives a valid call with no triangles.
  triangles.Resize(static_cast<uint32_t>(n - 1) * 3 * sizeof(int32_t), true);
  SetVertex(0, x, y, centerColor);
  for (int32_t k = 1; k <= n; ++k) {
    const TPoint& p = points->GetPoints()[k - 1];
    SetVertex(k, p.x, p.y, edgeColor);
  }
  // Vertex 0 is the centre. Four points give (0,1,2), (0,2,3) and (0,3,4); the last point is not
  // joined to the first, so a closed outline has to repeat its first point.
  for (int32_t k = 1; k < n; ++k) {
    triangles[(k - 1) * 3] = 0;
    triangles[(k - 1) * 3 + 1] = k;
    triangles[(k - 1) * 3 + 2] = k + 1;
  }
  return n - 1;
}

}  // namespace gnx
