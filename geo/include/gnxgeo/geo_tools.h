// Drawing tools: the style in which one kind of map primitive is drawn (pens, brushes,
// fonts, backgrounds, icons) with the range of scale ratios in which that kind is drawn
// at all, and the tool set (CGeoTools) that gathers one tool per kind for a layer view,
// an object view or a composite geometry.
//
// A kind is one bit of the geometry type codes, and the tool's GetToolType:
//   0x400 area (pen, brush, background)   0x800 line (pen)        0x1000 point (icon)
//   0x2000 directed point (vector icon)   0x4000 bound image      0x8000 label (font,
//   pen, brush)                           0x10000 inscription (font, style): the labels
//   drawn from a record's inscription field.
// A tool is in range at ratio r when min <= r <= max (signed, both ends in); a new tool
// has 0..0. During a pass the set answers which kinds are in range, how far a layer
// widens its query for thick pens and icons, and loads a kind's tool into the canvas
// once per run of primitives of that kind.
//
// Stored forms, little-endian, a class's own references (8 bytes each) first and its
// base part after them: the base part is min, max (i32 each). Area 32 bytes, line 16,
// label 32, point 16, directed point 16, inscription 20 (its style after the base
// part), the set 64 (area, line, label, point, directed point, bound image and
// inscription references). The bound-image tool writes and reads nothing, so it
// reloads with 0..0. A form cut short reads as false with the tool unchanged.
//
// Reading a style from a tool that has none applies that member's defaults without
// making it, so drawing never changes a stored tool. A reference that names an object
// of another class than its kind's (a damaged map) counts as no tool; the kernel
// reports the damage as it resolves the reference.
//
// Thread safety: none; the main thread only.
#pragma once

#include <cstdint>

#include "gnx/object.h"
#include "gnx/reference.h"

namespace gnxsys {
class CTextFile;
}  // namespace gnxsys

namespace gnx {

class CBackground;
class CBitmap;
class CBrush;
class CCanvas;
class CFont;
class CGeoObject;
class CGeoTools;
class CPen;

class CGeoTool : public CAnyObject {
 public:
  // The error code of Clone into an object of a foreign class.
  static constexpr int32_t kForeignClone = 1018;

  CGeoTool() = default;
  ~CGeoTool() override = default;

  // --- kernel slots ---
  // This tool for target == this. A target of a class outside the tools throws
  // gnxsys::CException(1018) without text. Without a target a new tool of this tool's
  // own class is made. Then target->ImportFromTool(this); answers the target.
  CAnyObject* Clone(CAnyObject* target) override;
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return kBaseSize; }

  // --- tool slots, in slot order ---
  // Takes the tool's style from the canvas. The base: nothing.
  virtual void ImportFromCanvas(CCanvas* canvas);
  // Copies another tool of the same kind (a tool of another kind: the scale range
  // only). The base copies the scale range under one change guard.
  virtual void ImportFromTool(CGeoTool* source);
  // Loads the tool's style into the canvas (nothing for null). The base: nothing.
  virtual void ExportToCanvas(CCanvas* canvas);
  // The kind bit; 0 for the base.
  virtual int32_t GetToolType() { return 0; }
  // The parameter-file blocks of the tool. The base: nothing. Numbers read from a file
  // are held at the 32-bit limits; a trailing CR of a line is dropped.
  virtual void ImportParameters(gnxsys::CTextFile& file);
  virtual void ExportParameters(gnxsys::CTextFile& file);
  virtual void ExportParametersEx(gnxsys::CTextFile& file);
  // How far the tool reaches beyond a geometry, in map units when the canvas has a
  // scaler (else in pixels). The base: 0.
  virtual uint32_t GetExtraWidth(CCanvas* canvas);

  int32_t GetMinScale() const { return m_MinScale; }
  int32_t GetMaxScale() const { return m_MaxScale; }
  // A different value is stored under a change guard and, with an owner, the owner's
  // common range recomputed; an equal one changes nothing.
  void SetMinScale(int32_t value, CGeoTools* owner);
  void SetMaxScale(int32_t value, CGeoTools* owner);
  // min <= ratio <= max.
  bool IsInRange(int32_t ratio) const { return m_MinScale <= ratio && ratio <= m_MaxScale; }

 protected:
  static constexpr uint32_t kBaseSize = 8;

  // The base part; false (nothing read) when fewer than 8 bytes remain.
  bool BaseToBuffer(CStream* stream);
  bool BaseFromBuffer(CStream* stream);

  int32_t m_MinScale = 0;
  int32_t m_MaxScale = 0;

  GNX_MEMBERS(CGeoTool);
};

class CAreaTool : public CGeoTool {
 public:
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return 24 + kBaseSize; }
  void ImportFromCanvas(CCanvas* canvas) override;
  // Pen and brush; the background only when the source has one.
  void ImportFromTool(CGeoTool* source) override;
  // Pen and brush; the background only when the tool has one.
  void ExportToCanvas(CCanvas* canvas) override;
  int32_t GetToolType() override { return 0x400; }
  // 0 without a pen; otherwise half the pen width (unsigned) + 1 pixels.
  uint32_t GetExtraWidth(CCanvas* canvas) override;
  // The kind's parameter-file blocks, as for the other kinds below: the text block
  // (header, member style blocks, value lines, "  EndBlock") and the element; the text
  // reader starts after the header.
  void ImportParameters(gnxsys::CTextFile& file) override;
  void ExportParameters(gnxsys::CTextFile& file) override;
  void ExportParametersEx(gnxsys::CTextFile& file) override;
  // Reads the element node of the block through its messages.
  virtual void ImportParametersEx(CAnyObject* node);

  // The member, made empty when missing.
  CPen* GetPen();
  CBrush* GetBrush();
  CBackground* GetBackground();
  bool HasPen() const { return m_Pen.IsExist(); }
  bool HasBackground() const { return m_Background.IsExist(); }

 private:
  CRef<CPen> m_Pen;
  CRef<CBrush> m_Brush;
  CRef<CBackground> m_Background;

  GNX_MEMBERS(CAreaTool);
};

class CLineTool : public CGeoTool {
 public:
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return 8 + kBaseSize; }
  void ImportFromCanvas(CCanvas* canvas) override;
  void ImportFromTool(CGeoTool* source) override;
  void ExportToCanvas(CCanvas* canvas) override;
  int32_t GetToolType() override { return 0x800; }
  // As the area tool's.
  uint32_t GetExtraWidth(CCanvas* canvas) override;
  void ImportParameters(gnxsys::CTextFile& file) override;
  void ExportParameters(gnxsys::CTextFile& file) override;
  void ExportParametersEx(gnxsys::CTextFile& file) override;
  virtual void ImportParametersEx(CAnyObject* node);

  CPen* GetPen();
  bool HasPen() const { return m_Pen.IsExist(); }

 private:
  CRef<CPen> m_Pen;

  GNX_MEMBERS(CLineTool);
};

class CLabelTool : public CGeoTool {
 public:
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return 24 + kBaseSize; }
  // Font and pen.
  void ImportFromCanvas(CCanvas* canvas) override;
  // The font; the pen only when the source has one; never the brush.
  void ImportFromTool(CGeoTool* source) override;
  // The font; the pen only when the tool has one; never the brush.
  void ExportToCanvas(CCanvas* canvas) override;
  int32_t GetToolType() override { return 0x8000; }
  void ImportParameters(gnxsys::CTextFile& file) override;
  void ExportParameters(gnxsys::CTextFile& file) override;
  void ExportParametersEx(gnxsys::CTextFile& file) override;
  virtual void ImportParametersEx(CAnyObject* node);

  CFont* GetFont();
  CPen* GetPen();
  CBrush* GetBrush();
  bool HasPen() const { return m_Pen.IsExist(); }

 private:
  CRef<CFont> m_Font;
  CRef<CPen> m_Pen;
  CRef<CBrush> m_Brush;

  GNX_MEMBERS(CLabelTool);
};

class CPointTool : public CGeoTool {
 public:
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return 8 + kBaseSize; }
  // The tool's icon becomes the canvas's, or none.
  void ImportFromCanvas(CCanvas* canvas) override;
  void ImportFromTool(CGeoTool* source) override;
  void ExportToCanvas(CCanvas* canvas) override;
  int32_t GetToolType() override { return 0x1000; }
  // 0 without an icon; otherwise half the icon's larger side + 1 pixels.
  uint32_t GetExtraWidth(CCanvas* canvas) override;
  void ImportParameters(gnxsys::CTextFile& file) override;
  void ExportParameters(gnxsys::CTextFile& file) override;
  void ExportParametersEx(gnxsys::CTextFile& file) override;
  virtual void ImportParametersEx(CAnyObject* node);

  // The icon drawn for a point, or null (never made here).
  virtual CBitmap* GetIcon();
  // Null clears.
  void SetIcon(CBitmap* icon);
  // The icon's position in the resource database's "Resource.Bitmap" package, as the
  // parameter files identify it; -1 without an icon or for one not in the package.
  int32_t GetIconID();
  // The bitmap at that position becomes the icon; a negative id or one at or beyond
  // the package's end changes nothing.
  void ApplyIconID(int32_t id);

 private:
  CRef<CBitmap> m_Icon;

  GNX_MEMBERS(CPointTool);
};

class CDirPointTool : public CGeoTool {
 public:
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return 8 + kBaseSize; }
  void ImportFromCanvas(CCanvas* canvas) override;
  void ImportFromTool(CGeoTool* source) override;
  // The canvas's vector icon becomes the tool's (none without one).
  void ExportToCanvas(CCanvas* canvas) override;
  int32_t GetToolType() override { return 0x2000; }

  // The vector icon, made empty when missing.
  CGeoObject* GetIcon();
  void SetIcon(CGeoObject* icon);
  bool HasIcon() const { return m_VectIcon.IsExist(); }

 private:
  CRef<CGeoObject> m_VectIcon;

  GNX_MEMBERS(CDirPointTool);
};

class CBoundImageTool : public CGeoTool {
 public:
  // Nothing is written or read: true without touching the stream.
  bool ObjectToBuffer(CStream*) override { return true; }
  bool ObjectFromBuffer(CStream*) override { return true; }
  int32_t GetToolType() override { return 0x4000; }
};

class CInscriptionTool : public CGeoTool {
 public:
  // 0: not set (read back as 3); 1: labels are placed automatically, in the automatic
  // pass only; 3: a line writes its label along its first segment; 4: a point's label
  // stands beside its icon.
  enum TStyle : int32_t { isNone = 0, isAutomatic = 1, isAlongLine = 3, isBesideIcon = 4 };

  bool ObjectToBuffer(CStream* stream) override;
  // A stored style 0 reads back as 3.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return 8 + kBaseSize + 4; }
  void ImportFromCanvas(CCanvas* canvas) override;
  // Font and style.
  void ImportFromTool(CGeoTool* source) override;
  // The font; the canvas scaler (when there is one) adds the map's angle to the font's;
  // background mode 0.
  void ExportToCanvas(CCanvas* canvas) override;
  int32_t GetToolType() override { return 0x10000; }
  void ImportParameters(gnxsys::CTextFile& file) override;
  void ExportParameters(gnxsys::CTextFile& file) override;
  void ExportParametersEx(gnxsys::CTextFile& file) override;
  virtual void ImportParametersEx(CAnyObject* node);

  CFont* GetFont();
  bool HasFont() const { return m_Font.IsExist(); }
  virtual TStyle GetStyle() { return m_Style; }
  // A different style is stored under a change guard; an equal one is ignored.
  void SetStyle(TStyle style);

 private:
  CRef<CFont> m_Font;
  TStyle m_Style = isNone;

  GNX_MEMBERS(CInscriptionTool);
};

class CGeoTools : public CGeoTool {
 public:
  // The kind bits.
  static constexpr int32_t kArea = 0x400, kLine = 0x800, kPoint = 0x1000, kDirPoint = 0x2000,
                           kBoundImage = 0x4000, kLabel = 0x8000, kInscription = 0x10000;
  static constexpr int kKinds = 7;

  // Like CGeoTool::Clone, for sets: a target must be a set (else 1018); without one a
  // new set is made. The common range is copied, then the tools (ImportFromTools).
  CAnyObject* Clone(CAnyObject* target) override;
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return kKinds * 8 + kBaseSize; }
  // The blocks of the tools the set holds, in the order area, line, label, point,
  // directed point, bound image, inscription (the last but one two write nothing).
  void ExportParameters(gnxsys::CTextFile& file) override;
  void ExportParametersEx(gnxsys::CTextFile& file) override;
  // The layer reader hands each block to its tool: nothing here.
  virtual void ImportParametersEx(CAnyObject* node);
  // The largest GetExtraWidth (unsigned) of the tools of the kinds in mask (-1: all).
  virtual uint32_t GetExtraWidth(CCanvas* canvas, int32_t mask);
  using CGeoTool::GetExtraWidth;

  // The tool of the first kind in mask, testing 0x400, 0x800, 0x8000, 0x1000, 0x2000,
  // 0x4000, 0x10000 in that order. With create the first kind present decides and its
  // tool is made when missing; without, the first kind whose tool exists. Null for a
  // mask without any of the seven bits.
  CGeoTool* GetTool(int32_t mask, bool create);
  // Every kind of mask gets tool (null empties). The common range stays.
  void SetTool(int32_t mask, CGeoTool* tool);
  // Makes the missing tools of the kinds of mask.
  void CreateTools(int32_t mask);
  // Empties the area, line, point, label and inscription tools of mask; the
  // directed-point and bound-image tools stay. The common range stays.
  void RemoveTools(int32_t mask);
  // This set gets tools of exactly the source's kinds, as its own objects (a tool it
  // has is reused) copied from the source's; then the common range is recomputed.
  void ImportFromTools(CGeoTools* source);
  // The common range: the smallest minimum and largest maximum of the tools whose
  // minimum is below their maximum, the inscription tool left out. When no tool counts
  // the range stays as it was.
  void CalculateScaleRange();
  // The kind bits of the tools in range at ratio (the inscription tool included).
  uint32_t DefinePrimitivesInRange(int32_t ratio);
  // The inscription tool's limits; 0 without one.
  int32_t GetInscriptionMinScale();
  int32_t GetInscriptionMaxScale();
  // The common range widened by the inscription tool's limits.
  int32_t GetCommonMinScale();
  int32_t GetCommonMaxScale();

  // The tool GetTool(mask, false) finds, if any, takes from or loads the canvas.
  void ImportFromCanvas(int32_t mask, CCanvas* canvas);
  void ExportToCanvas(int32_t mask, CCanvas* canvas);
  using CGeoTool::ExportToCanvas;
  using CGeoTool::ImportFromCanvas;
  // Loads the canvas for mask unless mask is the one loaded last: the canvas icon is
  // emptied, then the kind's tool is loaded, or the defaults of every kind in mask
  // when the set has no tool for it. Virtual so that a test can watch the pass.
  virtual void ExportToCanvasEx(int32_t mask, CCanvas* canvas);
  // The default style of every kind in mask into the canvas.
  void ApplyDefault(int32_t mask, CCanvas* canvas);
  int32_t GetPrevToolType() const { return m_PrevGeoType; }
  // 0 makes the next primitive load its tool afresh (passes call it first).
  virtual void SetPrevToolType(int32_t kind) { m_PrevGeoType = kind; }

  // Thin accessors: the typed reference makes the tool on first use.
  CAreaTool* GetAreaTool() { return m_AreaTool.Get(); }
  CLineTool* GetLineTool() { return m_LineTool.Get(); }
  CPointTool* GetPointTool() { return m_PointTool.Get(); }
  CInscriptionTool* GetInscriptionTool() { return m_InscriptionTool.Get(); }
  CRef<CInscriptionTool>& GetInscriptionToolRef() { return m_InscriptionTool; }

  // A new empty tool of the kind bit (a plain CGeoTool for any other value).
  static CGeoTool* NewTool(int32_t kind);

 private:
  // The reference of the kind with index i of the ascending order (bit 0x400 << i).
  CAnyRef& RefAt(int index);
  // Its tool, or null when empty (never made) or when it names an object of another
  // class than the kind's (damage the kernel reports as it resolves the reference).
  CGeoTool* ToolAt(int index);

  CRef<CAreaTool> m_AreaTool;
  CRef<CLineTool> m_LineTool;
  CRef<CLabelTool> m_LabelTool;
  CRef<CPointTool> m_PointTool;
  CRef<CDirPointTool> m_DirectedPointTool;
  CRef<CBoundImageTool> m_BoundImageTool;
  CRef<CInscriptionTool> m_InscriptionTool;
  int32_t m_PrevGeoType = 0;  // in memory only

  GNX_MEMBERS(CGeoTools);
};

}  // namespace gnx
