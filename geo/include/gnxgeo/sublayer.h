// CSublayer: a layer over a subtable of its owner: the records are the subtable's
// (record operations go to it), the R-tree is the sublayer's own over just those
// records, keyed by the top owner layer's record numbers. Drawing takes the sublayer's
// records out of the pass's pending set, so each record is drawn once, with the
// sublayer's tools. The top owner is the first table up the owner chain whose class is
// exactly CLayer.
//
// The R-tree follows the subtable and the top owner: before it answers, a subtable
// whose records changed since the tree was built (appends, deletes, the owner's
// shifts), or a top owner whose geometry changed since then (a record moved through
// ReplaceGeoField), has its tree built again, so no selection is ever restricted by a
// stale tree.
//
// Stored form: the subtable reference (8 bytes), 8 reserved bytes (i64), then the
// layer's form. A form cut short reads as false with the sublayer unchanged.
//
// Threads: as every layer, the kernel's thread's; its own operations raise
// "internal.gnx.CSublayer.<operation>.foreign_thread" on another thread, those it hands
// to its subtable refuse there.
#pragma once

#include <cstdint>

#include "gnx/bitset.h"
#include "gnx/subtable.h"
#include "gnxgeo/layer.h"

namespace gnx {

class CSublayer : public CLayer {
 public:
  CSublayer() = default;
  ~CSublayer() override = default;

  // --- kernel slots ---
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return CLayer::GetPreferredSize() + 16; }

  // --- table slots handed to the subtable (positions are the subtable's) ---
  void AppendRecord(CAnyObject* record, bool notify, bool applySchema) override;
  void InsertRecord(uint32_t position, CAnyObject* record, bool notify, bool applySchema) override;
  void DeleteRecord(uint32_t position, bool notify) override;
  uint32_t GetCount() override;
  CAnyObject* GetRecord(uint32_t position) override;
  bool FindRecord(CAnyObject* record, uint32_t& position) override;
  using CLayer::FindRecord;
  uint32_t GetOwnerIndex(uint32_t n) override;
  CAnyObject* FindFirst(uint32_t& position) override;
  CAnyObject* FindLast(uint32_t& position) override;
  CAnyObject* FindNext(uint32_t& position) override;
  CAnyObject* FindPrior(uint32_t& position) override;
  void SetIndex(const char16_t* name, int32_t language) override;
  void SetIndex(const char16_t* name) override;
  CAnyIndex* GetIndex(const char16_t* name, int32_t language) override;
  CAnyIndex* GetIndex(const char16_t* name) override;
  bool EnumIndex(uint32_t n, CString& name, int32_t& language) override;
  void RemoveIndex(const char16_t* name, int32_t language) override;
  void RemoveIndex(const char16_t* name) override;
  void ResetIndexes() override;
  CAnyCollection* GetRecords() override;
  void SetRecords(CAnyCollection* records) override;
  bool Sort(const char16_t* name, TSort order) override;
  // The subtable's owner; null without a subtable.
  CTable* GetOwner() override;
  // The first plain CLayer up the owner chain, cached (never stored); null when none.
  CTable* GetTopOwner() override;
  // A new filter over the subtable's records (the flag is not used); null without owner.
  CFilter* CreateFilter(bool selectAll) override;
  // The subtable's selection, owned by the sublayer.
  CSubtable* SelectIntoSubtable(CQueryContext* query, CSubtable* target, CSet<CString>* fields, TSort sort) override;
  using CLayer::AppendRecord;

  // --- layer slots ---
  // The sublayer's own R-tree over the subtable's records, keyed by top-owner numbers.
  void SetGeoIndex() override;
  // The R-tree, built again first when the subtable changed since it was built.
  CGeoIndex* GetGeoIndex() override;
  // Draws (labels) the records GetRecordsToDraw gives; true.
  bool DoPaint(CCanvas* canvas, TDrawParams* params) override;
  bool DoSign(CCanvas* canvas, TDrawParams* params) override;
  using CLayer::DoPaint;
  using CLayer::DoSign;

  // The top-owner records to draw, a new bitset the caller takes (null without a record
  // filter). Without params: every subtable record. With them: the pending ones (every
  // one when params carry no pending set), which leave the pending set whether in view
  // or not; then, without the whole-map flag and with the R-tree, only those meeting
  // the query rectangle widened by the tools' reach (labels: 24 "H").
  CBitset* GetRecordsToDraw(CCanvas* canvas, TDrawParams* params, bool forLabels);

  CSubtable* GetSubtable() { return m_Subtable.Get(); }
  void SetSubtable(CSubtable* subtable);

 private:
  CTable* Top();
  // The subtable's record filter, null when it has none.
  CFilter* Records();
  // The tree emptied and filled from the subtable's records.
  void Fill(CGeoIndex* index, CFilter* records);

  CRef<CSubtable> m_Subtable;
  CSoftRef<CLayer> m_OwnerLayer;
  int64_t m_Reserved = 0;
  CPtr<CBitset> m_IndexedRecords;  // the records the tree was built from; in memory
  uint32_t m_IndexedChanges = 0;    // the top owner's geometry changes at that time

  GNX_MEMBERS(CSublayer);
};

}  // namespace gnx
