// Evaluation of a query tree over a table: the logical nodes combine working bitsets,
// conditions go to the field's index or to the record scans, and the outcome is
// delivered as bits or as records (optionally built as records of a result class).
#include <string>
#include <typeinfo>
#include <vector>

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

// Every node evaluated into bits keeps its selection as a filter of one bit per
// record, and every evaluation starts by letting those go: a query run again and again
// (type-ahead, a map's layers) would make and free two filters of the table's size per
// node and run. Instead, an evaluation takes the filters its nodes kept last time as
// its working filters. Only a filter that nothing but its node holds is taken (no
// other pointer, no stored identity), so no holder of a node's result sees it change;
// what is not taken again is freed when the evaluation ends.
class TSpareFilters {
 public:
  TSpareFilters() : m_Outer(t_Current) { t_Current = this; }
  ~TSpareFilters() {
    t_Current = m_Outer;
    for (CPtr<CFilter>& filter : m_Filters) filter.Remove();
  }
  TSpareFilters(const TSpareFilters&) = delete;
  TSpareFilters& operator=(const TSpareFilters&) = delete;

  // Takes result aside when only its node holds it.
  static void Keep(CAnyCollection* result) {
    if (!t_Current || !result || typeid(*result) != typeid(CFilter) || result->GetPtrCount() != 1) return;
    if (result->GetObjectID()->IsExist() && !(result->GetLocalFlags() & CAnyObject::kPending)) return;
    t_Current->m_Filters.emplace_back(static_cast<CFilter*>(result));
  }
  // A filter kept aside over owner's records, now held by holder alone; null when
  // there is none.
  static CFilter* Take(CAnyCollection* owner, CPtr<CFilter>& holder) {
    if (!t_Current || !owner) return nullptr;
    std::vector<CPtr<CFilter>>& filters = t_Current->m_Filters;
    for (size_t i = filters.size(); i-- > 0;) {
      if (filters[i]->GetOwner() != owner) continue;
      holder = filters[i];
      filters.erase(filters.begin() + static_cast<std::ptrdiff_t>(i));
      return holder.Get();
    }
    return nullptr;
  }

 private:
  static thread_local TSpareFilters* t_Current;
  TSpareFilters* m_Outer;
  std::vector<CPtr<CFilter>> m_Filters;
};
thread_local TSpareFilters* TSpareFilters::t_Current = nullptr;

// The working filter of one node's evaluation over table: a spare one over the
// records a new one would be attached to, or a new one. The holder lets it go at the
// end (freed unless the node keeps it as its result).
CFilter* WorkingFilter(CTable* table, CPtr<CFilter>& holder) {
  // The records a table's new filter is attached to: its own, or those its own
  // filter selects from.
  CAnyCollection* records = table->GetRecords();
  if (auto* inner = dynamic_cast<CFilter*>(records))
    if (CAnyCollection* owner = inner->GetOwner()) records = owner;
  if (CFilter* spare = TSpareFilters::Take(records, holder)) {
    const uint32_t count = spare->GetOwner()->GetCount();
    if (spare->GetBitsetReadOnly().GetCount() != count) spare->SetCount(count);
    return spare;
  }
  holder = table->CreateFilter(false);
  return holder.Get();
}

}  // namespace

void CQueryContext::ResetResults() {
  if (m_Result.IsExist()) {
    TSpareFilters::Keep(m_Result.Get());
    ResetResult();
  }
  for (int32_t n = 0; n < kOperandCount; ++n)
    if (CQueryContext* nested = GetOperandEquation(n)) nested->ResetResults();
}

bool CQueryContext::Process(CTable* table, TSort sort, CAnyObject* result, CClass* cls, bool negate,
                            CDictionary<CField>* fields) {
  CPtr<CQueryContext> self(this);
  TSpareFilters spares;
  ResetResults();
  return Evaluate(table, sort, result, cls, negate, fields);
}

bool CQueryContext::Evaluate(CTable* table, TSort sort, CAnyObject* result, CClass* cls, bool negate,
                             CDictionary<CField>* fields) {
  auto* resultBits = dynamic_cast<CBitset*>(result);
  if (!table || !result || (!resultBits && !dynamic_cast<CAnyCollection*>(result))) return false;
  if (resultBits && m_Result.IsExist())
    if (auto* cached = dynamic_cast<CFilter*>(m_Result.Get())) {
      resultBits->SetBits(cached->GetBitset());
      return true;
    }
  // Let go on every way out: freed at once unless this node keeps it as its result.
  struct TWorking {
    CPtr<CFilter> holder;
    ~TWorking() { holder.Remove(); }
  } working;
  CFilter* filter = WorkingFilter(table, working.holder);
  if (!filter) return false;
  CBitset& w = filter->GetBitset();
  // A copy of the bits that came in replaces every word (a packed source copies
  // nothing, so the filter is cleared first then).
  if (!resultBits || resultBits->IsPacked()) w.SetBits(false);
  if (resultBits) w.SetBits(*resultBits);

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
  if (resultBits) {
    // The node keeps its working filter as its result: a copy of it is what
    // ProcessResult would keep.
    resultBits->SetBits(filter->GetBitset());
    ResetResult();
    SetResult(filter);
    return true;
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
