// CVersion: a three-part version number (high, low, build) with a release style, and
// the product texts that class descriptors and libraries carry (platform, processor,
// designer, creator, company, rights notice, trademarks, support, contact).
//
// Text form "hi.lo.build" followed by ".a", ".b" or ".r" for the styles alpha, beta
// and release. Stored form, 100 bytes: the three numbers (8 bytes each), the style (4),
// then the nine text references (8 each). A version has no compare, copy or assignment
// as a value (the value base's answers).
//
// Thread safety: none; a value belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "gnx/domain.h"
#include "gnx/integer.h"
#include "gnx/reference.h"
#include "gnx/string.h"

namespace gnx {

class CVersion : public CAnyDomain {
 public:
  enum TStyle : uint32_t { kNoStyle = 0, kAlpha = 1, kBeta = 2, kRelease = 3 };

  // 1.0.0, no style, empty texts; building records no change.
  CVersion();
  CVersion(uint32_t hi, uint32_t lo, uint32_t build, TStyle style);
  // SetVersion(text) on a new version.
  explicit CVersion(const CString& text);
  CVersion(const CVersion&) = delete;
  CVersion& operator=(const CVersion&) = delete;
  ~CVersion() override = default;

  // "hi.lo.build" and the style's suffix.
  CString GetVersion() const;
  // Reads "hi[.lo[.build[.style]]]": digits only in the numbers (hi not empty), the
  // style "alpha"/"a", "beta"/"b", "release"/"r" in any case or empty (the style then
  // stays). An invalid text raises the warning "warning.gnx.CVersion.SetValue" and
  // changes nothing.
  void SetVersion(const CString& text);
  void SetVersion(const char16_t* text);

  // GetVersion() equals the text, with case; false for null.
  bool IsEqual(const CString* text) const;
  // Equal numbers, and equal styles unless the given style is 0; false for null.
  bool IsEqual(const CVersion* other) const;
  bool IsEqual(uint32_t hi, uint32_t lo, uint32_t build, TStyle style) const;
  // True when this version is not newer than the given one: the numbers compared in
  // order as signed 64-bit (the given ones widened with their sign), then, when all are
  // equal, a given style of 0, or this style <= the given style. False for null.
  bool IsCompotible(const CVersion* other) const;
  bool IsCompotible(uint32_t hi, uint32_t lo, uint32_t build, TStyle style) const;

  CInteger* GetVersionHi() { return &m_VersionHi; }
  CInteger* GetVersionLo() { return &m_VersionLo; }
  CInteger* GetVersionAuto() { return &m_VersionAuto; }
  TStyle GetStyle() const { return m_Style; }

  // The texts, each made empty on first use.
  CString* GetPlatform() { return m_Platform.Get(); }
  CString* GetProcessor() { return m_Processor.Get(); }
  CString* GetDesigner() { return m_Designer.Get(); }
  CString* GetCreator() { return m_Creator.Get(); }
  CString* GetCompany() { return m_Company.Get(); }
  CString* GetCopyright() { return m_Copyright.Get(); }
  CString* GetTrademarks() { return m_Trademarks.Get(); }
  CString* GetSupportInfo() { return m_SupportInfo.Get(); }
  CString* GetContactInfo() { return m_ContactInfo.Get(); }

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

  // GetVersion(); the picture is not used. Always true.
  bool ToString(CString& text, const char16_t* format) override;

 private:
  void ReadVersion(const char16_t* text, uint32_t length);
  CInteger m_VersionHi{1};
  CInteger m_VersionLo{0};
  CInteger m_VersionAuto{0};
  TStyle m_Style = kNoStyle;
  CRef<CString> m_Platform;
  CRef<CString> m_Processor;
  CRef<CString> m_Designer;
  CRef<CString> m_Creator;
  CRef<CString> m_Company;
  CRef<CString> m_Copyright;
  CRef<CString> m_Trademarks;
  CRef<CString> m_SupportInfo;
  CRef<CString> m_ContactInfo;

  // The descriptor fields and the members holding them (the registry checks them).
  GNX_MEMBERS(CVersion);
};

}  // namespace gnx
