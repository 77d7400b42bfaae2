/*
 * Describes resources of a module as a two-level tree and turns a leaf into a live handle. A
 * library owns one node per resource type, and that node owns the resources of its type. Connect
 * climbs these owners to reach the loaded module and remembers the handle under the object's id.
 * The stored form writes offset, size, nested resources and the common part, and is read back in
 * that order.
 */
#include "gnx/resource.h"

#include "gnx/kernel_state.h"
#include "gnx/library.h"
#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnxsys/library.h"

namespace gnx {

void CResource::SetOffset(uint32_t value) {
  if (m_Offset == value) return;
  CModificator guard(this);
  m_Offset = value;
}

void CResource::SetSize(uint32_t value) {
  if (m_Size == value) return;
  CModificator guard(this);
  m_Size = value;
}

namespace {

// The owner of element as T, or null.
template <class T>
T* OwnerAs(CAnyMetadata* element) {
  if (!element->GetOwner().IsExist()) return nullptr;
  return dynamic_cast<T*>(element->GetOwner().Get());
}

}  // namespace

// Gives 0 when there is no kernel state, when the owners are not a resource and then a library,
// when the module is not loaded, or when the type is not one of the three below.
int32_t CResource::Connect() {
  TKernelState* state = g_KernelState;
  if (!state) return 0;
  const int64_t id = GetObjectID()->GetID();
  if (int64_t handle = state->m_ResourceHandles.GetInstance(id)) return static_cast<int32_t>(handle);
  CResource* node = OwnerAs<CResource>(this);
  CLibrary* entry = node ? OwnerAs<CLibrary>(node) : nullptr;
  if (!entry) return 0;
  // The entry's module is loaded and its classes registered first (once per process).
  entry->Connect();
  auto* module = reinterpret_cast<gnxsys::CLibrary*>(state->m_ConnectedLibraries.GetInstance(entry->GetObjectID()->GetID()));
  if (!module) return 0;
  const CString& type = node->GetNameText();
  const char16_t* name = GetNameText().GetBuffer();
  uint32_t handle = 0;
  if (type.IsEqual(u"CURSOR", false)) handle = module->ConnectCursor(name);
  else if (type.IsEqual(u"ICON", false)) handle = module->ConnectIcon(name);
  else if (type.IsEqual(u"BITMAP", false)) handle = module->ConnectBitmap(name);
  // Zero is not remembered, so a failed load is tried again on the next call.
  if (handle) state->m_ResourceHandles.Append(id, handle, false);
  return static_cast<int32_t>(handle);
}

bool CResource::ObjectToBuffer(CStream* stream) {
  if (!stream) return false;
  stream->WriteU32(m_Offset);
  stream->WriteU32(m_Size);
  m_Resources.ObjectToBuffer(stream);
  return CommonToBuffer(stream);
}

bool CResource::ObjectFromBuffer(CStream* stream) {
  if (!stream) return false;
  // Read into locals first: a stream that ends early leaves m_Offset and m_Size as they were.
  uint32_t offset = 0, size = 0;
  if (!stream->ReadU32(offset) || !stream->ReadU32(size)) return false;
  if (!m_Resources.ObjectFromBuffer(stream)) return false;
  m_Offset = offset;
  m_Size = size;
  return CommonFromBuffer(stream);
}

uint32_t CResource::GetPreferredSize() {
  return kOwnFixedSize + m_Resources.GetPreferredSize() + CommonPreferredSize();
}

GNX_MEMBER_TABLE(CResource) {
  static const TMemberOffset kMembers[] = {GNX_MEMBER(CResource, m_Offset), GNX_MEMBER(CResource, m_Size),
                                           GNX_MEMBER(CResource, m_Resources)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

}  // namespace gnx
