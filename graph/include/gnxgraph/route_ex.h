// CRouteEx: a route that holds a coarser view of another route, for an overview: only
// its terminal points, one section per leg, or one section per stretch its name
// strategy counts as one road (CNameStrategy::CreateLeveledRoute fills it). The coarse
// sections are section objects of its own that join the lines and hold the passages of
// consecutive sections of the source route; the terminal points are the source's own
// objects. Sections dropped by Reset wait in a pool and are taken again by the next
// filling, so switching between levels makes no new objects once the pool is large
// enough.
//
// Not a registered class: made with its constructor. Its stored form is the route's.
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnxgraph/route.h"
#include "gnxgraph/route_edge.h"

namespace gnx {

class CRouteEx : public CRoute {
 public:
  // The level of CNameStrategy::CreateLeveledRoute: terminal points only, one section
  // per leg, the strategy's grouping.
  enum TLevel : int32_t { kTerminalPoints = 0, kLegs = 1, kGroups = 2 };

  CRouteEx() = default;
  // The pool and the current section go first, then the route's members.
  ~CRouteEx() override;

  // Empties the route for a new filling: name, items (every section among them goes to
  // the pool once), own line and current section.
  void Reset();
  // Ends the current section at node (it becomes an item) and appends node. Nothing
  // for null.
  void AddNode(CAnyObject* node);
  // Joins a section of the source route onto the current section, opening one from the
  // pool (or a new one) when there is none: it starts where the items end. Nothing for
  // null.
  void AppendSection(CRouteEdge* section);
  // Appends the current section as an item and empties it; nothing without one.
  void CloseSection();

  // Clears name; the item's inscription (a section's name); a section without a name is
  // named after its end nodes first. The strategy is not asked.
  void GetItemName(CAnyObject* item, CString& name) override;
  using CRoute::GetItemName;

  // Null between sections.
  CRouteEdge* GetCurrentSection() { return m_CurrentSection.IsExist() ? m_CurrentSection.Get() : nullptr; }
  uint32_t GetPoolCount() const { return m_SectionPool.GetCount(); }

 private:
  // The pool's last section (removed from it), or a new one when it is empty.
  CPtr<CRouteEdge> TakeSection();

  CPtr<CRouteEdge> m_CurrentSection;
  CPtrArray<CRouteEdge> m_SectionPool;
};

}  // namespace gnx
