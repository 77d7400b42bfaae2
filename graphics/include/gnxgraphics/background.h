// CBackground: the background colour, the background mode and the line mix mode of a
// canvas. Each setting marks its own bit; the canvas validates the background before
// drawing and only the marked settings are set on the device context.
//
// Mode 0 is transparent and 1 opaque; mix mode 0 copies the pen and 1 is exclusive-or
// with it. Other values are kept and exchanged and act as 0 on the device.
//
// Stored form, 12 bytes: mode, colour, mix mode (int32 each). The flags are not stored.
//
// Thread safety: none.
#pragma once

#include <cstdint>

#include "gnx/object.h"

namespace gnxsys {
class CTextFile;
}  // namespace gnxsys

namespace gnx {

class CCanvas;

class CBackground : public CAnyObject {
 public:
  using TBkMode = int32_t;
  using TRop = int32_t;

  static constexpr int32_t kColorBit = 0x01;
  static constexpr int32_t kModeBit = 0x02;
  static constexpr int32_t kRopBit = 0x04;
  static constexpr int32_t kAllBits = 0x07;
  static constexpr uint32_t kStoredSize = 12;

  static constexpr int32_t kGetColor = 10057, kSetColor = 10058, kGetMode = 10059, kSetMode = 10060,
                           kGetRop = 10061, kSetRop = 10062, kInvalidate = 10080;

  CBackground() { DoCreate(); }
  ~CBackground() override = default;
  CBackground(const CBackground&) = delete;
  CBackground& operator=(const CBackground&) = delete;

  bool ObjectToBuffer(CStream* stream) override;
  // False, with the background unchanged, when fewer than 12 bytes remain.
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
  // Every setting marked.
  virtual void DoCreate() { m_fInvalid = kAllBits; }

  TBkMode GetMode() const { return m_BkMode; }
  int32_t GetColor() const { return m_BkColor; }
  TRop GetRop() const { return m_Rop; }
  int32_t GetInvalid() const { return m_fInvalid; }
  void SetColor(int32_t color);
  void SetMode(TBkMode mode);
  void SetRop(TRop rop);
  // All three 0 and marked, without a change guard.
  void Default();
  void ApplyBackground(CBackground* other);
  void Invalidate(int32_t bits) { m_fInvalid |= bits; }

  // The platform's background mode and mix mode of the stored values.
  static int32_t DeviceMode(TBkMode mode);
  static int32_t DeviceRop(TRop rop);

  // Sets the marked settings on the canvas's device context and clears their bits.
  void Validate(CCanvas* canvas);

 private:
  TBkMode m_BkMode = 0;
  int32_t m_BkColor = 0;
  TRop m_Rop = 0;
  int32_t m_fInvalid = 0;

  GNX_MEMBERS(CBackground);
};

}  // namespace gnx
