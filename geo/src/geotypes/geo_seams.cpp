/*
 * Places no label: the answer is true just for missing or empty text.
 */
#include "gnx/string.h"
#include "gnx/text_label_position.h"

namespace gnx {

bool CTextLabelPosition::PlaceLabel(CGeoType*, CString* text, int32_t) { return !text || text->IsEmpty(); }

}  // namespace gnx
