// CSelector: a selection among drawn geometry values: the candidates, tried in order,
// and the picks, in the order picked. It finds the candidate under a map position,
// picks, toggles and clears, marks and draws the picks, moves and scales them, and
// reports their common bounds. It draws no marks by itself while picking.
//
// Stored form: the candidate array's form, then the picks' (u32 count, 8 bytes a
// reference, each). A form cut short answers false with the selector unchanged.
//
// Thread safety: none.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/object.h"
#include "gnxgeo/geo_type.h"

namespace gnx {

class CCanvas;
class CGeoTools;

class CSelector : public CAnyObject {
 public:
  CSelector() = default;
  ~CSelector() override = default;

  CAnyArray* GetCandidates() { return &m_Buffer; }
  CAnyArray* GetSelected() { return &m_Selected; }

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

  // The first candidate whose Identify answers: its position, true.
  bool Identify(int32_t x, int32_t y, int32_t tolerance, int32_t& index);
  // Without add the found candidate becomes the only pick; with add it is toggled and
  // index (when given) receives its position. False, nothing changed, when none is hit.
  bool Select(CCanvas* canvas, int32_t x, int32_t y, int32_t tolerance, bool add, int32_t* index, TCheckMode mode);
  void Unselect(CCanvas* canvas);
  void SelectAll(CCanvas* canvas, TCheckMode mode);
  void CheckSelected(CCanvas* canvas, TCheckMode mode, CGeoTools* tools);
  // Each pick moved / scaled by its own transform; true when something is picked.
  bool Move(int32_t dx, int32_t dy);
  bool Scale(int32_t x, int32_t y, double sx, double sy);
  // The union of the picks' bounds, from (32767, 32767, -32768, -32768).
  void GetSelectedMbr(int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY);

  virtual bool DoPaint(CCanvas* canvas, TDrawParams* params);

 private:
  CGeoType* Candidate(uint32_t i) const { return static_cast<CGeoType*>(m_Buffer.DoGetInstance(i)); }
  CGeoType* Pick(uint32_t i) const { return static_cast<CGeoType*>(m_Selected.DoGetInstance(i)); }

  CAnyArray m_Buffer;
  CAnyArray m_Selected;

  GNX_MEMBERS(CSelector);
};

}  // namespace gnx
