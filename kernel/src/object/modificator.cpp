/*
 * Records changed objects in the current transaction through guards. Constructing a guard calls
 * the installed hook, which by default does nothing; DoSetModificated asks the transaction whether
 * the object must be recorded and keeps it in m_Object. The destructor then reports it, so the
 * transaction hears of the object once the guarded change is made, while Clear withdraws it. A
 * conflict rolls the current transaction back and throws.
 */
#include "gnx/modificator.h"

#include <atomic>
#include <string>

#include "gnx/heap.h"
#include "gnx/object.h"
#include "gnx/transaction_link.h"
#include "gnxsys/exception.h"
#include "heap/object_heap.h"

namespace gnx {
namespace {

std::atomic<CModificator::THook> g_Hook{&CModificator::DoSkipModificated};

ITransaction* CurrentTransaction() {
  ITransactionDirectory* directory = GetTransactionDirectory();
  return directory ? directory->GetCurTransaction() : nullptr;
}

// The do-while gives 0 its digit; 407 builds 7, 07, 407 by inserting at the front.
std::u16string Decimal(unsigned value) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value);
  return digits;
}

// The object that stands for object in a transaction: itself with its own block, else
// the object whose object block contains it. Null when nothing may be recorded.
CAnyObject* RecordedObjectFor(CAnyObject* object) {
  if (!object) return nullptr;
  constexpr uint16_t kNever = CAnyObject::kOnStack | CAnyObject::kNotSerializable;
  if (object->GetLocalFlags() & kNever) return nullptr;
  if (object->GetLocalFlags() & CAnyObject::kOwnBlock) return object;
  THeapBlock* block = object_heap::FindBlock(object);
  if (!block || !(block->flags & object_heap::kBlockObject)) return nullptr;
  auto* aggregate = static_cast<CAnyObject*>(object_heap::BlockStart(object));
  // An embedded object is recorded as the object that starts its block, so that object's own flag
  // is checked too.
  if (aggregate->GetLocalFlags() & CAnyObject::kNotSerializable) return nullptr;
  return aggregate;
}

[[noreturn]] void RaiseConflict(ITransaction* current, CAnyObject* object) {
  THeapBlock* block = object_heap::FindBlock(object);
  // Read before the rollback, so that the message names the transaction that held the object when
  // the conflict arose.
  uint8_t holding = block ? block->mark : 0;
  current->Rollback();
  ITransactionDirectory* directory = GetTransactionDirectory();
  ITransaction* holder = directory ? directory->GetTransaction(holding) : nullptr;
  std::u16string text = u"Transaction '";
  if (current->IsNamed() && current->GetNameText()) text += current->GetNameText();
  text += u"' (ID - " + Decimal(current->GetTransactionNumber()) + u") conflicts with transaction '";
  if (holder && holder->IsNamed() && holder->GetNameText()) text += holder->GetNameText();
  text += u"' (ID - " + Decimal(holding) + u")";
  throw gnxsys::CException(CModificator::kConflictCode, text.c_str());
}

}  // namespace

// m_Object is null before the hook runs, since the skipping hook leaves it as it is. If the hook
// throws, the destructor does not run and nothing is reported.
CModificator::CModificator(CAnyObject* object) : m_Object(nullptr) { SetModificated(object); }

CModificator::~CModificator() {
  if (!m_Object) return;
  if (ITransaction* current = CurrentTransaction()) current->AppendModified(m_Object);
  m_Object = nullptr;
}

void CModificator::SetModificated(CAnyObject* object) { g_Hook.load()(this, object); }

void CModificator::Clear() {
  if (!m_Object) return;
  if (ITransaction* current = CurrentTransaction()) current->ForgetModified(m_Object);
  m_Object = nullptr;
}

void CModificator::DoSkipModificated(CModificator*, CAnyObject*) {}

void CModificator::DoSetModificated(CModificator* guard, CAnyObject* object) {
  CAnyObject* recorded = RecordedObjectFor(object);
  if (!recorded || !guard) return;
  ITransaction* current = CurrentTransaction();
  if (!current || current->IsRollingBack()) return;
  switch (current->CheckModification(recorded)) {
    case ITransaction::kRecord:
      // A guard reused for a second object completes the first record before.
      if (guard->m_Object && guard->m_Object != recorded) current->AppendModified(guard->m_Object);
      guard->m_Object = recorded;
      return;
    case ITransaction::kConflict:
      RaiseConflict(current, recorded);
    default:
      return;
  }
}

CModificator::THook CModificator::SetHook(THook hook) {
  // Null restores the skipping hook, so g_Hook can be called without a check; the previous hook is
  // returned.
  return g_Hook.exchange(hook ? hook : &DoSkipModificated);
}

CModificator::THook CModificator::GetHook() { return g_Hook.load(); }

}  // namespace gnx
