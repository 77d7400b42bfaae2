/*
 * Checks a stored form by walking over its items, and writes or reads runs of references after
 * testing the length.
 */
#include "quorlandata/stored_items.h"

#include "gnx/string.h"

namespace gnx::records {
namespace {

bool Skip(CStream* stream, uint32_t bytes) {
  // Testing the length first keeps a short stream from being read past its end.
  if (stream->GetRemaining() < bytes) return false;
  stream->Read(nullptr, bytes);
  return true;
}

}  // namespace

bool HoldsForm(CStream* stream, std::initializer_list<TItem> items) {
  if (stream->IsUnderflow()) return false;
  const uint32_t start = stream->GetPosition();
  bool whole = true;
  for (TItem item : items) {
    switch (item) {
      case TItem::kString:
        whole = CString::SkipStoredForm(stream);
        break;
      case TItem::kReference:
        whole = Skip(stream, 8);
        break;
      case TItem::kU16:
        whole = Skip(stream, 2);
        break;
      case TItem::kU32:
        whole = Skip(stream, 4);
        break;
    }
    // The breaks inside the switch leave only the switch; this one ends the walk at the first
    // missing item.
    if (!whole) break;
  }
  stream->Seek(start);
  return whole;
}

bool WriteReferences(CStream* stream, std::initializer_list<CAnyRef*> references) {
  for (CAnyRef* reference : references) reference->ObjectToBuffer(stream);
  return true;
}

bool ReadReferences(CStream* stream, std::initializer_list<CAnyRef*> references) {
  if (stream->IsUnderflow() || stream->GetRemaining() < 8 * references.size()) return false;
  bool read = true;
  // The read stands before && so that one failed reference does not stop the later ones from being
  // read.
  for (CAnyRef* reference : references) read = reference->ObjectFromBuffer(stream) && read;
  return read;
}

}  // namespace gnx::records
