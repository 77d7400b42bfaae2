// The remote servers' part of a commit: the locks taken before each store of a
// transaction's changed objects, and the send and end of the write-behind. A process
// whose server has no remote server with changes has nothing to do here.
#include "gnx/cache_l1.h"
#include "gnx/cache_l2.h"
#include "gnx/transaction.h"

namespace gnx {

bool CCacheL1::LockOnRemoteServers(CTransaction* /*transaction*/) { return true; }

bool CCacheL2::SendToRemoteServers() { return true; }

void CCacheL2::EndRemoteCommits() {}

}  // namespace gnx
