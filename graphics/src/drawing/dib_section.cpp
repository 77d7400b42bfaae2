/*
 * Keeps a picture as a packed DIB in a buffer, with a platform section whose pixel memory m_Bits
 * points at. The makers clear the object, write header and colour table into the buffer, have
 * NewSection make the section from them, and then copy the rows into m_Bits. While m_Bits is set
 * the section holds the current pixels and the buffer's rows may be stale or absent, so
 * ObjectToBuffer first copies them back. With m_Bits null the pixels are read and written in the
 * buffer, and Rows makes that choice for GetPixel and SetPixel.
 */
#include "gnxgraphics/dib_section.h"

#include <cstring>
#include <vector>

#include "drawing/device.h"
#include "drawing/dib_header.h"
#include "gnx/client.h"
#include "gnx/little_endian.h"
#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnxgraphics/canvas.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/pen_brush.h"
#include "platform/resources.h"

namespace gnx {

using graphics::TDibHeader;

GNX_MEMBER_TABLE(CDibSection) {
  // The pixel memory's address: never stored, pointer-sized here.
  static const TMemberOffset k[] = {GNX_MEMBER_OTHER_SIZE(CDibSection, m_Bits)};
  return {k, 1};
}

// Drawing changes only the section's memory, so the rows are brought into the buffer before the
// base class writes it. Without this step the stored picture would have old rows or none.
bool CDibSection::ObjectToBuffer(CStream* stream) {
  ExtractBitsFromHandle(nullptr);
  return CBitmap::ObjectToBuffer(stream);
}

void CDibSection::Clear() {
  // The pixel memory goes with the section; an attached section is its owner's.
  if (m_Handle != 0 && !m_Attached) graphics::DeleteMade(m_Handle);
  // An attached section is only forgotten here, not deleted. The buffer is emptied too, so no
  // header outlives the picture it described.
  m_Handle = 0;
  if (m_Buffer.IsExist()) m_Buffer->Clear();
  m_Bits = nullptr;
}

// --- the section maker ---

uint32_t CDibSection::NewSection(uint32_t dc) {
  // The platform takes size, depth and colours from the buffer, so header and table must be in
  // place before this call. The caller still has to put the returned section into m_Handle.
  void* bits = nullptr;
  const uint32_t section =
      CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(GetBIH()), DIB_RGB_COLORS, &bits, 0, 0);
  // Both results are needed: a section without a pixel address could not be filled. m_Bits changes
  // only on success.
  if (section == 0 || !bits) {
    graphics::DeleteMade(section);
    return 0;
  }
  m_Bits = static_cast<uint8_t*>(bits);
  return section;
}

// The shared path of the makers that take a size. With bits null, no pixels are copied into the
// new section; otherwise bits must hold all the rows, each padded to 4 bytes.
bool CDibSection::MakeSection(int32_t width, int32_t height, int32_t bitsPerPixel, const void* bits, uint32_t dc) {
  // 1.
  Clear();
  // 2. The information header.
  TDibHeader h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = static_cast<uint16_t>(GetDeviceCaps(dc, PLANES));
  // A depth below 1 asks for the device's own, which is how CreateCompatible calls this.
  h.biBitCount = static_cast<uint16_t>(bitsPerPixel >= 1 ? bitsPerPixel : GetDeviceCaps(dc, BITSPIXEL));
  // Rows are padded to 4 bytes: 10 x 5 at 24 bits has rows of 30 bytes padded to 32, so 160 bytes
  // in all.
  h.biSizeImage = static_cast<uint32_t>(h.ComputedImageSize());
  // Turns the device's pixel and millimetre sizes into pixels per metre: 1920 pixels over 508 mm
  // give 3779 after truncation. A device that reports no physical size gives 0 instead of a
  // division by zero.
  const auto perMetre = [dc](int pixels, int millimetres) {
    const int mm = GetDeviceCaps(dc, millimetres);
    return mm > 0 ? static_cast<int32_t>(static_cast<double>(GetDeviceCaps(dc, pixels)) / mm * 1000.0) : 0;
  };
  h.biXPelsPerMeter = perMetre(HORZRES, HORZSIZE);
  h.biYPelsPerMeter = perMetre(VERTRES, VERTSIZE);
  // 3. A grey ramp at 8 bits or fewer: entry i is (i, i, i).
  const uint32_t colors = h.biBitCount < 16 && h.biBitCount <= 8 ? 1u << h.biBitCount : 0;
  CAnyBuffer* dib = Dib();
  {
    CModificator guard(dib);
    // Only header and table get room, 40 + 256 * 4 = 1064 bytes at 8 bits. The rows live in the
    // section until ExtractBitsFromHandle enlarges the buffer.
    auto* p = static_cast<uint8_t*>(dib->Resize(TDibHeader::kBytes + colors * 4, true));
    if (p && dib->GetSize() == TDibHeader::kBytes + colors * 4) {
      h.Write(p);
      // Entries are 4 bytes wide after the 40 byte header: entry 5 has its three colour bytes at
      // 60 to 62, each set to 5.
      for (uint32_t i = 0; i < colors; ++i) p[40 + 4 * i] = p[41 + 4 * i] = p[42 + 4 * i] = static_cast<uint8_t>(i);
    }
  }
  // 4.-5. Depths the section cannot have (2 bits, 0 x 0 ...) are refused by the platform.
  const uint32_t section = GetBIH() && h.IsSound() ? NewSection(dc) : 0;
  if (section == 0)
    CClient::RaiseException(this, u"internal.assert", u"Bitmap.\tFailed to create compatible dibsection.");
  m_Handle = section;
  // The section was made here, so Clear has to delete it.
  m_Attached = false;
  // 6.
  if (bits) std::memcpy(m_Bits, bits, static_cast<size_t>(h.ComputedImageSize()));
  return true;
}

// The screen stands in as the device: it supplies planes, resolution and, for a depth below 1, the
// bits per pixel.
bool CDibSection::Create(int32_t width, int32_t height, int32_t bitsPerPixel, const void* bits) {
  graphics::CScreenDC screen;
  return MakeSection(width, height, bitsPerPixel, bits, screen.Get());
}

bool CDibSection::CreateCompatible(int32_t width, int32_t height, CCanvas* canvas) {
  // Depth 0 makes MakeSection take the depth of the canvas's device; a missing canvas or one
  // without a device falls back to the screen.
  if (canvas && canvas->GetDevice() != 0) return MakeSection(width, height, 0, nullptr, canvas->GetDevice());
  graphics::CScreenDC screen;
  return MakeSection(width, height, 0, nullptr, screen.Get());
}

// --- files and resources ---

namespace {

// Checks a BMP file image and finds its parts; false for anything this reader does
// not take. Every offset is checked against the bytes there are.
struct TBmpParts {
  TDibHeader header;           // biSize 40, biClrUsed and biSizeImage completed
  // Both pointers lead into the parsed file's bytes, so they are good only while that vector lives
  // unchanged.
  const uint8_t* colors = nullptr;
  const uint8_t* pixels = nullptr;
};

bool ParseBmp(const std::vector<uint8_t>& file, TBmpParts& out) {
  const uint64_t size = file.size();
  // 54 bytes cover both headers, so the fixed-place reads below stay inside the file.
  if (size < TDibHeader::kFileHeader + TDibHeader::kBytes) return false;
  const uint8_t* data = file.data();
  if (LoadU16(data) != TDibHeader::kFileMagic) return false;
  // The offset field follows the magic (2 bytes), the file size (4) and the reserved fields (4).
  const uint32_t pixelOffset = LoadU32(data + 10);
  TDibHeader h = TDibHeader::Read(data + TDibHeader::kFileHeader);
  // A negative height (rows from the top) is not this reader's format.
  if (!h.IsSound() || h.biHeight < 0) return false;
  // The table starts after the header's own stated length, which can exceed 40. This must be
  // worked out before biSize is reset below.
  const uint64_t tableAt = uint64_t{TDibHeader::kFileHeader} + h.biSize;
  // Zero means a full table at these depths: 256 entries at 8 bits, 2 at 1 bit.
  if (h.biClrUsed == 0 && h.biBitCount <= 8) h.biClrUsed = 1u << h.biBitCount;
  const uint64_t tableEnd = tableAt + uint64_t{h.biClrUsed} * 4;
  const uint64_t image = h.ComputedImageSize();
  // The order matters: pixelOffset is known not to exceed size before it is subtracted, so the
  // unsigned difference cannot wrap. A 2 x 2 picture at 24 bits without a table has 16 bytes of
  // rows, so with offset 54 the file needs at least 70.
  if (tableEnd > size || pixelOffset < tableEnd || pixelOffset > size || size - pixelOffset < image) return false;
  h.biSize = TDibHeader::kBytes;  // a longer header is not kept
  h.biSizeImage = static_cast<uint32_t>(image);
  out.header = h;
  out.colors = data + tableAt;
  out.pixels = data + pixelOffset;
  return true;
}

}  // namespace

bool CDibSection::Create(const char16_t* path) {
  // 1.
  Clear();
  // Declared outside the condition because parts points into these bytes until the pixels are
  // copied.
  std::vector<uint8_t> file;
  TBmpParts parts;
  if (graphics::ReadWholeFile(path, graphics::kMaxBmpFile, file) && ParseBmp(file, parts)) {
    const TDibHeader& h = parts.header;
    const uint32_t table = h.biClrUsed * 4;
    CAnyBuffer* dib = Dib();
    CModificator guard(dib);
    // The buffer gets its full size now, rows included, though the rows go to the section.
    // ExtractBitsFromHandle then finds the room already there.
    auto* p = static_cast<uint8_t*>(dib->Resize(static_cast<uint32_t>(h.DibSize()), true));
    if (p && dib->GetSize() == h.DibSize()) {
      h.Write(p);
      std::memcpy(p + TDibHeader::kBytes, parts.colors, table);
      graphics::CScreenDC screen;
      if (const uint32_t section = NewSection(screen.Get())) {
        std::memcpy(m_Bits, parts.pixels, h.biSizeImage);
        m_Handle = section;
        m_Attached = false;
      }
    }
  }
  // Clear set the handle to 0 and only full success sets it again, so an unreadable file, a
  // refused header, a short buffer and a failed section all end here.
  if (m_Handle == 0) {
    RunError(static_cast<TErrorType>(5), u"CreateDIBSection. Invalid or corrupt file", this);
    m_Bits = nullptr;
    return false;
  }
  return true;
}

bool CDibSection::Create(uint32_t module, const char16_t* name) {
  // 1.
  Clear();
  // A bitmap resource is a packed DIB without the 14 byte file header. Its information header is
  // at byte 0 and, with no offset field, its rows are taken to start right after the colour table.
  const uint32_t found = FindResourceW(module, name, RT_BITMAP);
  if (found == 0)
    CClient::RaiseException(this, u"internal.assert", u"CreateDIBSection. Can't find specified resource");
  const uint32_t loaded = LoadResource(module, found);
  const auto* data = static_cast<const uint8_t*>(loaded ? LockResource(loaded) : nullptr);
  const uint64_t size = SizeofResource(module, found);
  // The object has already been cleared, so a false return from here on does not bring the earlier
  // picture back.
  if (!data || size < TDibHeader::kBytes) return false;
  TDibHeader h = TDibHeader::Read(data);
  if (!h.IsSound()) return false;
  const uint64_t tableAt = h.biSize;
  if (h.biClrUsed == 0 && h.biBitCount <= 8) h.biClrUsed = 1u << h.biBitCount;
  const uint64_t tableEnd = tableAt + uint64_t{h.biClrUsed} * 4;
  const uint64_t image = h.ComputedImageSize();
  // As in ParseBmp, the bound on tableEnd comes first so that the subtraction cannot wrap.
  if (tableEnd > size || size - tableEnd < image) return false;
  h.biSize = TDibHeader::kBytes;
  h.biSizeImage = static_cast<uint32_t>(image);
  CAnyBuffer* dib = Dib();
  {
    CModificator guard(dib);
    auto* p = static_cast<uint8_t*>(dib->Resize(static_cast<uint32_t>(h.DibSize()), true));
    if (!p || dib->GetSize() != h.DibSize()) return false;
    h.Write(p);
    std::memcpy(p + TDibHeader::kBytes, data + tableAt, h.biClrUsed * 4);
  }
  graphics::CScreenDC screen;
  const uint32_t section = NewSection(screen.Get());
  if (section == 0) return false;
  std::memcpy(m_Bits, data + tableEnd, static_cast<size_t>(image));
  m_Handle = section;
  m_Attached = false;
  return true;
}

void CDibSection::ExtractBitsFromHandle(CCanvas*) {
  // Without section memory the buffer's own rows are the only ones, and there is nothing to bring
  // over.
  if (!m_Bits) return;
  const uint8_t* bih = GetBIH();
  if (!bih) return;
  const TDibHeader h = TDibHeader::Read(bih);
  const uint64_t image = h.ComputedImageSize();
  const uint64_t size = h.PixelOffset() + image;
  CAnyBuffer* dib = Dib();
  CModificator guard(dib);
  // The buffer is only ever enlarged here. A resize may move it, so its address is fetched again
  // for the copy, and h is a copy that does not depend on the old place.
  if (dib->GetSize() < size) dib->Resize(static_cast<uint32_t>(size), true);
  if (dib->GetSize() < size) return;
  std::memcpy(static_cast<uint8_t*>(dib->GetBuffer()) + h.PixelOffset(), m_Bits, static_cast<size_t>(image));
}

bool CDibSection::SaveToFile(const char16_t* path) {
  // 1.
  const uint8_t* bih = GetBIH();
  if (!bih) return false;
  const TDibHeader h = TDibHeader::Read(bih);
  // The header may have come from a stored object, so the table it claims must fit the buffer
  // before it is handed to the writer.
  if (!h.IsSound() || h.PixelOffset() > m_Buffer->GetSize()) return false;
  // A section read back has no memory of its own: its pixels are in the DIB copy.
  const uint8_t* pixels = m_Bits;
  if (!pixels) {
    if (h.PixelOffset() + h.ComputedImageSize() > m_Buffer->GetSize()) return false;
    pixels = bih + h.PixelOffset();
  }
  // 2.-4.
  if (!graphics::WriteBmpFile(path, h, bih + h.biSize, h.ColorCount(), pixels))
    CClient::RaiseException(this, u"internal.assert", u"Failed to create specified file");
  return true;
}

// --- reading ---

void CDibSection::GetSize(int32_t& width, int32_t& height) {
  // The height keeps its stored sign, so a picture stored top row first reports a negative one.
  // Without a header both sizes are 0.
  if (const uint8_t* bih = GetBIH()) {
    const TDibHeader h = TDibHeader::Read(bih);
    width = h.biWidth;
    height = h.biHeight;
    return;
  }
  width = height = 0;
}

int32_t CDibSection::GetWidth() {
  int32_t w = 0, h = 0;
  GetSize(w, h);
  return w;
}

int32_t CDibSection::GetHeight() {
  int32_t w = 0, h = 0;
  GetSize(w, h);
  return h;
}

// Finds the rows wherever they are now and tells how many bytes may be touched. Callers must hold
// every access to available, since the buffer can be shorter than its header claims.
uint8_t* CDibSection::Rows(uint64_t& available) {
  available = 0;
  uint8_t* bih = GetBIH();
  if (!bih) return nullptr;
  const TDibHeader h = TDibHeader::Read(bih);
  if (m_Bits) {
    available = h.ComputedImageSize();
    return m_Bits;
  }
  const uint64_t offset = h.PixelOffset();
  if (offset > m_Buffer->GetSize()) return nullptr;
  available = m_Buffer->GetSize() - offset;
  return bih + offset;
}

namespace {

// The byte offset of pixel (x, y) and the bytes it takes; false outside the rows.
bool PixelPlace(const TDibHeader& h, int32_t x, int32_t y, uint64_t available, uint64_t& at) {
  // y counts rows in storage order and is not flipped: in a bottom-up picture row 0 is the lowest
  // one.
  const int32_t rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (x < 0 || y < 0 || x >= h.biWidth || y >= rows) return false;
  // At 4 bits and width 10 a row is 5 bytes padded to 8, so pixel (5, 2) is in byte 2 * 8 + 20 / 8
  // = 18.
  at = static_cast<uint64_t>(y) * h.RowSize() + (static_cast<uint64_t>(x) * h.biBitCount) / 8;
  // Below 8 bits a pixel still needs its whole byte, hence the rounding up.
  return at + (h.biBitCount + 7) / 8 <= available;
}

}  // namespace

// Gives the raw stored value: a table index up to 8 bits, the packed colour above. No picture or a
// place outside gives 0 and an unknown depth -1, both of which can also be real 32 bit pixel
// values.
int32_t CDibSection::GetPixel(int32_t x, int32_t y) {
  uint64_t available = 0;
  const uint8_t* rows = Rows(available);
  if (!rows) return 0;
  const TDibHeader h = TDibHeader::Read(GetBIH());
  if (!graphics::IsDibDepth(h.biBitCount)) return -1;
  uint64_t at = 0;
  // The caller keeps inside the picture; a place outside the rows is not read.
  if (!PixelPlace(h, x, y, available, at)) return 0;
  const uint8_t* p = rows + at;
  switch (h.biBitCount) {
    // The leftmost pixel is in the top bit: x = 10 is in byte 1 and is shifted down by 5.
    case 1: return (*p >> (7 - (x & 7))) & 1;
    // Even x is in the high half of the byte, odd x in the low half.
    case 4: return (x & 1) ? (*p & 0x0F) : (*p >> 4);
    case 8: return *p;
    case 16: return LoadU16(p);
    case 24: return p[0] | (p[1] << 8) | (p[2] << 16);
    default: return static_cast<int32_t>(LoadU32(p));
  }
}

void CDibSection::SetPixel(int32_t x, int32_t y, int32_t color) {
  uint64_t available = 0;
  uint8_t* rows = Rows(available);
  if (!rows) return;
  const TDibHeader h = TDibHeader::Read(GetBIH());
  uint64_t at = 0;
  if (!graphics::IsDibDepth(h.biBitCount) || !PixelPlace(h, x, y, available, at)) return;
  // Pixels kept in the DIB copy are a change of the stored buffer.
  CModificator guard(m_Bits ? nullptr : m_Buffer.Get());
  uint8_t* p = rows + at;
  const auto c = static_cast<uint32_t>(color);
  switch (h.biBitCount) {
    // Neighbouring pixels share the byte, so only this pixel's bit is changed; the 4 bit case
    // keeps the other half in the same way.
    case 1: {
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
      *p = static_cast<uint8_t>((c & 1) ? (*p | bit) : (*p & ~bit));
      break;
    }
    case 4:
      *p = (x & 1) ? static_cast<uint8_t>((*p & 0xF0) | (c & 0x0F)) : static_cast<uint8_t>((*p & 0x0F) | ((c & 0x0F) << 4));
      break;
    case 8: *p = static_cast<uint8_t>(c); break;
    case 16: StoreU16(p, static_cast<uint16_t>(c)); break;
    // The lowest byte goes first, mirroring GetPixel: 0x112233 is stored as 33, 22, 11.
    case 24:
      p[0] = static_cast<uint8_t>(c);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c >> 16);
      break;
    default: StoreU32(p, c); break;
  }
}

}  // namespace gnx
