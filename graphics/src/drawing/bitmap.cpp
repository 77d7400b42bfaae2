#include "gnxgraphics/bitmap.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "drawing/device.h"
#include "drawing/dib_header.h"
#include "gnx/modificator.h"
#include "gnx/reference_cache.h"
#include "gnx/stream.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/dib_section.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/object.h"
#include "platform/gdi/pen_brush.h"

namespace gnx {

using graphics::TDibHeader;

GNX_MEMBER_TABLE(CBitmap) {
  static const TMemberOffset k[] = {GNX_MEMBER(CBitmap, m_Buffer), GNX_MEMBER(CBitmap, m_Handle),
                                    GNX_MEMBER(CBitmap, m_Attached)};
  return {k, 3};
}

uint32_t CBitmap::GetRopCode(TRop rop) {
  static constexpr uint32_t kCodes[] = {SRCCOPY, PATINVERT, DSTINVERT, BLACKNESS, WHITENESS, SRCAND, SRCINVERT};
  return rop >= 0 && rop < static_cast<int32_t>(std::size(kCodes)) ? kCodes[rop] : SRCCOPY;
}

CBitmap::~CBitmap() {
  if (!m_Attached) graphics::DeleteMade(m_Handle);
}

// --- kernel object ---

bool CBitmap::ObjectToBuffer(CStream* stream) {
  if (!m_Buffer.IsExist() && m_Handle != 0) ExtractBitsFromHandle(nullptr);
  const bool written = m_Buffer.ObjectToBuffer(stream);
  // The CAnyObject part has no bytes (its answer is no failure of this form).
  CAnyObject::ObjectToBuffer(stream);
  return written;
}

bool CBitmap::ObjectFromBuffer(CStream* stream) {
  if (!m_Buffer.ObjectFromBuffer(stream)) return false;
  CAnyObject::ObjectFromBuffer(stream);
  return true;
}

// --- making ---

void CBitmap::Clear() {
  if (!m_Attached) graphics::DeleteMade(m_Handle);
  if (m_Buffer.IsExist()) m_Buffer->Clear();
  m_Attached = false;
  m_Handle = 0;
}

void CBitmap::HoldNew(uint32_t handle) {
  Clear();
  m_Handle = handle;
  m_Attached = false;
}

bool CBitmap::Create(const void* dib) {
  if (!dib) return false;
  const auto* bytes = static_cast<const uint8_t*>(dib);
  const TDibHeader header = TDibHeader::Read(bytes);
  // The caller's block is as long as its header says; a header that says nonsense
  // would have us copy past it.
  if (!header.IsSound()) return false;
  const auto size = static_cast<uint32_t>(header.DibSize());
  CModificator guard(Dib());
  void* into = Dib()->Resize(size, true);
  if (!into || Dib()->GetSize() != size) return false;
  std::memcpy(into, bytes, size);
  return true;
}

bool CBitmap::Create(const char16_t* path) {
  const uint32_t handle = LoadImageW(0, path, IMAGE_BITMAP, 0, 0, 0);
  if (handle == 0) return false;
  HoldNew(handle);
  return true;
}

bool CBitmap::Create(uint32_t module, const char16_t* name) {
  const uint32_t handle = LoadImageW(module, name, IMAGE_BITMAP, 0, 0, 0);
  if (handle == 0) return false;
  HoldNew(handle);
  return true;
}

bool CBitmap::Create(uint32_t module, int32_t id) {
  return Create(module, MAKEINTRESOURCEW(static_cast<uint16_t>(id & 0xFFFF)));
}

bool CBitmap::Create(int32_t width, int32_t height, int32_t bitsPerPixel, const void* bits) {
  const uint32_t handle = CreateBitmap(width, height, 1, static_cast<UINT>(bitsPerPixel), bits);
  if (handle == 0) return false;
  HoldNew(handle);
  return true;
}

bool CBitmap::CreateCompatible(int32_t width, int32_t height, CCanvas* canvas) {
  uint32_t handle = 0;
  if (canvas) {
    handle = CreateCompatibleBitmap(canvas->GetDevice(), width, height);
  } else {
    graphics::CScreenDC screen;
    handle = CreateCompatibleBitmap(screen.Get(), width, height);
  }
  if (handle == 0) return false;
  HoldNew(handle);
  return true;
}

void CBitmap::AttachHandle(uint32_t handle) {
  Clear();
  if (handle == 0) return;
  m_Handle = handle;
  m_Attached = true;
}

uint32_t CBitmap::DetachHandle() {
  CModificator guard(this);
  const uint32_t handle = m_Handle;
  m_Handle = 0;
  m_Attached = false;
  return handle;
}

bool CBitmap::IsValid() { return m_Handle != 0 || (m_Buffer.IsExist() && m_Buffer->GetSize() > 0); }

// --- the DIB copy ---

namespace {

// The header at the start of buffer; null when there is none to read (an emptied copy
// after Clear, or a stored one cut short).
uint8_t* HeaderOf(CAnyBuffer* buffer) {
  if (!buffer || buffer->GetSize() < TDibHeader::kBytes) return nullptr;
  return static_cast<uint8_t*>(buffer->GetBuffer());
}

// True when buffer holds a sound header and every pixel it describes; h is the header.
bool IsWholeDib(CAnyBuffer* buffer, TDibHeader& h) {
  const uint8_t* bih = HeaderOf(buffer);
  if (!bih) return false;
  h = TDibHeader::Read(bih);
  return h.IsSound() && h.PixelOffset() + h.ComputedImageSize() <= buffer->GetSize();
}

}  // namespace

CAnyBuffer* CBitmap::ReadDib() {
  // A map's point icon is measured for every point drawn, and each answer of the
  // reference cache costs more than the measuring. The target is kept and believed
  // while the instance epoch is the one it was resolved under and m_Buffer holds the
  // same bytes (the same reference); only a reference by identifier is kept, a pointer
  // resolves at once. The buffer's bytes are read afresh at every use.
  static_assert(sizeof(m_Buffer) == sizeof(uint64_t));
  auto bytesOf = [this] {
    uint64_t bytes = 0;
    std::memcpy(&bytes, static_cast<const void*>(&m_Buffer), sizeof bytes);
    return bytes;
  };
  if (!m_Buffer.IsExist()) return nullptr;
  // The epoch is read before anything is resolved: an object that leaves the cache
  // after this read leaves what is kept under it void.
  const uint64_t epoch = CReferenceCache::InstanceEpoch();
  if (m_KeptDib && m_KeptDibEpoch == epoch && m_KeptDibBytes == bytesOf()) return m_KeptDib;
  CAnyBuffer* buffer = m_Buffer.Get();
  const bool keep = buffer && !m_Buffer.IsPointerForm() && CReferenceCache::InstanceEpoch() == epoch;
  m_KeptDib = keep ? buffer : nullptr;
  m_KeptDibBytes = keep ? bytesOf() : 0;
  m_KeptDibEpoch = epoch;
  return buffer;
}

uint8_t* CBitmap::GetBIH() { return m_Buffer.IsExist() ? HeaderOf(m_Buffer.Get()) : nullptr; }

bool CBitmap::HasWholeDib() {
  TDibHeader h;
  return m_Buffer.IsExist() && IsWholeDib(m_Buffer.Get(), h);
}

uint32_t CBitmap::GetDIBSize() {
  const uint8_t* bih = GetBIH();
  return bih ? static_cast<uint32_t>(TDibHeader::Read(bih).DibSize()) : 0;
}

uint32_t CBitmap::GetColorUsed() {
  const uint8_t* bih = GetBIH();
  return bih && TDibHeader::Read(bih).biBitCount < 16 ? 1 : 0;
}

uint8_t* CBitmap::GetPaletteEntries() {
  uint8_t* bih = GetBIH();
  return bih ? bih + TDibHeader::kBytes : nullptr;
}

uint32_t CBitmap::GetPaletteEntriesCount() {
  const uint8_t* bih = GetBIH();
  return bih ? TDibHeader::Read(bih).ColorCount() : 0;
}

uint32_t CBitmap::GetPaletteSize() {
  const uint8_t* bih = GetBIH();
  return bih ? TDibHeader::Read(bih).biClrUsed * 4 : 0;
}

uint8_t* CBitmap::GetBits() {
  uint8_t* bih = GetBIH();
  if (!bih) return nullptr;
  const uint64_t offset = TDibHeader::Read(bih).PixelOffset();
  // The start of a copy whose header points past its end is no place to read.
  return offset <= m_Buffer->GetSize() ? bih + offset : nullptr;
}

uint32_t CBitmap::GetImageSize() {
  const uint8_t* bih = GetBIH();
  return bih ? static_cast<uint32_t>(TDibHeader::Read(bih).ComputedImageSize()) : 0;
}

uint32_t CBitmap::GetRowSize() {
  const uint8_t* bih = GetBIH();
  return bih ? static_cast<uint32_t>(TDibHeader::Read(bih).RowSize()) : 0;
}

// --- reading ---

void CBitmap::GetSize(int32_t& width, int32_t& height) {
  // A stored copy whose header does not describe the pixels stored with it is damage:
  // its sides are not taken (a lying height would have a copy run over millions of
  // rows), only the device bitmap's when there is one.
  if (TDibHeader h; IsWholeDib(ReadDib(), h)) {
    width = h.biWidth;
    height = h.biHeight;
    return;
  }
  BITMAP description{};
  if (m_Handle != 0 && GetObjectW(m_Handle, sizeof description, &description) != 0) {
    width = description.bmWidth;
    height = description.bmHeight;
    return;
  }
  width = height = 0;
}

int32_t CBitmap::GetWidth() {
  int32_t width = 0, height = 0;
  GetSize(width, height);
  return width;
}

int32_t CBitmap::GetHeight() {
  int32_t width = 0, height = 0;
  GetSize(width, height);
  return height;
}

uint32_t CBitmap::GetHandle() {
  if (m_Handle != 0 || !HasWholeDib()) return m_Handle;
  uint8_t* bih = GetBIH();
  const TDibHeader h = TDibHeader::Read(bih);
  graphics::CScreenDC screen;
  void* bits = nullptr;
  const uint32_t section =
      CreateDIBSection(screen.Get(), reinterpret_cast<const BITMAPINFO*>(bih), DIB_RGB_COLORS, &bits, 0, 0);
  if (section == 0 || !bits) return m_Handle;
  // The section holds the rows the header computes, whatever biSizeImage claims.
  std::memcpy(bits, bih + h.PixelOffset(), static_cast<size_t>(h.ComputedImageSize()));
  m_Handle = section;
  m_Attached = false;
  return m_Handle;
}

bool CBitmap::DoPaint(CCanvas* canvas, CAnyObject*) {
  int32_t width = 0, height = 0;
  GetSize(width, height);
  // A top-down copy states its height negative; the picture is as tall either way.
  BitBlt(canvas, 0, 0, width, height < 0 ? -height : height, 0, 0, kCopy);
  return true;
}

int32_t CBitmap::GetBitmapMaskColor() {
  CCanvas canvas;
  canvas.CreateMemoryCanvas();
  canvas.AssignBitmap(this);
  const int32_t color = canvas.GetPixel(0, 0);
  canvas.AssignBitmap(nullptr);
  return color;
}

// --- copies ---

namespace {

// A memory canvas that holds a bitmap while it lives.
class CHoldingCanvas : public CCanvas {
 public:
  explicit CHoldingCanvas(CBitmap* bitmap) {
    CreateMemoryCanvas();
    if (bitmap) AssignBitmap(bitmap);
  }
  ~CHoldingCanvas() override { AssignBitmap(nullptr); }
};

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

}  // namespace

void CBitmap::BitBlt(CCanvas* target, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX,
                     int32_t sourceY, TRop rop) {
  if (!target) return;
  if (!target->IsPrinterDevice()) {
    // Straight from the bitmap, selected nowhere: point icons are copied by the
    // thousand in a redraw, and a DC with two selections per copy cost more than the
    // copy. A copy that fails is not reported.
    platform::BitBltFromBitmap(target->GetDevice(), x, y, width, height, GetHandle(), sourceX, sourceY,
                               GetRopCode(rop));
    return;
  }
  // Printers take their pictures as 24-bit DIBs.
  CHoldingCanvas source(this);
  if (width <= 0 || height <= 0) return;
  CDibSection section;
  section.Create(width, height, 24, nullptr);
  CHoldingCanvas between(&section);
  between.BitBlt(0, 0, width, height, &source, sourceX, sourceY, rop);
  target->BitBlt(x, y, width, height, &between, 0, 0, rop);
}

void CBitmap::BitBlt(CBitmap* source, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX,
                     int32_t sourceY, TRop rop) {
  if (!source || source == this) return;
  CHoldingCanvas into(this);
  CHoldingCanvas from(source);
  into.BitBlt(x, y, width, height, &from, sourceX, sourceY, rop);
}

void CBitmap::StretchBlt(CCanvas* target, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX,
                         int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, TRop rop) {
  if (!target) return;
  CHoldingCanvas source(this);
  target->StretchBlt(x, y, width, height, &source, sourceX, sourceY, sourceWidth, sourceHeight, rop);
}

void CBitmap::Transparent(CCanvas* target, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX,
                          int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, int32_t transparentColor) {
  if (!target) return;
  CHoldingCanvas source(this);
  target->Transparent(x, y, width, height, &source, sourceX, sourceY, sourceWidth, sourceHeight, transparentColor);
}

void CBitmap::PlgBlt(CCanvas* target, TLongPoint* points, int32_t sourceX, int32_t sourceY, int32_t width,
                     int32_t height, CBitmap* mask, int32_t maskX, int32_t maskY) {
  if (!target || !points) return;
  CHoldingCanvas source(this);
  target->PlgBlt(points, &source, sourceX, sourceY, width, height, mask, maskX, maskY);
}

void CBitmap::AlphaBlend(CCanvas* target, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX,
                         int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, CGradient::TBlend blend) {
  if (!target) return;
  CHoldingCanvas source(this);
  target->AlphaBlend(x, y, width, height, &source, sourceX, sourceY, sourceWidth, sourceHeight, blend);
}

void CBitmap::AlphaFade(CCanvas*, int32_t, int32_t, int32_t) {
  RunError(static_cast<TErrorType>(4), u"AlphaFading not supported in WINCE. <CBitmap::AlphaFade>", this);
}

CBitmap* CBitmap::ExtractBitmap(int32_t x, int32_t y, int32_t width, int32_t height) {
  auto* part = new CBitmap;
  part->CreateCompatible(width, height, nullptr);
  part->BitBlt(this, 0, 0, width, height, x, y, kCopy);
  return part;
}

CBitmap* CBitmap::Stretch(int32_t width, int32_t height) {
  if (GetHandle() == 0) return nullptr;
  int32_t w = 0, h = 0;
  GetSize(w, h);
  CHoldingCanvas into(nullptr);
  auto* stretched = new CBitmap;
  stretched->CreateCompatible(width, height, &into);
  into.AssignBitmap(stretched);
  CHoldingCanvas from(this);
  into.StretchBlt(0, 0, width, height, &from, 0, 0, w, Abs(h), kCopy);
  return stretched;
}

void CBitmap::Fill(int32_t color) {
  int32_t w = 0, h = 0;
  GetSize(w, h);
  CHoldingCanvas canvas(this);
  canvas.GetBrush()->SetColor(color);
  canvas.FillRect(0, 0, w, Abs(h));
}

// --- files ---

void CBitmap::ExtractBitsFromHandle(CCanvas*) {}

namespace {

// The screen's pixels per metre, as the files of this system state them.
void ScreenResolution(int32_t& x, int32_t& y) {
  graphics::CScreenDC screen;
  const auto per = [&](int pixels, int millimetres) {
    const int mm = GetDeviceCaps(screen.Get(), millimetres);
    return mm > 0 ? static_cast<int32_t>(static_cast<double>(GetDeviceCaps(screen.Get(), pixels)) / mm * 1000.0) : 0;
  };
  x = per(HORZRES, HORZSIZE);
  y = per(VERTRES, VERTSIZE);
}

// The default colours of a picture of 8 bits or fewer taken from a device bitmap:
// evenly spaced greys from black to white (black and white at 1 bit).
std::vector<uint8_t> GreyTable(uint32_t count) {
  std::vector<uint8_t> table(count * 4, 0);
  for (uint32_t i = 0; i < count; ++i) {
    const auto grey = static_cast<uint8_t>(count > 1 ? i * 255 / (count - 1) : 0);
    table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = grey;
  }
  return table;
}

}  // namespace

bool CBitmap::SaveToFile(const char16_t* path) {
  if (m_Handle == 0) return false;
  BITMAP description{};
  if (GetObjectW(m_Handle, sizeof description, &description) == 0) return false;
  ExtractBitsFromHandle(nullptr);

  TDibHeader header;
  ScreenResolution(header.biXPelsPerMeter, header.biYPelsPerMeter);
  std::vector<uint8_t> table, pixels;
  const uint8_t* rows = nullptr;
  const uint8_t* colors = nullptr;
  uint32_t colorCount = 0;
  if (HasWholeDib()) {
    // The picture as stored, with its own colours.
    const uint8_t* bih = GetBIH();
    const TDibHeader copy = TDibHeader::Read(bih);
    header.biWidth = copy.biWidth;
    header.biHeight = copy.biHeight;
    header.biBitCount = copy.biBitCount;
    if (copy.biBitCount <= 8) {
      colorCount = copy.ColorCount();
      colors = bih + copy.biSize;
    }
    rows = bih + copy.PixelOffset();
  } else {
    // Only the device has the pixels: they are copied out into a DIB section of the
    // handle's depth.
    header.biWidth = description.bmWidth;
    header.biHeight = description.bmHeight;
    header.biBitCount = description.bmBitsPixel;
    if (!header.IsSound()) return false;
    if (header.biBitCount <= 8) {
      colorCount = header.ColorCount();
      table = GreyTable(colorCount);
      colors = table.data();
    }
    std::vector<uint8_t> info(TDibHeader::kBytes + table.size());
    header.Write(info.data());
    if (!table.empty()) std::memcpy(info.data() + TDibHeader::kBytes, table.data(), table.size());
    void* bits = nullptr;
    graphics::CScreenDC screen;
    graphics::CScopedObject section(
        CreateDIBSection(screen.Get(), reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits, 0, 0));
    if (section.Get() == 0 || !bits) return false;
    {
      const uint32_t from = CreateCompatibleDC(0), into = CreateCompatibleDC(0);
      {
        graphics::CScopedSelect a(from, m_Handle), b(into, section.Get());
        ::BitBlt(into, 0, 0, header.biWidth, header.biHeight, from, 0, 0, SRCCOPY);
      }
      DeleteDC(from);
      DeleteDC(into);
    }
    pixels.assign(static_cast<const uint8_t*>(bits), static_cast<const uint8_t*>(bits) + header.ComputedImageSize());
    rows = pixels.data();
  }
  if (!graphics::WriteBmpFile(path, header, colors, colorCount, rows)) {
    RunError(static_cast<TErrorType>(5), u"Can't create file.", this);
    return false;
  }
  return true;
}

}  // namespace gnx
