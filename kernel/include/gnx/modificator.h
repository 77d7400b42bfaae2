// CModificator: the change guard built on an object before every change of it that may
// be persistent, and destroyed after the change.
//
// The guard joins the object (or, for an embedded object, its aggregate) to the
// current transaction, which commits or rolls it back, and it detects two transactions
// changing the same object: the current transaction is then rolled back and a
// gnxsys::CException with code 5006 is thrown (nothing is logged). Stack objects and
// objects marked not serializable are never recorded.
//
// One process-wide change hook decides what a guard does: DoSkipModificated (the value
// at load, while no transaction is current) or DoSetModificated (records). Transactions
// switch it as they become current and stop being current. A guard is always a local.
#pragma once

#include <cstdint>

namespace gnx {

class CAnyObject;

class CModificator {
 public:
  using THook = void (*)(CModificator* guard, CAnyObject* object);

  static constexpr int32_t kConflictCode = 5006;

  explicit CModificator(CAnyObject* object = nullptr);
  // Completes the record of the recorded object in the current transaction.
  ~CModificator();
  CModificator(const CModificator&) = delete;
  CModificator& operator=(const CModificator&) = delete;

  // Runs the change hook with this guard and the object.
  void SetModificated(CAnyObject* object);
  // Withdraws the recorded object from the current transaction and forgets it.
  void Clear();

  // The object this guard recorded, null when none.
  CAnyObject* GetRecorded() const { return m_Object; }

  static void DoSkipModificated(CModificator* guard, CAnyObject* object);
  static void DoSetModificated(CModificator* guard, CAnyObject* object);

  // The change hook; SetHook returns the previous value.
  static THook SetHook(THook hook);
  static THook GetHook();

 private:
  CAnyObject* m_Object;
};

}  // namespace gnx
