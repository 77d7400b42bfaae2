// Member tables of kernel classes whose stored form is their own: each descriptor field
// with the member that holds it in this build (the registry checks the descriptor
// against it). A field this build holds in no member of that name is a phantom; a
// member whose size here differs from the field's type says so.

#include <iterator>

#include "gnx/boolean.h"
#include "gnx/btree_index.h"
#include "gnx/codec.h"
#include "gnx/converter.h"
#include "gnx/database_proxy.h"
#include "gnx/date.h"
#include "gnx/enum.h"
#include "gnx/file_protocol.h"
#include "gnx/float.h"
#include "gnx/index.h"
#include "gnx/integer.h"
#include "gnx/language.h"
#include "gnx/list_object.h"
#include "gnx/local_database.h"
#include "gnx/query.h"
#include "gnx/remote_database.h"
#include "gnx/remote_server.h"
#include "gnx/service.h"
#include "gnx/string.h"
#include "gnx/time.h"
#include "gnx/timeinterval.h"
#include "gnx/timestamp.h"
#include "gnx/transaction.h"
#include "gnx/version.h"

namespace gnx {

// The braces return the array together with its row count, so a caller gets the whole table from
// one call and needs no end marker. The other tables below are built the same way, one body per
// class.
GNX_MEMBER_TABLE(CAnyListObject) {
  // The array must stay static: the function hands it out by address, and an automatic array would
  // be gone once the body returns. Being const, it can serve repeated calls without being rebuilt
  // or changed.
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CAnyListObject, m_Next),
  };
  // std::size takes the count from the array type, so adding or removing a row needs no second
  // edit; here one row gives 1. The cast makes the step from size_t to the 32-bit count explicit.
  return {kMembers, static_cast<uint32_t>(std::size(kMembers))};
}

GNX_MEMBER_TABLE(CBoolean) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CBoolean, m_Value),
  };
  return {kMembers, static_cast<uint32_t>(std::size(kMembers))};
}

GNX_MEMBER_TABLE(CInteger) {
  // The row names its class as well as its member, so m_Value here is CInteger's own, separate
  // from the m_Value rows of CBoolean, CFloat and others. A table copied for a new class needs the
  // class name changed in the header and in every row.
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CInteger, m_Value),
  };
  return {kMembers, static_cast<uint32_t>(std::size(kMembers))};
}

GNX_MEMBER_TABLE(CFloat) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CFloat, m_Value),
  };
  return {kMembers, static_cast<uint32_t>(std::size(kMembers))};
}

GNX_MEMBER_TABLE(CTime) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CTime, m_Value),
  };
  return {kMembers, static_cast<uint32_t>(std::size(kMembers))};
}

GNX_MEMBER_TABLE(CDate) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CDate, m_Value),
  };
  return {kMembers, static_cast<uint32_t>(std::size(kMembers))};
}

// The value is spread over two members, m_Date and m_Time, so this table has two rows and a count
// of 2, unlike the single m_Value row of CDate and CTime.
GNX_MEMBER_TABLE(CTimestamp) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CTimestamp, m_Date),
      GNX_MEMBER(CTimestamp, m_Time),
  };
  return {kMembers, static_cast<uint32_t>(std::size(kMembers))};
}

GNX_MEMBER_TABLE(CTimeinterval) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CTimeinterval, m_Value),
  };
  return {kMembers, static_cast<uint32_t>(std::size(kMembers))};
}

GNX_MEMBER_TABLE(CVersion) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CVersion, m_VersionHi),
      GNX_MEMBER(CVersion, m_VersionLo),
      GNX_MEMBER(CVersion, m_VersionAuto),
      GNX_MEMBER(CVersion, m_Style),
      GNX_MEMBER(CVersion, m_Platform),
      GNX_MEMBER(CVersion, m_Processor),
      GNX_MEMBER(CVersion, m_Designer),
      GNX_MEMBER(CVersion, m_Creator),
      GNX_MEMBER(CVersion, m_Company),
      GNX_MEMBER(CVersion, m_Copyright),
      GNX_MEMBER(CVersion, m_Trademarks),
      GNX_MEMBER(CVersion, m_SupportInfo),
      GNX_MEMBER(CVersion, m_ContactInfo),
  };
  // Thirteen rows stand above, so the count is 13; a field added to the descriptor needs its own
  // row here, and the count follows.
  return {kMembers, static_cast<uint32_t>(std::size(kMembers))};
}

GNX_MEMBER_TABLE(CString) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CString, m_Buffer),
      GNX_MEMBER(CString, m_BufferAnsi),
      GNX_MEMBER(CString, m_BufferSize),
      GNX_MEMBER(CString, m_Length),
  };
  return {kMembers, static_cast<uint32_t>(std::size(kMembers))};
}

GNX_MEMBER_TABLE(CEnum) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CEnum, m_Value),
  };
  return {kMembers, static_cast<uint32_t>(std::size(kMembers))};
}

// The longest table here, with 28 rows. Working state such as the word and query positions is
// listed beside the object members, because a row is owed to a field of the descriptor, whatever
// the member is used for at run time.
GNX_MEMBER_TABLE(CQuery) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CQuery, m_StartTime),
      GNX_MEMBER(CQuery, m_WorkTime),
      GNX_MEMBER(CQuery, m_Words),
      GNX_MEMBER(CQuery, m_WordBuffer),
      GNX_MEMBER(CQuery, m_WordIndex),
      GNX_MEMBER(CQuery, m_WordCount),
      GNX_MEMBER(CQuery, m_WordCurrent),
      GNX_MEMBER(CQuery, m_ErrorHint),
      GNX_MEMBER(CQuery, m_ErrorMessage),
      GNX_MEMBER(CQuery, m_ErrorCommand),
      GNX_MEMBER(CQuery, m_QueryBuffer),
      GNX_MEMBER(CQuery, m_QueryPosition),
      GNX_MEMBER(CQuery, m_QueryMinPosition),
      GNX_MEMBER(CQuery, m_QueryMaxPosition),
      GNX_MEMBER(CQuery, m_Buffer1),
      GNX_MEMBER(CQuery, m_Buffer2),
      GNX_MEMBER(CQuery, m_DefaultEvent),
      GNX_MEMBER(CQuery, m_OnHighlight),
      GNX_MEMBER(CQuery, m_Context),
      GNX_MEMBER(CQuery, m_IsLogging),
      GNX_MEMBER(CQuery, m_Query),
      GNX_MEMBER(CQuery, m_Log),
      GNX_MEMBER(CQuery, m_Error),
      GNX_MEMBER(CQuery, m_Result),
      GNX_MEMBER(CQuery, m_Language),
      GNX_MEMBER(CQuery, m_CurrentDatabase),
      GNX_MEMBER(CQuery, m_CurrentView),
      GNX_MEMBER(CQuery, m_Tables),
  };
  return {kMembers, static_cast<uint32_t>(std::size(kMembers))};
}

GNX_MEMBER_TABLE(CAnyIndex) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CAnyIndex, m_Field),
  };
  return {kMembers, static_cast<uint32_t>(std::size(kMembers))};
}

GNX_MEMBER_TABLE(CAnyCodec) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CAnyCodec, m_Initializers),
  };
  return {kMembers, static_cast<uint32_t>(std::size(kMembers))};
}

GNX_MEMBER_TABLE(CAnyConverter) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CAnyConverter, m_DestinationName),
      GNX_MEMBER(CAnyConverter, m_SourceTable),
      GNX_MEMBER(CAnyConverter, m_DestinationTable),
      GNX_MEMBER(CAnyConverter, m_Path),
      GNX_MEMBER(CAnyConverter, m_Mode),
  };
  return {kMembers, static_cast<uint32_t>(std::size(kMembers))};
}

// m_Stub is marked as differing in size from its descriptor field, while the other three rows
// state that member and field agree. Retyping any of these members means choosing its macro again.
GNX_MEMBER_TABLE(CAnyLanguage) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER_OTHER_SIZE(CAnyLanguage, m_Stub),
      GNX_MEMBER(CAnyLanguage, m_DefaultCommand),
      GNX_MEMBER(CAnyLanguage, m_Keywords),
      GNX_MEMBER(CAnyLanguage, m_Commands),
  };
  return {kMembers, static_cast<uint32_t>(std::size(kMembers))};
}

GNX_MEMBER_TABLE(CDatabaseProxy) {
  // Two of the eleven rows, m_FreePage and m_BaseID, carry the size marker. They keep their places
  // among the plain rows and count like them, so the result is 11, not 9.
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CDatabaseProxy, m_Database),
      GNX_MEMBER(CDatabaseProxy, m_IsModified),
      GNX_MEMBER(CDatabaseProxy, m_IsConnected),
      GNX_MEMBER(CDatabaseProxy, m_IsDetached),
      GNX_MEMBER(CDatabaseProxy, m_SessionsCount),
      GNX_MEMBER_OTHER_SIZE(CDatabaseProxy, m_FreePage),
      GNX_MEMBER(CDatabaseProxy, m_Name),
      GNX_MEMBER(CDatabaseProxy, m_Alias),
      GNX_MEMBER(CDatabaseProxy, m_StorageName),
      GNX_MEMBER(CDatabaseProxy, m_Description),
      GNX_MEMBER_OTHER_SIZE(CDatabaseProxy, m_BaseID),
  };
  return {kMembers, static_cast<uint32_t>(std::size(kMembers))};
}

// Just m_RemoteServer is listed; fields such as m_Name and m_Alias have their rows in the
// CDatabaseProxy table and are not repeated here.
GNX_MEMBER_TABLE(CRemoteDatabase) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CRemoteDatabase, m_RemoteServer),
  };
  return {kMembers, static_cast<uint32_t>(std::size(kMembers))};
}

GNX_MEMBER_TABLE(CRemoteServer) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CRemoteServer, m_AttachedDatabases), GNX_MEMBER(CRemoteServer, m_Protocol),
      GNX_MEMBER(CRemoteServer, m_HostName),          GNX_MEMBER(CRemoteServer, m_LoggedUserName),
      GNX_MEMBER(CRemoteServer, m_IsConnected),
  };
  // Rows are counted, not source lines: the three lines above hold five rows, so the count is 5.
  return {kMembers, static_cast<uint32_t>(std::size(kMembers))};
}

GNX_MEMBER_TABLE(CLocalDatabase) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CLocalDatabase, m_Protocol),
      GNX_MEMBER(CLocalDatabase, m_Path),
      GNX_MEMBER(CLocalDatabase, m_IsTemporary),
      GNX_MEMBER(CLocalDatabase, m_IsPathRelative),
  };
  return {kMembers, static_cast<uint32_t>(std::size(kMembers))};
}

GNX_MEMBER_TABLE(CTransaction) {
  // The single row is a phantom, which takes a field name and no class, since there is no member
  // to point at. It still counts, giving 1. Dropping it would leave the descriptor field without a
  // row and the array without elements, which standard C++ does not allow.
  static const TMemberOffset kMembers[] = {
      GNX_PHANTOM(m_Freeze),
  };
  return {kMembers, static_cast<uint32_t>(std::size(kMembers))};
}

GNX_MEMBER_TABLE(CAnyService) {
  // Phantoms stand between real members here: three of the six rows have no member behind them,
  // yet the count is 6. If the class gains a member under one of these names, its row has to
  // become a member row.
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CAnyService, m_SleepMilliseconds),
      GNX_MEMBER(CAnyService, m_StartTime),
      GNX_PHANTOM(m_ThreadFunction),
      GNX_PHANTOM(m_Parameter),
      GNX_PHANTOM(m_Handle),
      GNX_MEMBER(CAnyService, m_IsConnected),
  };
  return {kMembers, static_cast<uint32_t>(std::size(kMembers))};
}

GNX_MEMBER_TABLE(CFileProtocol) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CFileProtocol, m_FileName),
      GNX_MEMBER(CFileProtocol, m_Search),
      GNX_MEMBER_OTHER_SIZE(CFileProtocol, m_File),
  };
  return {kMembers, static_cast<uint32_t>(std::size(kMembers))};
}

GNX_MEMBER_TABLE(CBTreeIndex) {
  // m_Root and m_Width match their fields in size; m_AppendResultFunc and m_Iterator do not, so
  // code that uses this table cannot take the field's size as the size of those two members.
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CBTreeIndex, m_Root),
      GNX_MEMBER(CBTreeIndex, m_Width),
      GNX_MEMBER_OTHER_SIZE(CBTreeIndex, m_AppendResultFunc),
      GNX_MEMBER_OTHER_SIZE(CBTreeIndex, m_Iterator),
  };
  return {kMembers, static_cast<uint32_t>(std::size(kMembers))};
}

}  // namespace gnx
