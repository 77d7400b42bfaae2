#include "gnx/btree_index.h"

#include "gnx/btree_node.h"
#include "gnx/collection.h"
#include "gnx/field.h"
#include "gnx/kernel_thread.h"
#include "gnx/modificator.h"
#include "gnx/ptr.h"
#include "gnx/stream.h"
#include "gnx/type.h"
#include "indexes/btree_keys.h"
#include "metadata/field_reads.h"

namespace gnx {
namespace {

constexpr char16_t kDoubleQuote = u'"';
constexpr char16_t kSingleQuote = u'\'';
constexpr uint32_t kLeastWidth = 2;  // a split must leave items on both sides

}  // namespace

bool CBTreeIndex::ObjectToBuffer(CStream* stream) {
  bool ok = m_Root.ObjectToBuffer(stream);
  stream->WriteU32(m_Width);
  return CAnyIndex::ObjectToBuffer(stream) && ok;
}

bool CBTreeIndex::ObjectFromBuffer(CStream* stream) {
  if (!m_Root.ObjectFromBuffer(stream)) return false;
  uint32_t width = 0;
  if (!stream->ReadU32(width) || width < kLeastWidth) return false;
  m_Width = width;
  return CAnyIndex::ObjectFromBuffer(stream);
}

void CBTreeIndex::DoCommitObject() { m_Root.CommitObject(GetBaseID()); }

void CBTreeIndex::Clear() {
  RequireKernelThread(u"internal.gnx.CBTreeIndex.Clear.foreign_thread");
  if (!m_Root.IsExist()) return;
  CModificator guard(this);
  m_Root.DoSetInstance(nullptr);
}

CBTreeNode* CBTreeIndex::GetRoot() {
  return m_Root.IsExist() ? static_cast<CBTreeNode*>(m_Root.DoGetInstance(nullptr, false)) : nullptr;
}

void CBTreeIndex::SetRoot(CBTreeNode* root) {
  CModificator guard(this);
  m_Root = root;
}

CField* CBTreeIndex::GetKeyField() {
  CRef<CField>& field = GetField();
  return field.IsExist() ? static_cast<CField*>(field.DoGetInstance(nullptr, false)) : nullptr;
}

bool CBTreeIndex::IsEmpty() {
  RequireKernelThread(u"internal.gnx.CBTreeIndex.IsEmpty.foreign_thread");
  CBTreeNode* root = GetRoot();
  return !root || root->GetCount() == 0;
}

void CBTreeIndex::ShiftPositions(int32_t from, int32_t delta) {
  RequireKernelThread(u"internal.gnx.CBTreeIndex.ShiftPositions.foreign_thread");
  CBTreeNode* root = GetRoot();
  if (!root) return;
  CPtr<CBTreeLeaf> leaf(static_cast<CBTreeLeaf*>(root->GetLeftmost(true)));
  while (leaf.IsExist()) {
    leaf->ShiftPositions(from, delta);
    leaf = leaf->GetRightLeaf();
  }
}

void CBTreeIndex::Create(CAnyCollection* collection) {
  RequireKernelThread(u"internal.gnx.CBTreeIndex.Create.foreign_thread");
  Clear();
  if (!collection) return;
  CField* field = GetKeyField();
  btree_keys::TBuildScope build(m_Width, field);  // each record's key is read once
  CAnyDomain::TIterator it;
  if (const field_reads::TIntegerKey* reader = build.KeyOf(field)) {
    // How many records share each number, so that each key buffer is made whole.
    int64_t number = 0;
    for (CAnyObject* object = collection->DoFindFirst(it); object; object = collection->DoFindNext(it))
      if (reader->Read(object, number)) build.Count(number);
  }
  // One pin of the index and one resolution of the field's owner for the whole walk.
  field_reads::TOwnerScope known(field);
  CPtr<CBTreeIndex> self(this);
  struct TCreating {
    bool& flag;
    ~TCreating() { flag = false; }
  } creating{m_Creating};
  m_Creating = field != nullptr;
  uint32_t n = 0;
  for (CAnyObject* object = collection->DoFindFirst(it); object; object = collection->DoFindNext(it))
    Append(object, n++, false);  // virtual: an index of texts files them in its language
}

namespace {

CAnyDomain* Domain(CAnyPtr& value) { return static_cast<CAnyDomain*>(value.DoGetInstance()); }

// The leaf in which object's current value belongs, with that value; null without a
// root.
CBTreeLeaf* LeafOf(CBTreeIndex* index, CField* field, CAnyObject* object, CAnyPtr& value) {
  // Numbers and texts are compared through holders of the comparison's own, so the
  // field's cached value may serve as the searched value, with no value made per
  // record; any other value kind is compared through that cached value itself.
  const int32_t origin = field->GetOriginal();
  if ((origin & (CType::kIntegerBit | CType::kFloatBit)) || origin == CType::kStringValue)
    field->GetFieldEx(object, value);
  else
    field->GetField(object, value);
  CBTreeNode* root = index->GetRoot();
  return root ? static_cast<CBTreeLeaf*>(root->FindLeaf(index, Domain(value), field)) : nullptr;
}

}  // namespace

bool CBTreeIndex::Append(CAnyObject* object, uint32_t position, bool shift) {
  RequireKernelThread(u"internal.gnx.CBTreeIndex.Append.foreign_thread");
  CField* field = GetKeyField();
  if (!field || !object) return true;
  if (m_Creating) return File(field, object, position, shift);  // Create holds both
  field_reads::TOwnerScope known(field);  // one resolution for every comparison
  CPtr<CBTreeIndex> self(this);
  return File(field, object, position, shift);
}

bool CBTreeIndex::File(CField* field, CAnyObject* object, uint32_t position, bool shift) {
  CPtr<CAnyObject> hold(object);
  const auto p = static_cast<int32_t>(position);
  if (shift) ShiftPositions(p, +1);
  if (!m_Root.IsExist()) {
    CPtr<CBTreeLeaf> leaf(new CBTreeLeaf);
    leaf->SetOwner(this);
    SetRoot(leaf);
  }
  CAnyPtr value;
  if (CBTreeLeaf* leaf = LeafOf(this, field, object, value)) leaf->InsertElement(object, Domain(value), this, p);
  return true;
}

bool CBTreeIndex::Delete(CAnyObject* object, bool shift) {
  RequireKernelThread(u"internal.gnx.CBTreeIndex.Delete.foreign_thread");
  CField* field = GetKeyField();
  if (!field || !object || !m_Root.IsExist()) return true;
  field_reads::TOwnerScope known(field);  // one resolution for every comparison
  CPtr<CBTreeIndex> self(this);
  CPtr<CAnyObject> hold(object);
  CAnyPtr value;
  CBTreeLeaf* leaf = LeafOf(this, field, object, value);
  int32_t p = leaf ? leaf->DeleteElement(object, Domain(value), this) : CBLeafKey::kKeyBuffer;
  if (shift && p >= 0) ShiftPositions(p + 1, -1);
  return true;
}

bool CBTreeIndex::UpdateItem(CAnyObject* object) {
  RequireKernelThread(u"internal.gnx.CBTreeIndex.UpdateItem.foreign_thread");
  CField* field = GetKeyField();
  if (!field || !object || !m_Root.IsExist()) return false;
  field_reads::TOwnerScope known(field);  // one resolution for every comparison
  CPtr<CBTreeIndex> self(this);
  CPtr<CAnyObject> hold(object);
  CAnyPtr value;
  CBTreeLeaf* leaf = LeafOf(this, field, object, value);
  int32_t p = leaf ? leaf->DeleteElement(object, Domain(value), this) : CBLeafKey::kKeyBuffer;
  if (p < 0) return false;
  ShiftPositions(p + 1, -1);
  Append(object, static_cast<uint32_t>(p), true);
  return true;
}

bool CBTreeIndex::IsOpeningQuote(char16_t c) { return c == kDoubleQuote || c == kSingleQuote; }
bool CBTreeIndex::IsClosingQuote(char16_t c) { return c == kDoubleQuote || c == kSingleQuote; }
CString CBTreeIndex::GetTypeTitle() { return CString(u"Balanced Tree Index"); }

}  // namespace gnx
