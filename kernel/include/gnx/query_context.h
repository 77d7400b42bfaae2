// CQueryContext: one node of a query tree, the one query vocabulary of the system. A
// node holds an operation code and up to three operands; an operand is a constant
// value, a field name (or a dotted path: a reference field, ".", a field of the
// referenced class), a function or a nested node (an equation). Code builds trees by
// setting the operation and, for each operand it uses, the operand's kind and its
// reference; the definition language builds them from query text (a bracket opens a
// nested node whose owner is the enclosing one). The geographic codes are carried and
// routed like any condition; the geographic library's own node answers them.
//
// Operands are addressed by an index from 0 to 2; every setter ignores an index outside
// that range, every getter answers 0 / null for it. Setters run under a change guard on
// the node. Constants, field-name strings, nested nodes and functions given to setters
// are referred to, not copied, and a copy of a node shares them (only the query text
// is copied). The owner reference is soft: a nested node never keeps its enclosing
// node alive.
//
// The record scans (ProcessEqual ... ProcessIn) only add bits: the matches of every
// record are ORed into the given bitset. Texts compare without regard to case and an
// absent value counts as above every value (CField::CompareField).
//
// Stored form, 168 bytes with every reference in its 8-byte form: m_Owner, m_Result,
// m_Query; the operation code and the three operand kinds (32 bits each); the sixteen
// references from m_OperandConst1 to m_GroupFields in declaration order.
//
// Thread safety: none; a node belongs to the thread that builds or evaluates it.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/collection.h"
#include "gnx/member_table.h"
#include "gnx/object.h"
#include "gnx/reference.h"
#include "gnx/sort.h"
#include "gnx/string.h"

namespace gnx {

class CAnyDomain;
class CAnyIndex;
class CClass;
class CField;
class CFilter;
template <class T>
class CDictionary;
class CFunction;
class CTable;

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
  // A shallow copy: every reference set in other refers to the same object here (one
  // empty in other leaves this node's as it was); the query text is copied into this
  // node's own string; the code and the kinds are copied.
  CQueryContext(const CQueryContext& other);
  CQueryContext& operator=(const CQueryContext& other);
  ~CQueryContext() override = default;

  bool ObjectToBuffer(CStream* stream) override;
  // False when the stream ends before the 168 bytes.
  bool ObjectFromBuffer(CStream* stream) override;
  // 188 (a reservation hint).
  uint32_t GetPreferredSize() override;

  // Code 0, every kind 0, every constant, field, nested-node and function reference
  // emptied; owner, result, query text, having node and field lists stay.
  void Clear();
  // Nothing.
  void Optimize() {}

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

  // The constant of operand n; null when none is set or n is outside 0..2.
  CAnyDomain* GetOperandConst(int32_t n);
  // The reference refers to value (null empties it). Under a change guard.
  void SetOperandConst(int32_t n, CAnyDomain* value);
  // The function of operand n; null when none is set or n is outside 0..2.
  CFunction* GetOperandFunction(int32_t n);
  void SetOperandFunction(int32_t n, CFunction* function);

  // The outcome of the last evaluation; an empty in-memory pointer array is made when
  // there is none.
  CAnyCollection* GetResult();
  // The result refers to result (null empties it).
  void SetResult(CAnyCollection* result);
  void ResetResult() { SetResult(nullptr); }

  // The first field of the list whose name equals name, case counting; null when none.
  CField* FindGroupField(const char16_t* name);
  CField* FindOrderField(const char16_t* name);
  CField* FindDistinctField(const char16_t* name);

  // --- evaluation ---
  // Evaluates the tree under this node over table into result: a CBitset that gets the
  // selected records' bits ORed into the bits it holds, or a collection that gets the
  // selected records appended (built as records of cls through the field dictionary
  // when cls is given and differs from the table's class), in ascending position. The
  // result caches of the whole tree are emptied first, so every evaluation reads the
  // table as it is. Operand 1 of AND and OR is evaluated before operand 0. NOT delivers
  // the complement of its operand's selection. False, result untouched, for a code that
  // selects nothing, operands of the wrong kinds or a failing sub-node.
  virtual bool Process(CTable* table, TSort sort, CAnyObject* result, CClass* cls, bool negate,
                       CDictionary<CField>* fields);
  // One condition into the filter's bits: through the index of operand 0's field when
  // the table has one, else by scanning. NOT LIKE is the complement of the LIKE scan,
  // ORed in.
  virtual bool ProcessCondition(CTable* table, CFilter* filter, TSort sort, bool negate);
  // Lets index answer this condition into the filter; refine comes back true when the
  // records must still be scanned. A LIKE pattern is normalised in place ("**", "?*"
  // and "*?" become "*"); one without wildcards turns the node into an equality for
  // good; the index's prefix answer is final only for a prefix followed by one "*",
  // otherwise its candidates are each tested against the whole pattern.
  virtual void ProcessForIndex(CAnyIndex* index, CFilter* filter, TSort sort, bool& refine);

  // A join's pair test: opEqual through ProcessJoinEqual, false for every other code.
  virtual bool ProcessJoinCondition(CTable* table, CAnyObject& value1, CField& field1, CAnyObject& value2,
                                    CField& field2);
  // Plain texts equal without regard to case, other values by their comparison.
  virtual bool ProcessJoinEqual(CTable* table, CAnyObject& value1, CField& field1, CAnyObject& value2,
                                CField& field2);

  // The node of which this node is an operand: the reference itself, which the
  // language assigns through. Test IsExist before reading: an empty reference makes a
  // new node when dereferenced.
  CSoftRef<CQueryContext>& GetOwner() { return m_Owner; }

 protected:
  // The record scans of a condition over table: every record that matches the node's
  // operand 0 against the constant c sets its bit in bits (a CBitset); the bits set
  // before stay. False, nothing selected, when bits is no bitset, table is null, or
  // operand 0 names no field of the table. sort is passed on and not used.
  // Equal: with a nested node, its arithmetic value compared as numbers; with a
  // function, its value; a value field through its comparison; a reference field
  // (no path) matches when c is null and the field holds nothing.
  bool ProcessEqual(CTable* table, CAnyObject* c, CAnyObject* bits);
  // A value field compares unequal; a reference field holds something while c is null.
  bool ProcessNotEqual(CTable* table, CAnyObject* c, CAnyObject* bits, TSort sort);
  // v < c (v <= c when inclusive) and v > c (v >= c): a value field, a function's value
  // or a nested node's arithmetic value.
  bool ProcessLess(CTable* table, CAnyObject* c, CAnyObject* bits, TSort sort, bool inclusive);
  bool ProcessAbove(CTable* table, CAnyObject* c, CAnyObject* bits, TSort sort, bool inclusive);
  // The value's text (a string's own, else its inscription) matches the wildcard
  // pattern ("*" any run, "?" one character). Without caseSensitive the pattern (the
  // node's own constant) is lower-cased in place and so is each text. With indexUsed a
  // record already selected stays selected untested.
  bool ProcessLike(CTable* table, CAnyObject* pattern, CAnyObject* bits, TSort sort, bool caseSensitive,
                   bool indexUsed);
  // low < v < high, both bounds excluded; negate is not applied.
  bool ProcessBetween(CTable* table, CAnyObject* low, CAnyDomain* high, CAnyObject* bits, TSort sort, bool negate);
  // The collection operand 0 holds has an element equal to c (a text compared with the
  // element's inscription, without regard to case); negate is not applied.
  bool ProcessIn(CTable* table, CAnyObject* c, CAnyObject* bits, TSort sort, bool negate);

  // Every bit of bits (a CBitset) set.
  bool ProcessSelectAll(CTable* table, CAnyObject* bits, TSort sort);
  // Delivers the filter's selection over table to result (see Process); a bitset result
  // also renews this node's result cache.
  void ProcessResult(CAnyObject* result, CClass* cls, CTable* table, CFilter* filter, CDictionary<CField>* fields);
  // The record of class cls built from a selected record (into target, or a new
  // instance); null when the record yields none (aggregates over group fields: only
  // the last record of a run of equal group values yields one).
  CAnyObject* ProcessRecord(CTable* table, CAnyObject* record, CAnyObject* target, CClass* cls, uint32_t position,
                            CDictionary<CField>* fields);

  GNX_MEMBERS(CQueryContext);

 private:
  // A table evaluates a query over its top owner for a subtable's selection, then
  // delivers only the subtable's records.
  friend class CTable;

  // Process without emptying the caches: the sub-nodes of one evaluation.
  bool Evaluate(CTable* table, TSort sort, CAnyObject* result, CClass* cls, bool negate,
                CDictionary<CField>* fields);
  // Empties the result cache of this node and of every nested node.
  void ResetResults();

  int32_t* OperandTypeSlot(int32_t n);
  CRef<CString>* FieldSlot(int32_t n);
  CRef<CQueryContext>* EquationSlot(int32_t n);
  CRef<CAnyDomain>* ConstSlot(int32_t n);
  CRef<CFunction>* FunctionSlot(int32_t n);
  // Every reference in stored order (after the first three).
  CAnyRef* StoredRef(int32_t i);

 protected:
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
