// The record scans of a condition node: the frame every scan shares (operand 0's field
// or field path, function or nested node; a working copy of the bits; the matches ORed
// in at the end), the comparison rules, and the arithmetic value of a nested node.
#include <cstddef>
#include <memory>
#include <string>
#include <typeinfo>

#include "gnx/array.h"

#include "gnx/bitset.h"
#include "gnx/class.h"
#include "gnx/field.h"
#include "gnx/float.h"
#include "gnx/function.h"
#include "gnx/integer.h"
#include "gnx/kernel_state.h"
#include "gnx/kernel_thread.h"
#include "gnx/query_context.h"
#include "gnx/regex.h"
#include "gnx/registry_host.h"
#include "gnx/server.h"
#include "gnx/table.h"
#include "gnx/type.h"
#include "gnxsys/string.h"
#include "metadata/field_reads.h"

namespace gnx {

// ---------------------------------------------------------------- table helpers

bool CTable::ResolveFieldPath(const CString& path, CField*& outer, CField*& inner) {
  RequireKernelThread(u"internal.gnx.CTable.ResolveFieldPath.foreign_thread");
  outer = inner = nullptr;
  const char16_t* units = path.GetBuffer();
  uint32_t dot = 0;
  while (dot < path.GetLength() && units[dot] != u'.') ++dot;
  if (dot >= path.GetLength()) return false;
  CString first = path.Left(dot);
  CString second = path.Mid(dot + 1, path.GetLength() - dot - 1);
  outer = GetField(first.GetBuffer());
  if (!outer) return false;
  // The referenced class: the type's first argument (a reference of a class), else the
  // type itself.
  CType* type = outer->GetType();
  CType* named = type->GetArgumentCount() > 0 && type->GetArgument(0) ? type->GetArgument(0) : type;
  const CString& className = named->GetNameText();
  CClass* referenced = nullptr;
  if (CServer* server = g_KernelState ? g_KernelState->GetServer() : nullptr)
    referenced = server->FindClass(className, true);
  if (!referenced)
    if (IClassRegistryHost* host = GetClassRegistryHost()) referenced = host->FindClass(className);
  inner = referenced ? referenced->GetField(second) : nullptr;
  return inner != nullptr;
}

namespace {

// The number a value's inscription reads as.
bool NumberOf(CAnyObject* value, double& number) {
  if (!value) return false;
  CString text;
  if (!value->GetInscription(text)) return false;
  number = CString::Convert(text.GetBuffer(), 10);
  return true;
}

}  // namespace

CFloat* CTable::EvaluateArithmetic(CQueryContext* node, CAnyObject* record, CTable* table) {
  if (!node || !table) return nullptr;
  double operands[2] = {0, 0};
  for (int32_t n = 0; n < 2; ++n) {
    switch (node->GetOperandType(n)) {
      case CQueryContext::otField: {
        CString* name = node->GetOperandField(n);
        CField* field = name ? table->GetField(name->GetBuffer()) : nullptr;
        CAnyPtr value;
        if (!field || !field->GetFieldEx(record, value) || !NumberOf(value.DoGetInstance(), operands[n]))
          return nullptr;
        break;
      }
      case CQueryContext::otConstant:
        if (!NumberOf(node->GetOperandConst(n), operands[n])) return nullptr;
        break;
      case CQueryContext::otEquation: {
        std::unique_ptr<CFloat> inner(EvaluateArithmetic(node->GetOperandEquation(n), record, table));
        if (!inner) return nullptr;
        operands[n] = inner->GetValue();
        break;
      }
      default:
        // No value to take (an unused or a function operand): the record does not match.
        return nullptr;
    }
  }
  auto* result = new CFloat;
  switch (node->GetOperationType()) {
    case CQueryContext::opAdd: result->SetValue(operands[0] + operands[1]); break;
    case CQueryContext::opSubtract: result->SetValue(operands[0] - operands[1]); break;
    case CQueryContext::opDivide: result->SetValue(operands[0] / operands[1]); break;
    case CQueryContext::opMultiply: result->SetValue(operands[0] * operands[1]); break;
    default: break;
  }
  return result;
}

// ---------------------------------------------------------------- the frame

namespace {

struct TOperand {
  CField* m_Field = nullptr;  // the table's field, or the reference field of a path
  CField* m_Inner = nullptr;  // the referenced class's field of a path
  CFunction* m_Function = nullptr;
  CQueryContext* m_Equation = nullptr;
  // Whether the compared field holds a value (a domain type), told once by Resolve: the
  // type test reads class names, and a scan asks it for every record.
  bool m_ValueField = false;
  // A plain field's reads where its values lie (kNone for any other operand).
  field_reads::TInPlace m_InPlace;
  // The field whose value is compared.
  CField* Compared() const { return m_Inner ? m_Inner : m_Field; }
  bool IsValueField() const { return m_ValueField; }
};

// Operand 0 of node over table; false when it names no field (or a path whose parts
// name none) and has no function or nested node.
bool Resolve(CQueryContext* node, CTable* table, TOperand& op) {
  op.m_Function = node->GetOperandFunction(0);
  op.m_Equation = node->GetOperandEquation(0);
  CString* name = node->GetOperandField(0);
  if (name && !name->IsEmpty()) {
    if (CString::IsExist(*name, u'.')) {
      if (!table->ResolveFieldPath(*name, op.m_Field, op.m_Inner)) return false;
    } else if (!(op.m_Field = table->GetField(name->GetBuffer()))) {
      return false;
    }
  }
  op.m_ValueField = op.Compared() && op.Compared()->GetType()->IsDomain();
  if (op.m_Field && !op.m_Inner && !op.m_Function && !op.m_Equation) op.m_InPlace = field_reads::TInPlace(op.m_Field);
  return op.m_Field || op.m_Function || op.m_Equation;
}

// Values of different kinds are not compared (their comparisons read each other as
// their own kind): numbers with numbers, texts with texts, anything else with its kind.
bool Comparable(CAnyDomain* a, CAnyDomain* b) {
  if (typeid(*a) == typeid(*b)) return true;  // what every kind below says of one type
  bool aNumber = dynamic_cast<CInteger*>(a) || dynamic_cast<CFloat*>(a);
  bool bNumber = dynamic_cast<CInteger*>(b) || dynamic_cast<CFloat*>(b);
  if (aNumber || bNumber) return aNumber && bNumber;
  bool aText = dynamic_cast<CString*>(a) != nullptr, bText = dynamic_cast<CString*>(b) != nullptr;
  if (aText || bText) return aText && bText;
  return typeid(*a) == typeid(*b);
}

// The value of operand 0's field in record (through the path's object); false when it
// cannot be read.
bool ReadValue(const TOperand& op, CAnyObject* record, CAnyPtr& value) {
  if (!op.m_Field) return false;
  if (op.m_Inner) {
    CAnyPtr object;
    if (!op.m_Field->GetField(record, object) || !object.IsExist()) return false;
    return op.m_Inner->GetFieldEx(object.DoGetInstance(), value) && value.IsExist();
  }
  return op.m_Field->GetFieldEx(record, value) && value.IsExist();
}

// object as a value, or null: the cast of a class is remembered per thread, since a
// scan casts every record's value and the cast walks the class tree by type names.
CAnyDomain* AsDomain(CAnyObject* object) {
  if (!object) return nullptr;
  struct TCast {
    const std::type_info* type = nullptr;
    bool found = false;
    std::ptrdiff_t offset = 0;
  };
  thread_local TCast last;
  const std::type_info* type = &typeid(*object);
  if (type != last.type) {
    auto* domain = dynamic_cast<CAnyDomain*>(object);
    last.found = domain != nullptr;
    last.offset = domain ? reinterpret_cast<char*>(domain) - reinterpret_cast<char*>(object) : 0;
    last.type = type;
  }
  return last.found ? reinterpret_cast<CAnyDomain*>(reinterpret_cast<char*>(object) + last.offset) : nullptr;
}

// c against a value read (null when none was): the comparison rules of FieldCompare.
bool ValueCompare(CAnyObject* read, CAnyDomain* c, int32_t& cmp) {
  if (!read) {
    cmp = c ? -1 : 0;
    return true;
  }
  if (!c) {
    cmp = 1;
    return true;
  }
  // Two plain integers, a scan's commonest comparison: CInteger::Compare's rule at once.
  if (typeid(*read) == typeid(CInteger) && typeid(*c) == typeid(CInteger)) {
    const int64_t mine = static_cast<CInteger*>(c)->GetValue();
    const int64_t theirs = static_cast<CInteger*>(read)->GetValue();
    cmp = mine == theirs ? 0 : mine > theirs ? 1 : -1;
    return true;
  }
  if (typeid(*read) == typeid(CString) && typeid(*c) == typeid(CString)) {
    cmp = static_cast<CString*>(c)->CString::Compare(static_cast<CString*>(read));
    return true;
  }
  auto* value = AsDomain(read);
  if (!value || !Comparable(c, value)) return false;
  cmp = c->Compare(value);
  return true;
}

// The integer comparison of CInteger::Compare: c against a stored number.
int32_t IntegerCompare(const CInteger* c, int64_t stored) {
  const int64_t mine = c->GetValue();
  return mine == stored ? 0 : mine > stored ? 1 : -1;
}

// ValueCompare of a value read in place, which nothing holds: a comparison of other
// than two plain integers or two texts may run code that could let it go, so for
// those it is held while they run.
bool InPlaceCompare(CAnyObject* read, CAnyDomain* c, int32_t& cmp) {
  if (read && c &&
      !(typeid(*read) == typeid(*c) && (typeid(*c) == typeid(CInteger) || typeid(*c) == typeid(CString)))) {
    CAnyPtr hold(read);
    return ValueCompare(read, c, cmp);
  }
  return ValueCompare(read, c, cmp);
}

// c against a plain field's value read in place; false when it is read the ordinary
// way instead (done is then false too).
bool PlainCompare(const TOperand& op, CAnyObject* record, CAnyDomain* c, int32_t& cmp, bool& done) {
  done = false;
  switch (op.m_InPlace.GetKind()) {
    case field_reads::TInPlace::kNumber:
      // A number field is read into a CInteger, always found.
      if (!record || !c || typeid(*c) != typeid(CInteger)) return false;
      cmp = IntegerCompare(static_cast<CInteger*>(c), op.m_InPlace.Number(record));
      done = true;
      return true;
    case field_reads::TInPlace::kReference:
    case field_reads::TInPlace::kText: {
      CAnyObject* read = nullptr;
      if (!op.m_InPlace.Object(record, read)) return false;
      done = true;
      return InPlaceCompare(read, c, cmp);
    }
    default:
      return false;
  }
}

// The field comparison c.Compare(v): an absent value counts as above every value (-1;
// 0 when c is null too); a null c with a present value gives 1. False when the path's
// object cannot be read or the values are of different kinds: no match.
bool FieldCompare(const TOperand& op, CAnyObject* record, CAnyDomain* c, int32_t& cmp) {
  bool done = false;
  const bool matched = PlainCompare(op, record, c, cmp, done);
  if (done) return matched;
  if (op.m_Inner) {
    CAnyPtr object;
    if (!op.m_Field->GetField(record, object) || !object.IsExist()) return false;
  }
  CAnyPtr read;
  return ValueCompare(ReadValue(op, record, read) ? read.DoGetInstance() : nullptr, c, cmp);
}

// c against a number computed for the record, both through their texts.
bool NumberCompare(CAnyDomain* c, CAnyDomain* value, int32_t& cmp) {
  if (!c || !value) return false;
  CString ours, theirs;
  c->ToString(ours, nullptr);
  value->ToString(theirs, nullptr);
  CFloat a, b;
  a.FromString(ours, nullptr);
  b.FromString(theirs, nullptr);
  cmp = a.Compare(&b);
  return true;
}

// c against operand 0 for the record: a nested node's arithmetic value as numbers, a
// function's value, or the field comparison of a value field. False when there is
// nothing to compare.
bool OperandCompare(CQueryContext* node, CTable* table, const TOperand& op, CAnyObject* record, CAnyDomain* c,
                    int32_t& cmp) {
  if (op.m_Equation) {
    std::unique_ptr<CFloat> value(CTable::EvaluateArithmetic(op.m_Equation, record, table));
    return value && NumberCompare(c, value.get(), cmp);
  }
  if (op.m_Function) {
    auto* value = dynamic_cast<CAnyDomain*>(op.m_Function->Execute(node, record, nullptr));
    if (!value || !c || !Comparable(c, value)) return false;
    cmp = c->Compare(value);
    return true;
  }
  return op.IsValueField() && FieldCompare(op, record, c, cmp);
}

// Runs match over every record into a copy of bits, then ORs the copy in. A plain
// field operand's owner is resolved once for the whole pass: nothing but reads and
// value comparisons runs between its reads.
template <class TMatch>
bool Scan(CTable* table, CAnyObject* bitsObject, const TOperand& op, TMatch match) {
  auto* bits = dynamic_cast<CBitset*>(bitsObject);
  if (!bits || !table) return false;
  const bool plain = op.m_Field && !op.m_Inner && !op.m_Function && !op.m_Equation;
  field_reads::TOwnerScope known(plain ? op.m_Field : nullptr);
  CBitset working(*bits);
  // A plain table's record i is element i of its records (CTable::GetRecord): asked of
  // them directly, without the table's two virtual steps per record; records in a
  // plain array are resolved under one hold of the array for the whole pass.
  CAnyCollection* records = typeid(*table) == typeid(CTable) ? table->GetRecords() : nullptr;
  CPtr<CAnyCollection> held(records);
  auto* array = records && typeid(*records) == typeid(CAnyArray) ? static_cast<CAnyArray*>(records) : nullptr;
  // Matches are set a batch at a time: each SetBit opens a change guard of its own.
  constexpr uint32_t kBatch = 256;
  uint32_t matched[kBatch];
  uint32_t pending = 0;
  for (uint32_t i = 0, count = table->GetCount(); i < count; ++i) {
    CAnyObject* record = nullptr;
    if (array) record = i < array->GetCount() ? array->ResolveHeld(i) : nullptr;
    else record = !records ? table->GetRecord(i) : i < records->GetCount() ? records->DoGetInstance(i) : nullptr;
    if (!match(record, i, working)) continue;
    matched[pending++] = i;
    if (pending == kBatch) {
      working.SetBitsAt(matched, pending);
      pending = 0;
    }
  }
  working.SetBitsAt(matched, pending);
  bits->UnaryOR(working);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- the scans

bool CQueryContext::ProcessEqual(CTable* table, CAnyObject* c, CAnyObject* bits) {
  TOperand op;
  if (!table || !Resolve(this, table, op)) return false;
  auto* constant = dynamic_cast<CAnyDomain*>(c);
  return Scan(table, bits, op, [&](CAnyObject* record, uint32_t, CBitset&) {
    int32_t cmp = 0;
    if (op.m_Equation || op.m_Function || op.IsValueField())
      return OperandCompare(this, table, op, record, constant, cmp) && cmp == 0;
    // A reference field matches a null constant where it holds nothing.
    if (op.m_Inner || !op.m_Field) return false;
    CAnyPtr held;
    return !constant && !op.m_Field->GetFieldEx(record, held);
  });
}

bool CQueryContext::ProcessNotEqual(CTable* table, CAnyObject* c, CAnyObject* bits, TSort) {
  TOperand op;
  if (!table || !Resolve(this, table, op)) return false;
  auto* constant = dynamic_cast<CAnyDomain*>(c);
  return Scan(table, bits, op, [&](CAnyObject* record, uint32_t, CBitset&) {
    int32_t cmp = 0;
    if (op.m_Equation || op.m_Function || op.IsValueField())
      return OperandCompare(this, table, op, record, constant, cmp) && cmp != 0;
    if (op.m_Inner || !op.m_Field) return false;
    CAnyPtr held;
    return !constant && op.m_Field->GetFieldEx(record, held);
  });
}

bool CQueryContext::ProcessLess(CTable* table, CAnyObject* c, CAnyObject* bits, TSort, bool inclusive) {
  TOperand op;
  if (!table || !Resolve(this, table, op)) return false;
  auto* constant = dynamic_cast<CAnyDomain*>(c);
  return Scan(table, bits, op, [&](CAnyObject* record, uint32_t, CBitset&) {
    int32_t cmp = 0;
    return OperandCompare(this, table, op, record, constant, cmp) && (cmp == 1 || (inclusive && cmp == 0));
  });
}

bool CQueryContext::ProcessAbove(CTable* table, CAnyObject* c, CAnyObject* bits, TSort, bool inclusive) {
  TOperand op;
  if (!table || !Resolve(this, table, op)) return false;
  auto* constant = dynamic_cast<CAnyDomain*>(c);
  return Scan(table, bits, op, [&](CAnyObject* record, uint32_t, CBitset&) {
    int32_t cmp = 0;
    return OperandCompare(this, table, op, record, constant, cmp) && (cmp == -1 || (inclusive && cmp == 0));
  });
}

bool CQueryContext::ProcessBetween(CTable* table, CAnyObject* low, CAnyDomain* high, CAnyObject* bits, TSort, bool) {
  TOperand op;
  if (!table || !Resolve(this, table, op)) return false;
  auto* lower = dynamic_cast<CAnyDomain*>(low);
  // A plain value field is read once for both bounds: a field read is most of a
  // scan's cost per record.
  const bool plainField = !op.m_Equation && !op.m_Function && !op.m_Inner && op.IsValueField();
  return Scan(table, bits, op, [&](CAnyObject* record, uint32_t, CBitset&) {
    int32_t below = 0, above = 0;
    if (plainField) {
      // Read in place where it can be: a number once for both bounds, an object once.
      if (op.m_InPlace.GetKind() == field_reads::TInPlace::kNumber && record && lower && high &&
          typeid(*lower) == typeid(CInteger) && typeid(*high) == typeid(CInteger)) {
        const int64_t stored = op.m_InPlace.Number(record);
        return IntegerCompare(static_cast<CInteger*>(lower), stored) == -1 &&
               IntegerCompare(static_cast<CInteger*>(high), stored) == 1;
      }
      CAnyObject* inPlace = nullptr;
      if (op.m_InPlace.GetKind() != field_reads::TInPlace::kNumber && op.m_InPlace.Object(record, inPlace))
        return InPlaceCompare(inPlace, lower, below) && below == -1 && InPlaceCompare(inPlace, high, above) &&
               above == 1;
      CAnyPtr read;
      CAnyObject* value = ReadValue(op, record, read) ? read.DoGetInstance() : nullptr;
      return ValueCompare(value, lower, below) && below == -1 && ValueCompare(value, high, above) && above == 1;
    }
    return OperandCompare(this, table, op, record, lower, below) && below == -1 &&
           OperandCompare(this, table, op, record, high, above) && above == 1;
  });
}

bool CQueryContext::ProcessLike(CTable* table, CAnyObject* pattern, CAnyObject* bits, TSort, bool caseSensitive,
                                bool indexUsed) {
  TOperand op;
  auto* mask = dynamic_cast<CString*>(pattern);
  if (!table || !mask || !Resolve(this, table, op) || !op.m_Field) return false;
  if (!caseSensitive) mask->Lower();
  // A string's own text, or the inscription of any other value.
  CPtr<CClass> valueClass;
  op.Compared()->GetValueClass(valueClass);
  const bool plainText = valueClass.IsExist() && valueClass->GetName()->IsEqual(u"CString", true);
  CString text;  // one buffer for the whole scan, not a block per record
  // A text field of a plain CField is read straight into that buffer: GetFieldEx would
  // read it into the field's cached value, to be copied once more.
  const bool direct = plainText && !op.m_Inner && !op.m_Function && !op.m_Equation &&
                      typeid(*op.m_Field) == typeid(CField) && op.m_Field->GetOriginal() == CType::kStringValue;
  CAnyPtr buffer(&text);
  std::u16string lowered;  // a record's text lowered, where it is read in place
  return Scan(table, bits, op, [&](CAnyObject* record, uint32_t i, CBitset& working) {
    if (indexUsed && working.GetBit(i)) return true;
    CAnyObject* held = nullptr;
    if (direct && op.m_InPlace.Object(record, held)) {
      // The record's own text, not a copy; nothing is held or made while it is tested.
      if (!held) return false;
      const char16_t* units = static_cast<CString*>(held)->GetBuffer();
      if (caseSensitive) return CGNXRegEx::MatchNameByMask(units, mask->GetBuffer());
      lowered.assign(units, CString::GetLength(units));
      gnxsys::CString::Lower(lowered.data());
      return CGNXRegEx::MatchNameByMask(lowered.c_str(), mask->GetBuffer());
    }
    if (direct) {
      if (!op.m_Field->DoGetField(record, buffer)) return false;
      if (!caseSensitive) text.Lower();
      return CGNXRegEx::MatchNameByMask(text.GetBuffer(), mask->GetBuffer());
    }
    CAnyPtr value;
    if (!ReadValue(op, record, value)) return false;
    text.Clear();
    auto* own = dynamic_cast<CString*>(value.DoGetInstance());
    if (plainText && own)
      text = *own;
    else if (!value.DoGetInstance()->GetInscription(text))
      return false;
    if (!caseSensitive) text.Lower();
    return CGNXRegEx::MatchNameByMask(text.GetBuffer(), mask->GetBuffer());
  });
}

bool CQueryContext::ProcessIn(CTable* table, CAnyObject* c, CAnyObject* bits, TSort, bool) {
  TOperand op;
  auto* constant = dynamic_cast<CAnyDomain*>(c);
  if (!table || !constant || !Resolve(this, table, op) || !op.m_Field || op.m_Function) return false;
  auto* text = dynamic_cast<CString*>(constant);
  return Scan(table, bits, op, [&](CAnyObject* record, uint32_t, CBitset&) {
    CAnyPtr value;
    if (!ReadValue(op, record, value)) return false;
    auto* elements = dynamic_cast<CAnyCollection*>(value.DoGetInstance());
    if (!elements) return false;
    for (uint32_t j = 0; j < elements->GetCount(); ++j) {
      CAnyObject* element = elements->DoGetInstance(j);
      if (!element) continue;
      auto* item = dynamic_cast<CAnyDomain*>(element);
      if (item && Comparable(item, constant) && item->Compare(constant) == 0) return true;
      CString inscription;
      if (text && element->GetInscription(inscription) && inscription.IsEqual(*text, false)) return true;
    }
    return false;
  });
}

}  // namespace gnx
