// CPen: the line style of a canvas or a drawing style, turned into device pens lazily.
//
// A pen keeps its settings (type, extended style, end markers, width in pixels or in
// metres on the ground, dash length, two colours) and a flag that says its device pens
// must be made again. Setters change only on a different value, under one change
// guard, and mark the pen invalid as their contracts say. The canvas validates the pen
// just before it draws: Validate makes the device pens for the canvas's device context,
// selects the main one, keeps the pen the context held before (to give back in
// Release) and frees what it made earlier. The pen owns the device pens it made, never
// the kept default and never a stock object.
//
// Types: 0 no line, 1 solid, 2 dashed, 3 the library's extended pen, whose look is one
// of 43 styles drawn out of up to three ordinary device pens (the main pen and two
// overlays). A style outside 0..42 has no device pens: at validation the pen becomes
// solid, and the static queries answer false for it.
//
// Stored form, 29 bytes: type, style, end type, width, dash length, colour, extra
// colour (int32 each, little-endian), then the scaled flag (u8 0 or 1). Handles, the
// pixel factor and the flags are not stored; reading does not invalidate.
//
// Thread safety: none; a pen belongs to the thread of its canvas.
#pragma once

#include <cstdint>

#include "gnx/object.h"
#include "gnxgraphics/coord.h"

namespace gnxsys {
class CTextFile;
}  // namespace gnxsys

namespace gnx {

class CCanvas;

class CPen : public CAnyObject {
 public:
  using TPenType = int32_t;
  using TPenStyle = int32_t;

  static constexpr TPenType kNoLine = 0;
  static constexpr TPenType kSolid = 1;
  static constexpr TPenType kDash = 2;
  static constexpr TPenType kExtended = 3;

  // End type bits.
  static constexpr int32_t kStartDot = 0x01;
  static constexpr int32_t kEndDot = 0x02;
  static constexpr int32_t kStartArrow = 0x04;
  static constexpr int32_t kEndArrow = 0x08;
  static constexpr int32_t kWideArrow = 0x10;
  static constexpr int32_t kFilledArrow = 0x20;

  // Flags in the top byte of a style word.
  static constexpr uint32_t kTicksPlus = 0x01000000;
  static constexpr uint32_t kTicksMinus = 0x02000000;
  static constexpr uint32_t kEndingsAllowed = 0x04000000;
  static constexpr uint32_t kOwnBaseLine = 0x08000000;
  static constexpr uint32_t kDecorated = 0x10000000;
  static constexpr uint32_t kOneOverlay = 0x20000000;
  static constexpr uint32_t kTwoOverlays = 0x40000000;

  static constexpr int32_t kStyleCount = 43;
  static constexpr uint32_t kStoredSize = 29;

  // Message codes of DoMessage.
  static constexpr int32_t kGetColor = 10019, kSetColor = 10020, kGetDashLength = 10021,
                           kSetDashLength = 10022, kGetEndType = 10023, kSetEndType = 10024,
                           kGetExtraColor = 10025, kSetExtraColor = 10026, kIsScaled = 10027,
                           kSetScaled = 10028, kGetStyle = 10029, kSetStyle = 10030, kGetType = 10031,
                           kSetType = 10032, kGetWidth = 10033, kSetWidth = 10034;
  // Marks a drawing object for new device objects (every drawing object answers it).
  static constexpr int32_t kInvalidate = 10080;

  CPen() = default;
  // Deletes the device pens it made.
  ~CPen() override;
  CPen(const CPen&) = delete;
  CPen& operator=(const CPen&) = delete;

  // --- kernel object ---
  bool ObjectToBuffer(CStream* stream) override;
  // False, with the pen unchanged, when fewer than 29 bytes remain.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return kStoredSize; }
  bool DoMessage(CMessage* message) override;

  // --- style blocks of the layer parameter files ---
  // The text form: a header line, indented "key : value" lines, "    EndBlock".
  virtual void ExportParameters(gnxsys::CTextFile& file);
  // Reads key lines from the file's position to "    EndBlock" or the end; unknown
  // lines are skipped, keys not met leave their settings, values out of range are
  // refused (the setting stays).
  virtual void ImportParameters(gnxsys::CTextFile& file);
  // The element form: one element, an attribute per setting.
  virtual void ExportParametersEx(gnxsys::CTextFile& file);
  // Asks element for each attribute ("GetAttributeValue"); an absent one leaves its setting.
  virtual void ImportParametersEx(CAnyObject* element);

  // --- settings ---
  TPenType GetType() const { return m_Type; }
  TPenStyle GetStyle() const { return m_Style; }
  int32_t GetEndType() const { return m_EndType; }
  int32_t GetWidth() const { return m_Width; }
  int32_t GetDashLength() const { return m_DashLength; }
  bool IsScaled() const { return m_fScaled; }
  bool IsInvalid() const { return m_fInvalid; }
  // The stored colours; 0 (black) while a validation for a black-lines canvas runs.
  int32_t GetColor() const { return m_BlackLines ? 0 : m_Color; }
  int32_t GetExtraColor() const { return m_BlackLines ? 0 : m_ExtraColor; }

  // Type, style, colour and width always invalidate; extra colour and dash length only
  // for an extended pen; end type and the scaled flag never.
  void SetType(TPenType type);
  void SetStyle(TPenStyle style);
  void SetColor(int32_t color);
  void SetWidth(int32_t width);
  void SetExtraColor(int32_t color);
  void SetDashLength(int32_t length);
  void SetEndType(int32_t endType);
  void SetScaled(bool scaled);
  void Invalidate() { m_fInvalid = true; }

  // --- styles ---
  static int32_t GetExtendedStylesCount() { return kStyleCount; }
  // The style's table word; 0 for a style outside the table.
  static uint32_t GetStyleWord(TPenStyle style);
  static bool NeedExtraColor(TPenStyle style);
  static bool NeedDashLength(TPenStyle style);
  static bool NeedEndings(TPenStyle style);
  // True below type 3; for an extended pen whether its style allows end markers.
  bool IsEnabledEndings() const;

  // --- composite ---
  // Solid, no endings, black, width 1 in pixels; style, dash length, extra colour stay.
  void Default();
  void Create(TPenType type, TPenStyle style, int32_t width, int32_t color, int32_t endType = 0,
              int32_t dashLength = 5, int32_t extraColor = 0);
  // A solid white pen of width, for exclusive-or drawing.
  void CreateXor(int32_t width);
  // Takes other's settings through the setters (its colours as GetColor answers them).
  void ApplyPen(CPen* other);
  bool IsEqualSettings(const CPen* other) const;

  // --- device ---
  // Makes and selects the device pens for canvas when the pen is invalid. A device pen
  // that cannot be made raises through RunError type 3; the pen then stays invalid,
  // and nothing it made is left selected or alive.
  void Validate(CCanvas* canvas);
  // Puts the kept default pen back into the canvas's device context and deletes the
  // pens made; the pen is invalid afterwards. Nothing without a device or a default.
  void Release(CCanvas* canvas);
  uint32_t GetHandle() const { return m_Handle; }
  uint32_t GetExtraHandle1() const { return m_ExtraHandle1; }
  uint32_t GetExtraHandle2() const { return m_ExtraHandle2; }
  uint32_t GetDevice() const { return m_Device; }
  double GetMeterToPixelFactor() const { return m_MeterToPixelFactor; }

  // --- drawing of the extended pen (the canvas calls them for type 3) ---
  void Polyline(TLongPoint* points, int32_t count);
  void Polygon(TLongPoint* points, int32_t count);
  void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // From the canvas's current position to (x, y).
  void LineTo(int32_t x, int32_t y, CCanvas* canvas);
  // The end markers of a plain line; closed: the points are a ring.
  void DrawEndings(TLongPoint* points, int32_t count, bool closed);

 private:
  // Pixels for width: unchanged when not scaled; otherwise the canvas's pixels per
  // metre (1.0 without a scaler), kept in m_MeterToPixelFactor, times width, rounded.
  int32_t CalculatePixelWidth(CCanvas* canvas, int32_t width);
  int32_t GetPixelValue(int32_t value) const;
  // The extended style's device pens; false for a style without any.
  bool ValidateQuorlanPen(int32_t w);
  // Selects main into m_Device and frees what the pen held before (see Validate).
  void TakePens(uint32_t main, uint32_t extra1, uint32_t extra2);

  TPenType m_Type = kSolid;
  TPenStyle m_Style = 0;
  int32_t m_EndType = 0;
  int32_t m_Width = 1;
  int32_t m_DashLength = 5;
  double m_MeterToPixelFactor = 1.0;
  int32_t m_Color = 0;
  int32_t m_ExtraColor = 0;
  bool m_fScaled = false;
  bool m_BlackLines = false;  // transient, see GetColor
  uint32_t m_Device = 0;
  uint32_t m_Handle = 0;
  uint32_t m_ExtraHandle1 = 0;
  uint32_t m_ExtraHandle2 = 0;
  uint32_t m_DefaultPen = 0;
  bool m_fInvalid = true;

  GNX_MEMBERS(CPen);
};

}  // namespace gnx
