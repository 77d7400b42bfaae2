// CFont: the text style of a canvas or a label style, turned into a device font lazily.
//
// A font keeps a face name, a height in typographic points or (style bit 0x400) in
// metres on the ground, an escapement in tenths of a degree, style bits, the text and
// halo colours and an alignment. Setters change only on a different value, under one
// change guard, and mark the device font (0x01) or the text colour (0x02) as their
// contracts say. The font owns the device font it made, never the kept default.
//
// Heights: points become -(dpi x points / 72) pixels (rounded, held at the 32-bit
// limits); metres become pixels through the canvas's scaler, at least 7. The face name is cut to 31 units in the
// device font; an empty name reads as the default face.
//
// Stored form: the name's string form, then alignment, style, text colour, halo
// colour, height, angle (int32 each). Handles and flags are not stored.
//
// Thread safety: none.
#pragma once

#include <cstdint>

#include "gnx/object.h"
#include "gnx/string.h"

namespace gnxsys {
class CTextFile;
}  // namespace gnxsys

namespace gnx {

class CCanvas;

class CFont : public CAnyObject {
 public:
  using TAlignment = int32_t;

  // Style bits.
  static constexpr int32_t kOreolMask = 0x07;
  static constexpr int32_t kBold = 0x08;
  static constexpr int32_t kItalic = 0x10;
  static constexpr int32_t kStrikedOut = 0x20;
  static constexpr int32_t kUnderlined = 0x40;
  static constexpr int32_t kInscribed = 0x80;
  static constexpr int32_t kFramed = 0x100;
  static constexpr int32_t kClipping = 0x200;
  static constexpr int32_t kScaled = 0x400;

  // Alignment bits.
  static constexpr TAlignment kLeft = 0x01, kRight = 0x04, kTop = 0x08, kBottom = 0x20;

  // Invalid bits.
  static constexpr int32_t kFontBit = 0x01;
  static constexpr int32_t kColorBit = 0x02;

  static constexpr const char16_t* kDefaultFace = u"Microsoft Sans Serif";
  static constexpr int32_t kMaxFaceLength = 31;
  static constexpr int32_t kMinScaledPixels = 7;
  // The largest height a parameter file may give (points or metres): the span of the
  // map's 16-bit coordinates. A larger one can only come from a damaged file.
  static constexpr int32_t kMaxHeight = 32767;

  static constexpr int32_t kGetAngle = 10043, kSetAngle = 10044, kGetAlignment = 10045, kSetAlignment = 10046,
                           kGetHeight = 10047, kSetHeight = 10048, kGetName = 10049, kSetName = 10050,
                           kGetOreolColor = 10051, kSetOreolColor = 10052, kGetStyle = 10053,
                           kSetStyle = 10054, kGetTextColor = 10055, kSetTextColor = 10056,
                           kInvalidate = 10080;

  CFont() = default;
  ~CFont() override;
  CFont(const CFont&) = delete;
  CFont& operator=(const CFont&) = delete;

  bool ObjectToBuffer(CStream* stream) override;
  // False, with the font unchanged, when the stream is short.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return m_Name.GetPreferredSize() + 24; }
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

  // The face name; an empty name is first set to the default face (no change guard).
  const char16_t* GetName();
  int32_t GetHeight() const { return m_Height; }
  int32_t GetAngle() const { return m_Angle; }
  int32_t GetStyle() const { return m_Style; }
  int32_t GetTextColor() const { return m_TextColor; }
  int32_t GetOreolColor() const { return m_OreolColor; }
  TAlignment GetAlignment() const { return m_Alignment; }
  int32_t GetOreol() const { return m_Style & kOreolMask; }
  bool GetBold() const { return (m_Style & kBold) != 0; }
  bool GetItalic() const { return (m_Style & kItalic) != 0; }
  bool GetStrikedOut() const { return (m_Style & kStrikedOut) != 0; }
  bool GetUnderlined() const { return (m_Style & kUnderlined) != 0; }
  bool GetInscribed() const { return (m_Style & kInscribed) != 0; }
  bool GetFramed() const { return (m_Style & kFramed) != 0; }
  bool IsClipping() const { return (m_Style & kClipping) != 0; }
  bool IsScaled() const { return (m_Style & kScaled) != 0; }
  int32_t GetInvalid() const { return m_fInvalid; }
  uint32_t GetHandle() const { return m_Handle; }

  // Mark the device font.
  void SetName(const char16_t* name);
  void SetHeight(int32_t height);
  void SetAngle(int32_t angle);
  void SetStyle(int32_t style);
  void SetBold(bool on);
  void SetItalic(bool on);
  void SetInscribed(bool on);
  void SetStrikedOut(bool on);
  void SetUnderlined(bool on);
  void SetFramed(bool on);
  // Marks the text colour.
  void SetTextColor(int32_t color);
  // Mark nothing.
  void SetOreol(int32_t width);  // the low 3 bits
  void SetOreolColor(int32_t color);
  void SetAlignment(TAlignment alignment);
  void SetClipping(bool on);
  void SetScaled(bool on);

  void Default();
  void Create(const char16_t* name, int32_t height, int32_t color, int32_t angle);
  void ApplyFont(CFont* other);
  bool IsEqualSettings(const CFont* other) const;
  void Invalidate() { m_fInvalid = kFontBit | kColorBit; }
  void Invalidate(int32_t bits) { m_fInvalid |= bits; }
  // Takes height, angle, face, weight, italic, strike-out and underline of a device
  // font (heights through the canvas's device context, or the screen's without one).
  void FromHandle(uint32_t deviceFont, CCanvas* canvas);
  // |logicalHeight| x 72 / the device's vertical dpi, rounded.
  static int32_t GetHeightInPunkts(uint32_t dc, int32_t logicalHeight);

  // The device font, made when marked (on the screen's device context without a
  // canvas); with a canvas that has a device context it is selected there. The bool
  // has no effect. A font that cannot be made raises through RunError type 3.
  uint32_t GetHandle(CCanvas* canvas, bool unused);
  void Validate(CCanvas* canvas);
  void Release(CCanvas* canvas);

 private:
  // Sets or clears bit under a change guard; marks the device font when mark.
  void SetBit(int32_t bit, bool on, bool mark);
  int32_t GetLogicalHeight(CCanvas* canvas);
  int32_t MetersToLogical(CCanvas* canvas);

  CString m_Name;
  TAlignment m_Alignment = kLeft | kTop;
  int32_t m_Style = kClipping;
  int32_t m_TextColor = 0;
  int32_t m_OreolColor = 0;
  int32_t m_Height = 12;
  int32_t m_Angle = 0;
  uint32_t m_Handle = 0;
  uint32_t m_DefaultFont = 0;
  int32_t m_fInvalid = kFontBit | kColorBit;

  GNX_MEMBERS(CFont);
};

}  // namespace gnx
