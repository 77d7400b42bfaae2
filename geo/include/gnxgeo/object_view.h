// CObjectView: one database object presented on the map as a geometry value: the
// object (a geometry value, or a record with a "geo" field), tools of its own and,
// when both are set, the projection of the object's coordinates and the map's. It
// draws, labels, marks itself selected, reports its rectangle and type (the
// geometry's type + 0x10000000), is identified by a point, tests intersection and
// makes buffer zones, converted into the map projection where needed.
//
// CCollectionView: the same for every member of a collection, with one set of tools.
// The first member decides how members are read (geometry values, or records through
// that class's "geo" field); a member of another kind is passed over.
//
// Stored forms, little-endian references of 8 bytes: the object view's object, tools,
// object projection, map projection (32 bytes); the collection view's collection,
// then the object view's. A form cut short reads as false with the view unchanged.
//
// Thread safety: none; the main thread only.
#pragma once

#include <cstdint>

#include "gnx/collection.h"
#include "gnx/ptr.h"
#include "gnx/reference.h"
#include "gnxgeo/geo_type.h"

namespace gnx {

class CAnyProjection;
class CClass;
class CField;
class CGeoTools;

class CObjectView : public CGeoType {
 public:
  static constexpr int32_t kPresentationBit = 0x10000000;

  CObjectView() = default;
  ~CObjectView() override = default;

  // --- kernel slots ---
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return CGeoType::GetPreferredSize() + 4 * 8; }

  // --- geometry slots: on the object's geometry, converted when projected ---
  CGeoType* CreateBufferZone(int32_t width, int32_t accuracy) override;
  CGeoType* Identify(TCoord x, TCoord y, int32_t tolerance, double* distance) override;
  bool GetMbr(TRect& r) override;
  bool GetMbr(CRect& rect) override;
  // The geometry's type (unconverted) + 0x10000000; 0 without geometry.
  int32_t GetType() override;
  // REQUIRE params: they take the view's tools (previous kind 0) and, when projected,
  // its projections; false without params or geometry.
  bool DoPaint(CCanvas* canvas, TDrawParams* params) override;
  bool DoSign(CCanvas* canvas, TDrawParams* params) override;
  // As DoPaint with previous kind -1; params may be null.
  void CheckSelf(CCanvas* canvas, TDrawParams* params) override;
  bool IsIntersect(CGeoType* other, TIntersect* kind) override;
  using CGeoType::DoMessage;

  // The tolerance widened by the tools' reach, then the virtual Identify.
  CGeoType* Identify(TCoord x, TCoord y, int32_t tolerance, CCanvas* canvas, double* distance);
  // The geometry itself when the view is not projected; else converted from the object
  // projection into the map projection into target (null when target is of another
  // type) or a new instance of the geometry's class.
  CGeoType* GetInMapProjection(CGeoType* geometry, CGeoType* target);
  // The target takes each projection set here and a copy of this view's tools; the
  // object stays.
  void ExportPresentation(CObjectView* target);
  void ImportPresentation(CObjectView* source);

  CRef<CAnyObject>& GetObject() { return m_Object; }
  CRef<CGeoTools>& GetTools() { return m_Tools; }
  CRef<CAnyProjection>& GetObjectProjection() { return m_ObjectProjection; }
  CRef<CAnyProjection>& GetMapProjection() { return m_MapProjection; }
  bool IsProjected() const { return m_ObjectProjection.IsExist() && m_MapProjection.IsExist(); }

 protected:
  // The object's geometry; null without object or geometry.
  CGeoType* Geometry();
  // The parameters take the view's tools (previous kind) and projections.
  void Present(TDrawParams* params, int32_t previousKind);
  // Runs op on the geometry or its converted copy; the copy goes afterwards unless
  // the result keeps it.
  template <class TResult, class TOp>
  TResult OnMapGeometry(CGeoType* geometry, TOp op);

  CRef<CAnyObject> m_Object;
  CRef<CGeoTools> m_Tools;
  CRef<CAnyProjection> m_ObjectProjection;
  CRef<CAnyProjection> m_MapProjection;

  GNX_MEMBERS(CObjectView);
};

class CCollectionView : public CObjectView {
 public:
  CCollectionView() = default;
  ~CCollectionView() override = default;

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return CObjectView::GetPreferredSize() + 8; }

  // The nearest member geometry (the first of equal distances); no conversion.
  CGeoType* Identify(TCoord x, TCoord y, int32_t tolerance, double* distance) override;
  // The members' united rectangle, converted when projected; true with the empty
  // rectangle (32767, 32767, -32768, -32768) when no member has geometry.
  bool GetMbr(TRect& r) override;
  bool GetMbr(CRect& rect) override;
  // The first member's geometry type + 0x10000000; 0 when it has none.
  int32_t GetType() override;
  // Every member drawn with a copy of params carrying the view's tools and projections.
  bool DoPaint(CCanvas* canvas, TDrawParams* params) override;
  bool DoSign(CCanvas* canvas, TDrawParams* params) override;
  void CheckSelf(CCanvas* canvas, TDrawParams* params) override;
  // True at the first member that meets other.
  bool IsIntersect(CGeoType* other, TIntersect* kind) override;
  using CObjectView::Identify;

  CRef<CAnyCollection>& GetCollection() { return m_Collection; }

 private:
  // The member access of every collection operation: false without a collection; the
  // first member decides how members are read.
  bool PrepareMembers();
  // The geometry of a member, or null (no geometry, or not of the first member's kind).
  CGeoType* MemberGeometry(CAnyObject* member, CAnyPtr& hold);
  // Calls visit(geometry) for each member geometry until it answers false.
  template <class TVisit>
  void ForEachMember(TVisit visit);

  CRef<CAnyCollection> m_Collection;
  bool m_HasGeometry = false;
  CPtr<CField> m_MemberGeoField;
  CClass* m_MemberClass = nullptr;  // the first member's class; in memory only

  GNX_MEMBERS(CCollectionView);
};

}  // namespace gnx
