// CMapView: the stored description of one map: its layer views in drawing order, the
// projection of the map's 16-bit coordinates, the map's bounds, an optional basic map
// (set on sub-map views) and the sub-map views made from it, a name, an alias, a
// description, a preview image, the layer view chosen for editing, the kind of map and
// its maximum scale. Map views are persistent objects of a map database, kept among
// the objects of a package ("Basic Maps").
//
// The renderer asks a map view to set up the scaler of its canvas (InitCanvas), to
// paint its layer views in order, copying the picture to the window canvas of the
// drawing parameters whenever a layer view ends more than the draw interval (2.0 s)
// after the start or the last copy, and then to label them. The map view owns an
// in-memory cosmetic layer for objects drawn over the map, made on first request and
// never stored.
//
// Sinks (CMapViewEvent) attached to a map view hear of its layer-list edits and the
// sub-maps made from it: OnAppendLayer, OnRemoveLayer and OnCreateSubMap go to the
// sinks last attached first; OnSetEditLayer asks them first attached first, and any
// one of them may refuse.
//
// Stored form, little-endian, no version field: the layer array's form, the sub-map
// views reference, the projection reference, the bounds rectangle (4 x i16), the
// basic map reference, the name, alias and description (string forms), the preview
// image and edit layer references (8 bytes each), the type (i32), the maximum scale
// (an IEEE-754 double). The select colour, the cosmetic layer and the draw interval
// are not stored: a map view read back has 255, none and 2.0. A form cut short reads
// as false with the map view unchanged.
//
// Thread safety: none; the main thread only.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/event.h"
#include "gnx/object.h"
#include "gnx/ptr.h"
#include "gnx/reference.h"
#include "gnx/string.h"
#include "gnx/vector.h"
#include "gnxgeo/layer_view.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/coord.h"
#include "gnxgraphics/rect.h"

namespace gnx {

class CAnyProjection;
class CCanvas;
class CLayer;
class CMapView;
class CPackage;
struct TDrawParams;

// A sink of a map view. The base agrees to every edit layer and does nothing else.
// Sinks are attached with CMapView::AttachEvent and detach themselves when destroyed.
class CMapViewEvent : public CAnyEvent {
 public:
  CMapViewEvent() = default;

  // A layer view was appended to the list.
  virtual void OnAppendLayer(CLayerView* /*view*/) {}
  // A layer view was taken out of the list; null when the whole list was cleared.
  virtual void OnRemoveLayer(CLayerView* /*view*/) {}
  // Asked before view (null: none) becomes the edit layer; false refuses.
  virtual bool OnSetEditLayer(CLayerView* /*view*/) { return true; }
  // subMap was made from map.
  virtual void OnCreateSubMap(CMapView* /*map*/, CMapView* /*subMap*/) {}

 protected:
  // Never destroyed through the base.
  ~CMapViewEvent() = default;
};

class CMapView : public CAnyObject {
 public:
  // The kind of map; the scaler's default closest scale and the route requests' search
  // radii depend on it.
  enum TType : int32_t { mtNone = 0, mtCity = 1, mtRegion = 2, mtCountry = 3 };

  // The position of a depth-first walk over the layer views, owned by the caller.
  struct TLayerIterator {
    // First element: index into the layer list; each further one: index into the
    // sublayer views of the layer view the path reaches so far.
    CVector<int32_t> m_Path;
    // The last sublayer view walked under the view at the end of the path that has no
    // sublayer views of its own; -1 when none.
    int32_t m_CurrentSublayer = -1;
  };

  static constexpr uint32_t kDefaultSelectColor = 255;  // red, 0x00BBGGRR
  static constexpr double kDefaultDrawInterval = 2.0;   // seconds
  static constexpr uint32_t kReservedSize = 800;
  // The string resource of the program's module that names the cosmetic layer.
  static constexpr uint32_t kCosmeticLayerNameID = 101;

  CMapView();
  ~CMapView() override;
  CMapView(const CMapView&) = delete;
  CMapView& operator=(const CMapView&) = delete;

  // --- kernel slots ---
  // target (a new map view when null) receives the select colour, projection, bounds
  // and type, and a clone of each layer view appended to its list. Name, alias,
  // description, sub-map views, basic map, preview image, edit layer and maximum
  // scale are not copied.
  CAnyObject* Clone(CAnyObject* target) override;
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  // The bytes ObjectToBuffer writes.
  uint32_t GetPreferredSize() override;
  uint32_t GetReservedSize() override { return kReservedSize; }

  // --- map view slots ---
  // Paints the layer views in list order, each with the parameters' pending set
  // cleared first; on a display canvas, after any layer view ending more than the
  // draw interval after the start or the last copy, copies the screen box of the
  // parameters' query rectangle to the parameters' canvas. True. REQUIRES params.
  virtual bool DoPaint(CCanvas* canvas, TDrawParams* params);
  // Labels the layer views in list order, without copies. True. REQUIRES params.
  virtual bool DoSign(CCanvas* canvas, TDrawParams* params);

  // --- lookup ---
  // The first map view among the package's objects whose name equals name, case
  // ignored; null when none (or for a null package).
  static CMapView* FindMapView(CPackage* package, const char16_t* name);
  // From position start on: the layer view whose table name (alias, in the current
  // language, with byAlias) equals name, case ignored; with sublayers, each view's
  // sublayer views are searched right after it. Null when none.
  CLayerView* FindLayer(const char16_t* name, int32_t start, bool sublayers, bool byAlias);

  // The cosmetic layer, made on the first call: a cosmetic layer whose records are
  // geometry values, named by the program's string resource 101.
  CLayer* GetCosmeticLayer();
  // Whether GetCosmeticLayer has made the layer.
  bool HasCosmeticLayer() const { return m_CosmeticLayer.IsExist(); }

  // --- the layer list (inside a transaction) ---
  // Appends view and notifies the sinks, unless the list holds it already.
  void AppendLayer(CLayerView* view);
  // Takes view out of the list and notifies the sinks; nothing when absent. The edit
  // layer is first cleared through SetEditLayer; when that is refused the view stays.
  void RemoveLayer(CLayerView* view);
  // Clears the list and the edit layer, then notifies the sinks with null.
  void RemoveAllLayer();
  // Moves the view at from to position to of the list; false when either is not below
  // the count.
  bool ReplaceLayer(uint32_t from, uint32_t to);
  // Makes view (null: none) the edit layer when every sink agrees; false when one
  // refuses. True at once for the edit layer already set.
  bool SetEditLayer(CLayerView* view);

  // --- members ---
  CArray<CLayerView>& GetLayers() { return m_Layers; }
  // Test IsExist first: the typed reference makes an empty array on use.
  CRef<CArray<CMapView>>& GetSubMapViews() { return m_SubMapViews; }
  CRef<CAnyProjection>& GetProjection() { return m_Projection; }
  // The map's projection; for an empty reference an identity projection kept in
  // memory for this map view (the reference stays empty, nothing is stored).
  CAnyProjection* GetProjectionOrDefault();
  CRect& GetBoundsRect() { return m_BoundsRect; }
  CRef<CMapView>& GetBasicMap() { return m_BasicMap; }
  CString& GetName() { return m_Name; }
  CString& GetAlias() { return m_Alias; }
  CString& GetDescription() { return m_Description; }
  CRef<CBitmap>& GetPreviewImage() { return m_PreviewImage; }
  // The edit layer; null when none.
  CLayerView* GetEditLayer();
  uint32_t GetSelectColor() const { return m_SelectColor; }
  TType GetType() const { return m_Type; }
  double GetMaxScale() const { return m_Reserved; }
  double GetDrawInterval() const { return m_DrawInterval; }

  // --- other operations ---
  // A new map view appended to the sub-map views (the array made when there is none),
  // with this one as its basic map; with full a clone of this one, else only the
  // select colour, projection and bounds copied. The sinks hear of it. Never null.
  CMapView* CreateSubMap(bool full);
  // A type that differs is stored under a change guard.
  void SetType(TType type);
  // For scale <= 0: 0.0, nothing stored. For the scale stored: that scale. Otherwise
  // the scale is stored under a change guard and the previous one returned.
  double SetMaxScale(double scale);
  void SetDrawInterval(double seconds) { m_DrawInterval = seconds; }
  // Fits the canvas scaler to the map: the bounds, the two sizes, the canvas's pixels
  // per centimetre, the projection's metres per unit and the maximum scale handed on.
  // Changes nothing of the map view.
  void InitCanvas(CCanvas* canvas, TSize screenSize, TSize maxUnwrappedSize);

  // --- layer parameter files (no transaction of their own) ---
  // Reads a parameter file of either form (XML when its first line begins
  // "<?xml version='1.0'") into the layer views it names by table name; the top-level
  // views named move behind the others in the file's order, the sublayer views named
  // are reordered under their view. A file that cannot be opened is reported under
  // "message.gnx.CMapView.ImportParameters" and changes nothing.
  void ImportParameters(CString& fileName);
  // The XML form, read through the registered "CXMLDocument"; a document that does not
  // load is reported as a file that cannot be opened.
  void ImportParametersEx(CString& fileName);
  // ExportParametersEx.
  bool ExportParameters(CString& fileName);
  // Writes the XML form, windows-1251, every line ending in one line feed; false (and
  // reported under "message.gnx.CMapView.ExportParametersEx") when the file cannot be
  // made.
  bool ExportParametersEx(CString& fileName);

  // --- depth-first walk: each view before its sublayer views, those before the next
  // sibling ---
  // The first layer view; null for an empty list.
  CLayerView* GetFirstLayer(TLayerIterator& it);
  // The next layer view (the first for a new iterator); null at the end.
  CLayerView* GetNextLayer(TLayerIterator& it);

  // Sinks of this map view; nothing for null. A sink attached is never destroyed by
  // the map view.
  void AttachEvent(CMapViewEvent* sink) { CAnyObject::AttachEvent(sink); }
  void DetachEvent(CMapViewEvent* sink) { CAnyObject::DetachEvent(sink); }

 private:
  // The view the iterator's path reaches; null when an index is not below its count.
  CLayerView* GetLayer(TLayerIterator& it);
  // The maximum scale handed to the scaler.
  double ScaleForCanvas();

  uint32_t m_SelectColor = kDefaultSelectColor;
  CPtr<CLayer> m_CosmeticLayer;  // in memory only
  CArray<CLayerView> m_Layers;
  CRef<CArray<CMapView>> m_SubMapViews;
  CRef<CAnyProjection> m_Projection;
  CRect m_BoundsRect;
  CRef<CMapView> m_BasicMap;
  CString m_Name;
  CString m_Alias;
  CString m_Description;
  CRef<CBitmap> m_PreviewImage;
  CRef<CLayerView> m_EditLayer;
  TType m_Type = mtNone;
  double m_Reserved = 0.0;  // the maximum scale

  // In memory only.
  double m_DrawInterval = 0.0;
  CPtr<CAnyProjection> m_DefaultProjection;

  GNX_MEMBERS(CMapView);
};

}  // namespace gnx
