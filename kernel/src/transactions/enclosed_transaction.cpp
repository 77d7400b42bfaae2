#include "gnx/enclosed_transaction.h"

#include "before_image.h"
#include "gnx/client.h"
#include "gnx/database_directory.h"
#include "gnx/heap.h"
#include "gnx/kernel_state.h"
#include "gnx/remote_database.h"
#include "untracked.h"

namespace gnx {
namespace {

void SetTrackNewObjects(bool on) {
  if (g_KernelState) g_KernelState->m_TrackNewObjects = on ? 1 : 0;
}

// The remote database a stored object lives in; null for a local or unstored one.
CRemoteDatabase* RemoteDatabaseOf(CAnyObject* object) {
  if (!(object->GetHeapFlags() & CHeap::kStored)) return nullptr;
  CDatabaseProxy* proxy = FindDatabaseProxy(object->GetObjectID()->GetBaseID());
  return proxy && proxy->IsRemote() ? static_cast<CRemoteDatabase*>(proxy) : nullptr;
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

// The images are the transaction's own streams: freed with it.
CEnclosedTransaction::~CEnclosedTransaction() { DropImages(); }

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
  // Locking transactions take an unmarked remote object's lock on its server first.
  if (GetType() == 1 && mark == 0)
    if (CRemoteDatabase* remote = RemoteDatabaseOf(object))
      if (!remote->LockObject(object)) return kConflict;
  TGuard guard(this);
  CPtr<CStream> image = TakeBeforeImage(object);
  if (!image) return kNothing;  // the object keeps no state an image could give back
  CAnyPtrArray* changed = MakeModifiedObjects();
  SetImage(changed->GetCount(), image);
  WriteMark(object, m_Inherited);
  changed->DoAppend(object);
  return kRecord;
}

bool CEnclosedTransaction::AppendModified(CAnyObject* object) {
  if (!IsInside()) return CTransaction::AppendModified(object);
  MarkBlock(object, m_Inherited);
  return true;
}

bool CEnclosedTransaction::AdoptModified(CAnyObject* object) {
  if (!IsInside()) return CTransaction::AdoptModified(object);
  CAnyPtrArray* changed = GetModifiedObjects();
  uint32_t index = changed ? IndexOf(changed, object) : 0;
  if (!changed || index >= changed->GetCount()) {
    // An object this transaction never changed goes on to the transaction that will
    // commit it, or its change would reach no store.
    return m_Enclosing->AdoptModified(object);
  }
  TGuard guard(this);
  SetImage(index, TakeBeforeImage(object));
  return true;
}

void CEnclosedTransaction::SetImage(uint32_t index, CStream* image) {
  TUntracked untracked;  // growing the list is the transaction's own work
  if (m_Images.GetCount() < index + 1) m_Images.Resize(index + 1);
  FreeImage(index);
  m_Images.DoSetInstance(index, image);
}

void CEnclosedTransaction::FreeImage(uint32_t index) {
  CPtr<CAnyObject> image(m_Images.DoGetInstance(index));
  if (!image) return;
  m_Images.DoSetInstance(index, nullptr);
  image.Remove();
}

void CEnclosedTransaction::Withdraw(uint32_t index) {
  if (index < m_Images.GetCount()) {
    FreeImage(index);
    m_Images.DoDelete(index);
  }
  GetModifiedObjects()->DoDelete(index);
}

void CEnclosedTransaction::ForgetModified(CAnyObject* object) {
  // Alone it records as a plain transaction does: the list holds only changes that
  // ended, so a guard cleared afterwards has nothing of its own there, and taking the
  // object out would drop an earlier real change of it from the commit.
  if (!IsInside()) return CTransaction::ForgetModified(object);
  CAnyPtrArray* changed = GetModifiedObjects();
  if (!changed) return;
  uint32_t index = IndexOf(changed, object);
  if (index >= changed->GetCount()) return;
  TGuard guard(this);
  Withdraw(index);
  UnlockInDatabase(object);
}

bool CEnclosedTransaction::HasObject(CAnyObject* object) {
  if (CTransaction::HasObject(object)) return true;
  return IsInside() && m_Enclosing->HasObject(object);
}

void CEnclosedTransaction::AppendNewObject(CAnyObject* object) {
  TGuard guard(this);
  object->SetLocalFlags(CAnyObject::kNewInEnclosed);
  TUntracked untracked;  // the list's own growth makes no new object of the transaction
  m_Created.DoAppend(object);
}

void CEnclosedTransaction::ClearNewObjects() {
  TGuard guard(this);
  for (uint32_t i = 0; i < m_Created.GetCount(); ++i)
    if (CAnyObject* object = m_Created.DoGetInstance(i)) object->ClearLocalFlags(CAnyObject::kNewInEnclosed);
  m_Created.Clear();
}

void CEnclosedTransaction::DropImages() {
  for (uint32_t i = 0; i < m_Images.GetCount(); ++i) FreeImage(i);
  m_Images.Clear();
}

bool CEnclosedTransaction::DoCommit() {
  if (!IsInside()) {
    DropImages();
    bool result = CTransaction::DoCommit();
    ClearNewObjects();
    return result;
  }
  CPtr<CTransaction> hold(this);
  if (CAnyPtrArray* changed = GetModifiedObjects()) {
    for (uint32_t i = 0; i < changed->GetCount(); ++i) {
      CAnyObject* object = changed->DoGetInstance(i);
      TGuard guard(this);
      if (object) m_Enclosing->AdoptModified(object);
      if (i < m_Images.GetCount()) FreeImage(i);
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
    if (CAnyPtrArray* changed = GetModifiedObjects()) {
      for (uint32_t i = 0; i < changed->GetCount(); ++i) {
        CAnyObject* object = changed->DoGetInstance(i);
        auto* image = i < m_Images.GetCount() ? static_cast<CStream*>(m_Images.DoGetInstance(i)) : nullptr;
        RestoreBeforeImage(image, object);
        if (object && !m_Enclosing->HasObject(object)) object->Unmodify();
        if (i < m_Images.GetCount()) FreeImage(i);
      }
      changed->Clear();
    }
    DropImages();
    ClearNewObjects();
  }
  if (CClient* client = GetClient()) client->CollectGarbage();
}

}  // namespace gnx
