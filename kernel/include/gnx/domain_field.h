// CDomainField: the field of a class whose instances are themselves values: reading it
// yields the instance, writing it sets the instance's value. It has no place of its own
// (position and size stay 0) and answers its stored origin as is.
#pragma once

#include <cstdint>

#include "gnx/field.h"

namespace gnx {

class CDomainField : public CField {
 public:
  CDomainField() = default;
  ~CDomainField() override = default;

  uint32_t GetSize() override { return 0; }
  bool GetField(CAnyObject* object, CAnyPtr& value) override { return DoGetField(object, value); }
  bool GetFieldEx(CAnyObject* object, CAnyPtr& value) override { return GetField(object, value); }
  bool SetField(CAnyObject* object, CAnyObject* value) override { return DoSetField(object, value); }
  CType::TOriginal GetOriginal() override;
  // value points at object itself; true.
  bool DoGetField(CAnyObject* object, CAnyPtr& value) override;
  // object takes value with its SetValue; false when either is not a value.
  bool DoSetField(CAnyObject* object, CAnyObject* value) override;
  // The object's address as a number (whole, pointer-sized here); true.
  virtual bool GetField(CAnyObject* object, int64_t& value);
  // For a value-object type: value is the address of a value object that object takes;
  // false otherwise.
  virtual bool SetField(CAnyObject* object, int64_t value);
  using CField::GetField;
  using CField::SetField;

  CAnyObject* Clone(CAnyObject* target) override;

 protected:
  bool KeepsOwnLayout() const override { return true; }
};

}  // namespace gnx
