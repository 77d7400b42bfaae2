// Group selection: one comparison of a query node answered from the leaf chain. Every
// selection finds its bounds by one descent and then walks the chain between them.
#include <vector>

#include "gnx/bitset.h"
#include "gnx/btree_index.h"
#include "gnx/btree_node.h"
#include "gnx/field.h"
#include "gnx/filter.h"
#include "gnx/kernel_thread.h"
#include "gnx/ptr.h"
#include "gnx/query_context.h"
#include "gnx/string.h"
#include "gnxsys/string.h"

namespace gnx {
namespace {

using Q = CQueryContext;

CKeyBuffer* BufferOf(CBLeafKey* element) {
  if (element->m_Position != CBLeafKey::kKeyBuffer) return nullptr;
  return AsKeyBuffer(CBTreeNode::Target(element->m_Object));
}

// A place in the leaf chain. The index may stand one past either end of its leaf
// (count, or -1): a walk then moves on to the neighbour.
struct TPlace {
  CPtr<CBTreeLeaf> m_Leaf;
  int32_t m_Index = 0;

  bool IsSame(const TPlace& other) const { return m_Leaf.Get() == other.m_Leaf.Get() && m_Index == other.m_Index; }
};

// The walks over the chain for one selection; each element goes to the index's
// result routine.
class CWalk {
 public:
  CWalk(CBTreeIndex* index, CAnyCollection* result, void (CBTreeIndex::*append)(CAnyCollection*, CBLeafKey*))
      : m_Index(index), m_Result(result), m_Append(append) {}

  void Take(CBTreeLeaf* leaf, int32_t i) {
    if (leaf && i >= 0 && uint32_t(i) < leaf->GetCount()) (m_Index->*m_Append)(m_Result, leaf->Element(uint32_t(i)));
  }

  TPlace First() {
    TPlace p;
    if (CBTreeNode* root = m_Index->GetRoot()) p.m_Leaf = static_cast<CBTreeLeaf*>(root->GetLeftmost(true));
    return p;
  }
  TPlace Last() {
    TPlace p;
    if (CBTreeNode* root = m_Index->GetRoot()) p.m_Leaf = static_cast<CBTreeLeaf*>(root->GetRightmost(true));
    p.m_Index = p.m_Leaf.IsExist() ? int32_t(p.m_Leaf->GetCount()) - 1 : -1;
    return p;
  }

  // Forward from p to the end, or up to stop (not taken).
  void Forward(TPlace p, const TPlace* stop = nullptr) {
    while (p.m_Leaf.IsExist()) {
      if (stop && p.IsSame(*stop)) return;
      if (uint32_t(p.m_Index) < p.m_Leaf->GetCount() && p.m_Index >= 0) {
        Take(p.m_Leaf.Get(), p.m_Index++);
      } else {
        p.m_Leaf = p.m_Leaf->GetRightLeaf();
        p.m_Index = 0;
      }
    }
  }
  // Backward from p to the beginning, or down to stop (not taken).
  void Backward(TPlace p, const TPlace* stop = nullptr) {
    while (p.m_Leaf.IsExist()) {
      if (stop && p.IsSame(*stop)) return;
      if (p.m_Index >= 0 && uint32_t(p.m_Index) < p.m_Leaf->GetCount()) {
        Take(p.m_Leaf.Get(), p.m_Index--);
      } else {
        p.m_Leaf = p.m_Leaf->GetLeftLeaf();
        p.m_Index = p.m_Leaf.IsExist() ? int32_t(p.m_Leaf->GetCount()) - 1 : -1;
      }
    }
  }
  // The place after (before) p; false when there is none.
  static bool After(const TPlace& p, TPlace& next) {
    if (uint32_t(p.m_Index + 1) < p.m_Leaf->GetCount()) {
      next.m_Leaf = p.m_Leaf.Get();
      next.m_Index = p.m_Index + 1;
      return true;
    }
    CBTreeLeaf* right = p.m_Leaf->GetRightLeaf();
    if (!right) return false;
    next.m_Leaf = right;
    next.m_Index = 0;
    return true;
  }
  static bool Before(const TPlace& p, TPlace& previous) {
    if (p.m_Index >= 1) {
      previous.m_Leaf = p.m_Leaf.Get();
      previous.m_Index = p.m_Index - 1;
      return true;
    }
    CBTreeLeaf* left = p.m_Leaf->GetLeftLeaf();
    if (!left) return false;
    previous.m_Leaf = left;
    previous.m_Index = int32_t(left->GetCount()) - 1;
    return true;
  }

 private:
  CBTreeIndex* m_Index;
  CAnyCollection* m_Result;
  void (CBTreeIndex::*m_Append)(CAnyCollection*, CBLeafKey*);
};

// A constant as text: a text's own, anything else its inscription.
CString TextOf(CAnyObject* value) {
  if (auto* text = dynamic_cast<CString*>(value)) return CString(text->GetBuffer());
  CString inscription;
  if (value) value->GetInscription(inscription);
  return inscription;
}

// Whether value's text opens with the first n units of text, case aside. A string is
// read where it lies: a copy per candidate was most of a prefix selection.
bool OpensWith(CAnyObject* value, const CString& text, uint32_t n) {
  if (auto* string = dynamic_cast<CString*>(value))
    return gnxsys::CString::Compare(string->GetBuffer(), text.GetBuffer(), n, false) == 0;
  return TextOf(value).IsEqualN(text, n, false);
}

}  // namespace

void CBTreeIndex::AppendToFilter(CAnyCollection* result, CBLeafKey* element) {
  auto* filter = static_cast<CFilter*>(result);
  if (CKeyBuffer* buffer = BufferOf(element)) {
    for (uint32_t k = 0; k < buffer->GetCount(); ++k)
      filter->GetBitset().SetBit(uint32_t(buffer->Element(k)->m_Position), true);
  } else if (element->m_Position >= 0) {
    filter->GetBitset().SetBit(uint32_t(element->m_Position), true);
  }
}

void CBTreeIndex::AppendToCollection(CAnyCollection* result, CBLeafKey* element) {
  if (CKeyBuffer* buffer = BufferOf(element)) {
    for (uint32_t k = 0; k < buffer->GetCount(); ++k) result->DoAppend(CBTreeNode::Target(buffer->Element(k)->m_Object));
  } else {
    result->DoAppend(CBTreeNode::Target(element->m_Object));
  }
}

void CBTreeIndex::GroupSelect(CQueryContext* node, CAnyCollection* result, TSort sort) {
  RequireKernelThread(u"internal.gnx.CBTreeIndex.GroupSelect.foreign_thread");
  if (!node || !result) return;
  CPtr<CBTreeIndex> self(this);
  m_AppendResultFunc =
      dynamic_cast<CFilter*>(result) ? &CBTreeIndex::AppendToFilter : &CBTreeIndex::AppendToCollection;
  Select(node, result, sort, false);
}

bool CBTreeIndex::IsOwnComparison(CQueryContext* node) {
  if (!node || !(node->GetOperationType() & 0x20000000)) return false;
  CField* field = GetKeyField();
  CString* name = node->GetOperandField(0);
  return field && name && node->GetOperandType(0) == Q::otField && node->GetOperandType(1) == Q::otConstant &&
         node->GetOperandConst(1) && name->IsEqual(field->GetNameText(), true);
}

bool CBTreeIndex::Select(CQueryContext* node, CAnyCollection* result, TSort sort, bool negate) {
  const int32_t code = node->GetOperationType();
  if (code == Q::opNot) {
    CQueryContext* operand = node->GetOperandEquation(0);
    return operand && Select(operand, result, sort, !negate);
  }
  if (code == Q::opOr) {
    CQueryContext* first = node->GetOperandEquation(0);
    CQueryContext* second = node->GetOperandEquation(1);
    if (!IsOwnComparison(first) || !second) return false;
    if (Select(second, result, sort, negate)) Select(first, result, sort, negate);
    return true;
  }
  if (!(code & 0x20000000) || !IsOwnComparison(node)) return false;

  CAnyDomain* v = node->GetOperandConst(1);
  const bool descending = sort == kSortDescending;
  CWalk walk(this, result, m_AppendResultFunc);

  // The place of a value and the search's sign there.
  auto find = [&](CAnyDomain* value, TPlace& at, int32_t& c) {
    uint32_t i = 0;
    at.m_Leaf = Find(value, i, c);
    at.m_Index = int32_t(i);
    return at.m_Leaf.IsExist();
  };
  auto equal = [&](CAnyDomain* value) {
    TPlace at;
    int32_t c = 0;
    if (find(value, at, c) && c == 0) walk.Take(at.m_Leaf.Get(), at.m_Index);
  };
  auto notEqual = [&](CAnyDomain* value) {
    TPlace at;
    int32_t c = 0;
    const bool found = find(value, at, c) && c == 0;
    TPlace next;
    if (!descending) {
      if (!found) return walk.Forward(walk.First());
      walk.Forward(walk.First(), &at);
      if (CWalk::After(at, next)) walk.Forward(next);
    } else {
      if (!found) return walk.Backward(walk.Last());
      walk.Backward(walk.Last(), &at);
      if (CWalk::Before(at, next)) walk.Backward(next);
    }
  };
  auto less = [&](CAnyDomain* value, bool orEqual) {
    TPlace at;
    int32_t c = 0;
    if (!find(value, at, c)) return;
    const bool takeAt = c > 0 || (c == 0 && orEqual);
    if (!descending) {
      walk.Forward(walk.First(), &at);
      if (takeAt) walk.Take(at.m_Leaf.Get(), at.m_Index);
    } else {
      if (!takeAt) --at.m_Index;
      walk.Backward(at);
    }
  };
  auto greater = [&](CAnyDomain* value, bool orEqual) {
    TPlace at;
    int32_t c = 0;
    if (!find(value, at, c)) return;
    const bool takeAt = c < 0 || (c == 0 && orEqual);
    if (!descending) {
      if (!takeAt) ++at.m_Index;
      walk.Forward(at);
    } else {
      walk.Backward(walk.Last(), &at);
      if (takeAt) walk.Take(at.m_Leaf.Get(), at.m_Index);
    }
  };
  // Both bounds excluded, as the record scan has them: a query selects the same
  // records with an index as without one.
  auto between = [&](CAnyDomain* low, CAnyDomain* high, bool negated) {
    if (negated) {
      if (!descending) {
        less(low, true);
        greater(high, true);
      } else {
        greater(high, true);
        less(low, true);
      }
      return;
    }
    // An empty range: a walk towards a bound that lies behind it would run to the end.
    if (!low || !high || low->Compare(high) >= 0) return;
    TPlace a, b, stop;
    int32_t c1 = 0, c2 = 0;
    if (!descending) {
      if (!find(low, a, c1)) return;
      if (c1 >= 0) ++a.m_Index;
      find(high, b, c2);
      if (c2 > 0) {
        if (CWalk::After(b, stop)) walk.Forward(a, &stop);
        else walk.Forward(a);
      } else {
        walk.Forward(a, &b);
      }
    } else {
      if (!find(high, a, c1)) return;
      if (c1 <= 0) --a.m_Index;
      find(low, b, c2);
      if (c2 < 0) {
        if (CWalk::Before(b, stop)) walk.Backward(a, &stop);
        else walk.Backward(a);
      } else {
        walk.Backward(a, &b);
      }
    }
  };

  switch (code) {
    case Q::opEqual: negate ? notEqual(v) : equal(v); return true;
    case Q::opNotEqual: negate ? equal(v) : notEqual(v); return true;
    case Q::opLess: negate ? greater(v, true) : less(v, false); return true;
    case Q::opLessEqual: negate ? greater(v, false) : less(v, true); return true;
    case Q::opAbove: negate ? less(v, true) : greater(v, false); return true;
    case Q::opAboveEqual: negate ? less(v, false) : greater(v, true); return true;
    case Q::opLike: SelectLike(v, result, sort); return true;
    case Q::opBetween: {
      CAnyDomain* high = node->GetOperandConst(2);
      if (!high) return false;
      between(v, high, negate);
      return true;
    }
    default:
      // IN asks whether a collection field holds the constant, which an index over
      // that field cannot answer; NOT LIKE is the caller's complement.
      return false;
  }
}

void CBTreeIndex::SelectLike(CAnyDomain* prefix, CAnyCollection* result, TSort sort) {
  CField* field = GetKeyField();
  if (!field || !prefix) return;
  const CString text = TextOf(prefix);
  const uint32_t n = text.GetLength();
  TIterator it;
  const bool intoFilter = m_AppendResultFunc == &CBTreeIndex::AppendToFilter;
  // Descending, the matches come out last to first: the prefix's objects are found as
  // ascending and appended in reverse.
  std::vector<CPtr<CAnyObject>> found;
  for (CAnyObject* object = SetCurrent(prefix, it, true); object; object = GetNext(it)) {
    CAnyPtr value;
    field->GetFieldEx(object, value);  // read at once: the field's cached value serves
    if (!OpensWith(value.DoGetInstance(), text, n)) break;
    if (intoFilter) {
      CBLeafKey* element = it.m_Leaf->Element(uint32_t(it.m_KeyIndex));
      if (CKeyBuffer* buffer = BufferOf(element)) element = buffer->Element(uint32_t(it.m_ElementIndex));
      if (element->m_Position >= 0) static_cast<CFilter*>(result)->GetBitset().SetBit(uint32_t(element->m_Position), true);
    } else if (sort == kSortDescending) {
      found.emplace_back(object);
    } else {
      result->DoAppend(object);
    }
  }
  for (auto o = found.rbegin(); o != found.rend(); ++o) result->DoAppend(o->Get());
}

}  // namespace gnx
