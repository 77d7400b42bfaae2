// CQueryContext: one node of a query tree. A node holds an operation code and up to
// three operands; an operand is a constant value, a field name, a function or a nested
// node (an equation). Code builds trees by setting the operation and, for each operand
// it uses, the operand's kind and its reference; the definition language builds them
// from query text (a bracket opens a nested node whose owner is the enclosing one).
//
// Operands are addressed by an index from 0 to 2; every setter ignores an index outside
// that range, every getter answers 0 / null for it. The owner reference is soft: a
// nested node never keeps its enclosing node alive.
//
// This form holds the node's state, its construction and the accessors a builder needs
// (operation code, operand kinds, field names, nested nodes, owner). Evaluation,
// copying, constants, functions and the stored form come with query evaluation.
//
// Thread safety: none; a node belongs to the thread that builds or evaluates it.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/collection.h"
#include "gnx/member_table.h"
#include "gnx/object.h"
#include "gnx/reference.h"
#include "gnx/string.h"

namespace gnx {

// A function operand (aggregates and scalar functions of the query layer).
class CFunction;

class CQueryContext : public CAnyObject {
 public:
  // The operation of a node. Bit 28 marks the logical operations, bit 29 the
  // conditions, bit 30 the arithmetic ones, bit 31 the geographic ones, among which
  // bit 24 asks for an exact geometry test after the index pass.
  enum TOperationType : int32_t {
    opSelectAll = 0x00000000,
    opNot = 0x10000001,
    opOr = 0x10000002,
    opAnd = 0x10000003,
    opEqual = 0x20000004,
    opNotEqual = 0x20000005,
    opLess = 0x20000006,
    opLessEqual = 0x20000007,
    opAbove = 0x20000008,
    opAboveEqual = 0x20000009,
    opLike = 0x2000000A,
    opNotLike = 0x2000000B,
    opIn = 0x2000000C,
    opBetween = 0x2000000D,
    opAdd = 0x4000000E,
    opSubtract = 0x4000000F,
    opDivide = 0x40000010,
    opMultiply = 0x40000011,
    opIntersect = static_cast<int32_t>(0xA0000012),
    opInside = static_cast<int32_t>(0xA0000013),
    opOutside = static_cast<int32_t>(0xA0000014),
    opIntersectExact = static_cast<int32_t>(0xA1000015),
    opInsideExact = static_cast<int32_t>(0xA1000016),
    opOutsideExact = static_cast<int32_t>(0xA1000017),
  };
  // The kind of an operand: unused, a constant, a field name, a function, a nested
  // node.
  enum TOperandType : int32_t { otNone = 0, otConstant = 1, otField = 2, otFunction = 3, otEquation = 4 };
  static constexpr int32_t kOperandCount = 3;

  // Every reference empty, operation opSelectAll, every operand otNone.
  CQueryContext() = default;
  ~CQueryContext() override = default;

  TOperationType GetOperationType() const { return static_cast<TOperationType>(m_OperationType); }
  // Under a change guard on the node.
  void SetOperationType(TOperationType code);

  // otNone for an index outside 0..2.
  TOperandType GetOperandType(int32_t n) const;
  // Under a change guard; nothing for an index outside 0..2.
  void SetOperandType(int32_t n, TOperandType kind);

  // The field name of operand n; null when none is set or n is outside 0..2.
  CString* GetOperandField(int32_t n);
  // An empty name empties the reference; any other is written into the string the
  // reference holds (a new one when it holds none). Under a change guard.
  void SetOperandField(int32_t n, const CString& name);

  // The nested node of operand n; null when none is set or n is outside 0..2.
  CQueryContext* GetOperandEquation(int32_t n);
  // The reference refers to node (null empties it); the node is not copied. Under a
  // change guard.
  void SetOperandEquation(int32_t n, CQueryContext* node);

  // The node of which this node is an operand: the reference itself, which the
  // language assigns through. Test IsExist before reading: an empty reference makes a
  // new node when dereferenced.
  CSoftRef<CQueryContext>& GetOwner() { return m_Owner; }

 protected:
  GNX_MEMBERS(CQueryContext);

 private:
  int32_t* OperandTypeSlot(int32_t n);
  CRef<CString>* FieldSlot(int32_t n);
  CRef<CQueryContext>* EquationSlot(int32_t n);

  CSoftRef<CQueryContext> m_Owner;
  CRef<CAnyCollection> m_Result;
  CRef<CString> m_Query;
  int32_t m_OperationType = opSelectAll;
  int32_t m_OperandType1 = otNone;
  int32_t m_OperandType2 = otNone;
  int32_t m_OperandType3 = otNone;
  CRef<CAnyDomain> m_OperandConst1;
  CRef<CAnyDomain> m_OperandConst2;
  CRef<CAnyDomain> m_OperandConst3;
  CRef<CString> m_OperandField1;
  CRef<CString> m_OperandField2;
  CRef<CString> m_OperandField3;
  CRef<CQueryContext> m_OperandEquation1;
  CRef<CQueryContext> m_OperandEquation2;
  CRef<CQueryContext> m_OperandEquation3;
  CRef<CFunction> m_OperandFunction1;
  CRef<CFunction> m_OperandFunction2;
  CRef<CFunction> m_OperandFunction3;
  CRef<CQueryContext> m_HavingExpression;
  // Arrays of field references.
  CRef<CAnyArray> m_DistinctFields;
  CRef<CAnyArray> m_OrderFields;
  CRef<CAnyArray> m_GroupFields;
};

}  // namespace gnx
