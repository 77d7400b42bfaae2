// Joins of two tables into a result table, the fields a query names, and the insert
// position of a value in an ordered table.
#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

#include "gnx/bitset.h"
#include "gnx/class.h"
#include "gnx/dictionary.h"
#include "gnx/field.h"
#include "gnx/filter.h"
#include "gnx/kernel_thread.h"
#include "gnx/modificator.h"
#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnx/query_context.h"
#include "gnx/registry_host.h"
#include "gnx/table.h"
#include "gnxsys/exception.h"

namespace gnx {
namespace {

using Q = CQueryContext;

std::u16string Text(const CString& s) { return std::u16string(s.GetBuffer(), s.GetLength()); }
// The text before the first "." (all of it without one) and after the last ".".
std::u16string Head(const std::u16string& name) { return name.substr(0, name.find(u'.')); }
// For "A.B.C" Head gives "A" and Tail gives "C"; the middle part is in neither. Without a dot both
// give the whole name, so a plain name equal to a table's name also passes a Head test.
std::u16string Tail(const std::u16string& name) {
  const size_t dot = name.rfind(u'.');
  return dot == std::u16string::npos ? name : name.substr(dot + 1);
}

// Searches the table's class, not the table itself; a null table, a missing class or an empty name
// all end as null.
CField* ClassField(CTable* table, const std::u16string& name) {
  CClass* cls = table ? table->GetTableClass() : nullptr;
  return cls && !name.empty() ? cls->GetField(CString(name.c_str())) : nullptr;
}

std::u16string NameOf(CTable* table) { return table->GetName() ? Text(*table->GetName()) : std::u16string(); }

// Copies source's value in from into target's field of to; nothing when it cannot be
// read.
void CopyValue(CField* source, CAnyObject* from, CField* target, CAnyObject* to) {
  // Callers hand over look-up results unchecked, so a field that was not found, or the null record
  // of a join without a match, leaves the target field as it was created.
  if (!source || !from || !target) return;
  CAnyPtr value;
  if (source->GetField(from, value) && value.IsExist()) target->SetField(to, value.DoGetInstance());
}

// The order code seen from the other side: "L < R" is "R > L".
int32_t Mirrored(int32_t code) {
  // SelectMatches puts the right-hand field on the left of its probe, so the order has to turn
  // with it: "a < b" with a = 5 becomes "b > 5". Codes other than these four pass unchanged.
  switch (code) {
    case Q::opLess: return Q::opAbove;
    case Q::opLessEqual: return Q::opAboveEqual;
    case Q::opAbove: return Q::opLess;
    case Q::opAboveEqual: return Q::opLessEqual;
    default: return code;
  }
}

// The records of other that a join condition selects for r1 of table, ORed into bits.
void SelectMatches(CTable* table, CTable* other, CQueryContext* node, CAnyObject* r1, CBitset& bits) {
  // A null node adds nothing, so a kJoinFirst join without a condition matches no record.
  if (!node) return;
  const int32_t code = node->GetOperationType();
  if (code == Q::opNot) {
    // The complement of the operand's selection, within other's records.
    CBitset fresh(bits.GetCount());
    // The operand needs a set of its own: bits may already hold hits from the other side of an
    // enclosing Or, and complementing those would lose them.
    SelectMatches(table, other, node->GetOperandEquation(0), r1, fresh);
    fresh.UnaryNOT();
    bits.UnaryOR(fresh);
  } else if (code == Q::opOr) {
    // Both operands add to the same set, which makes the union.
    SelectMatches(table, other, node->GetOperandEquation(0), r1, bits);
    SelectMatches(table, other, node->GetOperandEquation(1), r1, bits);
  } else if (code == Q::opAnd) {
    // Both sides start from the hits already present so that these survive the intersection. With
    // bits {1}, left {2,3} and right {3,4}, a is {1,2,3}, b is {1,3,4}, and the result is {1,3}.
    CBitset a(bits), b(bits);
    SelectMatches(table, other, node->GetOperandEquation(0), r1, a);
    SelectMatches(table, other, node->GetOperandEquation(1), r1, b);
    a.UnaryAND(b);
    bits.SetBits(a);
  } else if (code & 0x20000000) {
    // In a comparison, operand 0 names a field of table and operand 1 a field of other; the two
    // are not tried the other way round.
    CString* left = node->GetOperandField(0);
    CString* right = node->GetOperandField(1);
    if (!left || !right) return;
    const std::u16string l = Text(*left), r = Text(*right);
    CField* fieldR = other->GetField(r.c_str());
    // The right name falls back to its last part whatever its qualifier, while the left one does
    // so only if the qualifier is table's name.
    if (!fieldR) fieldR = other->GetField(Tail(r).c_str());
    CField* fieldL = table->GetField(l.c_str());
    if (!fieldL && Head(l) == NameOf(table)) fieldL = table->GetField(Tail(l).c_str());
    if (!fieldL || !fieldR) return;
    CAnyPtr value;
    // The left side is read once from r1 and serves as a constant against all of other. A value
    // that cannot be read, or is no domain value, selects nothing.
    auto* domain = fieldL->GetField(r1, value) ? dynamic_cast<CAnyDomain*>(value.DoGetInstance()) : nullptr;
    if (!domain) return;
    CClass* cls = node->GetClass();
    // The probe takes the class of the node itself, so a derived condition stays of its own kind;
    // a plain context stands in when that class yields none.
    CPtr<Q> probe(cls ? dynamic_cast<Q*>(cls->CreateInstance()) : nullptr);
    if (!probe.IsExist()) probe = new Q;
    probe->SetOperationType(static_cast<Q::TOperationType>(Mirrored(code)));
    probe->SetOperandType(0, Q::otField);
    probe->SetOperandField(0, fieldR->GetNameText());
    probe->SetOperandType(1, Q::otConstant);
    CPtr<CAnyDomain> constant(domain->GetDomainValue());
    probe->SetOperandConst(1, constant.Get());
    // The Or case relies on this call adding its hits to bits and keeping those already there.
    probe->Process(other, kSortNone, &bits, nullptr, false, nullptr);
  }
}

// The classes from cls up its parent chain, cls first; a chain that loops ends.
std::vector<CClass*> Chain(CClass* cls) {
  std::vector<CClass*> chain;
  // The walk also stops at 1024 classes, which bounds the linear search for repeats.
  for (CClass* c = cls; c && chain.size() < 1024; c = c->GetParent()) {
    if (std::find(chain.begin(), chain.end(), c) != chain.end()) break;
    chain.push_back(c);
  }
  return chain;
}

CClass* PlainObjectClass() {
  IClassRegistryHost* host = GetClassRegistryHost();
  return host ? host->FindClass(CString(u"CAnyObject")) : nullptr;
}

// A copy of source owned by owner (not yet in its list).
CField* CopyOf(CField* source, CClass* owner) {
  auto* copy = new CField;
  CPtr<CField> hold(copy);
  // Owned first: a user-defined class holds strings and embedded objects by reference,
  // and the copy takes that form from its owner.
  copy->GetOwner() = owner;
  source->Clone(copy);
  return copy;
}

// Compares the text exactly, so names that differ only in case count as two fields here.
CField* OwnField(CClass* cls, const std::u16string& name) {
  CArray<CField>* list = cls->GetFields();
  for (uint32_t i = 0; i < list->GetCount(); ++i)
    if (CField* f = list->GetAt(i); f && Text(f->GetNameText()) == name) return f;
  return nullptr;
}

// "Id" under the prefix "T" becomes "T.Id", the form that Head and Tail later take apart to find
// the source field.
void Rename(CField* field, const std::u16string& prefix) {
  CModificator guard(field);
  *field->GetName() = CString((prefix + u"." + Text(field->GetNameText())).c_str());
}

}  // namespace

bool CQueryContext::ProcessJoinCondition(CTable* table, CAnyObject& value1, CField& field1, CAnyObject& value2,
                                         CField& field2) {
  if (GetOperationType() != opEqual) return false;
  return ProcessJoinEqual(table, value1, field1, value2, field2);
}

// Two values match only if they have the same dynamic type, so equal numbers held in different
// types do not. A CString on the left is the exception: it accepts anything derived from CString
// on the right.
bool CQueryContext::ProcessJoinEqual(CTable*, CAnyObject& value1, CField&, CAnyObject& value2, CField&) {
  if (typeid(value1) == typeid(CString)) {
    auto* other = dynamic_cast<CString*>(&value2);
    return other && static_cast<CString&>(value1).IsEqual(*other, false);
  }
  auto* a = dynamic_cast<CAnyDomain*>(&value1);
  auto* b = dynamic_cast<CAnyDomain*>(&value2);
  return a && b && typeid(*a) == typeid(*b) && a->Compare(b) == 0;
}

// For kJoinFirst each record of this table gives one result record, matched or not. The other
// types give one for each pair and do not read condition: 3 records against 4 make 12, with this
// table's record changing slowest.
bool CTable::Join(CTable* result, CTable* other, CClass* cls, int32_t type, CQueryContext* condition) {
  RequireKernelThread(u"internal.gnx.CTable.Join.foreign_thread");
  if (type < kJoinAll || type > kJoinFirst || !result || !other || !cls) return false;
  // Must come before any filling, since fillByName walks the result's fields.
  result->SetTableClass(cls, true);
  const std::u16string mine = NameOf(this), theirs = NameOf(other);

  // The naming rule over the result's fields for one pair (r2 may be null).
  auto fillByName = [&](CAnyObject* target, CAnyObject* r1, CAnyObject* r2) {
    CArray<CField>* fields = result->GetFields(true);
    for (uint32_t i = 0; fields && i < fields->GetCount(); ++i) {
      CField* f = fields->GetAt(i);
      if (!f) continue;
      const std::u16string name = Text(f->GetNameText());
      if (name == u"OBJ") {
        // A field named OBJ takes the whole record of other instead of one of its values; without
        // a match it is left alone.
        if (r2) f->SetField(target, r2);
        continue;
      }
      if (name.find(u'.') != std::u16string::npos) {
        // Any prefix that is not this table's name is taken to mean other. If both tables bear the
        // same name, the field is read from this one.
        const bool ours = Head(name) == mine;
        CTable* source = ours ? this : other;
        CopyValue(source->GetField(Tail(name).c_str()), ours ? r1 : r2, f, target);
        continue;
      }
      // A plain name found in both tables is read from this one.
      if (CField* s = GetField(name.c_str())) {
        CopyValue(s, r1, f, target);
      } else {
        CopyValue(other->GetField(name.c_str()), r2, f, target);
      }
    }
  };

  for (uint32_t i = 0; i < GetCount(); ++i) {
    CAnyObject* r1 = GetRecord(i);
    if (type == kJoinFirst) {
      CPtr<CFilter> filter(other->CreateFilter(false));
      // SelectMatches only adds to the bits, so the filter has to start with none set.
      filter->SetBits(false);
      SelectMatches(this, other, condition, r1, filter->GetBitset());
      // Only the first selected record counts. With none, match is null and the record still goes
      // into the result, filled from r1 alone.
      CAnyObject* match = filter->GetCount() ? filter->DoGetInstance(0) : nullptr;
      CAnyObject* record = cls->CreateInstance();
      fillByName(record, r1, match);
      gnxsys::CException::Debug(CString::Format(u"Fetched %d records\n", int(result->GetCount())).GetBuffer());
      result->AppendRecord(record, true, false);
      continue;
    }
    for (uint32_t j = 0; j < other->GetCount(); ++j) {
      CAnyObject* r2 = other->GetRecord(j);
      CAnyObject* record = cls->CreateInstance();
      if (type != kJoinAll) {
        fillByName(record, r1, r2);
      } else if (CArray<CField>* fields = cls->GetFields()) {
        for (uint32_t k = 0; k < fields->GetCount(); ++k) {
          CField* f = fields->GetAt(k);
          if (!f) continue;
          const std::u16string name = Text(f->GetNameText());
          CField* s = ClassField(this, name);
          // Undoes the renaming of JoinTableClasses: "T1.Id" is no field of the class, but with T1
          // as this table's name its last part "Id" is.
          if (!s && Head(name) == mine && !Tail(name).empty()) s = ClassField(this, Tail(name));
          if (s) {
            CopyValue(s, r1, f, record);
            continue;
          }
          s = ClassField(other, name);
          // The last part is tried in other without checking the qualifier; if this fails too,
          // CopyValue ignores the null field.
          if (!s) s = other->GetField(Tail(name).c_str());
          CopyValue(s, r2, f, record);
        }
      }
      result->AppendRecord(record, true, false);
    }
  }
  return true;
}

// Appends the fields of this node's operands first, then descends into its nested conditions. A
// field named twice is appended twice, and a name that neither table resolves is passed over.
bool CTable::GetContextFields(CQueryContext* query, CPtrArray<CField>& fields, CTable* other) {
  RequireKernelThread(u"internal.gnx.CTable.GetContextFields.foreign_thread");
  if (!query) return true;
  for (int32_t n = 0; n < 2; ++n) {
    CString* field = query->GetOperandField(n);
    if (!field || !field->GetLength()) continue;
    const std::u16string name = Text(*field);
    auto owns = [&](CTable* table) {
      return table && (Head(name) == NameOf(table) || table->GetField(name.c_str()) != nullptr);
    };
    // This table is asked first, so a plain name known to both belongs to it.
    CTable* owner = owns(this) ? this : owns(other) ? other : nullptr;
    // A name qualified by its table's name is that table's field of the last part.
    CField* f = ClassField(owner, name);
    if (!f && owner && Head(name) == NameOf(owner)) f = ClassField(owner, Tail(name));
    if (f) fields.Append(f);
  }
  for (int32_t n = 0; n < 2; ++n)
    if (CQueryContext* nested = query->GetOperandEquation(n)) GetContextFields(nested, fields, other);
  return true;
}

// Builds a class with this table's fields ahead of other's. Take {Id, Name} in T1 joined with {Id,
// City} in T2: kJoinAll yields T1.Id, Name, T2.Id, City, and the other types yield Id, Name, City.
// Only those other types fill the fields dictionary. Null if either table has no class.
CClass* CTable::JoinTableClasses(CTable* other, int32_t type, CDictionary<CField>& fields) {
  RequireKernelThread(u"internal.gnx.CTable.JoinTableClasses.foreign_thread");
  CClass* c1 = GetTableClass();
  CClass* c2 = other ? other->GetTableClass() : nullptr;
  if (!c1 || !c2) return nullptr;
  const std::vector<CClass*> chain1 = Chain(c1), chain2 = Chain(c2);
  // The nearest common ancestor: the first class of c2's chain that c1's chain holds.
  CClass* common = nullptr;
  // Without a common ancestor both chains are copied whole, up to base if they contain it.
  size_t end2 = chain2.size();
  for (size_t i = 0; i < chain2.size() && !common; ++i)
    if (std::find(chain1.begin(), chain1.end(), chain2[i]) != chain1.end()) common = chain2[i], end2 = i;
  // Instances come from a compiled class: a user-defined common part is carried as
  // fields of this table's side instead, up to the first compiled class of the chain.
  size_t end1 = chain1.size();
  CClass* base = nullptr;
  if (common) {
    // Moving end1 past user-defined classes makes this side carry the shared part, while end2
    // stays at the common class so that it is not copied twice. For chains D1, U, C and D2, U, C
    // with only C compiled, end1 is 2, end2 is 1 and base is C.
    end1 = size_t(std::find(chain1.begin(), chain1.end(), common) - chain1.begin());
    while (end1 < chain1.size() && chain1[end1]->IsUserDefined()) ++end1;
    base = end1 < chain1.size() ? chain1[end1] : nullptr;
  }
  if (!base) base = PlainObjectClass();

  CPtr<CClass> joined(new CClass);
  joined->SetParent(base);
  auto collect = [&](const std::vector<CClass*>& chain, size_t end) {
    std::vector<CPtr<CField>> copies;
    for (size_t i = 0; i < end; ++i) {
      // The fields of base and its parents come by inheritance, so copying them would repeat them.
      if (chain[i] == base) break;
      for (uint32_t k = 0; k < chain[i]->GetFieldCount(); ++k)
        if (CField* f = chain[i]->GetFieldAt(k)) copies.emplace_back(CopyOf(f, joined.Get()));
    }
    return copies;
  };
  std::vector<CPtr<CField>> mine = collect(chain1, end1), theirs = collect(chain2, end2);
  CArray<CField>* list = joined->GetFields();
  const std::u16string myName = NameOf(this), otherName = NameOf(other);
  // Other's fields go in first so that the loop below can detect clashes and then place this
  // table's fields before them.
  for (size_t i = 0; i < theirs.size(); ++i) list->Insert(uint32_t(i), theirs[i].Get());
  for (size_t i = 0; i < mine.size(); ++i) {
    CField* copy = mine[i].Get();
    const std::u16string name = Text(copy->GetNameText());
    CField* existing = OwnField(joined.Get(), name);
    // Outside kJoinAll one field serves both tables under the shared name, and the copy made from
    // this table is dropped.
    if (existing && type != kJoinAll) continue;
    if (existing) {
      Rename(copy, myName);
      Rename(existing, otherName);
    }
    // Skipped copies can leave the list shorter than i, hence the limit to its end.
    list->Insert(std::min<uint32_t>(uint32_t(i), list->GetCount()), copy);
  }
  if (type != kJoinAll) {
    auto enter = [&](CField* f) {
      if (!f) return;
      const std::u16string name = Text(f->GetNameText());
      const CString key(name.c_str());
      // The first entry under a name stays; other's fields are entered before this table's.
      if (fields.IsExist(key)) return;
      CField* own = OwnField(joined.Get(), name);
      // A field that is not among the joined class's own, such as one it inherits from base, gets
      // a copy there, so each entry points to a field of the joined class itself.
      if (!own) own = list->Append(CopyOf(f, joined.Get()));
      fields.Append(key, own);
    };
    if (CArray<CField>* theirList = other->GetFields(true))
      for (uint32_t i = 0; i < theirList->GetCount(); ++i) enter(theirList->GetAt(i));
    if (CArray<CField>* myList = GetFields(false))
      for (uint32_t i = 0; i < myList->GetCount(); ++i) enter(myList->GetAt(i));
  }
  // Applied only once the list is complete, as the fields appended by enter must be included.
  joined->ApplyFields();
  CClass* result = joined.Get();
  return result;
}

// Pairs every record of the two tables, with this table's record changing fastest: (a0,b0),
// (a1,b0), then (a0,b1). All fields are prefixed with their table's name, clashing or not.
CTable* CTable::CartesianProduct(CTable* other, CPtrArray<CField>*) {
  RequireKernelThread(u"internal.gnx.CTable.CartesianProduct.foreign_thread");
  CClass* c1 = GetTableClass();
  CClass* c2 = other ? other->GetTableClass() : nullptr;
  if (!c1 || !c2) return nullptr;
  CPtr<CClass> product(new CClass);
  product->SetParent(PlainObjectClass());
  // Every field of each class and its parents, as a record of it holds them.
  CPtrArray<CField> mine, theirs;
  c1->GetFieldsWithBase(mine, nullptr);
  c2->GetFieldsWithBase(theirs, nullptr);
  CArray<CField>* list = product->GetFields();
  auto append = [&](CPtrArray<CField>& from, const std::u16string& prefix) {
    for (uint32_t i = 0; i < from.GetCount(); ++i) {
      CField* copy = list->Append(CopyOf(from.GetAt(i), product.Get()));
      Rename(copy, prefix);
    }
  };
  append(mine, NameOf(this));
  append(theirs, NameOf(other));
  product->ApplyFields();

  CPtr<CTable> table(new CTable);
  table->SetTableClass(product.Get(), true);
  // The product's fields stand in the order of mine followed by theirs, and the copying below
  // finds sources by position. With 3 fields in mine, field 4 of the product is field 1 of theirs;
  // reordering the list would break this.
  const uint32_t split = mine.GetCount();
  for (uint32_t j = 0; j < other->GetCount(); ++j) {
    CAnyObject* r2 = other->GetRecord(j);
    for (uint32_t i = 0; i < GetCount(); ++i) {
      CAnyObject* r1 = GetRecord(i);
      CAnyObject* record = product->CreateInstance();
      if (!record) continue;
      for (uint32_t k = 0; k < list->GetCount(); ++k) {
        CField* target = list->GetAt(k);
        if (k < split) {
          CopyValue(mine.GetAt(k), r1, target, record);
        } else if (k - split < theirs.GetCount()) {
          CopyValue(theirs.GetAt(k - split), r2, target, record);
        }
      }
      table->AppendRecord(record, true, false);
    }
  }
  CTable* result = table.Get();
  return result;
}

// Binary search over low to high, both inclusive, in records ascending by field; the result lies
// after any equal values. For 20 in 10, 20, 20, 30 with bounds 0 and 3, mid goes 1, 2, 3 and the
// answer is 3.
uint32_t CTable::SearchInsertPos(CAnyDomain* value, CField* field, uint32_t low, uint32_t high) {
  CAnyCollection* records = GetRecords();
  while (true) {
    // An empty table's last position, 0 - 1, wraps to 0xFFFFFFFF, which would otherwise look like
    // a huge range.
    if (low > high || (low == 0 && high == 0xFFFFFFFFu) || !field || !value) return low;
    const uint32_t mid = low + (high - low) / 2;
    CAnyPtr read;
    auto* v = field->GetField(records->DoGetInstance(mid), read) ? dynamic_cast<CAnyDomain*>(read.DoGetInstance())
                                                                 : nullptr;
    // A value that cannot be read counts as not greater, so the search goes on to its right.
    if (v && v->Compare(value) > 0) {
      // Going below position 0 would wrap the unsigned high and keep the loop running.
      if (mid == 0) return low;
      high = mid - 1;
    } else {
      low = mid + 1;
    }
  }
}

}  // namespace gnx
