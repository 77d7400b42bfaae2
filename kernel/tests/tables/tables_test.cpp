/*
 * Checks the kernel objects that describe tabular data and hold it: bit sets, query nodes, tables
 * with their subtables and views, associations, relations and foreign keys. The tests build
 * objects in memory on the metadata fixture and read them back through their getters. For a stored
 * form, the expected bytes are put together by hand in the order the object writes them, compared
 * with what it writes, and read into a fresh object. Where several objects share a class or table,
 * local CPtr variables keep it alive. The last test fixes the names and order of the members, so a
 * change to a covered class's layout has to be repeated there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../metadata/metadata_fixture.h"
#include "gnx/association.h"
#include "gnx/bitset.h"
#include "gnx/class.h"
#include "gnx/field.h"
#include "gnx/foreign_key.h"
#include "gnx/ptr.h"
#include "gnx/query_context.h"
#include "gnx/relation.h"
#include "gnx/subtable.h"
#include "gnx/table.h"
#include "gnx/table_view.h"
#include "gnxsys/exception.h"

namespace gnx {
namespace {

using TablesTest = testing::MetadataTest;

// The positions the bits hold, as "0" and "1" from position 0 up.
std::string Bits(const CBitset& bits, uint32_t upTo) {
  // Callers may ask for one position more than the set holds: GetBit answers false past the end,
  // so the extra character must be "0".
  std::string out;
  for (uint32_t i = 0; i < upTo; ++i) out += bits.GetBit(i) ? '1' : '0';
  return out;
}

// Resize keeps the positions that stay and gives its flag's value only to the ones it adds. The
// steps below run on one set, so each expected string depends on all the calls before it.
TEST_F(TablesTest, BitsetConstructionAndResize) {
  CBitset none;
  EXPECT_EQ(none.GetCount(), 0u);
  EXPECT_FALSE(none.GetBit(0));
  CBitset hundred(100);
  EXPECT_EQ(hundred.GetCount(), 100u);
  EXPECT_EQ(Bits(hundred, 100), std::string(100, '0'));

  // Growing with ones across words, growing with zeros, shrinking, growing again: the
  // bits a shrink cut off must not come back.
  CBitset bits;
  bits.Resize(70, true);
  EXPECT_EQ(bits.GetCount(), 70u);
  // Reading 71 positions of 70 shows that the fill with ones stopped at the count and did not run
  // on to the end of the second word.
  EXPECT_EQ(Bits(bits, 71), std::string(70, '1') + "0");
  bits.Resize(130, false);
  EXPECT_EQ(Bits(bits, 130), std::string(70, '1') + std::string(60, '0'));
  // When shrinking, the flag has nothing to fill. The ones formerly at positions 5 to 9 have to be
  // gone, or the next growth with zeros would show them again.
  bits.Resize(5, true);
  EXPECT_EQ(bits.GetCount(), 5u);
  bits.Resize(10, false);
  EXPECT_EQ(Bits(bits, 10), "1111100000");
  // An unaligned start filled with ones up to a word boundary and beyond.
  bits.Resize(200, true);
  // Ten positions stay as they were and 190 are added as ones, which makes 200; the last "0" is
  // position 200, past the end.
  EXPECT_EQ(Bits(bits, 201), "1111100000" + std::string(190, '1') + "0");
  // Down to one position, and to none.
  bits.Resize(1, false);
  EXPECT_EQ(bits.GetCount(), 1u);
  EXPECT_TRUE(bits.GetBit(0));
  EXPECT_FALSE(bits.GetBit(1));
  bits.Resize(0, true);
  EXPECT_EQ(bits.GetCount(), 0u);
  EXPECT_FALSE(bits.GetBit(0));
  bits.Resize(64, true);
  EXPECT_EQ(Bits(bits, 65), std::string(64, '1') + "0");

  bits.Trim(64);  // at the count: nothing
  EXPECT_EQ(bits.GetCount(), 64u);
  // The argument is the last position kept, not a count: Trim(3) leaves positions 0 to 3, so the
  // eight positions read below start with four ones.
  bits.Trim(3);
  bits.Resize(8, false);
  EXPECT_EQ(Bits(bits, 8), "11110000");
}

// A node has three operands, numbered 0 to 2. A getter given another number answers none or null,
// and a setter given one changes nothing.
TEST_F(TablesTest, QueryNodeOperands) {
  CQueryContext node;
  EXPECT_EQ(node.GetOperationType(), CQueryContext::opSelectAll);
  // Runs over the three operands and one number on either side of them.
  for (int32_t n = -1; n <= 3; ++n) {
    EXPECT_EQ(node.GetOperandType(n), CQueryContext::otNone) << n;
    EXPECT_EQ(node.GetOperandField(n), nullptr) << n;
    EXPECT_EQ(node.GetOperandEquation(n), nullptr) << n;
  }
  EXPECT_FALSE(node.GetOwner().IsExist());

  node.SetOperationType(CQueryContext::opAnd);
  // Compared with the number itself and not the enumerator, so renumbering the operation types
  // fails here.
  EXPECT_EQ(node.GetOperationType(), 0x10000003);
  node.SetOperandType(2, CQueryContext::otEquation);
  node.SetOperandType(-1, CQueryContext::otField);
  node.SetOperandType(3, CQueryContext::otField);
  EXPECT_EQ(node.GetOperandType(0), CQueryContext::otNone);
  EXPECT_EQ(node.GetOperandType(2), CQueryContext::otEquation);

  // A field name is written into the operand's own string; an empty one empties it.
  node.SetOperandField(1, CString(u"m_Name"));
  ASSERT_NE(node.GetOperandField(1), nullptr);
  // The address is kept to show that a second name goes into the same string object instead of
  // replacing it.
  CString* name = node.GetOperandField(1);
  node.SetOperandField(1, CString(u"m_Other"));
  EXPECT_EQ(node.GetOperandField(1), name);
  EXPECT_EQ(testing::Text(*name), u"m_Other");
  node.SetOperandField(1, CString());
  EXPECT_EQ(node.GetOperandField(1), nullptr);
  // Operand 3 does not exist; operand 0 is read to see that the name did not end up in another
  // slot.
  node.SetOperandField(3, CString(u"x"));
  EXPECT_EQ(node.GetOperandField(0), nullptr);

  // Nested nodes are referenced, not copied; the owner is assigned through its
  // reference.
  auto* nested = new CQueryContext;
  node.SetOperandEquation(0, nested);
  EXPECT_EQ(node.GetOperandEquation(0), nested);
  nested->GetOwner() = &node;
  EXPECT_EQ(nested->GetOwner().Get(), &node);
  node.SetOperandEquation(0, nullptr);
  EXPECT_EQ(node.GetOperandEquation(0), nullptr);
}

TEST_F(TablesTest, TablesSubtablesAndViews) {
  CTable table;
  EXPECT_EQ(table.GetCount(), 0u);
  ASSERT_NE(table.GetName(), nullptr);
  EXPECT_TRUE(table.GetName()->IsEmpty());
  *table.GetName() = u"Roads";
  EXPECT_EQ(testing::Text(*table.GetName()), u"Roads");
  // The table takes its count from this array, so two records appended here directly, without the
  // table being told, make its count 2.
  auto* records = dynamic_cast<CAnyArray*>(table.GetRecords());
  ASSERT_NE(records, nullptr);
  records->DoAppend(new CAnyObject);
  records->DoAppend(new CAnyObject);
  EXPECT_EQ(table.GetCount(), 2u);

  CSubtable subtable;
  EXPECT_EQ(subtable.GetCount(), 0u);
  CTableView view;
  EXPECT_EQ(view.GetTable(), nullptr);
}

TEST_F(TablesTest, AssociationRecord) {
  // The association's references count, so they keep both classes alive to the end of the test
  // without a pointer of their own here.
  auto* origin = new CClass;
  auto* destination = new CClass;
  auto* field = new CField;
  CAssociation association;
  EXPECT_EQ(association.GetDestinationClass(), nullptr);
  EXPECT_EQ(association.GetOriginField(), nullptr);
  EXPECT_EQ(association.GetDestinationField(), nullptr);
  association.SetOriginClass(origin);
  association.SetDestinationClass(destination);
  association.SetDestinationField(field);
  EXPECT_EQ(association.GetOriginClass(), origin);
  EXPECT_EQ(association.GetDestinationClass(), destination);
  EXPECT_EQ(association.GetDestinationField(), field);
  // No other counted reference to the field was made, so the local pointer is not used after this.
  association.SetDestinationField(nullptr);
  EXPECT_EQ(association.GetDestinationField(), nullptr);

  // A class makes its record on first request and keeps it.
  CAssociation* record = origin->GetAssociation();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(origin->GetAssociation(), record);

  // Stored form: the two class references, then the common part; the fields are not
  // part of it.
  CAssociation fresh;
  std::vector<uint8_t> form;
  // Two empty references of 8 bytes each: origin at bytes 0 to 7, destination at 8 to 15. The
  // copies further down write over exactly these.
  testing::Put(form, 0, 16);
  testing::PutText(form, u"");
  testing::PutText(form, u"");
  // Six zero bytes and the two flag bytes after them make up one 8-byte reference.
  testing::Put(form, 0, 6);
  testing::Put(form, 0x0020, 2);  // the owner is a soft reference
  testing::Put(form, 0, 16);      // access, tag, alias
  EXPECT_EQ(testing::StoredBytes(fresh), form);
  EXPECT_EQ(fresh.GetPreferredSize(), form.size());
  std::vector<uint8_t> stored = form;
  // The two references differ in their bytes, so reading or writing them in the wrong order would
  // show.
  const uint8_t kOrigin[] = {0x10, 0, 0x01, 0, 0x03, 0, 0, 0};
  const uint8_t kDestination[] = {0x11, 0, 0x02, 0, 0x03, 0, 0, 0};
  std::copy(std::begin(kOrigin), std::end(kOrigin), stored.begin());
  std::copy(std::begin(kDestination), std::end(kDestination), stored.begin() + 8);
  CAssociation back;
  bool atEnd = false;
  ASSERT_TRUE(testing::ReadStored(back, stored, &atEnd));
  EXPECT_TRUE(atEnd);
  // The comparison is made on bytes, not on class objects, so no classes need to exist under these
  // identifiers.
  EXPECT_EQ(testing::StoredBytes(back), stored);
  testing::ExpectBrokenFormsReadSafely<CAssociation>(form, 150, 60);
}

// The common metadata part of a new object with that name.
void PutCommon(std::vector<uint8_t>& form, const std::u16string& name = u"") {
  // The order is that of the stored form. After the two texts come 24 bytes: 8 for the owner
  // reference and 16 zeros.
  testing::PutText(form, name);
  testing::PutText(form, u"");
  testing::Put(form, 0, 6);
  testing::Put(form, 0x0020, 2);  // the owner is a soft reference
  testing::Put(form, 0, 16);      // access, tag, alias
}

TEST_F(TablesTest, AssociationOperationsIdentityAndClones) {
  auto* origin = new CClass;
  auto* destination = new CClass;
  // These pointers keep the classes alive whichever of the associations below lets go of them
  // first.
  CPtr<CClass> hold(origin), keep(destination);
  CPtr<CAssociation> association(new CAssociation);
  EXPECT_EQ(association->GetCardinality(), 0);
  EXPECT_FALSE(association->IsComposite());
  EXPECT_FALSE(association->IsAttributed());
  *association->GetName() = u"roads";
  association->SetOriginClass(origin);
  association->SetDestinationClass(destination);
  // Set only on the source, so that the clone further down can show it does not take the field
  // over.
  association->SetOriginField(new CField);
  // The stored bytes serve as a snapshot, compared again once all the empty operations have been
  // called.
  const std::vector<uint8_t> before = testing::StoredBytes(*association);

  // The empty operations answer null or false and change nothing.
  CAnyObject* a = origin;
  CAnyObject* b = destination;
  auto* constraint = new CConstraint;
  CPtr<CConstraint> held(constraint);
  EXPECT_EQ(association->CreateRelationship(a, b), nullptr);
  EXPECT_FALSE(association->DeleteRelationship(a, b));
  EXPECT_FALSE(association->DeleteRelationshipConstraint(constraint));
  EXPECT_FALSE(association->DeleteRelationshipsForObject(a));
  EXPECT_FALSE(association->GetObjectsRelatedToObject(a));
  EXPECT_EQ(association->GetRelationship(a, b), nullptr);
  EXPECT_EQ(association->GetRelationshipsForObject(a), nullptr);
  EXPECT_EQ(association->GetRelationshipRules(), nullptr);
  EXPECT_EQ(testing::StoredBytes(*association), before);

  // Identity: the same class objects, or both absent, on either side.
  CAssociation same, swapped, noDestination, empty, alsoEmpty;
  same.SetOriginClass(origin);
  same.SetDestinationClass(destination);
  swapped.SetOriginClass(destination);
  swapped.SetDestinationClass(origin);
  noDestination.SetOriginClass(origin);
  // The association also has a name and an origin field, which the other one lacks: neither counts
  // for identity.
  EXPECT_TRUE(association->IsIdentical(&same));
  EXPECT_FALSE(association->IsIdentical(&swapped));
  EXPECT_FALSE(association->IsIdentical(&noDestination));
  // Asked from both sides, since the missing class may be on the object called or on the one
  // passed in.
  EXPECT_FALSE(noDestination.IsIdentical(association.Get()));
  EXPECT_TRUE(empty.IsIdentical(&alsoEmpty));
  // An object of another type is never identical, even to an association that has no classes to
  // compare.
  CConstraint other;
  EXPECT_FALSE(empty.IsIdentical(&other));

  // Clones carry the metadata part and the two classes, nothing else.
  EXPECT_EQ(association->Clone(association.Get()), association.Get());
  // With no target given, Clone makes a new object, and the pointer here takes it over.
  CPtr<CAssociation> copy(static_cast<CAssociation*>(association->Clone(nullptr)));
  ASSERT_TRUE(copy.IsExist());
  EXPECT_EQ(copy->GetOriginClass(), origin);
  EXPECT_EQ(copy->GetDestinationClass(), destination);
  EXPECT_EQ(copy->GetOriginField(), nullptr);
  EXPECT_EQ(testing::Text(*copy->GetName()), u"roads");
  CAssociation filled;
  filled.SetOriginField(new CField);
  // With a target given, Clone fills that object and returns it; the two classes are set, while
  // members it does not carry keep the target's own values.
  EXPECT_EQ(association->Clone(&filled), &filled);
  EXPECT_TRUE(filled.IsIdentical(association.Get()));
  EXPECT_NE(filled.GetOriginField(), nullptr);  // its own field stays
  CTable table;
  // A target of another type is refused with an exception. The failure line is reached only if
  // Clone returns, so a missing exception cannot pass unnoticed.
  try {
    association->Clone(&table);
    ADD_FAILURE() << "a table took an association";
  } catch (const gnxsys::CException& e) {
    EXPECT_EQ(e.GetCode(), 1018);
  }
}

// A relation is stored as two table references, two field names and the common metadata part. A
// foreign key has the same start but no common part.
TEST_F(TablesTest, RelationsAndForeignKeysStoredForms) {
  CAnyRelation relation;
  std::vector<uint8_t> form;
  testing::Put(form, 0, 16);
  testing::PutText(form, u"");
  testing::PutText(form, u"");
  PutCommon(form);
  EXPECT_EQ(testing::StoredBytes(relation), form);
  EXPECT_EQ(relation.GetPreferredSize(), form.size());
  auto* origin = new CTable;
  auto* destination = new CTable;
  CPtr<CTable> hold(origin), keep(destination);
  relation.DoCreate(origin, destination, u"Street", u"Name");
  EXPECT_EQ(relation.DoGetOrigin(), origin);
  EXPECT_EQ(relation.DoGetDestination(), destination);
  EXPECT_EQ(testing::Text(relation.GetDestinationField()), u"Name");
  std::vector<uint8_t> named;
  testing::Put(named, 0, 16);
  testing::PutText(named, u"Street");
  testing::PutText(named, u"Name");
  PutCommon(named);
  std::vector<uint8_t> written = testing::StoredBytes(relation);
  // The sizes have to match first: std::equal below reads as many bytes from the written form as
  // from the expected one.
  ASSERT_EQ(written.size(), named.size());
  // The first 16 bytes are left out: they hold the references to the two tables, which are set by
  // now, while the expected form has zeros there.
  EXPECT_TRUE(std::equal(named.begin() + 16, named.end(), written.begin() + 16));
  CAnyRelation back;
  bool atEnd = false;
  ASSERT_TRUE(testing::ReadStored(back, named, &atEnd));
  EXPECT_TRUE(atEnd);
  EXPECT_EQ(testing::Text(back.GetOriginField()), u"Street");
  testing::ExpectBrokenFormsReadSafely<CAnyRelation>(named, 151, 80);

  CForeignKey key;
  key.SetOriginFieldName(CString(u"Street"));
  key.SetDestinationFieldName(CString(u"Name"));
  std::vector<uint8_t> keyForm;
  testing::Put(keyForm, 0, 16);
  testing::PutText(keyForm, u"Street");
  testing::PutText(keyForm, u"Name");
  EXPECT_EQ(testing::StoredBytes(key), keyForm);
  EXPECT_EQ(key.GetPreferredSize(), keyForm.size());
  CForeignKey keyBack;
  ASSERT_TRUE(testing::ReadStored(keyBack, keyForm, &atEnd));
  EXPECT_TRUE(atEnd);
  EXPECT_EQ(testing::StoredBytes(keyBack), keyForm);
  testing::ExpectBrokenFormsReadSafely<CForeignKey>(keyForm, 152, 60);
}

// The origin field found for one class is not handed out for another class.
TEST_F(TablesTest, AForeignKeysOriginFieldBelongsToItsClass) {
  // Makes a class with one field per name, in the given order. The class comes back as a plain
  // pointer, so the caller has to put it into a CPtr.
  auto classWith = [](std::initializer_list<const char16_t*> names) {
    auto* cls = new CClass;
    for (const char16_t* name : names) {
      auto* field = new CField;
      *field->GetName() = name;
      // The field names its class as owner, which the list of fields is not relied on to do.
      field->GetOwner() = cls;
      cls->GetFields()->Append(field);
    }
    return cls;
  };
  CPtr<CClass> streets(classWith({u"Number", u"Street"})), edges(classWith({u"Street"})),
      none(classWith({u"Other"}));
  CForeignKey key;
  EXPECT_EQ(key.GetOriginField(streets.Get()), nullptr);  // no name yet
  key.SetOriginFieldName(CString(u"Street"));
  EXPECT_EQ(key.GetOriginField(nullptr), nullptr);
  // "Street" is the second field of one class and the first of the other, so the answer has to
  // come from the name and the class asked about, not from a position.
  CField* first = key.GetOriginField(streets.Get());
  EXPECT_EQ(first, streets->GetField(CString(u"Street")));
  EXPECT_EQ(key.GetOriginField(edges.Get()), edges->GetField(CString(u"Street")));
  EXPECT_EQ(key.GetOriginField(none.Get()), nullptr);
  // Asked again after another class and a miss, the first class must still give the same field.
  EXPECT_EQ(key.GetOriginField(streets.Get()), first);
  EXPECT_EQ(key.GetOriginField(nullptr), nullptr);
}

// The member tables name the descriptor's fields in the descriptor's order, and the
// members are laid out in that order.
// The association a class owns may name the class as its origin; once the class is
// withdrawn that count is let go, so the class goes with its last pointer.
TEST_F(TablesTest, AWithdrawnClassIsNotKeptByItsOwnAssociation) {
  // The class holds its association and the association holds the class, a circle in which neither
  // count would reach zero by itself.
  auto* cls = new CClass;
  auto* other = new CClass;
  CPtr<CClass> hold(cls), keep(other);
  // Pointers and references are added up, because the test is about whatever still holds the
  // class, of either kind.
  auto counts = [cls] { return cls->GetPtrCount() + cls->GetRefCount(); };
  const int alone = counts();
  cls->GetAssociation()->SetOriginClass(cls);
  cls->GetAssociation()->SetDestinationClass(other);
  // Makes sure that the association really counted; otherwise the equal counts after the
  // withdrawal would prove nothing.
  ASSERT_GT(counts(), alone);
  CClass::Unregister(cls);
  EXPECT_EQ(counts(), alone);
  EXPECT_FALSE(cls->GetAssociation()->GetOriginClassRef().IsExist());
  EXPECT_EQ(cls->GetAssociation()->GetDestinationClass(), other);  // the rest stays
  // Another class as origin is no cycle and stays.
  other->GetAssociation()->SetOriginClass(cls);
  // Withdrawing a class clears the origin only where it is that same class, so a reference to a
  // different class survives.
  CClass::Unregister(other);
  EXPECT_EQ(other->GetAssociation()->GetOriginClassRef().Get(), cls);
}

// Joining the names with spaces checks spelling, order and number of members in one comparison. A
// member added, renamed or moved needs the same change in the list here.
TEST_F(TablesTest, MemberTablesFollowTheDescriptors) {
  struct TCase {
    const char* cls;
    TMemberTable table;
    const char* names;
  } cases[] = {
      {"CBitset", CBitset::MemberTable(), "m_Bits m_BitCount m_Packed"},
      {"CQueryContext", CQueryContext::MemberTable(),
       "m_Owner m_Result m_Query m_OperationType m_OperandType1 m_OperandType2 m_OperandType3 m_OperandConst1 "
       "m_OperandConst2 m_OperandConst3 m_OperandField1 m_OperandField2 m_OperandField3 m_OperandEquation1 "
       "m_OperandEquation2 m_OperandEquation3 m_OperandFunction1 m_OperandFunction2 m_OperandFunction3 "
       "m_HavingExpression m_DistinctFields m_OrderFields m_GroupFields"},
      {"CTable", CTable::MemberTable(),
       "m_TableClass m_Name m_Records m_Indexes m_Subtables m_TableFields m_CurrentRecord m_Reserved m_WorkContext "
       "m_WorkSubtable"},
      {"CSubtable", CSubtable::MemberTable(), "m_QueryContext m_Owner m_Reserved"},
      {"CTableView", CTableView::MemberTable(), "m_Table m_Alias m_Filter m_Fields m_Flags m_Reserved"},
      {"CAssociation", CAssociation::MemberTable(),
       "m_OriginClass m_DestnationClass m_OriginField m_DestinationField m_Cardinality m_Composite m_Attributed "
       "m_Constraints"},
      {"CAnyRelation", CAnyRelation::MemberTable(), "m_Origin m_Destination m_OriginField m_DestinationField"},
      {"CAnyNameRef", CAnyNameRef::MemberTable(), "m_Path"},
      {"CForeignKey", CForeignKey::MemberTable(),
       "m_Table m_TablePath m_OriginFieldName m_DestinationFieldname m_OriginField"},
  };
  for (const TCase& c : cases) {
    std::string names;
    for (uint32_t i = 0; i < c.table.m_Count; ++i) {
      const TMemberOffset& member = c.table.m_Entries[i];
      names += (i ? " " : "") + std::string(member.m_Name);
      EXPECT_EQ(member.m_Flags, 0u) << c.cls << "." << member.m_Name;
      // The first entry has none before it, and i - 1 would wrap round for the unsigned zero.
      if (i) {
        // Strictly greater, so two entries may not share an offset either.
        EXPECT_GT(member.m_Offset, c.table.m_Entries[i - 1].m_Offset) << c.cls << "." << member.m_Name;
      }
    }
    EXPECT_EQ(names, c.names) << c.cls;
  }
  // A subtable's own members follow the whole table part.
  EXPECT_GE(CSubtable::MemberTable().m_Entries[0].m_Offset, sizeof(CTable));
}

}  // namespace
}  // namespace gnx
