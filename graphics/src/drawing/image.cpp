/*
 * Makes a bitmap from a BMP file named by a plain file name in the resource folder of the system
 * database directory. Only the name is stored with the object; GetHandle loads the picture when a
 * handle is first asked for. Create checks name, existence, size and magic in turn before the
 * bytes go to the platform.
 */
#include "gnxgraphics/image.h"

#include <vector>

#include "drawing/device.h"
#include "drawing/dib_header.h"
#include "gnx/client.h"
#include "gnx/stream.h"
#include "gnxsys/file.h"
#include "platform/gdi/bitmap.h"

namespace gnx {

GNX_MEMBER_TABLE(CImage) {
  static const TMemberOffset k[] = {GNX_MEMBER(CImage, m_Path)};
  return {k, 1};
}

bool CImage::ObjectToBuffer(CStream* stream) {
  // The base part comes before the path, and ObjectFromBuffer reads in the same order.
  CAnyObject::ObjectToBuffer(stream);
  m_Path.ObjectToBuffer(stream);
  return true;
}

bool CImage::ObjectFromBuffer(CStream* stream) {
  CAnyObject::ObjectFromBuffer(stream);  // no bytes of its own
  return m_Path.ObjectFromBuffer(stream);
}

uint32_t CImage::GetPreferredSize() { return m_Path.GetPreferredSize() + CAnyObject::GetPreferredSize(); }

// Accepts a single file name only, so the path built in Create stays directly inside the resource
// folder. Dots within a name are fine: "a..b" passes, ".." does not.
bool CImage::IsPlainName(const char16_t* name) {
  if (!name || !*name) return false;
  std::u16string text(name);
  if (text == u"." || text == u"..") return false;
  for (char16_t c : text) {
    // Separators of either kind, and a drive's colon.
    if (c == u'/' || c == u'\\' || c == u':') return false;
  }
  return true;
}

bool CImage::Create(const char16_t* name) {
  // 1. The name is kept even when it is refused: a stored image keeps what it names.
  const CString asked(name ? name : u"");
  // asked is a string of its own, so the steps below do not depend on the caller's text.
  m_Path = asked;
  if (!IsPlainName(asked.GetBuffer())) return false;
  // 2.
  CString path;
  CClient::GetSysDBDir(path);
  if (path.IsEmpty()) return false;
  path += u"resource/";
  path += asked;
  // 3.-4. Only an existing file is opened: opening may not make one.
  if (!gnxsys::CFile::IsExist(path.GetBuffer())) return false;
  std::vector<uint8_t> bytes;
  {
    gnxsys::CFile file;
    if (!file.Connect(path.GetBuffer(), true, false, gnxsys::CFile::kAccessRead,
                      gnxsys::CFile::kShareRead | gnxsys::CFile::kShareWrite))
      return false;
    const int64_t size = file.GetSize();
    // Two bytes are the least the magic check below can read, and the upper limit bounds the
    // memory taken.
    if (size < 2 || static_cast<uint64_t>(size) > graphics::kMaxBmpFile) return false;
    bytes.resize(static_cast<size_t>(size));
    if (!file.Read(bytes.data(), size)) return false;
  }
  // 5.
  if (bytes[0] != 'B' || bytes[1] != 'M') return false;
  const uint32_t handle = platform::NewBitmapFromBmpFile(bytes.data(), bytes.size());
  if (handle == 0) return false;
  HoldNew(handle);
  return true;
}

uint32_t CImage::GetHandle() {
  // A failed load is not remembered, so each later call tries the file again and finds one that
  // has appeared since.
  if (m_Handle != 0) return m_Handle;
  if (m_Path.IsEmpty()) return 0;
  // A copy is passed because Create assigns m_Path while it is still working from the name it was
  // given.
  const CString name(m_Path);
  return Create(name.GetBuffer()) ? m_Handle : 0;
}

}  // namespace gnx
