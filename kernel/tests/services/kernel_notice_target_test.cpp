// Change notices applied to the process's own caches: a page another process changed
// is read again, a held object loses its uncommitted changes, and the client learns
// which objects changed. Over the real transport, only well-formed notices count.
#include "gnx/kernel_notice_target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "../cartridges/loopback_peer.h"
#include "../storage/object_store_fixture.h"
#include "gnx/kernel_thread.h"
#include "gnx/little_endian.h"
#include "gnx/replication_service.h"
#include "gnx/tcp_socket.h"
#include "notice_bytes.h"
#include "platform/settings.h"
#include "test_flag.h"

namespace gnx {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::LoopbackPeer;
using testing::Notice;
using testing::TBlob;

// The test's thread stands for the kernel's, as a connection would make it: the
// replication service then changes its caches from a thread of its own.
class KernelNoticeTargetTest : public testing::ObjectStoreTest {
 protected:
  void SetUp() override {
    ObjectStoreTest::SetUp();
    internal::BeginKernelThread();
  }
  void TearDown() override {
    internal::EndKernelThread();
    ObjectStoreTest::TearDown();
  }
  // A stored object, written to the file and entered in the object cache, held by a
  // pointer; its in-memory bytes then changed without storing them.
  CPtr<TBlob> HeldAndChanged(uint8_t seed) {
    TBlob* blob = StoredBlob(40, seed);
    m_Objects->EnterInstance(blob);
    m_Store->CommitDatabase(m_Database);
    blob->Fill(40, uint8_t(seed + 100));
    return CPtr<TBlob>(blob);
  }
  // The client's update list, taken from it.
  std::vector<CObjectID> TakeClientList() {
    std::vector<CObjectID> ids;
    CMemoryBuffer<CObjectID>* list = m_Client.GetObjectsToUpdate();
    for (uint32_t i = 0; list && i < list->GetCount(); ++i) ids.push_back((*list)[i]);
    delete list;
    return ids;
  }
};

TEST_F(KernelNoticeTargetTest, ANoticeRereadsItsPagesAndReloadsHeldObjects) {
  CPtr<TBlob> held = HeldAndChanged(1);
  Bytes expected = [&] {
    TBlob copy;
    copy.Fill(40, 1);
    return copy.m_Bytes;
  }();
  const CObjectID id = *held->GetObjectID();
  // The cache's image of the page is stale: the file holds what another process wrote.
  TBlock block = Block(id);
  std::memset(block.Data(), 0xEE, 40);
  ASSERT_TRUE(m_Store->IsPageLoaded(id.GetPageID(), kBase));

  TChangeNotice notice;
  notice.m_Objects = {id};
  notice.m_Pages = {{id.GetPageID(), kBase}};
  ApplyChangeNotice(notice, CKernelNoticeTarget::Instance());

  EXPECT_EQ(held->m_Bytes, expected);  // read from the file: the uncommitted change is gone
  EXPECT_TRUE(m_Client.IsCachesObsolete());
  std::vector<CObjectID> list = TakeClientList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(list[0].IsEqual(id));

  // A second notice keeps what the client had not taken yet, and its flag.
  ApplyChangeNotice(notice, CKernelNoticeTarget::Instance());
  m_Client.SetCachesObsolete();
  TChangeNotice empty;
  ApplyChangeNotice(empty, CKernelNoticeTarget::Instance());
  EXPECT_TRUE(m_Client.IsCachesObsolete());
  EXPECT_EQ(TakeClientList().size(), 1u);
}

TEST_F(KernelNoticeTargetTest, AnObjectNothingHoldsLeavesMemory) {
  TBlob* loose = StoredBlob(40, 3);
  m_Objects->EnterInstance(loose);
  m_Store->CommitDatabase(m_Database);
  const CObjectID id = *loose->GetObjectID();
  ASSERT_EQ(m_Objects->FindInstance(id.GetHashID()), loose);
  TChangeNotice notice;
  notice.m_Objects = {id};
  ApplyChangeNotice(notice, CKernelNoticeTarget::Instance());
  EXPECT_EQ(m_Objects->FindInstance(id.GetHashID()), nullptr);
  EXPECT_EQ(ReadBack(id)->m_Bytes.size(), 40u);  // still in the database, read on its next use
}

// The notification service over the loopback interface with the process's caches:
// a short notice naming one object is ignored, a well-formed one naming another is
// applied.
TEST_F(KernelNoticeTargetTest, TheServiceAppliesOnlyWellFormedNoticesToTheCaches) {
  // The peers answer every request: the bound only ends a test whose peer waits
  // wrongly, and a loaded machine may keep the peer's thread from answering for
  // longer than a short one.
  platform::SetSetting("TcpReadTimeout", "30000");
  CPtr<TBlob> first = HeldAndChanged(5);
  CPtr<TBlob> second = HeldAndChanged(7);
  const Bytes firstChanged = first->m_Bytes;
  Bytes shortNotice = Notice({*first->GetObjectID()}, {});
  shortNotice.resize(shortNotice.size() - 1);
  const Bytes good = Notice({*second->GetObjectID()}, {});
  testing::TestFlag closeNow;
  LoopbackPeer peer([&](int fd) {
    uint8_t h[4];
    Bytes request;
    if (!LoopbackPeer::ReadAll(fd, h, 4)) return;
    request.resize(LoadU32(h));
    if (!LoopbackPeer::ReadAll(fd, request.data(), request.size())) return;
    for (const Bytes* m : {static_cast<const Bytes*>(&shortNotice), &good}) {
      const Bytes header = LoopbackPeer::Header(uint32_t(m->size()));
      LoopbackPeer::WriteAll(fd, header.data(), header.size());
      LoopbackPeer::WriteAll(fd, m->data(), m->size());
    }
    closeNow.Wait();
  });

  CReplicationService service(CString(u"127.0.0.1"), peer.Port(), 9, &CKernelNoticeTarget::Instance(),
                              []() -> CAnyNetProtocol* { return new CTCPSocket; });
  service.Connect();
  // The process's caches tell no one when a notice has been applied: polled, with a
  // bound that only ends a hung test.
  const auto until = std::chrono::steady_clock::now() + testing::TestFlag::kBound;
  while (!m_Client.IsCachesObsolete() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  service.Disconnect();
  closeNow.Raise();
  EXPECT_TRUE(service.WaitForService(30000));
  platform::SetSetting("TcpReadTimeout", "");

  std::vector<CObjectID> list = TakeClientList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(list[0].IsEqual(*second->GetObjectID()));
  EXPECT_EQ(first->m_Bytes, firstChanged);  // the short notice touched nothing
  TBlob stored;
  stored.Fill(40, 7);
  EXPECT_EQ(second->m_Bytes, stored.m_Bytes);
}

}  // namespace
}  // namespace gnx
