#include "gnx/enclosed_transaction.h"

#include "before_image.h"
#include "gnx/client.h"
#include "gnx/kernel_state.h"

namespace gnx {
namespace {

void SetTrackNewObjects(bool on) {
  if (g_KernelState) g_KernelState->m_TrackNewObjects = on ? 1 : 0;
}

}  // namespace

// Raised around the transaction's own copying and list work: changes it causes itself
// are not recorded.
class CEnclosedTransaction::TGuard {
 public:
  explicit TGuard(CEnclosedTransaction* t) : m_T(t) { ++m_T->m_Guard; }
  ~TGuard() { --m_T->m_Guard; }
  TGuard(const TGuard&) = delete;
  TGuard& operator=(const TGuard&) = delete;

 private:
  CEnclosedTransaction* m_T;
};

CEnclosedTransaction::CEnclosedTransaction(const char16_t* name, CAnyObject* owner)
    : CNamedTransaction(name, owner), m_Enclosing(nullptr), m_Inherited(0), m_Inside(0), m_Guard(0) {}

CEnclosedTransaction::~CEnclosedTransaction() = default;

void CEnclosedTransaction::Begin() {
  CClient* client = GetClient();
  CTransaction* current = client ? client->GetCurTransaction() : nullptr;
  if (current != this) {
    m_Enclosing = current;
    if (current) {
      m_Inherited = current->IsEnclosed()
                        ? static_cast<CEnclosedTransaction*>(current)->m_Inherited
                        : current->GetIdentifier();
      if (m_Inherited == 0) m_Inherited = current->GetIdentifier();
      SetTrackNewObjects(true);
      SetType(current->GetType());
      m_Inside = 1;
    } else {
      m_Inside = 0;
    }
  }
  CTransaction::Begin();
}

void CEnclosedTransaction::End() {
  CTransaction::End();
  if (!m_Inside) return;
  CClient* client = GetClient();
  CTransaction* now = client ? client->GetCurTransaction() : nullptr;
  bool nowInside = now && now->IsEnclosed() && static_cast<CEnclosedTransaction*>(now)->IsInside();
  if (!nowInside) SetTrackNewObjects(false);
}

int CEnclosedTransaction::CheckModification(CAnyObject* object) {
  if (!IsInside()) return CTransaction::CheckModification(object);
  if (m_Guard != 0 || (object->GetLocalFlags() & CAnyObject::kNewInEnclosed)) return kNothing;
  uint8_t mark = MarkOf(object);
  if (mark > kDefaultIdentifier && mark != m_Inherited) return kConflict;
  if (CTransaction::HasObject(object)) return kNothing;
  // A remote database would be asked for its lock here (type 1); there are none yet.
  TGuard guard(this);
  std::unique_ptr<CBeforeImage> image = CBeforeImage::Take(object);
  if (!image) return kNothing;  // the object keeps no state an image could give back
  CObjectList* changed = MakeModifiedObjects();
  uint32_t index = changed->GetCount();
  if (m_Images.size() < index + 1) m_Images.resize(index + 1);
  m_Images[index] = std::move(image);
  WriteMark(object, m_Inherited);
  changed->Append(object);
  return kRecord;
}

bool CEnclosedTransaction::AppendModified(CAnyObject* object) {
  if (!IsInside()) return CTransaction::AppendModified(object);
  MarkBlock(object, m_Inherited);
  return true;
}

bool CEnclosedTransaction::AdoptModified(CAnyObject* object) {
  if (!IsInside()) return CTransaction::AdoptModified(object);
  CObjectList* changed = GetModifiedObjects();
  int32_t index = changed ? changed->Find(object) : CObjectList::kNotFound;
  if (index == CObjectList::kNotFound) {
    // An object this transaction never changed goes on to the transaction that will
    // commit it, or its change would reach no store.
    return m_Enclosing->AdoptModified(object);
  }
  TGuard guard(this);
  std::unique_ptr<CBeforeImage> image = CBeforeImage::Take(object);
  if (static_cast<size_t>(index) >= m_Images.size()) m_Images.resize(index + 1);
  m_Images[index] = std::move(image);
  return true;
}

void CEnclosedTransaction::Withdraw(int32_t index) {
  CObjectList* changed = GetModifiedObjects();
  if (static_cast<size_t>(index) < m_Images.size()) m_Images.erase(m_Images.begin() + index);
  changed->DeleteAt(static_cast<uint32_t>(index));
}

void CEnclosedTransaction::ForgetModified(CAnyObject* object) {
  CObjectList* changed = GetModifiedObjects();
  int32_t index = changed ? changed->Find(object) : CObjectList::kNotFound;
  if (index == CObjectList::kNotFound) return;
  TGuard guard(this);
  Withdraw(index);
  // The object's database would unlock it here; there are no remote databases yet.
}

bool CEnclosedTransaction::HasObject(CAnyObject* object) {
  if (CTransaction::HasObject(object)) return true;
  return IsInside() && m_Enclosing->HasObject(object);
}

void CEnclosedTransaction::AppendNewObject(CAnyObject* object) {
  TGuard guard(this);
  object->SetLocalFlags(CAnyObject::kNewInEnclosed);
  m_Created.Append(object);
}

void CEnclosedTransaction::ClearNewObjects() {
  TGuard guard(this);
  for (uint32_t i = 0; i < m_Created.GetCount(); ++i)
    if (CAnyObject* object = m_Created.GetAt(i)) object->ClearLocalFlags(CAnyObject::kNewInEnclosed);
  m_Created.Clear();
}

void CEnclosedTransaction::DropImages() { m_Images.clear(); }

bool CEnclosedTransaction::DoCommit() {
  if (!IsInside()) {
    DropImages();
    bool result = CTransaction::DoCommit();
    ClearNewObjects();
    return result;
  }
  CPtr<CTransaction> hold(this);
  if (CObjectList* changed = GetModifiedObjects()) {
    for (uint32_t i = 0; i < changed->GetCount(); ++i) {
      CAnyObject* object = changed->GetAt(i);
      TGuard guard(this);
      if (object) m_Enclosing->AdoptModified(object);
      if (i < m_Images.size()) m_Images[i].reset();
    }
    changed->Clear();
  }
  DropImages();
  ClearNewObjects();
  return true;
}

void CEnclosedTransaction::DoRollback() {
  if (!IsInside()) {
    DropImages();
    CTransaction::DoRollback();
    ClearNewObjects();
    return;
  }
  CPtr<CTransaction> hold(this);
  {
    TGuard guard(this);
    if (CObjectList* changed = GetModifiedObjects()) {
      for (uint32_t i = 0; i < changed->GetCount(); ++i) {
        CAnyObject* object = changed->GetAt(i);
        if (object && i < m_Images.size() && m_Images[i]) m_Images[i]->RestoreInto(object);
        if (object && !m_Enclosing->HasObject(object)) object->Unmodify();
        if (i < m_Images.size()) m_Images[i].reset();
      }
      changed->Clear();
    }
    DropImages();
    ClearNewObjects();
  }
  if (CClient* client = GetClient()) client->CollectGarbage();
}

}  // namespace gnx
