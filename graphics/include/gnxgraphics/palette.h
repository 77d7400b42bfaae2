// CPalette: a list of colours made into a device palette, and the colour helpers of
// the element forms.
//
// Only type 0 answers nearest-colour searches; other types are kept and exchanged.
// Palettes change no pixel on this platform's 32-bit surfaces.
//
// Stored form: type (int32), then the entry buffer (u32 byte count, the 32-bit
// colours). The handles and flags are not stored.
//
// Thread safety: none.
#pragma once

#include <cstdint>

#include "gnx/buffer.h"
#include "gnx/object.h"

namespace gnx {

class CCanvas;
class CString;

class CPalette : public CAnyObject {
 public:
  using TPaletteType = int32_t;

  static constexpr int32_t kAppend = 10063, kDelete = 10064, kGetColor = 10065, kSetColor = 10066,
                           kInvalidate = 10080;

  CPalette() = default;
  ~CPalette() override;
  CPalette(const CPalette&) = delete;
  CPalette& operator=(const CPalette&) = delete;

  bool ObjectToBuffer(CStream* stream) override;
  // False, with the palette unchanged, for a short stream or an entry buffer that is
  // no whole number of colours.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return m_Entries.GetPreferredSize() + 4; }
  bool DoMessage(CMessage* message) override;

  TPaletteType GetType() const { return m_Type; }
  uint32_t GetEntriesCount() const { return m_Entries.GetCount(); }
  CBuffer<int32_t>* GetEntries() { return &m_Entries; }
  uint32_t GetHandle() const { return m_Handle; }
  bool IsInvalid() const { return m_fInvalid; }

  void SetType(TPaletteType type);
  void Clear();
  void Append(int32_t color);
  // REQUIRES: index below the number of entries.
  void Delete(int32_t index);
  // An index outside the entries raises through RunError type 3.
  int32_t GetColor(int32_t index);
  void SetColor(int32_t index, int32_t color);
  // Copies up to count entries from start to destination (when not null); a start
  // outside the entries raises through RunError type 3.
  void GetEntries(int32_t* destination, int32_t start, int32_t count);
  // The first entry closest to *color by |dr| + |dg| + |db|; -1 for a type other than
  // 0 or an empty palette.
  int32_t GetNearestIndex(const int32_t* color) const;
  void ApplyPalette(CPalette* other);

  static int32_t GetColor(char r, char g, char b);
  static void GetColor(int32_t color, unsigned char& r, unsigned char& g, unsigned char& b);
  static int32_t GetColor(char, char, char, char) { return 0; }
  // "rrggbb(r,g,b)": six lower-case hexadecimal digits, then the decimal components.
  static CString GetColorStringToXML(int32_t color, bool unused = false);
  // The colour of the text's leading hexadecimal number (either case) read as rrggbb.
  static int32_t GetColorFromXML(const CString& text);

  void Select(CCanvas* canvas);
  void Realize(CCanvas* canvas);
  void Release(CCanvas* canvas);

 private:
  TPaletteType m_Type = 0;
  CBuffer<int32_t> m_Entries;
  uint32_t m_Handle = 0;
  uint32_t m_DefaultPalette = 0;
  bool m_fInvalid = true;
  bool m_fRealize = true;

  GNX_MEMBERS(CPalette);
};

}  // namespace gnx
