// The spatial index cartridge: what the kernel's tables call, and the rectangles of
// the indexed objects.
#include "gnxgeo/geo_index.h"

#include "geoindex/index_values.h"
#include "geoindex/rect_ops.h"
#include "geoindex/tree_storage.h"
#include "gnx/collection.h"
#include "gnx/kernel_thread.h"
#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnxgeo/geo_tree_changes.h"
#include "gnxgeo/geo_type.h"
#include "gnxgraphics/rect.h"
#include "gnxsys/exception.h"

namespace gnx {

using geoindex::EmptyRect;

namespace {

constexpr uint32_t kNotIndexedCode = 5008;
constexpr char16_t kNotIndexedText[] = u"Заданый объект отсутствует в индексе. \n (CGeoIndex::UpdateIndex)";

}  // namespace

GNX_MEMBER_TABLE(CGeoIndex) {
  static const TMemberOffset k[] = {GNX_MEMBER(CGeoIndex, m_Root),
                                    GNX_MEMBER(CGeoIndex, m_Width),
                                    GNX_MEMBER(CGeoIndex, m_Count),
                                    GNX_MEMBER(CGeoIndex, m_ResultContainer),
                                    GNX_MEMBER_OTHER_SIZE(CGeoIndex, m_AppendResultFunc),
                                    GNX_MEMBER_OTHER_SIZE(CGeoIndex, m_CheckRequest)};
  return {k, 6};
}

CGeoIndex::CGeoIndex() = default;
CGeoIndex::~CGeoIndex() = default;

bool CGeoIndex::ObjectToBuffer(CStream* stream) {
  m_Root.ObjectToBuffer(stream);
  stream->WriteI32(m_Width);
  return CAnyIndex::ObjectToBuffer(stream);
}

bool CGeoIndex::ObjectFromBuffer(CStream* stream) {
  // The width goes through a local, so a failed read returns with m_Width as it was.
  int32_t width = m_Width;
  if (!geoindex::ReadRootAndWidth(stream, m_Root, width)) return false;
  geoindex::NoteTreeChange();
  m_Width = width;
  return CAnyIndex::ObjectFromBuffer(stream);
}

void CGeoIndex::DoCommitObject() {
  if (m_Root.IsExist()) m_Root.CommitObject(GetBaseID());
}

// Null both when there is no root and when the referenced object is not a CGeoNode; callers treat
// either as an empty tree.
CGeoNode* CGeoIndex::GetRoot() { return dynamic_cast<CGeoNode*>(CGeoNode::Target(m_Root)); }

void CGeoIndex::SetRoot(CGeoNode* node) {
  // Holds the new root while m_Root lets go of the old one, which may be what kept the node alive.
  // A null node is accepted and leaves the index without a root.
  CPtr<CGeoNode> hold(node);
  CModificator guard(this);
  geoindex::NoteTreeChange();
  m_Root = node;
  if (node) node->SetOwner(this);
}

bool CGeoIndex::GetValueMbr(CAnyObject* object, TRect& rect) { return geoindex::ValueMbr(this, object, rect); }

// Unlike GetValueMbr, this always sets rect: a record without a rectangle gets the empty one.
void CGeoIndex::GetRecordMbr(CAnyObject* record, TRect& rect) {
  if (!GetValueMbr(record, rect)) rect = EmptyRect();
}

bool CGeoIndex::IsEmpty() {
  RequireKernelThread(u"internal.gnx.CGeoIndex.IsEmpty.foreign_thread");
  CGeoNode* root = GetRoot();
  // A root can remain with no keys in it, so a missing root is not the only empty state.
  return !root || root->GetCount() == 0;
}

bool CGeoIndex::GetMbr(TRect& rect) {
  RequireKernelThread(u"internal.gnx.CGeoIndex.GetMbr.foreign_thread");
  CGeoNode* root = GetRoot();
  return root && root->CalculateMbr(this, rect);
}

bool CGeoIndex::GetMbr(CRect& rect) {
  RequireKernelThread(u"internal.gnx.CGeoIndex.GetMbr.foreign_thread");
  TRect r;
  if (!GetMbr(r)) return false;
  rect.SetValue(r.MinX, r.MinY, r.MaxX, r.MaxY, false);
  return true;
}

// The search is steered by the rectangle the object has now. After its geometry has changed, that
// may differ from the one it was filed under, which is why UpdateIndex takes the old rectangle
// from its caller.
bool CGeoIndex::IsExist(CAnyObject* object) {
  RequireKernelThread(u"internal.gnx.CGeoIndex.IsExist.foreign_thread");
  CGeoNode* root = GetRoot();
  TRect r;
  return root && GetValueMbr(object, r) && root->IsExist(this, object, r);
}

int32_t CGeoIndex::GetPositionInContainer(CAnyObject* object) {
  RequireKernelThread(u"internal.gnx.CGeoIndex.GetPositionInContainer.foreign_thread");
  CGeoNode* root = GetRoot();
  TRect r;
  if (!root || !GetValueMbr(object, r)) return CGeoNode::kNotFound;
  return root->GetPositionInContainer(this, r, object);
}

void CGeoIndex::Clear() {
  RequireKernelThread(u"internal.gnx.CGeoIndex.Clear.foreign_thread");
  // Without a root there is nothing to drop, so the index is not marked as modified.
  if (!m_Root.IsExist()) return;
  CModificator guard(this);
  geoindex::NoteTreeChange();
  m_Root.DoSetInstance(nullptr);
}

// Files object under its current rectangle with its position in the container. Pass insert as true
// when the object was inserted among the others, so that the stored positions are renumbered; pass
// false when no other position changes. An object without a rectangle is refused before the tree
// is touched.
bool CGeoIndex::Append(CAnyObject* object, uint32_t position, bool insert) {
  RequireKernelThread(u"internal.gnx.CGeoIndex.Append.foreign_thread");
  TRect r;
  if (!GetValueMbr(object, r)) return false;
  CPtr<CGeoIndex> self(this);
  CPtr<CAnyObject> hold(object);
  CPtr<CGeoNode> leaf;
  if (CGeoNode* root = GetRoot()) {
    leaf = root->ChooseLeaf(this, r, true);
  } else {
    // The first record makes a leaf that is also the root.
    leaf = new CGeoLeaf;
    SetRoot(leaf.Get());
  }
  if (!leaf.IsExist()) return false;
  CLeafKey key;
  key.m_Record.DoSetInstance(object);
  key.m_Position = position;
  leaf->AppendKey(this, &key, m_Width);
  // The root is asked for again: it was null at the start for a first record, and adding the key
  // can change it.
  if (insert)
    if (CGeoNode* root = GetRoot()) root->UpdateIndexes(position, true, object);
  return true;
}

// Answers false only for an object without a rectangle; one that is not in the tree still answers
// true. With update, the stored positions are renumbered from the freed one, but only if a record
// was found.
bool CGeoIndex::Delete(CAnyObject* object, bool update) {
  RequireKernelThread(u"internal.gnx.CGeoIndex.Delete.foreign_thread");
  TRect r;
  if (!GetValueMbr(object, r)) return false;
  CPtr<CGeoIndex> self(this);
  // The tree's reference may be the last one, so the object is held until the call ends.
  CPtr<CAnyObject> hold(object);
  CGeoNode* root = GetRoot();
  const int32_t p = root ? root->Delete(this, object, r, m_Width) : CGeoNode::kNotFound;
  if (update && p >= 0)
    if (CGeoNode* now = GetRoot()) now->UpdateIndexes(static_cast<uint32_t>(p), false);
  return true;
}

// Takes the object out and files it again at the same position. For an object at position 5,
// UpdateIndexes first runs for the removal at 5, then Append runs it for the insertion at 5, so
// the two renumberings form a pair.
bool CGeoIndex::UpdateItem(CAnyObject* object) {
  RequireKernelThread(u"internal.gnx.CGeoIndex.UpdateItem.foreign_thread");
  TRect r;
  if (!GetValueMbr(object, r)) return false;
  CPtr<CGeoIndex> self(this);
  CPtr<CAnyObject> hold(object);
  CGeoNode* root = GetRoot();
  const int32_t p = root ? root->Delete(this, object, r, m_Width) : CGeoNode::kNotFound;
  if (p < 0) return false;
  if (CGeoNode* now = GetRoot()) now->UpdateIndexes(static_cast<uint32_t>(p), false);
  Append(object, static_cast<uint32_t>(p), true);
  return true;
}

// Refiles an object whose geometry has changed: the old rectangle leads to its key, and the new
// key takes the rectangle that object, or replacement if given, has now.
void CGeoIndex::UpdateIndex(CAnyObject* object, CRect& oldRect, CAnyObject* replacement) {
  RequireKernelThread(u"internal.gnx.CGeoIndex.UpdateIndex.foreign_thread");
  CPtr<CGeoIndex> self(this);
  CPtr<CAnyObject> hold(object);
  const TRect old(oldRect.GetMinX(), oldRect.GetMinY(), oldRect.GetMaxX(), oldRect.GetMaxY());
  CGeoNode* root = GetRoot();
  const int32_t p = root ? root->Delete(this, object, old, m_Width) : CGeoNode::kNotFound;
  // Thrown before anything is appended, and also when the tree has no root.
  if (p == CGeoNode::kNotFound) throw gnxsys::CException(kNotIndexedCode, kNotIndexedText);
  // The new key takes over the freed position, so no other record's position changes and insert is
  // false.
  Append(replacement ? replacement : object, static_cast<uint32_t>(p), false);
}

}  // namespace gnx
