#include "gnx/btree_index.h"

#include "gnx/stream.h"

namespace gnx {
namespace {

constexpr char16_t kDoubleQuote = u'"';
constexpr char16_t kSingleQuote = u'\'';

}  // namespace

bool CBTreeIndex::ObjectToBuffer(CStream* stream) {
  bool ok = m_Root.ObjectToBuffer(stream);
  stream->WriteU32(m_Width);
  return CAnyIndex::ObjectToBuffer(stream) && ok;
}

bool CBTreeIndex::ObjectFromBuffer(CStream* stream) {
  if (!m_Root.ObjectFromBuffer(stream)) return false;
  uint32_t width = 0;
  if (!stream->ReadU32(width)) return false;
  m_Width = width;
  return CAnyIndex::ObjectFromBuffer(stream);
}

void CBTreeIndex::DoCommitObject() { m_Root.CommitObject(GetBaseID()); }

void CBTreeIndex::Clear() { m_Root.DoSetInstance(nullptr); }

bool CBTreeIndex::IsOpeningQuote(char16_t c) { return c == kDoubleQuote || c == kSingleQuote; }
bool CBTreeIndex::IsClosingQuote(char16_t c) { return c == kDoubleQuote || c == kSingleQuote; }
CString CBTreeIndex::GetTypeTitle() { return CString(u"Balanced Tree Index"); }

}  // namespace gnx
