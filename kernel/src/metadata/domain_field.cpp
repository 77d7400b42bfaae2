/*
 * Treats the object itself as the field's value, so no position is added to its address. Reading
 * hands out the object, and writing passes the new value to its SetValue. The 64-bit forms carry
 * an address instead of a number.
 */
#include "gnx/domain_field.h"

namespace gnx {

CType::TOriginal CDomainField::GetOriginal() { return StoredOriginal(); }

bool CDomainField::DoGetField(CAnyObject* object, CAnyPtr& value) {
  value.DoSetInstance(object);
  return true;
}

bool CDomainField::DoSetField(CAnyObject* object, CAnyObject* value) {
  auto* target = dynamic_cast<CAnyDomain*>(object);
  auto* source = dynamic_cast<CAnyDomain*>(value);
  if (!target || !source) return false;
  target->SetValue(source);
  return true;
}

bool CDomainField::GetField(CAnyObject* object, int64_t& value) {
  static_assert(sizeof(void*) <= sizeof(int64_t), "addresses travel whole in 64 bits");
  value = static_cast<int64_t>(reinterpret_cast<intptr_t>(object));
  return true;
}

bool CDomainField::SetField(CAnyObject* object, int64_t value) {
  if (GetType()->GetOriginal() != CType::kValueObject) return false;
  // The number must be 0 or the address of a live CAnyObject, as GetField gives it; 0 becomes null
  // and DoSetField answers false.
  auto* source = reinterpret_cast<CAnyObject*>(static_cast<intptr_t>(value));
  return DoSetField(object, source);
}

CAnyObject* CDomainField::Clone(CAnyObject* target) {
  if (target == this) return this;
  // The base would make a plain CField here.
  if (!target) {
    CDomainField* fresh = new CDomainField;
    MergeInto(fresh);
    return fresh;
  }
  return CField::Clone(target);
}

}  // namespace gnx
