// CKernelNoticeTarget: the process's own caches as a remote server's change notices
// reach them (gnx/change_notice.h): the object store's page cache and its lock, the
// object cache with its heap lock, collector and instance table, and the process
// client's list of objects to update with its caches-obsolete flag and lock.
//
// One target serves the process; it finds the caches through the kernel state at each
// call, so it needs no installing and outlives every notification service. It is the
// target of every remote server's notification service unless a test sets another
// (CRemoteServer::SetChangeNoticeTarget). While a cache is missing (no kernel state, no
// object store) its operations do nothing and its locks are a mutex of its own.
//
// The client's update list gathers the identifiers of the objects a notice removed
// from memory or reloaded; the caches-obsolete flag set before a notice stays set.
#pragma once

#include <vector>

#include "gnx/change_notice.h"

namespace gnx {

class CKernelNoticeTarget : public IChangeNoticeTarget {
 public:
  static CKernelNoticeTarget& Instance();

  gnxsys::CMutex& GetPageCacheLock() override;
  gnxsys::CMutex& GetHeapLock() override;
  gnxsys::CMutex& GetClientLock() override;
  bool IsPageLoaded(uint16_t pageID, uint16_t baseID) override;
  void DropPage(uint16_t pageID, uint16_t baseID) override;
  void CollectGarbage() override;
  CAnyObject* GetLoadedInstance(const CObjectID& id) override;
  void DeleteInstance(CAnyObject* object) override;
  void ReloadInstance(CAnyObject* object) override;
  std::vector<CObjectID> TakeUpdateList() override;
  void GiveUpdateList(std::vector<CObjectID> list) override;
  void SetCachesObsolete() override;

 private:
  CKernelNoticeTarget() = default;

  gnxsys::CMutex m_PageCacheStandIn;
  gnxsys::CMutex m_HeapStandIn;
  gnxsys::CMutex m_ClientStandIn;
};

}  // namespace gnx
