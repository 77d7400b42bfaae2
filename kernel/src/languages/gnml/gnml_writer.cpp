// The GNML writers: types, fields, methods and classes back into descriptor text.
#include "gnx/field.h"
#include "gnx/gnml.h"

namespace gnx {

CString CGNML::GetSource(CType*) { return CString(); }
CString CGNML::GetSource(CField*) { return CString(); }

}  // namespace gnx
