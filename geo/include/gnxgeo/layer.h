// CLayer: a table whose records are map objects. Each record carries a geometry value,
// either in a field of database type "geo" or by being a geometry value itself. The
// layer finds its geometry and inscription fields, keeps its R-tree (CGeoIndex) in step
// with appends, inserts, deletes and geometry replacement (the index changes before
// the table), answers rectangle, point and polygon selections with the same records
// with or without an index, and paints and labels the records of a query rectangle
// widened by its tools' reach.
//
// Stored form, little-endian: the geo-index reference (8 bytes), the icon reference
// (8), a reserved i32, the geometry-members flag (u8, 0 or 1), the sublayers reference
// (8; the layer never uses it, a new layer stores it empty), then the table's form.
// A form cut short reads as false with the layer unchanged.
//
// CCosmeticLayer: the in-memory layer of geometry values a map view draws over its
// layers; it has no index and appends only objects that yield a geometry.
//
// Threads: a layer belongs to the kernel's thread (gnx/kernel_thread.h), the program's
// main thread. Its selections, drawing, record and index operations called from another
// thread, outside a hand-over, raise "internal.gnx.CLayer.<operation>.foreign_thread"
// before they read or change anything (the inherited table operations: "CTable"). No
// lock.
#pragma once

#include <cstdint>

#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnx/reference.h"
#include "gnx/table.h"
#include "gnxgeo/geo_query_context.h"

namespace gnx {

class CAnyArray;
class CBitmap;
class CCanvas;
class CGeoClassMemo;
class CGeoIndex;
class CGeoType;
class CPoint;
class CPolygon;
class CRect;
class CString;
struct TDrawParams;

class CLayer : public CTable {
 public:
  CLayer() { m_DrawTargets.SetAsNotSerializable(true); }
  ~CLayer() override;

  // --- kernel slots ---
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return CTable::GetPreferredSize() + kOwnSize; }

  // --- table slots ---
  // A class with a "geo" field, or a geometry class, is taken as it is; otherwise its
  // first field referring to CGeoType becomes the "geo" field. Geometry classes set
  // the geometry-members flag.
  void SetTableClass(CClass* cls, bool fill) override;
  // As AppendRecord, at position: a record without geometry is not inserted.
  void InsertRecord(uint32_t position, CAnyObject* record, bool notify, bool applySchema) override;
  // The index forgets the record first; nothing for a position without record.
  void DeleteRecord(uint32_t position, bool notify) override;
  // The index's position when it knows the record, else the table's search.
  bool FindRecord(CAnyObject* record, uint32_t& position) override;
  using CTable::FindRecord;
  bool Select(CTable* result, CQueryContext* query, CClass* cls, CSet<CString>* fields, TSort sort) override;
  // A field whose type (or reference argument) is CGeoType builds the geo index;
  // any other name goes to the table.
  void SetIndex(const char16_t* name, int32_t language) override;
  void SetIndex(const char16_t* name) override;
  // The geo index for the geometry field's name and for "m_Geo" or "Geo" in any case.
  CAnyIndex* GetIndex(const char16_t* name, int32_t language) override;
  CAnyIndex* GetIndex(const char16_t* name) override;

  // --- layer slots ---
  // Appends a record that carries a geometry (any record when the records are geometry
  // values), the index first; nothing for a layer without geometry field.
  virtual void AppendRecord(CAnyObject* record);
  using CTable::AppendRecord;
  // Builds the geo index over every record; nothing when there is one.
  virtual void SetGeoIndex();
  // Paints the geometries of the collection's records; true.
  virtual bool DoPaint(CCanvas* canvas, CAnyCollection* records, TDrawParams* params);
  // Paints the records of the query rectangle widened by the tools' extra width (every
  // record without an index or with the whole-map flag); true.
  virtual bool DoPaint(CCanvas* canvas, TDrawParams* params);
  // Labels the records of the query rectangle widened by 24 "H"; true.
  virtual bool DoSign(CCanvas* canvas, TDrawParams* params);

  // Labels the collection's records: from the inscription field, or each geometry value
  // by itself; true.
  bool DoSign(CCanvas* canvas, CAnyCollection* records, TDrawParams* params);
  // Each record's geometry writes the record's inscription (a string table in the
  // current language); nothing without geometry or inscription field.
  void DrawAutoText(CCanvas* canvas, CAnyCollection* records, TDrawParams* params);
  // How far a label reaches beyond its record: the canvas width of 24 "H" in map units
  // (pixels without a scaler).
  static int32_t LabelReach(CCanvas* canvas);
  // The text at the middle of the line's first segment, along it and never upside down.
  static void SignByLine(CCanvas* canvas, CGeoType* line, CString* text);
  // Each record's geometry draws itself selected.
  void Check(CCanvas* canvas, CAnyCollection* records, TDrawParams* params);

  // --- fields and index ---
  // The record class's field of database type "geo" / "inscription"; null when none.
  CField* GetGeoField();
  CField* GetInscriptionField();
  void SetInscriptionField(CField* field);
  CBitmap* GetIcon();
  void SetIcon(CBitmap* icon);
  // Virtual so that a sublayer answers with an index kept in step with its records.
  virtual CGeoIndex* GetGeoIndex();
  // The reference is emptied; the index object is left as it is.
  void RemoveGeoIndex();
  void UpdateGeoIndex(CAnyObject* record, CRect& oldRect, CAnyObject* replacement);
  // Gives record the geometry (null takes it away) and moves it in the index; answers
  // the record, or for geometry-value records the new geometry that replaced it.
  CAnyObject* ReplaceGeoField(CAnyObject* record, CGeoType* geometry);
  bool IsGeoTypeMembers() const { return m_IsGeoTypeMembers; }
  // The R-tree built again over the records as they are now, after geometry changed in
  // place; nothing without a tree. A sublayer's tree is its top owner's concern.
  void RebuildGeoIndex();
  // How many geometry changes were made through the layer since it was loaded (in
  // memory only): a tree kept elsewhere over the same records (a sublayer's) builds
  // itself again when the count moved on.
  uint32_t GetGeometryChanges() const { return m_GeometryChanges; }

  // --- selections (true when the result then holds anything) ---
  bool SelectByRect(CRect* rect, CAnyCollection* result, CQueryContext::TOperationType operation);
  // Without an index: the objects meeting the tolerance square (the nearest flag then
  // has no effect).
  bool SelectByPoint(CPoint* point, CAnyCollection* result, int32_t tolerance, bool nearest);
  bool SelectByPolygon(CPolygon* polygon, CAnyCollection* result, CQueryContext::TOperationType operation);

  // The geometry of a record of this layer; null when it has none. hold keeps a value
  // the field made alive.
  CGeoType* GeometryOf(CAnyObject* record, CAnyPtr& hold);

 protected:
  static constexpr uint32_t kOwnSize = 29;
  // The bytes of the table's own stored form.
  static constexpr uint32_t kTableStoredSize = 56;

  CRef<CGeoIndex>& GeoIndexRef() { return m_GeoIndex; }

  bool m_IsGeoTypeMembers = false;

 private:
  // Builds the geo index for a geometry field's name; true also for a name that is no
  // field (nothing to index). False: the table indexes the field.
  bool IndexGeometryField(const char16_t* name);
  // Whether record carries a geometry this layer can index.
  bool CarriesGeometry(CAnyObject* record);
  // GeometryOf for the records of one pass, asking each class once whether it is a
  // geometry class.
  CGeoType* GeometryOf(CAnyObject* record, CAnyPtr& hold, CGeoClassMemo& memo);
  // Record i of a drawing pass's records into record, and its geometry.
  CGeoType* DrawnGeometry(CAnyCollection* records, uint32_t i, CPtr<CAnyObject>& record, CAnyPtr& hold,
                          CGeoClassMemo& memo);
  // Record i of a drawing pass's records into record, through the kept draw targets
  // when records is the layer's own array (true then); geometry, when not null, gets
  // what geometryOf(record) answers, kept beside it.
  template <class Geometry>
  bool DrawnRecord(CAnyCollection* records, uint32_t i, CPtr<CAnyObject>& record, CGeoType** geometry,
                   Geometry&& geometryOf);
  // A node of operation over the geometry field with constant as its operand 1,
  // evaluated over the layer into result.
  bool SelectByConstant(CAnyDomain* constant, CAnyCollection* result, CQueryContext::TOperationType operation);
  // The records the index reports for query (into a collection marked not
  // serialisable), or every record; indexed tells which.
  CAnyCollection* RecordsToDraw(CQueryContext* query, TDrawParams* params, bool& indexed);

  CPtr<CField> m_GeoField;
  CPtr<CField> m_InscriptionField;
  CRef<CGeoIndex> m_GeoIndex;
  CRef<CBitmap> m_Icon;
  int32_t m_Reserved4 = 0;
  bool m_Reserved1 = false;
  int16_t m_Reserved2 = 0;
  CRef<CAnyArray> m_Sublayers;
  uint32_t m_GeometryChanges = 0;  // in memory only; see GetGeometryChanges
  // In memory only, never stored: the records of the layer's own array as drawing
  // passes resolved them, one entry per element, and the instance epoch they hold under
  // (see DrawnGeometry). Kernel heap memory that reports no changes.
  CAnyMemoryBuffer m_DrawTargets;
  uint64_t m_DrawEpoch = 0;

  GNX_MEMBERS(CLayer);
};

class CCosmeticLayer : public CLayer {
 public:
  CCosmeticLayer() { m_IsGeoTypeMembers = true; }
  ~CCosmeticLayer() override = default;

  // Only an object that yields a geometry value is appended.
  void AppendRecord(CAnyObject* record) override;
  using CLayer::AppendRecord;

 protected:
  CAnyPtrArray m_Objects;  // declared by the class; the records are the table's

  GNX_MEMBERS(CCosmeticLayer);
};

}  // namespace gnx
