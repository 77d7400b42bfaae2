// CImage: a bitmap known by the name of a BMP file in the folder "resource" of the
// system database's folder. It keeps only the name (its stored form), and loads the
// picture the first time its handle is asked for.
//
// The name comes from stored objects, so it names a file of that folder and nothing
// else: names with a separator, "..", or a drive or root are refused, and the file is
// only ever opened for reading.
//
// Thread safety: the user-interface thread only.
#pragma once

#include "gnx/string.h"
#include "gnxgraphics/bitmap.h"

namespace gnx {

class CImage : public CBitmap {
 public:
  CImage() = default;
  ~CImage() override = default;

  // The CAnyObject part, then the name.
  bool ObjectToBuffer(CStream* stream) override;
  // False when the stream does not hold the name; the picture is not read.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

  using CBitmap::Create;
  // Keeps name, then loads the file of that name in the resource folder. False, with
  // no handle, when the name is refused or the file is missing or no BMP picture.
  bool Create(const char16_t* name) override;
  // The picture's handle, loaded by name when none is held; 0 when it cannot be.
  uint32_t GetHandle() override;

  const CString& GetPath() const { return m_Path; }
  // Whether name may name a file of the resource folder.
  static bool IsPlainName(const char16_t* name);

 private:
  CString m_Path;

  GNX_MEMBERS(CImage);
};

}  // namespace gnx
