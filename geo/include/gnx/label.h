// CLabel: a text in a turned rectangle (type code 0x8000). Its operations land with
// the labels.
#pragma once

#include <cstdint>

#include "gnx/geo_type.h"
#include "gnx/string.h"

namespace gnx {

class CLabel : public CGeoType {
 public:
  CLabel() = default;
  ~CLabel() override = default;

  CAnyObject* CreateInstance(bool array) override;
  void GenerateMessage(int32_t& request) override;
  int32_t GetType() override { return kLabel; }

 private:
  CString m_Text;
  TCoord m_LRMinX = 0;
  TCoord m_LRMinY = 0;
  TCoord m_LRMaxX = 0;
  TCoord m_LRMaxY = 0;
  TCoord m_MinX = 0;
  TCoord m_MinY = 0;
  TCoord m_MaxX = 0;
  TCoord m_MaxY = 0;
  int32_t m_Angle = 0;  // tenths of a degree

  GNX_MEMBERS(CLabel);
};

}  // namespace gnx
