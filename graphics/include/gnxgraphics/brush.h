// CBrush: the fill of a canvas or a drawing style, turned into a device brush lazily.
//
// A brush keeps a colour, a style number (kept and exchanged only), a type (0 no fill,
// 1 solid, 3 pattern bitmap, anything else solid) and a brush origin. Changes of the
// stored settings run under a change guard and mark the device brush; the origin marks
// only itself. The canvas validates the brush before it fills: the device brush is
// made and selected, the brush the context held before is kept to give back in
// Release. A canvas in lines-only mode always gets the null brush. The brush owns the
// device brush it made, never the kept default and never a stock object.
//
// Stored form, 20 bytes: colour, style, type (int32 each), then the 8-byte reference
// of the pattern bitmap. Origin, handles and flags are not stored.
//
// Thread safety: none.
#pragma once

#include <cstdint>

#include "gnx/object.h"
#include "gnx/reference.h"

namespace gnxsys {
class CTextFile;
}  // namespace gnxsys

namespace gnx {

class CBitmap;
class CCanvas;

class CBrush : public CAnyObject {
 public:
  using TBrushStyle = int32_t;
  using TBrushType = int32_t;
  using TSysType = int32_t;

  static constexpr TBrushType kNoFill = 0;
  static constexpr TBrushType kSolid = 1;
  static constexpr TBrushType kPattern = 3;
  static constexpr TSysType kWindowColor = 0;
  static constexpr TSysType kButtonFace = 1;

  // Invalid bits.
  static constexpr int32_t kBrushBit = 0x01;
  static constexpr int32_t kOriginBit = 0x02;
  static constexpr int32_t kAllBits = 0x03;

  static constexpr uint32_t kStoredSize = 20;

  static constexpr int32_t kGetColor = 10035, kSetColor = 10036, kGetOrigin = 10037, kSetOrigin = 10038,
                           kGetStyle = 10039, kSetStyle = 10040, kGetType = 10041, kSetType = 10042,
                           kInvalidate = 10080;

  CBrush() = default;
  ~CBrush() override;
  CBrush(const CBrush&) = delete;
  CBrush& operator=(const CBrush&) = delete;

  bool ObjectToBuffer(CStream* stream) override;
  // False, with the brush unchanged, when fewer than 20 bytes remain.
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

  int32_t GetColor() const { return m_Color; }
  TBrushStyle GetStyle() const { return m_Style; }
  TBrushType GetType() const { return m_Type; }
  void GetOrigin(int32_t& x, int32_t& y) const {
    x = m_OriginX;
    y = m_OriginY;
  }
  // The pattern bitmap; null while the reference is empty.
  CBitmap* GetPattern();
  int32_t GetInvalid() const { return m_fInvalid; }

  void SetColor(int32_t color);
  void SetStyle(TBrushStyle style);
  void SetType(TBrushType type);
  void SetPattern(CBitmap* bitmap);
  // No change guard: the origin is not stored.
  void SetOrigin(int32_t x, int32_t y);

  // Solid white.
  void Default();
  void Create(TBrushType type, int32_t color, TBrushStyle style);
  void CreateXor();
  // The system's brush of the window (0) or button-face (1) colour; selected into the
  // canvas's device context when a canvas is given.
  void CreateSysColorBrush(TSysType which, CCanvas* canvas);
  bool IsEqualSettings(const CBrush* other) const;
  void ApplyBrush(CBrush* other, bool withOrigin);

  // The device brush, made (and with a canvas that has a device context, selected)
  // when marked. Without a canvas a device brush still selected into a context cannot
  // be replaced: that raises "internal.Brush" ("Handle is in use").
  uint32_t GetHandle(CCanvas* canvas);
  void Validate(CCanvas* canvas);
  void Release(CCanvas* canvas);

 private:
  // Selects made into the canvas's device context, keeps the default or frees the
  // previous, and makes it the handle.
  void TakeBrush(uint32_t made, CCanvas* canvas);

  int32_t m_Color = 0xFFFFFF;
  TBrushStyle m_Style = 4;
  TBrushType m_Type = kSolid;
  CRef<CBitmap> m_Pattern;
  int32_t m_OriginX = 0;
  int32_t m_OriginY = 0;
  uint32_t m_DefaultBrush = 0;
  uint32_t m_Handle = 0;
  int32_t m_fInvalid = kAllBits;

  GNX_MEMBERS(CBrush);
};

}  // namespace gnx
