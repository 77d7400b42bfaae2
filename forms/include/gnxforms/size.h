// CSize: the toolkit's width-and-height value, a typed kernel value written to kernel
// streams like any other.
//
// Stored form, 8 bytes: width, height (int32 each, little-endian).
#pragma once

#include <cstdint>

#include "gnx/domain.h"

namespace gnx {

class CSize : public CAnyDomain {
 public:
  CSize() = default;
  CSize(int32_t width, int32_t height) : m_Width(width), m_Height(height) {}
  CSize(const CSize& other) : CAnyDomain(), m_Width(other.m_Width), m_Height(other.m_Height) {}
  CSize& operator=(const CSize&) = default;  // the sizes; no object header is copied
  ~CSize() override = default;

  int32_t GetWidth() const { return m_Width; }
  int32_t GetHeight() const { return m_Height; }
  // Each stores under a change guard, and only when a value changes.
  void SetWidth(int32_t width) { SetValue(width, m_Height); }
  void SetHeight(int32_t height) { SetValue(m_Width, height); }
  void SetValue(int32_t width, int32_t height);
  using CAnyDomain::SetValue;

  // 8 bytes; true. The reader answers false, with the size unchanged, when fewer than
  // 8 bytes remain.
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return 8; }

 private:
  int32_t m_Width = 0;
  int32_t m_Height = 0;

  GNX_MEMBERS(CSize);
};

}  // namespace gnx
