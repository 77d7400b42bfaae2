// The defaults and stored forms of the converter, login and index families.
#include "gnx/converter.h"
#include "gnx/index.h"
#include "gnx/login.h"
#include "gnx/stream.h"

namespace gnx {

// The order of the fields is the stored format, and ObjectFromBuffer must read them in the same
// one. Each call stands before "&& ok" so that a failure in one field does not skip writing the
// next.
bool CAnyConverter::ObjectToBuffer(CStream* stream) {
  bool ok = m_DestinationName.ObjectToBuffer(stream);
  ok = m_SourceTable.ObjectToBuffer(stream) && ok;
  ok = m_DestinationTable.ObjectToBuffer(stream) && ok;
  ok = m_Path.ObjectToBuffer(stream) && ok;
  stream->WriteI32(m_Mode);
  return ok;
}

// Reading stops at the first failure. Fields already read keep their new values, while m_Mode
// changes only once its number has been read.
bool CAnyConverter::ObjectFromBuffer(CStream* stream) {
  if (!m_DestinationName.ObjectFromBuffer(stream) || !m_SourceTable.ObjectFromBuffer(stream) ||
      !m_DestinationTable.ObjectFromBuffer(stream) || !m_Path.ObjectFromBuffer(stream))
    return false;
  int32_t mode = 0;
  if (!stream->ReadI32(mode)) return false;
  m_Mode = static_cast<TMode>(mode);
  return true;
}

// The 4 is the size of m_Mode as WriteI32 stores it; the sum has to follow whatever ObjectToBuffer
// writes.
uint32_t CAnyConverter::GetPreferredSize() {
  return m_DestinationName.GetPreferredSize() + m_SourceTable.GetPreferredSize() +
         m_DestinationTable.GetPreferredSize() + m_Path.GetPreferredSize() + 4;
}

// From here on the defaults describe a converter that moves no data: it offers neither direction,
// has no tables, fields or correlations, and gives -1 as its progress.
CString CAnyConverter::GetStatus() { return CString(); }
int32_t CAnyConverter::GetProgress() { return -1; }
bool CAnyConverter::IsImport() { return false; }
bool CAnyConverter::IsExport() { return false; }
void CAnyConverter::Import() {}
void CAnyConverter::Export() {}
bool CAnyConverter::AppendTable() { return false; }
bool CAnyConverter::DeleteTable(uint32_t) { return false; }
bool CAnyConverter::GetTable(uint32_t, CString&) { return false; }
bool CAnyConverter::GetField(uint32_t, CString&, CString&) { return false; }
bool CAnyConverter::AppendCorrelation(uint32_t, uint32_t) { return false; }
bool CAnyConverter::DeleteCorrelation(uint32_t) { return false; }
bool CAnyConverter::GetCorrelation(uint32_t, CString&, CString&) { return false; }
bool CAnyConverter::IsCorrelated(CString&, CString&) { return false; }

// Refuses every login and looks at neither argument.
bool CAnyLogin::Initialize(CString*, CAnyBuffer*) { return false; }

// Only the field is stored; no entries of the index are written or read back.
bool CAnyIndex::ObjectToBuffer(CStream* stream) { return m_Field.ObjectToBuffer(stream); }
bool CAnyIndex::ObjectFromBuffer(CStream* stream) { return m_Field.ObjectFromBuffer(stream); }
bool CAnyIndex::IsExist(CAnyObject*) { return false; }
void CAnyIndex::Clear() {}
void CAnyIndex::Create(CAnyCollection*) {}
bool CAnyIndex::Append(CAnyObject*, uint32_t, bool) { return false; }
bool CAnyIndex::Delete(CAnyObject*, bool) { return false; }
bool CAnyIndex::UpdateItem(CAnyObject*) { return false; }
void CAnyIndex::GroupSelect(CQueryContext*, CAnyCollection*, TSort) {}
// -1 because this base holds no objects, so none has a position.
int32_t CAnyIndex::GetPositionInContainer(CAnyObject*) { return -1; }

}  // namespace gnx
