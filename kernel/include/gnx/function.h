// The function classes of the query layer: CFunction, a function of a parsed query (an
// operand of kind function); CAggregateFunction, a function over one field of the
// selected records with a running result; CAggregateField, a field of a query's result
// table that stands for an aggregate.
//
// The kernel provides the frame only: its function's Execute computes nothing (null)
// and its aggregate's ResetResult does nothing, so a result class with an aggregate
// field and no group fields yields only the record at position 0. No aggregate (COUNT,
// AVG ...) is built in.
//
// Thread safety: none; functions belong to the thread that evaluates the query.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/field.h"
#include "gnx/member_table.h"
#include "gnx/method.h"
#include "gnx/ptr.h"

namespace gnx {

class CQueryContext;

class CFunction : public CMethod {
 public:
  CFunction() = default;
  ~CFunction() override = default;

  // The function's parameters (an aggregate's one field).
  CAnyArray* GetParameters() { return &m_Parameters; }

  // The function's value for record; node is the calling query node (null from the
  // result-record building without group fields), target the result record being
  // built or null. The kernel's function answers null.
  virtual CAnyObject* Execute(CQueryContext* node, CAnyObject* record, CAnyObject* target);

 protected:
  GNX_MEMBERS(CFunction);

  CAnyArray m_Parameters;
};

class CAggregateFunction : public CFunction {
 public:
  CAggregateFunction() = default;
  ~CAggregateFunction() override = default;

  // The aggregated field and its position: the only parameter, then CreateResult.
  void SetField(CField* field, uint32_t index);
  CField* GetField() const { return m_Field.Get(); }
  uint32_t GetFieldIndex() const { return m_FieldIndex; }

  // An integer result for a field of an integer type, a float for a floating one;
  // any other field leaves the result as it is.
  virtual void CreateResult();
  // The running result (made first when there is none); null when the field's type
  // gives none.
  virtual CAnyDomain* GetResultValue();
  // Nothing: the kernel accumulates nothing.
  virtual void ResetResult();

 protected:
  GNX_MEMBERS(CAggregateFunction);

 private:
  uint32_t m_FieldIndex = 0;
  CPtr<CField> m_Field;
  CPtr<CAnyDomain> m_Result;
};

class CAggregateField : public CField {
 public:
  CAggregateField() = default;
  ~CAggregateField() override = default;

  CAggregateFunction* GetFunction() const { return m_Function.Get(); }
  void SetFunction(CAggregateFunction* function) { m_Function = function; }

  // target == this: this; null: a new aggregate field. An aggregate target takes the
  // same function and source field; then the field's metadata is copied.
  CAnyObject* Clone(CAnyObject* target) override;
  // Through the field's value read and write (DoGetField / DoSetField).
  bool GetField(CAnyObject* object, CAnyPtr& value) override;
  bool GetFieldEx(CAnyObject* object, CAnyPtr& value) override { return GetField(object, value); }
  bool SetField(CAnyObject* object, CAnyObject* value) override;
  // The stored origin as it is.
  CType::TOriginal GetOriginal() override;
  // An aggregate field has no 64-bit access: false.
  virtual bool GetField(CAnyObject* object, int64_t& value);
  virtual bool SetField(CAnyObject* object, int64_t value);

 protected:
  GNX_MEMBERS(CAggregateField);

 private:
  CPtr<CAggregateFunction> m_Function;
  // Carried along by Clone; nothing else reads or sets it.
  CPtr<CField> m_SourceField;
};

}  // namespace gnx
