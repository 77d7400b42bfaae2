// Evaluation of a query tree over a table: the logical nodes combine working bitsets,
// conditions go to the field's index or to the record scans, and the outcome is
// delivered as bits or as records (optionally built as records of a result class).
#include <memory>
#include <string>
#include <typeinfo>

#include "gnx/bitset.h"
#include "gnx/class.h"
#include "gnx/dictionary.h"
#include "gnx/domain_field.h"
#include "gnx/field.h"
#include "gnx/filter.h"
#include "gnx/function.h"
#include "gnx/index.h"
#include "gnx/ptr.h"
#include "gnx/query_context.h"
#include "gnx/table.h"

namespace gnx {
namespace {

constexpr int32_t kConditionBit = 0x20000000;

bool IsCondition(int32_t code) { return (code & kConditionBit) != 0; }

// Replaces every run of "from" (two units) by "*" until none is left.
void Collapse(std::u16string& text, const char16_t* from) {
  for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from)) text.replace(at, 2, u"*");
}

// The complement of fresh within its count, ORed into bits.
void OrComplement(CBitset& bits, CBitset& fresh) {
  fresh.UnaryNOT();
  bits.UnaryOR(fresh);
}

}  // namespace

void CQueryContext::ResetResults() {
  if (m_Result.IsExist()) ResetResult();
  for (int32_t n = 0; n < kOperandCount; ++n)
    if (CQueryContext* nested = GetOperandEquation(n)) nested->ResetResults();
}

bool CQueryContext::Process(CTable* table, TSort sort, CAnyObject* result, CClass* cls, bool negate,
                            CDictionary<CField>* fields) {
  CPtr<CQueryContext> self(this);
  ResetResults();
  return Evaluate(table, sort, result, cls, negate, fields);
}

bool CQueryContext::Evaluate(CTable* table, TSort sort, CAnyObject* result, CClass* cls, bool negate,
                             CDictionary<CField>* fields) {
  auto* resultBits = dynamic_cast<CBitset*>(result);
  if (!table || !result || (!resultBits && !dynamic_cast<CAnyCollection*>(result))) return false;
  std::unique_ptr<CFilter> owned(table->CreateFilter(false));
  CFilter* filter = owned.get();
  if (!filter) return false;
  CBitset& w = filter->GetBitset();
  w.SetBits(false);
  if (resultBits) {
    if (m_Result.IsExist())
      if (auto* cached = dynamic_cast<CFilter*>(m_Result.Get())) {
        resultBits->SetBits(cached->GetBitset());
        return true;
      }
    w.SetBits(*resultBits);
  }

  // A sub-node into bits, with the caller's sort and class.
  auto sub = [&](int32_t n, CBitset& into, bool subNegate) {
    CQueryContext* nested = GetOperandEquation(n);
    return nested && nested->Evaluate(table, sort, &into, cls, subNegate, fields);
  };

  const int32_t code = GetOperationType();
  if (code == opSelectAll) {
    ProcessSelectAll(table, &w, sort);
  } else if (IsCondition(code)) {
    if (!ProcessCondition(table, filter, sort, negate)) return false;
  } else if (code == opOr) {
    if (!sub(1, w, negate)) return false;
    sub(0, w, negate);
  } else if (code == opAnd) {
    CBitset a(w), b(w);
    if (!sub(1, a, negate) || !sub(0, b, negate)) return false;
    a.UnaryAND(b);
    w.SetBits(a);
  } else if (code == opNot) {
    // The complement of the operand's own selection, added to what the bits hold.
    CBitset fresh(w.GetCount());
    if (!sub(0, fresh, false)) return false;
    OrComplement(w, fresh);
  } else {
    return false;
  }
  ProcessResult(result, cls, table, filter, fields);
  return true;
}

bool CQueryContext::ProcessSelectAll(CTable*, CAnyObject* bits, TSort) {
  auto* set = dynamic_cast<CBitset*>(bits);
  if (!set) return false;
  set->SetBits(true);
  return true;
}

bool CQueryContext::ProcessCondition(CTable* table, CFilter* filter, TSort sort, bool negate) {
  if (!table || !filter) return false;
  CBitset& bits = filter->GetBitset();
  const int32_t k0 = GetOperandType(0), k1 = GetOperandType(1);
  if ((k0 != otField && k0 != otFunction && k0 != otEquation) || k1 != otConstant) return false;
  CPtr<CAnyDomain> c(GetOperandConst(1));
  const int32_t code = GetOperationType();

  if (code == opNotLike) {
    // Never from the index, and never by inverting the bits that came in.
    CBitset fresh(bits.GetCount());
    if (!ProcessLike(table, c.Get(), &fresh, sort, false, false)) return false;
    OrComplement(bits, fresh);
    return true;
  }

  CString* name = GetOperandField(0);
  CAnyIndex* index = k0 == otField && name && !GetOperandFunction(0) && !GetOperandEquation(0) && code != opIn
                         ? table->GetIndex(name->GetBuffer())
                         : nullptr;
  if (index && code != opLike) {
    bool refine = false;
    ProcessForIndex(index, filter, sort, refine);
    if (!refine) return true;
  } else if (index) {
    // The index answers LIKE into fresh bits: its selection may only be candidates.
    CFilter candidates(bits.GetCount());
    bool refine = false;
    ProcessForIndex(index, &candidates, sort, refine);
    CBitset& found = candidates.GetBitset();
    if (!refine) {
      bits.UnaryOR(found);
      return true;
    }
    if (found.GetOneCount() > 0) {
      // The scan keeps set bits untested: every other record is set, so only the
      // candidates are tested, and the others are taken away again.
      CBitset tested(found);
      tested.UnaryNOT();
      ProcessLike(table, GetOperandConst(1), &tested, sort, false, true);
      tested.UnaryAND(found);
      bits.UnaryOR(tested);
      return true;
    }
  }
  // The LIKE preparation may have turned the node into an equality; its constant is
  // read again.
  CPtr<CAnyDomain> constant(GetOperandConst(1));
  CAnyDomain* v = constant.Get();
  switch (GetOperationType()) {
    case opEqual: negate ? ProcessNotEqual(table, v, &bits, sort) : ProcessEqual(table, v, &bits); break;
    case opNotEqual: negate ? ProcessEqual(table, v, &bits) : ProcessNotEqual(table, v, &bits, sort); break;
    case opLess:
      negate ? ProcessAbove(table, v, &bits, sort, true) : ProcessLess(table, v, &bits, sort, false);
      break;
    case opLessEqual:
      negate ? ProcessAbove(table, v, &bits, sort, false) : ProcessLess(table, v, &bits, sort, true);
      break;
    case opAbove:
      negate ? ProcessLess(table, v, &bits, sort, true) : ProcessAbove(table, v, &bits, sort, false);
      break;
    case opAboveEqual:
      negate ? ProcessLess(table, v, &bits, sort, false) : ProcessAbove(table, v, &bits, sort, true);
      break;
    case opLike: ProcessLike(table, v, &bits, sort, false, false); break;
    case opIn: ProcessIn(table, v, &bits, sort, negate); break;
    case opBetween: ProcessBetween(table, v, GetOperandConst(2), &bits, sort, negate); break;
    default: return false;
  }
  return true;
}

void CQueryContext::ProcessForIndex(CAnyIndex* index, CFilter* filter, TSort sort, bool& refine) {
  refine = false;
  if (!index || !filter) return;
  const int32_t code = GetOperationType();
  if (code != opLike) {
    index->GroupSelect(this, filter, sort);
    return;
  }
  auto* constant = dynamic_cast<CString*>(GetOperandConst(1));
  if (!constant) {
    refine = true;
    return;
  }
  CPtr<CString> pattern(constant);
  std::u16string text(constant->GetBuffer(), constant->GetLength());
  // Only runs of '*' collapse: each '?' stands for one character that must be there,
  // so "a?*" keeps it and selects here what the scan selects.
  Collapse(text, u"**");
  if (text != std::u16string(constant->GetBuffer(), constant->GetLength())) constant->SetBuffer(text.c_str());
  if (text == u"*") {
    filter->SetBits(true);
    return;
  }
  const size_t wildcard = text.find_first_of(u"*?");
  if (wildcard == std::u16string::npos) {
    // No wildcard: an equality from now on.
    SetOperationType(opEqual);
    index->GroupSelect(this, filter, sort);
    return;
  }
  if (wildcard == 0) {
    // Nothing fixed to look up: the scan decides.
    refine = true;
    return;
  }
  // The index selects the records of the fixed prefix; only "prefix*" is answered by
  // that alone, any other pattern leaves the index's selection as the candidates.
  CPtr<CString> prefix(new CString(text.substr(0, wildcard).c_str()));
  SetOperandConst(1, prefix.Get());
  index->GroupSelect(this, filter, sort);
  SetOperandConst(1, pattern.Get());
  refine = !(wildcard + 1 == text.size() && text[wildcard] == u'*');
}

void CQueryContext::ProcessResult(CAnyObject* result, CClass* cls, CTable* table, CFilter* filter,
                                  CDictionary<CField>* fields) {
  if (!result || !table || !filter) return;
  if (auto* collection = dynamic_cast<CAnyCollection*>(result)) {
    CClass* tableClass = table->GetTableClass();
    const bool convert = cls && !(tableClass && cls->IsIdentical(tableClass, true));
    CAnyCollection* records = table->GetTopOwner()->GetRecords();
    const CBitset& bits = filter->GetBitsetReadOnly();
    uint32_t p = 0;
    for (bool found = bits.FindNext(true, 0, p); found; found = p + 1 < bits.GetCount() && bits.FindNext(true, p + 1, p)) {
      if (p >= records->GetCount()) break;
      CPtr<CAnyObject> record(records->DoGetInstance(p));
      if (convert) record = ProcessRecord(table, record.Get(), nullptr, cls, p, fields);
      if (record.IsExist()) collection->DoAppend(record.Get());
    }
    return;
  }
  auto* bits = dynamic_cast<CBitset*>(result);
  if (!bits) return;
  bits->SetBits(filter->GetBitset());
  ResetResult();
  CFilter* cache = table->CreateFilter(false);
  *cache = *filter;
  SetResult(cache);
}

CAnyObject* CQueryContext::ProcessRecord(CTable* table, CAnyObject* record, CAnyObject* target, CClass* cls,
                                         uint32_t position, CDictionary<CField>* fields) {
  if (!table || !record || !cls || !fields) return nullptr;
  CAnyObject* made = target ? nullptr : cls->CreateInstance();
  CAnyObject* out = target ? target : made;
  if (!out) return nullptr;
  // A record made here that yields nothing is let go.
  auto none = [&]() -> CAnyObject* {
    if (made) CAnyPtr(made).Remove();
    return nullptr;
  };
  CAnyArray* groups = m_GroupFields.IsExist() ? m_GroupFields.Get() : nullptr;
  const bool grouped = groups && groups->GetCount() > 0;
  CAnyDomain::TIterator it;
  for (CAnyObject* entry = fields->DoFindFirst(it); entry; entry = fields->DoFindNext(it)) {
    auto* f = static_cast<CField*>(entry);
    auto* aggregate = typeid(*f) == typeid(CAggregateField) ? static_cast<CAggregateField*>(f) : nullptr;
    if (!aggregate) {
      CField* source = table->GetField(f->GetNameText().GetBuffer());
      if (!source) continue;
      CAnyPtr value;
      source->GetField(record, value);
      f->SetField(out, value.DoGetInstance());
      continue;
    }
    CAggregateFunction* function = aggregate->GetFunction();
    if (!grouped) {
      if (function && position != 0 && !function->Execute(nullptr, record, out)) return none();
      continue;
    }
    for (uint32_t g = 0; g < groups->GetCount(); ++g) {
      auto* group = dynamic_cast<CField*>(groups->DoGetInstance(g));
      if (!group) continue;
      CAnyPtr value;
      group->GetField(record, value);
      auto* mine = dynamic_cast<CAnyDomain*>(value.DoGetInstance());
      bool same = false;
      if (position + 1 < table->GetCount()) {
        CAnyPtr next;
        group->GetField(table->GetRecord(position + 1), next);
        auto* theirs = dynamic_cast<CAnyDomain*>(next.DoGetInstance());
        same = mine && theirs && typeid(*mine) == typeid(*theirs) && theirs->Compare(mine) == 0;
      }
      if (!same && function) function->ResetResult();
      if (function) function->Execute(this, record, same ? out : nullptr);
      if (same) return none();
    }
  }
  // A record that is itself a value: its value goes to the result field of that name.
  if (CArray<CField>* tableFields = table->GetFields(false))
    for (uint32_t i = 0; i < tableFields->GetCount(); ++i)
      if (auto* domain = dynamic_cast<CDomainField*>(tableFields->GetAt(i))) {
        if (CField* into = fields->GetAt(domain->GetNameText())) {
          CAnyPtr value;
          domain->GetField(record, value);
          into->SetField(out, value.DoGetInstance());
        }
        break;
      }
  return out;
}

}  // namespace gnx
