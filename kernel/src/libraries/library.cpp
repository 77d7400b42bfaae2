/*
 * Answers questions about a catalogued library and moves its description to and from a stream.
 * Whether its file exists, whether its module is loaded and whether it counts as a system library
 * are worked out from the name, the kernel state and the library list, while sections and
 * resources are looked up in the entry's own lists. The connection code shares this state: it
 * records modules under the entry's object id, sets m_Handle and marks m_IsExist. ObjectToBuffer
 * and ObjectFromBuffer must keep the same field order.
 */
#include "gnx/library.h"

#include <string>

#include "gnx/kernel_state.h"
#include "gnx/library_list.h"
#include "gnx/resource.h"
#include "gnx/section.h"
#include "gnx/stream.h"
#include "gnxsys/file_search.h"
#include "gnxsys/library.h"
#include "platform/library_names.h"
#include "platform/utf16.h"

namespace gnx {

namespace {

// The first element whose name equals name without regard to case, or null.
template <class T>
T* FindByName(CArray<T>& list, const char16_t* name) {
  // Null elements are passed over, and of several equal names the first in list order wins.
  for (uint32_t i = 0; i < list.GetCount(); ++i) {
    T* element = list.GetAt(i);
    if (element && element->GetNameText().IsEqual(name, false)) return element;
  }
  return nullptr;
}

// The file a catalogued name stands for here: the name table's file for a name it
// lists ("GNXForms.dll" is libGNXForms.so), else the name itself.
std::u16string FileNameOf(const CString& name) {
  std::string utf8 = platform::ToUtf8(name.GetBuffer());
  if (const platform::LibraryName* row = platform::FindLibraryByHandheldName(utf8))
    return platform::FromUtf8(row->file);
  return std::u16string(name.GetBuffer(), name.GetLength());
}

}  // namespace

// Only a positive answer is remembered, so a missing file is searched for again on the next call.
// An entry with no code size gives false without a search. ConnectTree sets the same flag, so
// entries it has marked answer true at once.
bool CLibrary::IsExist() {
  if (m_IsExist) return true;
  if (m_CodeSize == 0) return false;
  std::u16string path(GetPath()->GetBuffer(), GetPath()->GetLength());
  path += FileNameOf(GetNameText());
  gnxsys::CFileSearch search;
  m_IsExist = search.FindFirst(path.c_str(), nullptr, 0);
  return m_IsExist;
}

bool CLibrary::IsLoaded() {
  if (g_KernelState) {
    // DoConnect stores the module's address as an integer under the object id, and does so even
    // when loading failed, hence the IsConnected test. Without a connected record the platform is
    // asked by name.
    auto* module = reinterpret_cast<gnxsys::CLibrary*>(g_KernelState->m_ConnectedLibraries.GetInstance(GetObjectID()->GetID()));
    if (module && module->IsConnected()) return true;
  }
  return gnxsys::CLibrary::IsLoaded(GetNameText().GetBuffer());
}

// Judged by the listed entry of the same name, not by this object's own classes: a library that is
// not listed, or is listed without classes, counts as system.
bool CLibrary::IsSystem() {
  CLibrary* listed = FindListedLibrary(GetNameText());
  return !listed || listed->GetClasses()->GetCount() == 0;
}

// A handle object may be present yet disconnected, as DoConnect leaves it for a module without a
// registration function; the answer is then 0.
uint32_t CLibrary::GetHandle() const {
  return m_Handle && m_Handle->IsConnected() ? m_Handle->GetModule() : 0;
}

CSection* CLibrary::GetSection(const CString& name) {
  if (name.GetLength() == 0) return nullptr;
  return FindByName(m_Sections, name.GetBuffer());
}

// Walks a dotted path, each found part supplying the list in which the next is sought: for
// "Main.Icon", Main is sought in the library's resources and Icon in those of Main.
CResource* CLibrary::GetResource(const CString& path) {
  if (path.GetLength() == 0) return nullptr;
  CArray<CResource>* list = &m_Resources;
  CResource* result = nullptr;
  std::u16string text(path.GetBuffer(), path.GetLength());
  size_t start = 0;
  while (start <= text.size()) {
    size_t dot = text.find(u'.', start);
    if (dot == std::u16string::npos) dot = text.size();
    std::u16string part = text.substr(start, dot - start);
    if (CResource* found = FindByName(*list, part.c_str())) {
      result = found;
      list = found->GetResources();
    }
    // Steps past the dot. For the 9 characters of "Main.Icon" start goes 0, 5, 10, and 10 ends the
    // loop after the last part.
    start = dot + 1;
  }
  return result;
}

// The order of the writes is the stored format: six 32-bit numbers, two flag bytes, the nested
// objects, then the common part. A field added here must be read at the same place in
// ObjectFromBuffer.
bool CLibrary::ObjectToBuffer(CStream* stream) {
  if (!stream) return false;
  for (uint32_t number : {m_BaseAddress, m_Timestamp, m_Checksum, m_CodeSize, m_DataSize, m_StackSize})
    stream->WriteU32(number);
  stream->WriteU8(m_IsDebugging ? 1 : 0);
  stream->WriteU8(m_IsDelayLoaded ? 1 : 0);
  m_Path.ObjectToBuffer(stream);
  m_Resources.ObjectToBuffer(stream);
  m_Libraries.ObjectToBuffer(stream);
  m_Classes.ObjectToBuffer(stream);
  m_Version.ObjectToBuffer(stream);
  m_LinkerVersion.ObjectToBuffer(stream);
  m_SystemVersion.ObjectToBuffer(stream);
  return CommonToBuffer(stream);
}

bool CLibrary::ObjectFromBuffer(CStream* stream) {
  if (!stream) return false;
  // The numbers and flags wait in locals until the nested objects have been read, so a failure
  // before that leaves those members as they were.
  uint32_t numbers[6] = {};
  for (uint32_t& number : numbers)
    if (!stream->ReadU32(number)) return false;
  uint8_t debugging = 0, delayLoaded = 0;
  if (!stream->ReadU8(debugging) || !stream->ReadU8(delayLoaded)) return false;
  if (!m_Path.ObjectFromBuffer(stream) || !m_Resources.ObjectFromBuffer(stream) ||
      !m_Libraries.ObjectFromBuffer(stream) || !m_Classes.ObjectFromBuffer(stream) ||
      !m_Version.ObjectFromBuffer(stream) || !m_LinkerVersion.ObjectFromBuffer(stream) ||
      !m_SystemVersion.ObjectFromBuffer(stream))
    return false;
  // The indexes follow the order of the list in ObjectToBuffer.
  m_BaseAddress = numbers[0];
  m_Timestamp = numbers[1];
  m_Checksum = numbers[2];
  m_CodeSize = numbers[3];
  m_DataSize = numbers[4];
  m_StackSize = numbers[5];
  m_IsDebugging = debugging != 0;
  m_IsDelayLoaded = delayLoaded != 0;
  return CommonFromBuffer(stream);
}

uint32_t CLibrary::GetPreferredSize() {
  return kOwnFixedSize + m_Resources.GetPreferredSize() + m_Libraries.GetPreferredSize() +
         m_Classes.GetPreferredSize() + CommonPreferredSize();
}

GNX_MEMBER_TABLE(CLibrary) {
  // The table is static so that it outlives the call, and its count comes from the array itself,
  // so a new row needs no other change here.
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CLibrary, m_Path),          GNX_MEMBER(CLibrary, m_Version),
      GNX_MEMBER(CLibrary, m_LinkerVersion), GNX_MEMBER(CLibrary, m_SystemVersion),
      GNX_MEMBER(CLibrary, m_FuncPtrs),      GNX_MEMBER(CLibrary, m_Functions),
      GNX_MEMBER(CLibrary, m_Resources),     GNX_MEMBER(CLibrary, m_Sections),
      GNX_MEMBER(CLibrary, m_Libraries),     GNX_MEMBER(CLibrary, m_Classes),
      GNX_MEMBER(CLibrary, m_BaseAddress),   GNX_MEMBER(CLibrary, m_Timestamp),
      GNX_MEMBER(CLibrary, m_Checksum),      GNX_MEMBER(CLibrary, m_CodeSize),
      GNX_MEMBER(CLibrary, m_DataSize),      GNX_MEMBER(CLibrary, m_StackSize),
      GNX_PHANTOM(m_Deep),                   GNX_MEMBER_OTHER_SIZE(CLibrary, m_Handle),
      GNX_MEMBER(CLibrary, m_CurrentLibrary),
      GNX_MEMBER(CLibrary, m_CurrentResource), GNX_MEMBER(CLibrary, m_IsExist),
      GNX_MEMBER(CLibrary, m_IsDebugging),   GNX_MEMBER(CLibrary, m_IsDelayLoaded)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

}  // namespace gnx
