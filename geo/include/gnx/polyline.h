// CPolyline: the line (type code 0x800), a chain of at least 2 vertices. Its own
// operations (drawing, tests, set operations, buffer zones) land with the lines.
#pragma once

#include "gnx/poly.h"

namespace gnx {

class CPolyline : public CPoly {
 public:
  CPolyline() = default;
  ~CPolyline() override = default;

  CAnyObject* CreateInstance(bool array) override;
  void GenerateMessage(int32_t& request) override;
  // 0x10 drops duplicates; with 0x01 the answer is SelfIntersectionTest().
  bool TopologyTest(int32_t flags) override;
  int32_t GetType() override { return kLine; }
  bool IsArea() override { return false; }

  // --- added slots, in slot order ---
  virtual void Append(TCoord x, TCoord y) { GetPoints()->Append(x, y); }
  // False when two segments overlap along a stretch (a line running back over itself);
  // crossings and end-to-end touches pass. Fewer than 2 vertices: false.
  virtual bool SelfIntersectionTest();
};

}  // namespace gnx
