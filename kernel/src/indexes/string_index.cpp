/*
 * Keeps a string index consistent by running the base index's filing and finding under the index's
 * own language, whatever language is active in the caller. Each such call checks the thread,
 * switches the language and then hands over to the base class. The language number is stored ahead
 * of the base data, so a loaded index compares as the saved one did.
 */
#include "gnx/string_index.h"

#include "gnx/kernel_thread.h"
#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "indexes/language_scope.h"

namespace gnx {

void CStringIndex::SetLangID(int32_t language) {
  RequireKernelThread(u"internal.gnx.CStringIndex.SetLangID.foreign_thread");
  // The guard is made before the field changes and lasts until the method returns.
  CModificator guard(this);
  m_LangID = language;
}

bool CStringIndex::Append(CAnyObject* object, uint32_t position, bool shift) {
  RequireKernelThread(u"internal.gnx.CStringIndex.Append.foreign_thread");
  // With language 7 active and 9 in m_LangID, the base call runs under 9 and the caller gets 7
  // back.
  TLanguageScope scope(m_LangID);
  return CBTreeIndex::Append(object, position, shift);
}

bool CStringIndex::Delete(CAnyObject* object, bool shift) {
  RequireKernelThread(u"internal.gnx.CStringIndex.Delete.foreign_thread");
  TLanguageScope scope(m_LangID);
  return CBTreeIndex::Delete(object, shift);
}

bool CStringIndex::UpdateItem(CAnyObject* object) {
  RequireKernelThread(u"internal.gnx.CStringIndex.UpdateItem.foreign_thread");
  TLanguageScope scope(m_LangID);
  return CBTreeIndex::UpdateItem(object);
}

bool CStringIndex::IsExist(CAnyObject* value) {
  RequireKernelThread(u"internal.gnx.CStringIndex.IsExist.foreign_thread");
  TLanguageScope scope(m_LangID);
  return CBTreeIndex::IsExist(value);
}

int32_t CStringIndex::GetPositionInContainer(CAnyObject* object) {
  RequireKernelThread(u"internal.gnx.CStringIndex.GetPositionInContainer.foreign_thread");
  TLanguageScope scope(m_LangID);
  return CBTreeIndex::GetPositionInContainer(object);
}

bool CStringIndex::ObjectToBuffer(CStream* stream) {
  stream->WriteI32(m_LangID);
  return CBTreeIndex::ObjectToBuffer(stream);
}

bool CStringIndex::ObjectFromBuffer(CStream* stream) {
  int32_t language = 0;
  // A failed read returns before m_LangID is touched. The language must be read first, as it was
  // written.
  if (!stream->ReadI32(language)) return false;
  m_LangID = language;
  return CBTreeIndex::ObjectFromBuffer(stream);
}

GNX_MEMBER_TABLE(CStringIndex) {
  static const TMemberOffset k[] = {GNX_MEMBER(CStringIndex, m_LangID)};
  return {k, 1};
}

}  // namespace gnx
