// The object root's reflection over its registered class: fields by name, the walk over
// the sub-objects its fields hold, and the class's display text.
#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/field.h"
#include "gnx/object.h"
#include "gnx/ptr.h"
#include "gnx/reference.h"
#include "gnx/string.h"

namespace gnx {
namespace {

constexpr uint32_t kMissingClassCode = 5001;
constexpr int32_t kWantOwning = 1;
constexpr int32_t kWantSoft = 2;
constexpr int32_t kWantEmpty = 4;
constexpr int32_t kWantEmbedded = 8;

// The kind of sub-object a field of that origin holds when the mask wants it; 0 when
// it holds none or is not wanted.
int32_t KindOf(CType::TOriginal origin, int32_t mask) {
  switch (origin) {
    case CType::kObject: return (mask & kWantEmbedded) ? 8 : 0;
    case CType::kReference: return (mask & kWantOwning) ? 1 : 0;
    case CType::kSoftReference: return (mask & kWantSoft) ? 2 : 0;
    default: return 0;
  }
}

}  // namespace

CAnyObject* CAnyObject::NewInstanceOfClass() const {
  CClass* c = GetClass();
  return c ? c->CreateInstance() : nullptr;
}

bool CAnyObject::GetInscription(CString& text) {
  CClass* c = GetClass();
  return c && c->GetInscription(text, this);
}

bool CAnyObject::SetInscription(const char16_t* text) {
  CClass* c = GetClass();
  return c && c->SetInscription(text, this);
}

bool CAnyObject::GetField(const CString& name, CPtr<CAnyObject>& value) {
  CClass* c = GetClass();
  CField* field = c ? c->GetField(name) : nullptr;
  return field && field->GetField(this, value);
}

bool CAnyObject::SetField(const CString& name, CAnyObject* value) {
  CClass* c = GetClass();
  CField* field = c ? c->GetField(name) : nullptr;
  return field && field->SetField(this, value);
}

bool CAnyObject::EnumSubObjects(TSubObjectIterator& it, void*& where, int32_t mask) {
  if (!it.m_Class) it.m_Class = GetClass();
  if (!it.m_Class)
    CClient::RaiseException(this, kMissingClassCode, u"CAnyObject::EnumReffs. Can't find meta class");
  // Field positions count from the start of the whole instance, not of this base part.
  auto* start = static_cast<uint8_t*>(dynamic_cast<void*>(this));
  while (it.m_Class) {
    int32_t count = static_cast<int32_t>(it.m_Class->GetFieldCount());
    while (it.m_Index < count - 1) {
      ++it.m_Index;
      CField* field = it.m_Class->GetFieldAt(static_cast<uint32_t>(it.m_Index));
      if (!field) continue;
      int32_t kind = KindOf(field->GetOriginal(), mask);
      if (!kind) continue;
      void* address = start + field->GetPosition();
      if (kind != 8 && !(mask & kWantEmpty) && !static_cast<CAbstractRef*>(address)->IsExist()) continue;
      it.m_Kind = kind;
      where = address;
      return true;
    }
    it.m_Class = it.m_Class->GetParent();
    it.m_Index = -1;
  }
  return false;
}

}  // namespace gnx
