/*
 * Binds drawing tools, a scaler and an optional bitmap to one platform device context, reads and
 * writes the canvas's stored form, and turns map coordinates into pixels. AttachToDevice runs
 * Release on the previous context before taking the new one, and the destructor runs it once more.
 * A zero m_Device means no context is attached: Release then does nothing. The context's own
 * bitmap waits in m_DefaultBitmap while another is selected, so that Release can put it back
 * before any deletion.
 */
#include "gnxgraphics/canvas.h"

#include "drawing/device.h"
#include "gnx/stream.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/object.h"
#include "platform/gdi/sys_color.h"

namespace gnx {

const int32_t CCanvas::m_Edge[8] = {0x04, 0x08, 0x01, 0x02, 0x09, 0x06, 0x05, 0x0A};
const int32_t CCanvas::m_EdgeFlags[7] = {0x01, 0x02, 0x04, 0x08, 0x09, 0x06, 0x0F};

GNX_MEMBER_TABLE(CCanvas) {
  // Static because the returned table hands out the address of k, which must outlive the call.
  static const TMemberOffset k[] = {
      GNX_MEMBER(CCanvas, m_Pen),
      GNX_MEMBER(CCanvas, m_Brush),
      GNX_MEMBER(CCanvas, m_Font),
      GNX_MEMBER(CCanvas, m_Background),
      GNX_MEMBER(CCanvas, m_Region),
      GNX_MEMBER(CCanvas, m_Palette),
      GNX_MEMBER(CCanvas, m_Scaler),
      GNX_MEMBER(CCanvas, m_Bitmap),
      GNX_MEMBER(CCanvas, m_Icon),
      GNX_MEMBER(CCanvas, m_VectIcon),
      GNX_MEMBER(CCanvas, m_Gradient),
      GNX_MEMBER(CCanvas, m_Device),
      // A handle, where the descriptor gives an out-pointer.
      GNX_MEMBER_OTHER_SIZE(CCanvas, m_DefaultBitmap),
      // The work buffer of device points is a plain byte run, never stored.
      GNX_MEMBER_OTHER_SIZE(CCanvas, m_Buffer),
      GNX_MEMBER(CCanvas, m_MemoryDC),
      GNX_MEMBER(CCanvas, m_Anisotropic),
      GNX_MEMBER(CCanvas, m_PretranslateCoords),
      // The current position is kept in 32 bits, so a far point does not wrap.
      GNX_MEMBER_OTHER_SIZE(CCanvas, m_CurPositionX),
      GNX_MEMBER_OTHER_SIZE(CCanvas, m_CurPositionY),
      // Class-wide tables: no place in an object.
      GNX_PHANTOM(m_Edge),
      GNX_PHANTOM(m_EdgeFlags),
  };
  return {k, static_cast<uint32_t>(std::size(k))};
}

CCanvas::CCanvas() { m_Buffer.SetAsNotSerializable(true); }

CCanvas::~CCanvas() { Release(true); }

// --- stored form ---

bool CCanvas::ObjectToBuffer(CStream* stream) {
  // ObjectFromBuffer reads the parts in this same order, so a change here must be made there too.
  // Region, palette, bitmap and device are not written.
  m_Pen.ObjectToBuffer(stream);
  m_Brush.ObjectToBuffer(stream);
  m_Font.ObjectToBuffer(stream);
  m_Background.ObjectToBuffer(stream);
  m_Scaler.ObjectToBuffer(stream);
  m_Gradient.ObjectToBuffer(stream);
  return true;
}

bool CCanvas::ObjectFromBuffer(CStream* stream) {
  // Reading stops at the first part that fails; the parts before it have already taken their new
  // values, so a false answer can leave the canvas partly loaded.
  return m_Pen.ObjectFromBuffer(stream) && m_Brush.ObjectFromBuffer(stream) && m_Font.ObjectFromBuffer(stream) &&
         m_Background.ObjectFromBuffer(stream) && m_Scaler.ObjectFromBuffer(stream) &&
         m_Gradient.ObjectFromBuffer(stream) && !stream->IsUnderflow();
}

uint32_t CCanvas::GetPreferredSize() {
  return m_Pen.GetPreferredSize() + m_Brush.GetPreferredSize() + m_Font.GetPreferredSize() +
         m_Background.GetPreferredSize() + m_Region.GetPreferredSize() + 16;
}

// --- device ---

void CCanvas::AttachToDevice(uint32_t device, bool memoryDC, bool deletePrevious, bool ownDevice) {
  // Must come before the new values are stored, because Release works on the old m_Device and
  // decides on deletion by the old m_MemoryDC and m_OwnDevice.
  Release(deletePrevious);
  m_Background.Invalidate(CBackground::kAllBits);
  m_Device = device;
  if (m_Bitmap.IsExist() && device != 0) {
    // m_Bitmap survives Release, so a bitmap assigned earlier moves on to the new context.
    // SelectObject answers the bitmap it displaces, kept for Release.
    if (const uint32_t handle = m_Bitmap->GetHandle()) m_DefaultBitmap = SelectObject(device, handle);
  }
  m_MemoryDC = memoryDC;
  m_OwnDevice = ownDevice;
  m_PrinterDevice = device != 0 && ::GetDeviceCaps(device, TECHNOLOGY) == DT_RASPRINTER;
}

void CCanvas::Release(bool deleteMemoryDC) {
  if (m_Device == 0) return;
  // The tools let go while m_Device is still valid; they are given this canvas and may need its
  // context.
  m_Pen.Release(this);
  m_Brush.Release(this);
  m_Font.Release(this);
  if (m_Palette.IsExist()) {
    m_Palette->Release(this);
    m_Palette = nullptr;
  }
  // The platform cannot delete a bitmap that is still selected into a context, so the context gets
  // its own one back first.
  if (m_DefaultBitmap != 0) {
    SelectObject(m_Device, m_DefaultBitmap);
    m_DefaultBitmap = 0;
  }
  // An owned device is deleted whatever the argument says; a memory context only when
  // deleteMemoryDC is true. Any other context stays with whoever supplied it.
  if (m_OwnDevice || (m_MemoryDC && deleteMemoryDC)) DeleteDC(m_Device);
  m_MemoryDC = false;
  m_Device = 0;
}

// The context is marked as memory but not as owned, so a later Release(false) detaches it without
// deleting it, while the destructor deletes it.
void CCanvas::CreateMemoryCanvas() { AttachToDevice(CreateCompatibleDC(0), true, true, false); }

void CCanvas::AssignBitmap(CBitmap* bitmap) {
  if (bitmap) {
    const uint32_t out = SelectObject(m_Device, bitmap->GetHandle());
    // Only the first selection yields the context's own bitmap. With A and then B assigned, the
    // second call gets A back, which must not overwrite the saved default.
    if (m_DefaultBitmap == 0) m_DefaultBitmap = out;
    m_Bitmap = bitmap;
    return;
  }
  if (m_DefaultBitmap == 0) return;
  SelectObject(m_Device, m_DefaultBitmap);
  m_DefaultBitmap = 0;
  m_Bitmap = nullptr;
}

bool CCanvas::IsDisplayCanvas() const {
  return m_Device != 0 && ::GetDeviceCaps(m_Device, TECHNOLOGY) == DT_RASDISPLAY;
}

void CCanvas::SetTextColor(int32_t color) {
  // The :: prefix reaches the platform function; without it the name would find this method.
  if (m_Device != 0) ::SetTextColor(m_Device, static_cast<COLORREF>(color));
  m_Font.Invalidate();
}

void CCanvas::ApplyCanvas(CCanvas* source, bool withScaler) {
  if (!source || source == this) return;
  m_Pen.ApplyPen(&source->m_Pen);
  m_Brush.ApplyBrush(&source->m_Brush, false);
  m_Font.ApplyFont(&source->m_Font);
  m_Background.ApplyBackground(&source->m_Background);
  m_Region.ApplyRegion(&source->m_Region, this);
  if (source->m_Palette.IsExist() && m_Palette.IsExist()) m_Palette->ApplyPalette(source->m_Palette);
  if (source->m_Gradient.IsExist()) m_Gradient->ApplyGradient(source->m_Gradient.Get());
  // ApplyScaler leaves out pivot and angle, so this canvas keeps its own rotation even when it
  // takes over the view.
  if (withScaler) m_Scaler->ApplyScaler(source->GetScaler());
}

// --- modes ---

bool CCanvas::SetPretranslation(bool on) {
  // Like the two setters below, answers the earlier setting so that a caller can restore it
  // afterwards.
  const bool before = m_PretranslateCoords;
  m_PretranslateCoords = on;
  return before;
}

bool CCanvas::SetLinesOnlyMode(bool on) {
  const bool before = m_LinesOnly;
  m_LinesOnly = on;
  return before;
}

bool CCanvas::SetBlackLinesMode(bool on) {
  const bool before = m_BlackLines;
  m_BlackLines = on;
  return before;
}

// --- coordinates ---

void CCanvas::PreparePoint(int32_t& x, int32_t& y) {
  if (!IsTranslating()) return;
  CScaler* scaler = m_Scaler.Get();
  if (scaler->GetRotationAngle() == 0.0)
    scaler->MapToScreen(x, y, x, y);
  else
    scaler->MapToScreenEx(SaturateCoord(x), SaturateCoord(y), x, y);
}

int32_t CCanvas::PreparePoint(TLongPoint* out, int32_t capacity, const TPoint* in, int32_t& count) {
  if (!IsTranslating()) {
    if (count > capacity) count = capacity;
    for (int32_t i = 0; i < count; ++i) out[i] = TLongPoint(in[i].x, in[i].y);
    return count;
  }
  if (count < 1) {
    count = 0;
    return 0;
  }
  CScaler* scaler = m_Scaler.Get();
  // Drops a point that lands on the pixel of the one written before it, so count may shrink: at k
  // = 0.1 with the left span 0 and equal y, x = 0, 3, 20 give pixels 0, 0, 2 and count goes from 3
  // to 2. The rotating form below keeps such repeats.
  if (scaler->GetRotationAngle() == 0.0) return scaler->MapToScreenTrunc(out, capacity, in, count);
  return scaler->MapToScreenEx(out, capacity, in, count);
}

int32_t CCanvas::PrepareLength(int32_t length) { return IsTranslating() ? m_Scaler->MapToScreen(length) : length; }

// --- device information ---

int32_t CCanvas::GetDeviceCaps(TCaps caps) const {
  static constexpr int kIndexes[] = {LOGPIXELSX, LOGPIXELSY, HORZSIZE, VERTSIZE, HORZRES, VERTRES};
  // A value outside the table falls back to index 0 of the platform call instead of reading past
  // the array.
  const int index = caps >= 0 && caps < 6 ? kIndexes[caps] : 0;
  return ::GetDeviceCaps(m_Device, index);
}

bool CCanvas::GetDeviceSize(int32_t& width, int32_t& height) const {
  if (m_Device == 0) return false;
  // HORZSIZE and VERTSIZE are in millimetres, whereas GetResolution answers pixels. Without a
  // device both leave width and height untouched.
  width = ::GetDeviceCaps(m_Device, HORZSIZE);
  height = ::GetDeviceCaps(m_Device, VERTSIZE);
  return true;
}

bool CCanvas::GetResolution(int32_t& width, int32_t& height) const {
  if (m_Device == 0) return false;
  width = ::GetDeviceCaps(m_Device, HORZRES);
  height = ::GetDeviceCaps(m_Device, VERTRES);
  return true;
}

bool CCanvas::GetPhysicalOffset(int32_t& x, int32_t& y) const {
  if (m_Device == 0) return false;
  x = ::GetDeviceCaps(m_Device, PHYSICALOFFSETX);
  y = ::GetDeviceCaps(m_Device, PHYSICALOFFSETY);
  return true;
}

bool CCanvas::GetPhysicalSize(int32_t& width, int32_t& height) const {
  if (m_Device == 0) return false;
  width = ::GetDeviceCaps(m_Device, PHYSICALWIDTH);
  height = ::GetDeviceCaps(m_Device, PHYSICALHEIGHT);
  return true;
}

// Horizontal density only; 0 means no device, so check before dividing by it.
int32_t CCanvas::GetDPI() const { return m_Device ? ::GetDeviceCaps(m_Device, LOGPIXELSX) : 0; }
int32_t CCanvas::GetBitsPixel() const { return m_Device ? ::GetDeviceCaps(m_Device, BITSPIXEL) : 0; }

int32_t CCanvas::GetSysColor(CBrush::TSysType which) {
  // Any value other than kButtonFace gets the window colour.
  return static_cast<int32_t>(
      ::GetSysColor(static_cast<int>(kSysColorFlag) | (which == CBrush::kButtonFace ? COLOR_BTNFACE : COLOR_WINDOW)));
}

}  // namespace gnx
