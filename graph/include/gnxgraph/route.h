// CRoute: a calculated route as a stored line geometry (type 0x1800), which a layer
// stores, indexes and draws like any line. Its own points are the whole route line;
// besides them it keeps its items in travel order (the start, each section, each via
// point after the section that ends at it, the finish), an in-memory R-tree of its
// sections (filled on first use, never stored), its styles, name, comment, time, length
// in metres and the name strategy that names its sections.
//
// Only objects of exactly CRouteEdge count as sections and of exactly
// CTerminalRouteNode as terminal points; anything else among the items is skipped.
//
// Stored form: the polyline part, Name, Comment, Time, m_Distance, m_Items (one
// reference per item), m_GeoTools, then m_NameStrategy (8 bytes). The whole form is
// read on a scratch route first, so a form cut short answers false with the route
// unchanged.
//
// A heading is in degrees; the largest finite double (or any non-finite value) stands
// for no heading. A radius is in map units. Main thread only.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnx/reference.h"
#include "gnx/string.h"
#include "gnx/timestamp.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgeo/polyline.h"
#include "gnxgraphics/length.h"

namespace gnx {

class CAnyProjection;
class CGeoIndex;
class CGraphEdge;
class CNameStrategy;
class CRouteEdge;
class CRouteNode;
class CTerminalRouteNode;

class CRoute : public CPolyline {
 public:
  static constexpr int32_t kRouteType = 0x1800;
  // The bound of the heading difference within which a section agrees with a heading.
  static constexpr int32_t kAgreeingDifference = 135;

  CRoute();
  ~CRoute() override;
  CRoute(const CRoute&) = delete;
  CRoute& operator=(const CRoute&) = delete;

  // --- kernel slots ---
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;
  // Name; true.
  bool GetInscription(CString& text) override;
  using CPolyline::GetInscription;

  // --- geometry slots ---
  int32_t GetType() override { return kRouteType; }
  // Sections, then terminal points; null parameters get the defaults. True.
  bool DoPaint(CCanvas* canvas, TDrawParams* params) override;
  void CheckSelf(CCanvas* canvas, TDrawParams* params) override;

  // --- added slot ---
  // Clears name; a terminal point's inscription, or a section's name (named first by
  // the strategy while it is empty).
  virtual void GetItemName(CAnyObject* item, CString& name);

  CPolyline* GetPolyline() { return this; }
  int32_t GetItemCount() const { return static_cast<int32_t>(m_Items.GetCount()); }
  // Null for i not below the count (a negative i compared as unsigned).
  CAnyObject* GetItem(int32_t i);
  void GetItemName(uint32_t i, CString& name) { GetItemName(GetItem(static_cast<int32_t>(i)), name); }
  int32_t GetTerminalNodetCount();
  // The k-th terminal point in item order (0 the start); null when there are fewer.
  CTerminalRouteNode* GetTerminalNode(int32_t k);
  // The node at the end of the section leaving node; null without one.
  CRouteNode* GetNextNode(CRouteNode* node);
  // Name = the first terminal point's inscription, " - ", the last one's; nothing
  // without terminal points.
  void SetNameByPoints();
  // The strategy's name of the section leaving node; name unchanged without a strategy.
  void GetAheadSectionName(CRouteNode* node, CString& name);
  // Items and line rebuilt from the sections in order, the terminal points at their
  // ends numbered 0, 1, 2 ...; the index is emptied. An empty list changes nothing.
  void SetSections(CPtrArray<CRouteEdge>& sections);
  // Appends every section's passages, in item order.
  void GetPassages(CArray<CGraphEdge>& passages);
  // The index of the sections, filled on first use.
  CGeoIndex* GetGeoIndex();

  // The section the moving position lies on. node: the route node at the end of the
  // section matched last, null at the first fix. Null without candidates.
  CRouteEdge* GetNearestEdgeConsideringMoving(TPoint* position, int32_t radius, CRouteNode* node, double heading);
  // The section nearest the position that agrees with the heading; null without
  // candidates.
  CRouteEdge* GetNearestEdgeConsideringAngle(TPoint* position, int32_t radius, double heading);

  // From the start to the end of item; 0.0 for an object not among the items.
  double GetRouteDistanceInMeters(CAnyObject* item, CAnyProjection* projection);
  // From node to the finish (the section leaving node included); 0.0 for null, the
  // finish, or a node no section leaves.
  double GetRemainDistanceInMeters(CRouteNode* node, CAnyProjection* projection);
  // m_Distance from the route's own points, under a change guard. Without a
  // projection nothing changes.
  void CalculateDistance(CAnyProjection* projection);
  double GetLengthInMeters() const { return m_Distance.GetValue(); }
  CLength& GetDistance() { return m_Distance; }

  // Swaps the terminal markers of every route for their large forms (screens of more
  // than 130 dots per inch); each call replaces the markers loaded before, and the
  // handles lent out earlier name nothing afterwards.
  static void EnlargeBitmaps();

  CString& GetName() { return Name; }
  CString& GetComment() { return Comment; }
  CTimestamp& GetTime() { return Time; }
  CArray<CAnyObject>& GetItems() { return m_Items; }
  CGeoTools& GetGeoTools() { return m_GeoTools; }
  // Null without a strategy (or with an object of another class).
  CNameStrategy* GetNameStrategy();
  void SetNameStrategy(CNameStrategy* strategy);

 protected:
  void InternalPaint(CCanvas* canvas, TDrawParams* params, bool check);

 private:
  // The sections whose rectangles meet the square of half-side radius around the
  // position, into m_Candidates; false when there are none or the query fails.
  bool CollectCandidates(TPoint* position, int32_t radius);
  CRouteEdge* Nearest(TPoint* position);
  CRouteEdge* BestBearing(double heading);
  bool ReadForm(CStream* stream);

  CString Name;
  CString Comment;
  CTimestamp Time;
  CLength m_Distance;
  CArray<CAnyObject> m_Items;
  CPtr<CGeoIndex> m_GeoIndex;
  CGeoTools m_GeoTools;
  CSoftRef<CAnyObject> m_NameStrategy;
  // Reused between matching calls; never stored.
  CPtrArray<CRouteEdge> m_Candidates;

  GNX_MEMBERS(CRoute);
};

}  // namespace gnx
