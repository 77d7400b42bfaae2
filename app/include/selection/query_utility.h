// CQueryUtility: the selected-objects manager. It keeps what the user and the tools
// have selected: for each table one selection set, a subtable of that table holding its
// selected records. Tables are the layers of the current map view (layer sets), the
// map view's cosmetic layer (its set lives in memory only) and any other table or
// filter (table sets).
//
// One manager exists per map window tool, which creates it, owns it and has it run.
// Other tools reach it through "GetUtility" with "CQueryUtility" and call the
// operations below or send it the selection messages (DoMessage). Receivers attached
// with "AttachSelNotify" hear of every change ("OnAppendTable", "AppendSelItems",
// "RemoveSelItems"), the receiver attached last first.
//
// The store. The package "gnx.selected_objects" of the active map database holds one
// root array of pairs: first [map view, its layer-set list] pairs, then [key, set]
// table pairs (key a table or a filter), walked from the last pair backwards. A
// layer-set list is an array of [layer, set] pairs. The package
// "gnx.query_util_settings" holds the query operation used to select by a geometry.
// Both change in the client's transaction "qrl_query", committed at activation and
// at deactivation, so the selection survives a restart.
//
// While running, the manager's handler is attached to the map window and the manager
// is among the window's tools, which pass it the renderer's drawing notice; at
// deactivation the handler comes off (the manager stays among the tools).
//
// Object parameters and results of messages are whole pointers. Main thread only.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/bitmap.h"
#include "gnx/dictionary.h"
#include "gnxgeo/geo_type.h"
#include "gnx/integer.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/map_view.h"
#include "gnxgeo/object_view.h"
#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnxgraphics/rect.h"
#include "gnx/subtable.h"
#include "selection/mapper_wnd_event.h"
#include "selection/select_list_utility.h"
#include "shell/program_ids.h"
#include "shell/quorlan_utility.h"

namespace gnx {
class CDatabase;
class CPackage;
}  // namespace gnx

namespace qrl {

class CQueryUtility : public CQuorlanUtility {
 public:
  // The default query operation for selecting by a geometry: the operation code
  // 0xA1000015 sign-extended to 64 bits.
  static constexpr int64_t kDefaultSelectOperation = -1593835499;
  static constexpr const char16_t* kStorePackage = u"gnx.selected_objects";
  static constexpr const char16_t* kSettingsPackage = u"gnx.query_util_settings";
  static constexpr const char16_t* kTablesPackage = u"gnx.Tables";
  static constexpr const char16_t* kTransaction = u"qrl_query";
  // Command ids.
  static constexpr int32_t kIdentify = qrl::kCmdIdentify, kSelectObject = qrl::kCmdSelectObject,
                           kSelectRect = qrl::kCmdSelectByRectangle, kSelectCircle = qrl::kCmdSelectByCircle,
                           kSelectPolygon = qrl::kCmdSelectByPolygon, kShowList = qrl::kCmdSelectedObjectsList,
                           kScaleToSelection = qrl::kCmdScaleBySelection, kBlinkSelection = qrl::kCmdHighlightSelected,
                           kUnselectAll = qrl::kCmdUnselectAll;
  // Set kinds.
  static constexpr bool kLayerSet = false, kTableSet = true;

  // Style 1 (a task of the map window tool without a window), nothing loaded.
  CQueryUtility();
  ~CQueryUtility() override;
  CQueryUtility(const CQueryUtility&) = delete;
  CQueryUtility& operator=(const CQueryUtility&) = delete;

  // --- tool operations ---
  // Text 76 in the interface language; true.
  bool GetName(gnx::CString& name) override;
  gnx::CAnyObject* GetWindow() override { return nullptr; }
  bool GetToolBars(gnx::CAnyArray*) override { return false; }
  // Cleared, then the manager's menu commands (CreateCommands); true.
  bool GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) override;
  // From the first activation on (the state stays 1 through deactivations).
  bool IsActive() override { return m_State != 0; }
  // Something is selected in the current map view's sets, the cosmetic set or the
  // store's table sets (loading what is missing first).
  bool IsEnabled() override;
  bool IsFullScreen() override { return false; }
  bool OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) override;
  bool OnUpdateCommand(CQuorlanCommand* command) override;
  // The menu commands by the selection and the active tool.
  void CreateCommands() override;

  // --- map view, store and layer sets (each loads what is missing) ---
  // The current map view asked from the owner ("GetMapView"); null when none.
  gnx::CMapView* GetMapView();
  // The store of the active database, made when missing or unusable; the setting is
  // read (or made) on the way. Null without an active database.
  gnx::CAnyArray* LoadStore();
  // Whether a stored root can serve as the store: an array of well-formed map-view
  // pairs, then table pairs. Layer pairs of layers gone from their map view are
  // dropped from their list.
  bool CheckStore(gnx::CAnyObject* root);
  // The current map view's layer-set list, made and inserted behind the map-view pairs
  // when missing; null without store or map view.
  gnx::CAnyArray* LoadLayerSets();
  bool IsSelectionChanged() const { return m_Changed; }

  // --- store operations ---
  // The set of key; null when it has none.
  gnx::CSubtable* FindSet(gnx::CTable* key);
  // A new empty set of key (kind false: a layer set; true: a table set; the cosmetic
  // layer's set whatever the kind), announced with "OnAppendTable"; true.
  bool CreateSet(gnx::CTable* key, bool kind);
  // Appends every selected record to out: cosmetic set, layer sets, table sets.
  void GatherSelected(gnx::CAnyCollection* out);
  // Every set sorted by its table's inscription field; the list refreshed.
  void SortSetsByInscription();
  // Records the whole store in "qrl_query" and commits it; the commit's result.
  bool Save();

  // --- set operations ---
  // Unites (or, with replace, replaces) the records of items into table's set, making
  // the set when missing; notify sends "AppendSelItems" when items hold records. True.
  bool AppendSelItems(gnx::CTable* table, gnx::CSubtable* items, bool replace, bool notify, uint8_t flag,
                      bool kind);
  // One record; false (nothing sent) when the table does not hold it.
  bool AppendItem(gnx::CTable* table, gnx::CAnyObject* record, bool replace, uint8_t flag, bool kind);
  // Takes the records of items out of table's set; true.
  bool RemoveSelItems(gnx::CTable* table, gnx::CSubtable* items);
  // False when the table has no set or does not hold the record.
  bool RemoveItem(gnx::CTable* table, gnx::CAnyObject* record);
  // Empties table's set; false when it has none.
  bool ClearSet(gnx::CTable* table);
  uint32_t GetCount(gnx::CTable* table);
  // Whether the record is selected in table, its parent (a sublayer) or the layers of
  // its layer view's sublayer views.
  bool IsExist(gnx::CTable* table, gnx::CAnyObject* record);
  bool IsExistByPos(gnx::CTable* table, uint32_t position);
  // Whether a layer set of the current map view holds the record.
  bool IsSelected(gnx::CAnyObject* record);
  // Appends [key, set] of the cosmetic set, the layer sets, then the table sets.
  void GetAllSets(gnx::CAnyArray* out);
  // The layer view that shows table: the map view's, its sublayer views', then the
  // table database's "gnx.Tables"; null when none.
  gnx::CLayerView* FindLayerView(gnx::CTable* table);
  // Whether layer is the map view's cosmetic layer, shown by one of its layer views,
  // or shown by a layer view of its database's "gnx.Tables".
  bool IsLayerOfMapView(gnx::CMapView* view, gnx::CTable* layer);
  // "OnAppendTable" for the layer set at position of m_LayerSets; the list told.
  void AnnounceLayerSet(gnx::CTable* table, uint32_t position);

  // --- selection marks ---
  // Every selected record with a geometry marked on canvas.
  void DrawSets(gnx::CCanvas* canvas);
  void DrawSet(gnx::CCanvas* canvas, gnx::CTable* layer, gnx::CSubtable* set);

  // --- map actions ---
  // Empties every set of the current map view and the table sets; "Redraw" when asked.
  void UnselectAll(bool redraw);
  void ClearLayerSet(gnx::CTable* table, gnx::CSubtable* set);
  void ScaleToSelection();
  void BlinkSelection();
  // Every record of set appended to out; nothing for a null set.
  void AppendRecords(gnx::CAnyCollection* out, gnx::CSubtable* set);
  // The map window's canvas ("GetCanvas" up the owner chain); null when none answers.
  gnx::CCanvas* GetCanvas();
  // The collection view of table's set (cached by table name), or the set's records one
  // by one when the table has no layer view, appended to out.
  void CollectViews(gnx::CAnyCollection* out, gnx::CTable* table, gnx::CSubtable* set);

  // --- figures and selecting by a geometry ---
  // m_Figure and m_PrevFigure on the map canvas in the figure style (XOR of a dark
  // brush and a white pen); area circles by their factors, as circles or ellipses.
  void DrawFigures();
  // The records of the cosmetic layer (when the map view has one) and of the active
  // layer views in scale that meet a polygon, an area circle or a point: their
  // selection replaced, or toggled while Ctrl is held. The map rectangle whose marks
  // changed (inverted when none did), redrawn when asked; null without a map view.
  gnx::CPtr<gnx::CRect> SelectByGeometry(gnx::CGeoType* geometry, bool redraw);
  // The figure state the handler forwards events in (2 to 6), and the figures.
  void SetState(int32_t state) { m_State = state; }
  void SetFigures(gnx::CGeoType* figure, gnx::CGeoType* previous) {
    m_Figure = figure;
    m_PrevFigure = previous;
  }
  void SetFigureScale(double x, double y) {
    m_FigureScaleX = x;
    m_FigureScaleY = y;
  }
  void SetPrevFigureScale(double x, double y) {
    m_PrevFigureScaleX = x;
    m_PrevFigureScaleY = y;
  }
  double GetFigureScaleX() const { return m_FigureScaleX; }
  double GetFigureScaleY() const { return m_FigureScaleY; }

  // --- deleting selected objects and the tables list ---
  // The selected cosmetic objects deleted; the selections of the map view's layers
  // announced as removed, emptied and their area redrawn.
  void DeleteSelected();
  // table listed in the database's tables list through a new layer view with
  // template's tools (none without a template), named "TableN" when unnamed, and every
  // record selected; the new view.
  gnx::CLayerView* AddTable(gnx::CTable* table, gnx::CDatabase* database, gnx::CLayerView* templateView);
  void ListMapViewLayers(gnx::CMapView* view, gnx::CTable* target);
  void ListTables(uint8_t database, gnx::CTable* target);
  // Bitmap 153 of the program's resources, loaded on first use.
  gnx::CBitmap* GetBitmap();
  // The database's tables list ("gnx.Tables"), made when missing.
  static gnx::CPackage* GetTablesList(gnx::CDatabase* database);

  // --- what the manager holds (read by the list tool and by tests) ---
  int32_t GetState() const { return m_State; }
  CSelectListUtility* GetSelectList() { return &m_SelectList; }
  CMapperWndEvent* GetWndEvent() { return &m_WndEvent; }
  gnx::CInteger* GetSelectOperation() const { return m_SelectOperation.Get(); }
  gnx::CAnyArray* GetStore() const { return m_Store.Get(); }
  gnx::CAnyArray* GetLayerSets() const { return m_LayerSets.Get(); }
  gnx::CAnyPtrArray* GetLoaded() { return &m_Loaded; }
  gnx::CArray<gnx::CAnyObject>* GetSelNotify() { return &m_SelNotify; }
  gnx::CLayer* GetCosmeticLayer() const { return m_CosmeticLayer.Get(); }
  gnx::CSubtable* GetCosmeticSet() const { return m_CosmeticSet.Get(); }
  gnx::CDictionary<gnx::CCollectionView>* GetViews() const { return m_Views.Get(); }

 protected:
  // The selection protocol; other messages climb to the owner.
  bool DoMessage(gnx::CMessage* message) override;
  bool DoActivate() override;
  bool DoDeactivate() override;
  // Lets the geometry draw its selection mark (every mark goes through here).
  virtual void DrawMark(gnx::CGeoType* geometry, gnx::CCanvas* canvas, gnx::TDrawParams* params);

 private:
  // Fresh drawing parameters for one mark: the view's tools (none without a view), the
  // map view's select colour, mode 2.
  void CheckMark(gnx::CGeoType* geometry, gnx::CCanvas* canvas, gnx::CLayerView* view);
  // The handler attached to the map window again after a deactivation took it off.
  void AttachHandler();
  // Loads map view, store and layer sets; false when one is missing.
  bool EnsureLoaded();
  // Sends a notice to every receiver, the last attached first.
  void Notify(const char16_t* name, int64_t p1, int64_t p2 = 0, int64_t p3 = 0);
  // "UpdateMapView": what is loaded is saved and dropped, then the current view loaded.
  bool UpdateMapView();
  // The set kind of a new set of table: a layer set when the current map view shows a
  // layer of the table's name.
  bool SetKindOf(gnx::CTable* table);
  // Empties the set of key (a table or a filter); "RemoveSelItems" when it held records.
  void ClearSetOf(gnx::CAnyObject* key, gnx::CSubtable* set);
  // Steps A to F of SelectByGeometry for one layer.
  void SelectInLayer(gnx::CLayer* layer, gnx::CGeoType* geometry, bool toggle, int32_t tolerance, gnx::CRect* changed);
  // An area circle drawn about its centre by its factors.
  static void DrawCircleFigure(gnx::CCanvas* canvas, gnx::CGeoType* figure, double kx, double ky);

  bool m_Changed = false;
  int32_t m_State = 0;
  bool m_HandlerAttached = false;
  CSelectListUtility m_SelectList;
  gnx::CPtr<gnx::CCanvas> m_Canvas;
  gnx::CPtr<gnx::CBitmap> m_Bitmap;
  CMapperWndEvent m_WndEvent;
  gnx::CPtr<gnx::CInteger> m_SelectOperation;
  gnx::CPtr<gnx::CMapView> m_MapView;
  gnx::CPtr<gnx::CAnyArray> m_LayerSets;
  gnx::CAnyPtrArray m_Loaded;
  gnx::CPtr<gnx::CAnyArray> m_Store;
  gnx::CArray<gnx::CAnyObject> m_SelNotify;
  gnx::CPtr<gnx::CLayer> m_CosmeticLayer;
  gnx::CPtr<gnx::CSubtable> m_CosmeticSet;
  gnx::CPtr<gnx::CDictionary<gnx::CCollectionView>> m_Views;
  gnx::CPtr<gnx::CGeoType> m_Figure;
  gnx::CPtr<gnx::CGeoType> m_PrevFigure;
  double m_FigureScaleX = 1.0;
  double m_FigureScaleY = 1.0;
  double m_PrevFigureScaleX = 1.0;
  double m_PrevFigureScaleY = 1.0;
};

}  // namespace qrl
