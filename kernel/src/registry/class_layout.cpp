// Where each field of a class lies inside an instance.
//
// A compiled class takes the real member offsets its factory registered (the compiler's
// layout); a descriptor field the class does not hold gets no place. A user-defined
// class lays its fields out after its parent's: each field follows its predecessor and
// is padded so that the next one sits at its natural alignment (its size's largest
// power of two, at most 8), and the class's fields end on a multiple of 8.
#include <cstring>

#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/modificator.h"
#include "gnx/named_transaction.h"
#include "gnx/transactor.h"
#include "registry_tables.h"

namespace gnx {
namespace {

constexpr uint32_t kMaxAlignment = 8;
// The first word of every instance is its virtual table's address.
constexpr uint32_t kRootStart = sizeof(void*);

uint32_t NaturalAlignment(uint32_t size) {
  if (size == 0) return 1;  // a type without size asks for nothing
  uint32_t lowest = size & (~size + 1);
  return lowest > kMaxAlignment ? kMaxAlignment : lowest;
}

uint32_t Padding(uint32_t end, uint32_t alignment) { return (alignment - end % alignment) % alignment; }

// Every start lays out every class again, nearly always as the field already lies: a
// field whose layout stays is not recorded as changed (no before-image, nothing for the
// commit to write).
void LayOut(CField* field, CType::TOriginal original, uint32_t position, uint32_t size) {
  if (field->GetLaidOutOriginal() == original && field->GetPosition() == position && field->GetSlotSize() == size)
    return;
  CModificator guard(field);
  field->SetLayout(original, position, size);
}

// A place nothing is read from or written to: the field keeps a slot size so that it
// counts as laid out.
void LayOutPhantom(CField* field) {
  uint32_t size = field->GetType()->GetSize();
  LayOut(field, CType::kByAddress, 0, size ? size : 1);
}

}  // namespace

uint32_t CClass::GetSize() {
  if (m_Size != 0) return m_Size;
  if (!m_UserDefined)
    if (CAnyFactory* factory = registry::FactoryOf(this))
      if (uint32_t size = factory->GetInstanceSize()) return m_Size = size;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < GetFieldCount(); ++i) {
    CField* field = GetFieldAt(i);
    if (!field) continue;
    if (field->GetSlotSize() == 0) {
      uint32_t offset = 0;
      DoApplyFields(offset);
    }
    sum += field->GetSlotSize();
  }
  if (!m_Used) {
    m_Used = true;  // a looping chain is summed once
    if (CClass* parent = GetParent()) sum += parent->GetSize();
    m_Used = false;
  }
  m_Size = sum;
  return m_Size;
}

void CClass::ApplyFields() {
  m_Size = 0;
  uint32_t offset = 0;
  DoApplyFields(offset);
  GetSize();
}

void CClass::DoApplyFields(uint32_t& offset) {
  if (m_Used) return;  // a parent chain that loops is laid out once
  m_Used = true;
  if (CClass* parent = GetParent())
    parent->DoApplyFields(offset);
  else if (offset == 0)
    offset = kRootStart;

  CClient* client = GetClient();
  CTransactor scope(client && client->IsConnected()
                        ? client->GetEnclosedTransaction(u"ApplyFieldsRegistration", nullptr)
                        : nullptr);
  CAnyFactory* factory = m_UserDefined ? nullptr : registry::FactoryOf(this);
  TMemberTable members = factory ? factory->GetMemberOffsets() : TMemberTable{};
  uint32_t count = GetFieldCount();
  if (factory && members.m_Count > 0) {
    for (uint32_t i = 0; i < count; ++i) {
      CField* field = GetFieldAt(i);
      if (!field) continue;
      const TMemberOffset* member = registry::FindMember(members, field->GetNameText());
      if (!member || (member->m_Flags & TMemberOffset::kPhantom)) {
        LayOutPhantom(field);
        continue;
      }
      LayOut(field, field->GetType()->GetOriginal(), member->m_Offset, member->m_Size ? member->m_Size : 1);
    }
    // The compiled part ends where the compiler's instance ends.
    if (uint32_t size = factory->GetInstanceSize()) offset = size;
  } else {
    for (uint32_t i = 0; i < count; ++i) {
      CField* field = GetFieldAt(i);
      if (!field) continue;
      uint32_t size = field->GetType()->GetSize();
      CField* next = nullptr;
      for (uint32_t j = i + 1; j < count && !next; ++j) next = GetFieldAt(j);
      uint32_t alignment = next ? NaturalAlignment(next->GetType()->GetSize()) : kMaxAlignment;
      uint32_t padding = Padding(offset + size, alignment);
      LayOut(field, field->GetType()->GetOriginal(), offset, size + padding);
      offset += size + padding;
    }
    // A class without fields still ends on the alignment its children start from.
    if (count == 0) offset += Padding(offset, kMaxAlignment);
  }
  scope.Commit();
  m_Used = false;
}

}  // namespace gnx
