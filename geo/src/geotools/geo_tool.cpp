// The tool base and the seven tool kinds: styles taken from and loaded into a canvas,
// copies between tools, extra widths and stored forms.
#include <algorithm>
#include <cstdlib>
#include <typeinfo>

#include "gnx/class.h"
#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnxgeo/geo_object.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgraphics/background.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/brush.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/font.h"
#include "gnxgraphics/pen.h"
#include "gnxgraphics/scaler.h"
#include "gnxsys/exception.h"

namespace gnx {

// The count returned beside the array is written by hand, here and in the tables below, so a
// member added to an array needs its number raised as well.
GNX_MEMBER_TABLE(CGeoTool) {
  static const TMemberOffset k[] = {GNX_MEMBER(CGeoTool, m_MinScale), GNX_MEMBER(CGeoTool, m_MaxScale)};
  return {k, 2};
}
GNX_MEMBER_TABLE(CAreaTool) {
  static const TMemberOffset k[] = {GNX_MEMBER(CAreaTool, m_Pen), GNX_MEMBER(CAreaTool, m_Brush),
                                    GNX_MEMBER(CAreaTool, m_Background)};
  return {k, 3};
}
GNX_MEMBER_TABLE(CLineTool) {
  static const TMemberOffset k[] = {GNX_MEMBER(CLineTool, m_Pen)};
  return {k, 1};
}
GNX_MEMBER_TABLE(CLabelTool) {
  static const TMemberOffset k[] = {GNX_MEMBER(CLabelTool, m_Font), GNX_MEMBER(CLabelTool, m_Pen),
                                    GNX_MEMBER(CLabelTool, m_Brush)};
  return {k, 3};
}
GNX_MEMBER_TABLE(CPointTool) {
  static const TMemberOffset k[] = {GNX_MEMBER(CPointTool, m_Icon)};
  return {k, 1};
}
GNX_MEMBER_TABLE(CDirPointTool) {
  static const TMemberOffset k[] = {GNX_MEMBER(CDirPointTool, m_VectIcon)};
  return {k, 1};
}
GNX_MEMBER_TABLE(CInscriptionTool) {
  // The style is stored but not described.
  static const TMemberOffset k[] = {GNX_MEMBER(CInscriptionTool, m_Font)};
  return {k, 1};
}

namespace {

// The member when the tool has one, else a default-built stand-in: reading a style
// never makes a member in the tool.
template <class T>
T* Existing(CRef<T>& ref, T& stand_in) {
  return ref.IsExist() ? ref.Get() : &stand_in;
}

// Screen pixels in map units when the canvas has a scaler.
uint32_t ToMapUnits(CCanvas* canvas, uint32_t pixels) {
  // With no canvas or no scaler the pixel count comes back unchanged, so callers need no check of
  // their own.
  if (!canvas || !canvas->HasScaler()) return pixels;
  return static_cast<uint32_t>(canvas->GetScaler()->ScreenToMap(static_cast<int32_t>(pixels)));
}

// A pen's reach: half its width (taken unsigned) plus one pixel.
uint32_t PenReach(CCanvas* canvas, CPen* pen) {
  // The width is halved with the remainder dropped before the extra pixel is added: a pen 5 wide
  // gives 2 + 1 = 3 pixels, and a pen of width 0 still gives 1. The sum is converted once, so the
  // extra pixel is scaled too.
  return ToMapUnits(canvas, (static_cast<uint32_t>(pen->GetWidth()) >> 1) + 1);
}

// Every reference of the form is there before anything is taken from it.
bool Whole(CStream* stream, uint32_t size) { return stream->GetRemaining() >= size; }

// Gives null both for a null source and for a tool of another kind. The ImportFromTool methods
// rely on this: they skip the style part and still reach the base copy.
template <class T>
T* SameKind(CGeoTool* source) {
  return dynamic_cast<T*>(source);
}

}  // namespace

// --- CGeoTool ---

CAnyObject* CGeoTool::Clone(CAnyObject* target) {
  // Copying a tool onto itself changes nothing and returns the tool.
  if (target == this) return this;
  CGeoTool* into = nullptr;
  // A given target is filled in place. One that is no tool raises the error before anything in it
  // has changed.
  if (target) {
    into = dynamic_cast<CGeoTool*>(target);
    if (!into) throw gnxsys::CException(kForeignClone);
  } else {
    // The copy is of this tool's own class, so that its styles survive: the class's
    // factory when the class is registered, else the kind's.
    CClass* own = GetClass();
    if (own) into = dynamic_cast<CGeoTool*>(own->CreateInstance());
    // The exact class is compared, so an instance of a base or derived class from the factory does
    // not count as a match. NewTool then picks the class by the kind bit.
    if (!into || typeid(*into) != typeid(*this)) into = CGeoTools::NewTool(GetToolType());
  }
  // Only the import fills the copy, so a style that a kind's ImportFromTool leaves out does not
  // reach a clone either.
  into->ImportFromTool(this);
  return into;
}

// The minimum goes before the maximum, and BaseFromBuffer reads them in that order. The kinds
// write their references ahead of this pair, and the inscription tool adds its style after it.
bool CGeoTool::BaseToBuffer(CStream* stream) {
  stream->WriteI32(m_MinScale);
  stream->WriteI32(m_MaxScale);
  return true;
}

bool CGeoTool::BaseFromBuffer(CStream* stream) {
  // A stream that is too short leaves both scales as they were.
  if (!Whole(stream, kBaseSize)) return false;
  stream->ReadI32(m_MinScale);
  stream->ReadI32(m_MaxScale);
  return true;
}

bool CGeoTool::ObjectToBuffer(CStream* stream) { return BaseToBuffer(stream); }
bool CGeoTool::ObjectFromBuffer(CStream* stream) { return BaseFromBuffer(stream); }

// The base has no style to exchange, so these hooks are empty and a kind overrides the ones it
// needs.
void CGeoTool::ImportFromCanvas(CCanvas*) {}
void CGeoTool::ExportToCanvas(CCanvas*) {}
void CGeoTool::ImportParameters(gnxsys::CTextFile&) {}
void CGeoTool::ExportParameters(gnxsys::CTextFile&) {}
void CGeoTool::ExportParametersEx(gnxsys::CTextFile&) {}
// Zero means that the tool adds nothing to a query; CGeoTools::GetExtraWidth takes the largest
// answer.
uint32_t CGeoTool::GetExtraWidth(CCanvas*) { return 0; }

// The kinds call this last and hand on their source untested, so null and the tool itself have to
// be turned away here. The source may be of another kind, in which case the scale range is all
// that is copied.
void CGeoTool::ImportFromTool(CGeoTool* source) {
  if (!source || source == this) return;
  CModificator guard(this);
  m_MinScale = source->m_MinScale;
  m_MaxScale = source->m_MaxScale;
}

// An unchanged value returns before the guard and before the owner's recalculation. Otherwise the
// inner block ends the guard first, and the owner then works out its range from the new value.
// Without an owner the set's common range stays as it was.
void CGeoTool::SetMinScale(int32_t value, CGeoTools* owner) {
  if (value == m_MinScale) return;
  {
    CModificator guard(this);
    m_MinScale = value;
  }
  if (owner) owner->CalculateScaleRange();
}

// Nothing here compares the maximum with the minimum. A tool left with 5000 and 1000 is simply
// passed over by CalculateScaleRange.
void CGeoTool::SetMaxScale(int32_t value, CGeoTools* owner) {
  if (value == m_MaxScale) return;
  {
    CModificator guard(this);
    m_MaxScale = value;
  }
  if (owner) owner->CalculateScaleRange();
}

// --- area ---

CPen* CAreaTool::GetPen() { return m_Pen.Get(); }
CBrush* CAreaTool::GetBrush() { return m_Brush.Get(); }
CBackground* CAreaTool::GetBackground() { return m_Background.Get(); }

// Pen, brush, background and then the scale range are the stored order, and ObjectFromBuffer has
// to follow it exactly.
bool CAreaTool::ObjectToBuffer(CStream* stream) {
  m_Pen.ObjectToBuffer(stream);
  m_Brush.ObjectToBuffer(stream);
  m_Background.ObjectToBuffer(stream);
  return BaseToBuffer(stream);
}

bool CAreaTool::ObjectFromBuffer(CStream* stream) {
  // The whole size is checked before the first reference is read, so a short stream changes no
  // member.
  if (!Whole(stream, GetPreferredSize())) return false;
  // The chain stops at the first part that fails; the parts read before it keep their new values.
  return m_Pen.ObjectFromBuffer(stream) && m_Brush.ObjectFromBuffer(stream) &&
         m_Background.ObjectFromBuffer(stream) && BaseFromBuffer(stream);
}

// The tool's side goes through the plain getters, because an import is meant to leave the tool
// with styles of its own.
void CAreaTool::ImportFromCanvas(CCanvas* canvas) {
  if (!canvas) return;
  GetPen()->ApplyPen(canvas->GetPen());
  GetBrush()->ApplyBrush(canvas->GetBrush(), false);
  GetBackground()->ApplyBackground(canvas->GetBackground());
}

void CAreaTool::ImportFromTool(CGeoTool* source) {
  if (auto* area = SameKind<CAreaTool>(source); area && area != this) {
    CPen pen;
    CBrush brush;
    // A source without a pen or brush resets this tool's own to the default style, so an old style
    // does not outlive the import.
    GetPen()->ApplyPen(Existing(area->m_Pen, pen));
    GetBrush()->ApplyBrush(Existing(area->m_Brush, brush), false);
    // The background is treated differently from the pen and brush: when the source has none, this
    // tool keeps the one it has.
    if (area->m_Background.IsExist()) GetBackground()->ApplyBackground(area->m_Background.Get());
  }
  // This stands outside the test above so that the scale range is copied from a tool of any kind.
  CGeoTool::ImportFromTool(source);
}

void CAreaTool::ExportToCanvas(CCanvas* canvas) {
  if (!canvas) return;
  CPen pen;
  CBrush brush;
  // The canvas gets a default pen and brush when the tool has none, so those of the primitive
  // drawn before do not carry over.
  canvas->GetPen()->ApplyPen(Existing(m_Pen, pen));
  canvas->GetBrush()->ApplyBrush(Existing(m_Brush, brush), false);
  // A tool without a background leaves the canvas background untouched.
  if (m_Background.IsExist()) canvas->GetBackground()->ApplyBackground(m_Background.Get());
}

// Only the pen counts towards the width, since the outline is what reaches past the area's edge.
// The test keeps a width query from making a pen.
uint32_t CAreaTool::GetExtraWidth(CCanvas* canvas) { return m_Pen.IsExist() ? PenReach(canvas, m_Pen.Get()) : 0; }

// --- line ---

CPen* CLineTool::GetPen() { return m_Pen.Get(); }

bool CLineTool::ObjectToBuffer(CStream* stream) {
  m_Pen.ObjectToBuffer(stream);
  return BaseToBuffer(stream);
}

bool CLineTool::ObjectFromBuffer(CStream* stream) {
  // The same check as for the area tool: either the full form is there or nothing is read.
  if (!Whole(stream, GetPreferredSize())) return false;
  return m_Pen.ObjectFromBuffer(stream) && BaseFromBuffer(stream);
}

void CLineTool::ImportFromCanvas(CCanvas* canvas) {
  if (canvas) GetPen()->ApplyPen(canvas->GetPen());
}

void CLineTool::ImportFromTool(CGeoTool* source) {
  if (auto* line = SameKind<CLineTool>(source); line && line != this) {
    CPen pen;
    // A source line without a pen gives this one the default pen.
    GetPen()->ApplyPen(Existing(line->m_Pen, pen));
  }
  CGeoTool::ImportFromTool(source);
}

void CLineTool::ExportToCanvas(CCanvas* canvas) {
  if (!canvas) return;
  CPen pen;
  // A missing pen loads the default one, so a line never inherits the pen of an earlier primitive.
  canvas->GetPen()->ApplyPen(Existing(m_Pen, pen));
}

uint32_t CLineTool::GetExtraWidth(CCanvas* canvas) { return m_Pen.IsExist() ? PenReach(canvas, m_Pen.Get()) : 0; }

// --- label ---

CFont* CLabelTool::GetFont() { return m_Font.Get(); }
CPen* CLabelTool::GetPen() { return m_Pen.Get(); }
CBrush* CLabelTool::GetBrush() { return m_Brush.Get(); }

// The font comes first here, then the pen and the brush; the reader below depends on that order.
bool CLabelTool::ObjectToBuffer(CStream* stream) {
  m_Font.ObjectToBuffer(stream);
  m_Pen.ObjectToBuffer(stream);
  m_Brush.ObjectToBuffer(stream);
  return BaseToBuffer(stream);
}

bool CLabelTool::ObjectFromBuffer(CStream* stream) {
  if (!Whole(stream, GetPreferredSize())) return false;
  return m_Font.ObjectFromBuffer(stream) && m_Pen.ObjectFromBuffer(stream) && m_Brush.ObjectFromBuffer(stream) &&
         BaseFromBuffer(stream);
}

// The font and the pen are taken from the canvas, and the label's brush is not touched.
void CLabelTool::ImportFromCanvas(CCanvas* canvas) {
  if (!canvas) return;
  GetFont()->ApplyFont(canvas->GetFont());
  GetPen()->ApplyPen(canvas->GetPen());
}

void CLabelTool::ImportFromTool(CGeoTool* source) {
  if (auto* label = SameKind<CLabelTool>(source); label && label != this) {
    CFont font;
    GetFont()->ApplyFont(Existing(label->m_Font, font));
    // A missing font is replaced by the default one, but a missing pen leaves this tool's pen as
    // it is.
    if (label->m_Pen.IsExist()) GetPen()->ApplyPen(label->m_Pen.Get());
  }
  CGeoTool::ImportFromTool(source);
}

void CLabelTool::ExportToCanvas(CCanvas* canvas) {
  if (!canvas) return;
  CFont font;
  canvas->GetFont()->ApplyFont(Existing(m_Font, font));
  // Without a pen of its own the label is drawn with whatever pen the canvas already holds.
  if (m_Pen.IsExist()) canvas->GetPen()->ApplyPen(m_Pen.Get());
}

// --- point ---

CBitmap* CPointTool::GetIcon() { return m_Icon.IsExist() ? m_Icon.Get() : nullptr; }

void CPointTool::SetIcon(CBitmap* icon) {
  // The second test covers null given to a tool that has no icon. In both cases the call returns
  // before the guard is opened.
  if (m_Icon.IsEqual(icon) || (!icon && !m_Icon.IsExist())) return;
  CModificator guard(this);
  m_Icon = icon;
}

bool CPointTool::ObjectToBuffer(CStream* stream) {
  m_Icon.ObjectToBuffer(stream);
  return BaseToBuffer(stream);
}

bool CPointTool::ObjectFromBuffer(CStream* stream) {
  if (!Whole(stream, GetPreferredSize())) return false;
  return m_Icon.ObjectFromBuffer(stream) && BaseFromBuffer(stream);
}

void CPointTool::ImportFromCanvas(CCanvas* canvas) {
  // A canvas without an icon gives null here, which empties the tool's icon.
  if (canvas) SetIcon(canvas->GetIcon());
}

void CPointTool::ImportFromTool(CGeoTool* source) {
  // GetIcon answers null for a source without an icon, so the copy loses its own icon as well.
  if (auto* point = SameKind<CPointTool>(source); point && point != this) SetIcon(point->GetIcon());
  CGeoTool::ImportFromTool(source);
}

void CPointTool::ExportToCanvas(CCanvas* canvas) {
  // Null is passed on too, so a point without an icon clears the one an earlier point left on the
  // canvas.
  if (canvas) canvas->SetIcon(GetIcon());
}

// The icon is taken to be centred on its point, so half its longer side is the reach. A picture of
// 16 by -32 has a longer side of 32 and gives 16 + 1 = 17 pixels, converted to map units when
// there is a scaler.
uint32_t CPointTool::GetExtraWidth(CCanvas* canvas) {
  CBitmap* icon = GetIcon();
  if (!icon) return 0;
  int32_t width = 0, height = 0;
  icon->GetSize(width, height);
  // A bottom-up picture reports a negative height.
  const int32_t side = std::max(width, std::abs(height));
  return ToMapUnits(canvas, static_cast<uint32_t>((side >> 1) + 1));
}

// --- directed point ---

CGeoObject* CDirPointTool::GetIcon() { return m_VectIcon.Get(); }

void CDirPointTool::SetIcon(CGeoObject* icon) {
  // As for the bitmap icon, setting the same object again or clearing an empty reference opens no
  // guard.
  if (m_VectIcon.IsEqual(icon) || (!icon && !m_VectIcon.IsExist())) return;
  CModificator guard(this);
  m_VectIcon = icon;
}

bool CDirPointTool::ObjectToBuffer(CStream* stream) {
  m_VectIcon.ObjectToBuffer(stream);
  return BaseToBuffer(stream);
}

bool CDirPointTool::ObjectFromBuffer(CStream* stream) {
  if (!Whole(stream, GetPreferredSize())) return false;
  return m_VectIcon.ObjectFromBuffer(stream) && BaseFromBuffer(stream);
}

void CDirPointTool::ImportFromCanvas(CCanvas* canvas) {
  // An icon on the canvas that is no geo object turns into null in the cast and so clears the
  // tool's icon.
  if (canvas) SetIcon(dynamic_cast<CGeoObject*>(canvas->GetVectIcon()));
}

void CDirPointTool::ImportFromTool(CGeoTool* source) {
  // The source's reference is tested directly because GetIcon of this class resolves it without
  // asking whether it exists.
  if (auto* dir = SameKind<CDirPointTool>(source); dir && dir != this)
    SetIcon(dir->m_VectIcon.IsExist() ? dir->m_VectIcon.Get() : nullptr);
  CGeoTool::ImportFromTool(source);
}

void CDirPointTool::ExportToCanvas(CCanvas* canvas) {
  if (canvas) canvas->SetVectIcon(m_VectIcon.IsExist() ? m_VectIcon.Get() : nullptr);
}

// --- inscription ---

CFont* CInscriptionTool::GetFont() { return m_Font.Get(); }

// Setting the present style again does nothing, so it opens no guard.
void CInscriptionTool::SetStyle(TStyle style) {
  if (style == m_Style) return;
  CModificator guard(this);
  m_Style = style;
}

// The style follows the scale range, unlike the other kinds, whose stored form ends with that
// range.
bool CInscriptionTool::ObjectToBuffer(CStream* stream) {
  m_Font.ObjectToBuffer(stream);
  BaseToBuffer(stream);
  stream->WriteI32(m_Style);
  return true;
}

bool CInscriptionTool::ObjectFromBuffer(CStream* stream) {
  if (!Whole(stream, GetPreferredSize())) return false;
  int32_t style = 0;
  // The style is read into a local first, so a failed read leaves m_Style alone.
  if (!m_Font.ObjectFromBuffer(stream) || !BaseFromBuffer(stream) || !stream->ReadI32(style)) return false;
  m_Style = static_cast<TStyle>(style);
  // A stored form without a style is read as a text along the line. The replacement goes through
  // SetStyle, so it runs under a modification guard, which the plain assignment above does not.
  if (m_Style == isNone) SetStyle(isAlongLine);
  return true;
}

void CInscriptionTool::ImportFromCanvas(CCanvas* canvas) {
  if (canvas) GetFont()->ApplyFont(canvas->GetFont());
}

void CInscriptionTool::ImportFromTool(CGeoTool* source) {
  if (auto* inscription = SameKind<CInscriptionTool>(source); inscription && inscription != this) {
    CFont font;
    GetFont()->ApplyFont(Existing(inscription->m_Font, font));
    // The style is copied along with the font, and SetStyle skips the guard when both tools
    // already agree.
    SetStyle(inscription->m_Style);
  }
  CGeoTool::ImportFromTool(source);
}

void CInscriptionTool::ExportToCanvas(CCanvas* canvas) {
  if (!canvas) return;
  CFont font;
  canvas->GetFont()->ApplyFont(Existing(m_Font, font));
  // The scaler is asked for only when the canvas has one. The setting is switched on here and not
  // switched back after the text.
  if (canvas->HasScaler()) canvas->GetScaler()->SetAddAngleToFontAngle(true);
  canvas->GetBackground()->SetMode(0);
}

}  // namespace gnx
