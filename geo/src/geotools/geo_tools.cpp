// The tool set: one tool per primitive kind, the common scale range, the kinds in
// range, the query widening and the canvas loads of a drawing pass.
#include <climits>
#include <typeinfo>

#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnxgeo/geo_object.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgraphics/background.h"
#include "gnxgraphics/brush.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/font.h"
#include "gnxgraphics/pen.h"
#include "gnxsys/exception.h"

namespace gnx {

// The references stand in the order of the stored form, with the label third. RefAt and ToolAt use
// another order, in which the label has index 5, so the two numberings must not be mixed.
GNX_MEMBER_TABLE(CGeoTools) {
  static const TMemberOffset k[] = {
      GNX_MEMBER(CGeoTools, m_AreaTool),          GNX_MEMBER(CGeoTools, m_LineTool),
      GNX_MEMBER(CGeoTools, m_LabelTool),         GNX_MEMBER(CGeoTools, m_PointTool),
      GNX_MEMBER(CGeoTools, m_DirectedPointTool), GNX_MEMBER(CGeoTools, m_BoundImageTool),
      GNX_MEMBER(CGeoTools, m_InscriptionTool)};
  return {k, 7};
}

namespace {

// The kinds in the ascending order of the references (index i is bit 0x400 << i).
constexpr int32_t KindAt(int index) { return 0x400 << index; }

// Index 6 is the kind bit 0x400 << 6 = 0x10000, the last one that RefAt and ToolAt know.
constexpr int kInscriptionIndex = 6;

// Index order of the kinds as selection, widening and defaults test them: area, line,
// label, point, directed point, bound image, inscription.
constexpr int kSelectionOrder[CGeoTools::kKinds] = {0, 1, 5, 2, 3, 4, 6};

}  // namespace

// The index must agree with KindAt and with ToolAt, because callers go from a mask bit to a
// reference through it. The reference comes back untyped, so that tools of different classes can
// be put in by one loop.
CAnyRef& CGeoTools::RefAt(int index) {
  switch (index) {
    case 0: return m_AreaTool;
    case 1: return m_LineTool;
    case 2: return m_PointTool;
    case 3: return m_DirectedPointTool;
    case 4: return m_BoundImageTool;
    case 5: return m_LabelTool;
    default: return m_InscriptionTool;
  }
}

namespace {

// The tool a kind's reference names; null for an empty one, and for one that names an
// object of another class (a damaged map): its typed resolution raises the kernel's
// wrong-class damage, which the kernel logs with the identifier, and the kind then has
// no tool.
template <class T>
CGeoTool* OfItsKind(CRef<T>& ref) {
  if (!ref.IsExist()) return nullptr;
  try {
    return ref.Get();
  } catch (const gnxsys::CException&) { return nullptr; }
}

}  // namespace

// This repeats the switch of RefAt because OfItsKind needs the typed reference to notice an object
// of the wrong class.
CGeoTool* CGeoTools::ToolAt(int index) {
  switch (index) {
    case 0:
      return OfItsKind(m_AreaTool);
    case 1:
      return OfItsKind(m_LineTool);
    case 2:
      return OfItsKind(m_PointTool);
    case 3:
      return OfItsKind(m_DirectedPointTool);
    case 4:
      return OfItsKind(m_BoundImageTool);
    case 5:
      return OfItsKind(m_LabelTool);
    default:
      return OfItsKind(m_InscriptionTool);
  }
}

// Expects a single kind bit. A combination of bits or an unknown one falls to the default and
// gives a plain tool that has a scale range but no style.
CGeoTool* CGeoTools::NewTool(int32_t kind) {
  switch (kind) {
    case kArea: return new CAreaTool;
    case kLine: return new CLineTool;
    case kPoint: return new CPointTool;
    case kDirPoint: return new CDirPointTool;
    case kBoundImage: return new CBoundImageTool;
    case kLabel: return new CLabelTool;
    case kInscription: return new CInscriptionTool;
    default: return new CGeoTool;
  }
}

// The first kind of the mask in selection order that has a tool wins. With create, the search ends
// at the first kind without one and makes it: for label and point together a missing label tool is
// made even when a point tool exists, while without create the point tool is returned.
CGeoTool* CGeoTools::GetTool(int32_t mask, bool create) {
  for (int index : kSelectionOrder) {
    if (!(mask & KindAt(index))) continue;
    CGeoTool* tool = ToolAt(index);
    if (tool) return tool;
    if (create) {
      CModificator guard(this);
      tool = NewTool(KindAt(index));
      RefAt(index).DoSetInstance(tool);
      return tool;
    }
  }
  return nullptr;
}

// The same tool goes into the reference of each kind in the mask, and null empties them.
void CGeoTools::SetTool(int32_t mask, CGeoTool* tool) {
  CModificator guard(this);
  for (int index = 0; index < kKinds; ++index)
    if (mask & KindAt(index)) RefAt(index).DoSetInstance(tool);
}

void CGeoTools::CreateTools(int32_t mask) {
  // The kinds begin at bit 0x400, so the ten bits below it are dropped; otherwise they would keep
  // wanted from reaching zero and ending the loop early.
  uint32_t wanted = static_cast<uint32_t>(mask) & ~0x3FFu;
  for (int index = 0; index < kKinds && wanted; ++index) {
    const auto bit = static_cast<uint32_t>(KindAt(index));
    if (!(wanted & bit)) continue;
    wanted &= ~bit;
    if (!RefAt(index).IsExist()) GetTool(KindAt(index), true);
  }
}

void CGeoTools::RemoveTools(int32_t mask) {
  // The directed-point and bound-image tools are kept.
  constexpr int32_t kRemovable = kArea | kLine | kPoint | kLabel | kInscription;
  // Bits outside the removable kinds fall away: area and directed point together empty only the
  // area reference.
  SetTool(mask & kRemovable, nullptr);
}

// Makes this set mirror the source kind by kind. A tool found there is copied into a tool of this
// set, made if needed, and a kind the source lacks is emptied here.
void CGeoTools::ImportFromTools(CGeoTools* source) {
  if (!source || source == this) return;
  for (int index = 0; index < kKinds; ++index) {
    CGeoTool* from = source->ToolAt(index);
    if (from) {
      GetTool(from->GetToolType(), true)->ImportFromTool(from);
    } else if (RefAt(index).IsExist()) {
      CModificator guard(this);
      RefAt(index).DoSetInstance(nullptr);
    }
  }
  // The imports above change the tools' scales without telling the set, so its range is worked out
  // once at the end.
  CalculateScaleRange();
}

// The common range runs from the smallest minimum to the largest maximum: tools with 1000 to 50000
// and 5000 to 200000 give 1000 to 200000.
void CGeoTools::CalculateScaleRange() {
  CModificator guard(this);
  int32_t min = INT32_MAX, max = 0;
  bool contributed = false;
  for (int index = 0; index < kKinds; ++index) {
    CGeoTool* tool = ToolAt(index);
    // The inscription tool has a range of its own (GetCommonMinScale and its pair).
    if (!tool || typeid(*tool) == typeid(CInscriptionTool)) continue;
    // A tool whose range is empty or reversed has no say in the common range.
    if (tool->GetMinScale() >= tool->GetMaxScale()) continue;
    if (tool->GetMinScale() < min) min = tool->GetMinScale(), contributed = true;
    if (tool->GetMaxScale() > max) max = tool->GetMaxScale(), contributed = true;
  }
  if (!contributed) {
    // With no contributing tool the start values must not be stored, so the old range stays and
    // the guard is cleared.
    guard.Clear();
    return;
  }
  if (m_MinScale != min || m_MaxScale != max) {
    m_MinScale = min;
    m_MaxScale = max;
  }
}

// Each tool answers for its own range, the inscription tool included, so the result can hold kinds
// that the common range leaves out.
uint32_t CGeoTools::DefinePrimitivesInRange(int32_t ratio) {
  uint32_t kinds = 0;
  for (int index = 0; index < kKinds; ++index) {
    CGeoTool* tool = ToolAt(index);
    if (tool && tool->IsInRange(ratio)) kinds |= static_cast<uint32_t>(tool->GetToolType());
  }
  return kinds;
}

int32_t CGeoTools::GetInscriptionMinScale() {
  const CGeoTool* tool = ToolAt(kInscriptionIndex);
  return tool ? tool->GetMinScale() : 0;
}
int32_t CGeoTools::GetInscriptionMaxScale() {
  const CGeoTool* tool = ToolAt(kInscriptionIndex);
  return tool ? tool->GetMaxScale() : 0;
}
int32_t CGeoTools::GetCommonMinScale() {
  const int32_t inscription = GetInscriptionMinScale();
  return inscription < m_MinScale ? inscription : m_MinScale;
}
// Without an inscription tool its maximum counts as 0, which cannot raise a positive common
// maximum.
int32_t CGeoTools::GetCommonMaxScale() {
  const int32_t inscription = GetInscriptionMaxScale();
  return inscription > m_MaxScale ? inscription : m_MaxScale;
}

// The widths are compared and not added: reaches of 3 and 17 give 17. Kinds without a tool, or an
// empty mask, add nothing.
uint32_t CGeoTools::GetExtraWidth(CCanvas* canvas, int32_t mask) {
  uint32_t widest = 0;
  for (int index : kSelectionOrder) {
    if (!(mask & KindAt(index))) continue;
    if (CGeoTool* tool = ToolAt(index)) {
      const uint32_t width = tool->GetExtraWidth(canvas);
      if (width > widest) widest = width;
    }
  }
  return widest;
}

// Nothing is created here, so a mask whose kinds have no tool leaves the set unchanged.
void CGeoTools::ImportFromCanvas(int32_t mask, CCanvas* canvas) {
  if (CGeoTool* tool = GetTool(mask, false)) tool->ImportFromCanvas(canvas);
}

void CGeoTools::ExportToCanvas(int32_t mask, CCanvas* canvas) {
  if (CGeoTool* tool = GetTool(mask, false)) tool->ExportToCanvas(canvas);
}

void CGeoTools::ExportToCanvasEx(int32_t mask, CCanvas* canvas) {
  // Runs of primitives of one kind load the canvas once.
  if (mask == m_PrevGeoType) return;
  CGeoTool* tool = GetTool(mask, false);
  // The icon is cleared before each load because most kinds do not set one, and the bitmap of an
  // earlier point would stay on the canvas.
  if (canvas) canvas->SetIcon(nullptr);
  if (tool)
    tool->ExportToCanvas(canvas);
  else
    ApplyDefault(mask, canvas);
  // The mask is remembered even when defaults were loaded. Styles changed between two calls with
  // the same mask are therefore not loaded until another mask comes or this value is reset.
  m_PrevGeoType = mask;
}

// The tests are independent, so a mask of several kinds resets the parts of each. The point kinds
// have no entry here.
void CGeoTools::ApplyDefault(int32_t mask, CCanvas* canvas) {
  if (!canvas) return;
  if (mask & kArea) {
    canvas->GetPen()->Default();
    canvas->GetBrush()->Default();
    canvas->GetBackground()->Default();
  }
  if (mask & kLine) canvas->GetPen()->Default();
  if (mask & kLabel) canvas->GetFont()->Default();
  if (mask & kInscription) canvas->GetFont()->Default();
}

CAnyObject* CGeoTools::Clone(CAnyObject* target) {
  if (target == this) return this;
  CGeoTools* into = nullptr;
  if (target) {
    into = dynamic_cast<CGeoTools*>(target);
    if (!into) throw gnxsys::CException(kForeignClone);
  } else {
    into = new CGeoTools;
  }
  // The target is never null at this point, so the base copies the set's own scale pair into it
  // and makes no new object.
  CGeoTool::Clone(into);
  // The tools follow the scale pair. The import recalculates the range, and the pair copied before
  // remains only when no tool contributes to it.
  into->ImportFromTools(this);
  return into;
}

// The order here is that of the stored form and not of the indices, so a loop over RefAt would
// write the label in the wrong place.
bool CGeoTools::ObjectToBuffer(CStream* stream) {
  m_AreaTool.ObjectToBuffer(stream);
  m_LineTool.ObjectToBuffer(stream);
  m_LabelTool.ObjectToBuffer(stream);
  m_PointTool.ObjectToBuffer(stream);
  m_DirectedPointTool.ObjectToBuffer(stream);
  m_BoundImageTool.ObjectToBuffer(stream);
  m_InscriptionTool.ObjectToBuffer(stream);
  return BaseToBuffer(stream);
}

bool CGeoTools::ObjectFromBuffer(CStream* stream) {
  // The full size is asked for before the first of the seven references is read, so a short stream
  // leaves the set as it was.
  if (stream->GetRemaining() < GetPreferredSize()) return false;
  return m_AreaTool.ObjectFromBuffer(stream) && m_LineTool.ObjectFromBuffer(stream) &&
         m_LabelTool.ObjectFromBuffer(stream) && m_PointTool.ObjectFromBuffer(stream) &&
         m_DirectedPointTool.ObjectFromBuffer(stream) && m_BoundImageTool.ObjectFromBuffer(stream) &&
         m_InscriptionTool.ObjectFromBuffer(stream) && BaseFromBuffer(stream);
}

}  // namespace gnx
