// CLayerView: the stored presentation of one layer in a map view: the table view's
// alias and field entries, a flag word (visible, labelled, active and carried bits, the
// layer type in the top byte), the tool set with its scale range and, optionally,
// sublayer views that present subsets of the layer with tools of their own.
//
// A view draws and labels its layer only when visible (labelled) and when the canvas
// ratio lies within its range (both ends in; a ratio of 0 is refused). Labels of the
// automatic style are drawn only in the pass that carries a label placer, every other
// style only in the pass without one. With sublayer views a pass draws each record of
// the layer once: the sublayer views first (their records leave the pass's pending set
// whether they lie in view or not), then the view's remaining records with its own
// tools, above them. The pending set a pass makes for itself is withdrawn on every way
// out of the pass.
//
// The view also reads and writes its block of the layer parameter files (a text form
// and an XML form of its alias, flag word, inscription field, field entries and tools),
// driven by the map view's import and export.
//
// Stored form, little-endian: the table view's form, the sublayers reference (8 bytes),
// the tool set's form, 8 reserved bytes (i64). A form cut short reads as false with
// the view unchanged.
//
// Thread safety: none; the main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "gnx/array.h"
#include "gnx/ptr.h"
#include "gnx/reference.h"
#include "gnx/table_view.h"
#include "gnxgeo/geo_query_context.h"
#include "gnxgeo/geo_tools.h"

namespace gnx {

class CBitset;
class CCanvas;
class CLayer;
class CObjectView;
class CPackage;
class CPoint;
class CPolygon;
class CRect;
class CSubtable;
struct TDrawParams;

class CLayerView : public CTableView {
 public:
  // The bits of the flag word.
  static constexpr int32_t kVisible = 0x01, kReadOnly = 0x02, kCopyRighted = 0x04, kAutoSign = 0x08,
                           kActive = 0x20, kDynActive = 0x40;

  CLayerView() = default;
  ~CLayerView() override = default;

  // --- kernel slots ---
  // Clone(target, true).
  CAnyObject* Clone(CAnyObject* target) override { return Clone(target, true); }
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  // The tool set's + 16 + the table view's.
  uint32_t GetPreferredSize() override { return m_Tools.GetPreferredSize() + 16 + CTableView::GetPreferredSize(); }

  // --- view slots ---
  // The layer's selections; false (nothing selected) without a layer.
  virtual bool SelectByPolygon(CPolygon* polygon, CAnyCollection* result, CQueryContext::TOperationType operation);
  virtual bool SelectByRect(CRect* rect, CAnyCollection* result, CQueryContext::TOperationType operation);
  // The tolerance widened by the tools' reach, then the layer's nearest-first search.
  virtual bool SelectByPoint(CPoint* point, CAnyCollection* result, int32_t tolerance, CCanvas* canvas);
  // A new view of a new sublayer over subtable, appended to the sublayers: the layer's
  // scheme without the fields the subtable lacks, its own R-tree when the layer has
  // one, this view's tools, flag word and field entries (those of missing fields
  // dropped); the sublayer is named after the layer with the view's index appended.
  // Null for a null subtable or a view without layer.
  virtual CLayerView* CreateSublayer(CSubtable* subtable);
  // Draws (labels) the layer, or runs the sublayer pass when there are sublayer views;
  // false when nothing was asked of the layer. REQUIRES params.
  virtual bool DoPaint(CCanvas* canvas, TDrawParams* params);
  virtual bool DoSign(CCanvas* canvas, TDrawParams* params);
  // The view's block of a layer parameter file, text form, read after its header line
  // up to and including "EndBlock": alias, field entries, tools, inscription field,
  // flag word. Afterwards the tool set's range is recomputed and its area, line, label,
  // point and inscription tools that the block did not name are removed. An error
  // raised while a line is handled abandons that line only.
  virtual void ImportParameters(gnxsys::CTextFile& file);
  // The text block of field entries up to "  EndBlock": each named entry (made when the
  // layer has the field) reads its lines; the entries named move to the front in the
  // order read, the others follow.
  virtual void ImportFieldsParameters(gnxsys::CTextFile& file);
  // One entry's lines up to "    EndBlock": alias parts, format, flags, width.
  virtual void ImportFieldParameters(CFieldInfo* entry, gnxsys::CTextFile& file);
  // The text blocks of the sublayer views (depth first), then this view's block. Its
  // field entries are written in their element form, which the text reader skips.
  virtual void ExportParameters(gnxsys::CTextFile& file);
  // The Layer elements of the sublayer views (depth first), then this view's element.
  virtual void ExportParametersEx(gnxsys::CTextFile& file);
  // The Fields element of the view's entries in their order (empty without entries).
  virtual void ExportFieldsParameters(gnxsys::CTextFile& file);
  // The object view's tools, when it has any, become this view's.
  virtual void ImportPresentation(CObjectView* view);
  // This view's tools become the object view's (a tool set made when it has none).
  virtual void ExportPresentation(CObjectView* view);

  // --- passes over sublayer views (REQUIRE params) ---
  // True, also when nothing of the view's own was drawn.
  bool PaintSublayers(CCanvas* canvas, TDrawParams* params);
  // False only when the label pass is the wrong one for the inscription style.
  bool SignSublayers(CCanvas* canvas, TDrawParams* params);

  // The element forms of the three readers above, read through the element nodes'
  // named messages: a Layer element, a Fields element, a Field element.
  void ImportXmlParameters(CAnyObject* node);
  void ImportXmlFieldsParameters(CAnyObject* node);
  void ImportXmlFieldParameters(CFieldInfo* entry, CAnyObject* node);

  // this for target == this. A target that is no layer view throws
  // gnxsys::CException(1018) before anything is copied; without a target a new view is
  // made. The table-view part, tools and flag word are copied; with deep, copies of the
  // sublayer views (showing the same sublayers) are appended after the target's own.
  CAnyObject* Clone(CAnyObject* target, bool deep);
  // The sublayer view, searched from the last to the first, each before its own
  // sublayer views, whose alias (in the current language) or table name equals name,
  // case ignored; null when none.
  CLayerView* FindSublayer(const char16_t* name, bool byAlias);
  // The first layer view, by table name and case ignored, sublayer views included, of
  // the map views among the package's objects, in their order; null when none (or for
  // a null package).
  static CLayerView* FindLayer(CPackage* package, const char16_t* name);
  // Whether the view's alias (in the current language; with byAlias) or its table's
  // name equals name, case ignored.
  bool IsNamed(const char16_t* name, bool byAlias);

  // The layer shown; null without one (or for a table that is no layer).
  CLayer* GetLayer();
  void SetLayer(CTable* layer) { SetTable(layer); }
  CGeoTools* GetTools() { return &m_Tools; }
  // Test IsExist first: the typed reference makes an empty array on use.
  CRef<CArray<CLayerView>>& GetSublayers() { return m_Sublayers; }
  bool HasSublayers();

  // A bit that changes is stored under a change guard; SetAutoSign always takes it.
  void SetVisible(bool on) { SetBit(kVisible, on); }
  void SetReadOnly(bool on) { SetBit(kReadOnly, on); }
  void SetCopyRighted(bool on) { SetBit(kCopyRighted, on); }
  void SetAutoSign(bool on);
  void SetActive(bool on) { SetBit(kActive, on); }
  void SetDynActive(bool on) { SetBit(kDynActive, on); }
  bool IsVisible() const { return (m_Flags & kVisible) != 0; }
  bool IsAutoSign() const { return (m_Flags & kAutoSign) != 0; }
  bool IsActive() const { return (m_Flags & kActive) != 0; }
  // The top byte of the flag word, carried only.
  uint8_t GetType() const { return static_cast<uint8_t>(static_cast<uint32_t>(m_Flags) >> 24); }
  void SetType(uint8_t type);

 protected:
  // The bytes of the view's stored form (every part has a fixed size).
  uint32_t StoredSize() { return 44 + 8 + m_Tools.GetPreferredSize() + 8; }

 private:
  void SetBit(int32_t bit, bool on);
  // What a parameter file's alias, inscription field and flags values do to the view.
  void ApplyAlias(const CString& parts);
  void ApplyInscriptionField(const CString& name);
  void ApplyFlags(int32_t flags);
  // After a block: the range recomputed, the kinds not met removed.
  void FinishToolBlocks(int32_t kindsMet);
  // The entries become the first ones, in this order.
  void MoveToFront(const std::vector<CPtr<CFieldInfo>>& entries);
  // The canvas ratio; 0 without a scaler.
  static int32_t Ratio(CCanvas* canvas);
  // The label pass rule: the automatic style with a label placer, any other without.
  static bool IsLabelPass(CGeoTool* inscription, TDrawParams* params);
  // The records of the view's own pass, a new bitset over the top owner's numbers the
  // caller takes; top receives that owner.
  CBitset* OwnRecords(CLayer* layer, CCanvas* canvas, TDrawParams* params, bool forLabels, CTable*& top);

  CRef<CArray<CLayerView>> m_Sublayers;
  CGeoTools m_Tools;
  int64_t m_Reserved = 0;

  GNX_MEMBERS(CLayerView);
};

}  // namespace gnx
