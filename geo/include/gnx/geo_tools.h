// The drawing tools as the geometry values use them: the tool set of a layer or object
// (CGeoTools), the point tool's icon and the inscription tool's style. The tools'
// stored forms, editors and styles come with the map presentation; these are the
// members the geometry calls, in the classes those derive from.
#pragma once

#include <cstdint>

#include "gnx/object.h"
#include "gnx/reference.h"

namespace gnx {

class CBitmap;
class CCanvas;

class CPointTool : public CAnyObject {
 public:
  // The icon drawn for a point, or null.
  virtual CBitmap* GetIcon() { return nullptr; }
};

class CInscriptionTool : public CAnyObject {
 public:
  // 1: labels are placed automatically; 3: a line writes its own text along its first
  // segment.
  enum TStyle : int32_t { isNone = 0, isAutomatic = 1, isAlongLine = 3 };
  virtual TStyle GetStyle() { return isNone; }
};

class CGeoTools : public CAnyObject {
 public:
  // Puts the styles of the tool for the kind into the canvas, unless type equals the
  // kind selected last, which it then remembers.
  virtual void ExportToCanvasEx(int32_t type, CCanvas* canvas) {
    (void)canvas;
    m_PrevGeoType = type;
  }
  // 0 makes the next primitive select its styles afresh.
  virtual void SetPrevToolType(int32_t kind) { m_PrevGeoType = kind; }
  // The largest extra width the tools of the kinds in the mask add around a geometry
  // (-1: all kinds), in map units.
  virtual int32_t GetExtraWidth(CCanvas* canvas, int32_t kinds) {
    (void)canvas;
    (void)kinds;
    return 0;
  }
  // The mask of kinds whose tools are shown at the scale ratio.
  virtual int32_t DefinePrimitivesInRange(int32_t ratio) {
    (void)ratio;
    return -1;
  }
  CRef<CInscriptionTool>& GetInscriptionToolRef() { return m_InscriptionTool; }

  CRef<CPointTool> m_PointTool;
  CRef<CInscriptionTool> m_InscriptionTool;
  int32_t m_PrevGeoType = 0;
};

}  // namespace gnx
