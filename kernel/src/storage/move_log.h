// TMoveLog: what a commit's move changes beside the cached pages, kept while the move
// runs so that a move that fails can be undone without touching anything it did not
// change: where each database's pages ended and its free-page chain began when the
// move first met it (the only start-up fields that placing and freeing change; a class
// registration may change others meanwhile, and keeps them), the objects the move gave
// a place, and the objects it took out of their database, each with the identifier it
// had before.
//
// The committing thread owns the log; the object store fills it while it is installed
// (CCacheL2::SetMoveLog), which happens only under the page-cache lock and the heap
// lock, so nothing else stores, places or frees meanwhile.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gnx/object.h"
#include "gnx/startup_record.h"

namespace gnx {

class CDatabaseProxy;

namespace internal {

struct TMoveLog {
  struct TExtent {
    CDatabaseProxy* proxy;
    uint32_t lastPage;
    uint16_t freePage;
  };
  std::vector<TExtent> extents;
  // Object -> its identifier (with its local flags) before the move placed it.
  std::unordered_map<CAnyObject*, CObjectID> placed;
  // Object -> its identifier before the move released its blocks.
  std::unordered_map<CAnyObject*, CObjectID> removed;

  // Keeps the database's extent the first time the move touches it.
  void NoteDatabase(CDatabaseProxy* proxy, const TStartup& record) {
    for (const TExtent& extent : extents)
      if (extent.proxy == proxy) return;
    extents.push_back({proxy, record.GetLastPage(), record.GetFreePage()});
  }
  // The first identifier counts: an object is placed once per move.
  void NotePlaced(CAnyObject* object) { placed.emplace(object, *object->GetObjectID()); }
  void NoteRemoved(CAnyObject* object) { removed.emplace(object, *object->GetObjectID()); }
  // An object freed during the move is no longer there to be undone.
  void Forget(const void* object) {
    auto* key = static_cast<CAnyObject*>(const_cast<void*>(object));
    placed.erase(key);
    removed.erase(key);
  }
};

}  // namespace internal
}  // namespace gnx
