#include "gnx/replication_service.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../cartridges/loopback_peer.h"
#include "gnx/change_notice.h"
#include "gnx/little_endian.h"
#include "gnx/running_services.h"
#include "gnx/tcp_socket.h"
#include "notice_bytes.h"
#include "object_fixture.h"
#include "platform/settings.h"
#include "test_files.h"
#include "test_flag.h"

namespace gnx {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::MakeID;
using testing::LoopbackPeer;
using testing::Notice;
using testing::TestFlag;

TEST(ChangeNoticeTest, TheNotificationRequestNamesTheConnection) {
  Bytes expected(40, 0);
  expected[0] = 39;
  expected[36] = 0x34, expected[37] = 0x12;
  EXPECT_EQ(MakeNotificationRequest(0x1234), expected);
}

TEST(ChangeNoticeTest, ReadsWellFormedNoticesAndRefusesOthers) {
  const std::vector<CObjectID> objects = {MakeID(7, 3, 2), MakeID(0xFFFF, 0x8001, 0xFFFE)};
  const std::vector<TChangeNotice::TPage> pages = {{9, 2}};
  TChangeNotice notice;
  const Bytes good = Notice(objects, pages);
  ASSERT_TRUE(ParseChangeNotice(good.data(), uint32_t(good.size()), notice));
  ASSERT_EQ(notice.m_Objects.size(), 2u);
  EXPECT_TRUE(notice.m_Objects[1].IsEqual(objects[1]));
  ASSERT_EQ(notice.m_Pages.size(), 1u);
  EXPECT_EQ(notice.m_Pages[0].m_PageID, 9);
  EXPECT_EQ(notice.m_Pages[0].m_BaseID, 2);

  Bytes longer = good;
  longer.resize(good.size() + 10, 0xAA);  // bytes after the entries are not read
  EXPECT_TRUE(ParseChangeNotice(longer.data(), uint32_t(longer.size()), notice));
  EXPECT_EQ(notice.m_Objects.size(), 2u);

  Bytes otherCode = good;
  otherCode[0] = 37;
  const struct {
    const char* what;
    Bytes message;
    uint32_t size;
  } refused[] = {
      {"not a notice", otherCode, uint32_t(good.size())},
      {"header only", good, 55},
      {"one byte short", good, uint32_t(good.size() - 1)},
      {"objects beyond the bytes", Notice(objects, pages, 3), uint32_t(good.size())},
      {"pages beyond the bytes", Notice(objects, pages, -1, 2), uint32_t(good.size())},
      {"object count beyond the cap", Notice({}, {}, kMaxNoticeEntries + 1), 56},
      {"counts that wrap 32 bits", Notice({}, {}, 0x20000000, 0x40000000), 56},
      {"largest counts", Notice({}, {}, 0xFFFFFFFF, 0xFFFFFFFF), 56},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    notice.m_Objects.assign(1, CObjectID());
    EXPECT_FALSE(ParseChangeNotice(c.message.data(), c.size, notice));
    EXPECT_TRUE(notice.m_Objects.empty());
    EXPECT_TRUE(notice.m_Pages.empty());
  }
  EXPECT_FALSE(ParseChangeNotice(nullptr, 0, notice));
}

TEST(ChangeNoticeTest, DamagedNoticesNeverReadPastTheirBytes) {
  const Bytes good = Notice({MakeID(1, 1, 1), MakeID(2, 2, 2), MakeID(3, 3, 3)}, {{4, 1}, {5, 1}});
  TChangeNotice notice;
  for (size_t n = 0; n < good.size(); ++n) {
    Bytes cut(good.begin(), good.begin() + long(n));  // its own block: ASan sees overreads
    EXPECT_FALSE(ParseChangeNotice(cut.data(), uint32_t(n), notice)) << n;
  }
  std::mt19937 random(16);
  for (int i = 0; i < 2000; ++i) {
    Bytes m = good;
    for (int flips = 1 + int(random() % 4); flips > 0; --flips) m[random() % m.size()] ^= uint8_t(1u << (random() % 8));
    if (ParseChangeNotice(m.data(), uint32_t(m.size()), notice)) {
      EXPECT_LE(56 + 8 * notice.m_Objects.size() + 4 * notice.m_Pages.size(), m.size());
    }
  }
}

// Caches that record what a notice does to them and check that every lock is held.
// A service applies its notices on its own thread: the record is read through Events
// and waited for through WaitForApplied, both under the record's own lock.
class RecordingTarget : public IChangeNoticeTarget {
 public:
  gnxsys::CMutex pageCacheLock, heapLock, clientLock;
  std::map<int64_t, CAnyObject*> loaded;
  std::vector<std::pair<uint16_t, uint16_t>> pagesHeld;
  std::vector<CObjectID> updateList;
  bool obsolete = false;

  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> hold(m_RecordLock);
    return m_Events;
  }
  int Applied() {
    std::lock_guard<std::mutex> hold(m_RecordLock);
    return m_Applied;
  }
  // True once count notices have been applied; false when the bound runs out first.
  bool WaitForApplied(int count) {
    std::unique_lock<std::mutex> hold(m_RecordLock);
    return m_AppliedChanged.wait_for(hold, TestFlag::kBound, [&] { return m_Applied >= count; });
  }

  gnxsys::CMutex& GetPageCacheLock() override { return Note("lock page cache"), pageCacheLock; }
  gnxsys::CMutex& GetHeapLock() override { return Note("lock heap"), heapLock; }
  gnxsys::CMutex& GetClientLock() override { return Note("lock client"), clientLock; }
  bool IsPageLoaded(uint16_t page, uint16_t base) override {
    for (const auto& p : pagesHeld)
      if (p == std::make_pair(page, base)) return true;
    return false;
  }
  void DropPage(uint16_t page, uint16_t base) override {
    Locked("drop page " + std::to_string(page) + "/" + std::to_string(base));
  }
  void CollectGarbage() override { Locked("collect"); }
  CAnyObject* GetLoadedInstance(const CObjectID& id) override {
    auto found = loaded.find(id.GetID());
    return found == loaded.end() ? nullptr : found->second;
  }
  void DeleteInstance(CAnyObject* object) override {
    Locked("delete");
    for (auto i = loaded.begin(); i != loaded.end(); ++i)
      if (i->second == object) {
        loaded.erase(i);
        break;
      }
    delete object;
  }
  void ReloadInstance(CAnyObject*) override { Locked("reload"); }
  std::vector<CObjectID> TakeUpdateList() override { return std::move(updateList); }
  void GiveUpdateList(std::vector<CObjectID> list) override {
    updateList = std::move(list);
    Note("give back list");
  }
  void SetCachesObsolete() override { obsolete = true; }

 private:
  void Note(const std::string& e) {
    std::lock_guard<std::mutex> hold(m_RecordLock);
    m_Events.push_back(e);
    if (e.rfind("collect", 0) == 0) {
      ++m_Applied;
      m_AppliedChanged.notify_all();
    }
  }
  void Locked(const std::string& e) {
    const bool all = pageCacheLock.IsLocked() && heapLock.IsLocked() && clientLock.IsLocked();
    Note(all ? e : e + " UNLOCKED");
  }

  std::mutex m_RecordLock;  // a leaf: taken inside the caches' locks, never around them
  std::condition_variable m_AppliedChanged;
  std::vector<std::string> m_Events;
  int m_Applied = 0;
};

class ReplicationTest : public testing::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    // The peers answer every request: the bound only ends a test whose peer waits
    // wrongly, and a loaded machine may keep the peer's thread from answering for
    // longer than a short one.
    platform::SetSetting("TcpReadTimeout", "30000");
  }
  void TearDown() override {
    platform::SetSetting("TcpReadTimeout", "");
    KernelTest::TearDown();
  }
};

TEST_F(ReplicationTest, ANoticeDropsPagesThenRemovesOrReloadsTheObjects) {
  RecordingTarget target;
  auto* unheld = new CAnyObject;
  auto* held = new CAnyObject;
  CPtr<CAnyObject> holder(held);
  target.loaded = {{MakeID(1, 1, 2).GetID(), unheld}, {MakeID(1, 2, 2).GetID(), held}};
  target.pagesHeld = {{9, 2}};
  target.updateList = {MakeID(5, 5, 5)};  // the client's earlier entries stay

  TChangeNotice notice;
  notice.m_Objects = {MakeID(1, 1, 2), MakeID(1, 2, 2), MakeID(8, 8, 2)};  // the last is not loaded
  notice.m_Pages = {{9, 2}, {10, 2}};                          // only page 9 is cached
  ApplyChangeNotice(notice, target);

  const std::vector<std::string> expected = {"lock page cache", "lock heap", "lock client", "drop page 9/2",
                                             "collect", "delete", "reload", "give back list"};
  EXPECT_EQ(target.Events(), expected);
  EXPECT_EQ(target.loaded.count(MakeID(1, 1, 2).GetID()), 0u);
  ASSERT_EQ(target.updateList.size(), 3u);
  EXPECT_TRUE(target.updateList[1].IsEqual(MakeID(1, 1, 2)));
  EXPECT_TRUE(target.updateList[2].IsEqual(MakeID(1, 2, 2)));
  EXPECT_TRUE(target.obsolete);
  EXPECT_FALSE(target.pageCacheLock.IsLocked());
}

TEST_F(ReplicationTest, AnEmptyNoticeRunsOneCollectionOnly) {
  RecordingTarget target;
  ApplyChangeNotice(TChangeNotice(), target);
  const std::vector<std::string> expected = {"lock page cache", "lock heap", "lock client", "collect"};
  EXPECT_EQ(target.Events(), expected);  // no list handed back: the client keeps none
  EXPECT_FALSE(target.obsolete);
}

// A server on the loopback interface: it reads the opening request, then sends a
// short notice, another message and a well-formed notice, and closes when told.
TEST_F(ReplicationTest, TheServiceAppliesWellFormedNoticesFromItsConnection) {
  RecordingTarget target;
  target.pagesHeld = {{3, 4}};
  TestFlag requestRead, closeNow;
  Bytes request;
  const Bytes good = Notice({}, {{3, 4}});
  Bytes shortNotice = Notice({}, {{3, 4}, {6, 4}});
  shortNotice.resize(shortNotice.size() - 2);
  Bytes other(40, 0);
  other[0] = 5;
  LoopbackPeer peer([&](int fd) {
    uint8_t h[4];
    if (!LoopbackPeer::ReadAll(fd, h, 4)) return;
    request.resize(LoadU32(h));
    if (!LoopbackPeer::ReadAll(fd, request.data(), request.size())) return;
    requestRead.Raise();
    for (const Bytes* m : std::vector<const Bytes*>{&shortNotice, &other, &good}) {
      const Bytes header = LoopbackPeer::Header(uint32_t(m->size()));
      LoopbackPeer::WriteAll(fd, header.data(), header.size());
      LoopbackPeer::WriteAll(fd, m->data(), m->size());
    }
    closeNow.Wait();
  });

  CReplicationService service(CString(u"127.0.0.1"), peer.Port(), 0x0102, &target,
                              []() -> CAnyNetProtocol* { return new CTCPSocket; });
  EXPECT_FALSE(service.IsAutoConnect());
  service.Connect();
  EXPECT_TRUE(target.WaitForApplied(1));
  service.Disconnect();
  closeNow.Raise();  // the read fails, the pass ends, the flag is clear: the service stops
  EXPECT_TRUE(service.WaitForService(30000));

  ASSERT_TRUE(requestRead.Wait());  // the peer's thread wrote it before
  EXPECT_EQ(request, MakeNotificationRequest(0x0102));
  EXPECT_EQ(target.Applied(), 1);  // the short notice and the other message were ignored
  const std::vector<std::string> expected = {"lock page cache", "lock heap", "lock client", "drop page 3/4",
                                             "collect"};
  EXPECT_EQ(target.Events(), expected);
}

// A server that says nothing after the opening request: the stop ends the pass long
// before the transport's read time-out.
TEST_F(ReplicationTest, AStopEndsASilentConnectionAtOnce) {
  platform::SetSetting("TcpReadTimeout", "60000");
  TestFlag opened, closeNow;
  LoopbackPeer peer([&](int fd) {
    uint8_t h[4];
    if (!LoopbackPeer::ReadAll(fd, h, 4)) return;
    Bytes request(LoadU32(h));
    if (!LoopbackPeer::ReadAll(fd, request.data(), request.size())) return;
    opened.Raise();
    closeNow.Wait();
  });
  RecordingTarget target;
  CReplicationService service(CString(u"127.0.0.1"), peer.Port(), 7, &target,
                              []() -> CAnyNetProtocol* { return new CTCPSocket; });
  service.Connect();
  ASSERT_TRUE(opened.Wait());
  service.Disconnect();
  // A tenth of the read time-out: a stop that waited for the read could not pass, and a
  // loaded machine has room.
  EXPECT_TRUE(service.WaitForService(6000));
  closeNow.Raise();
  EXPECT_TRUE(service.WaitForService(60000));
}

TEST_F(ReplicationTest, APassWithoutAProtocolOrAServerEndsAndTheNextTriesAgain) {
  // The maker is a plain function: what it counts lives outside the test.
  static std::mutex lock;
  static std::condition_variable changed;
  static int made = 0;
  made = 0;
  CReplicationService noProtocol(CString(u"127.0.0.1"), 1, 1, nullptr, [] () -> CAnyNetProtocol* {
    std::lock_guard<std::mutex> hold(lock);
    ++made;
    changed.notify_all();
    return nullptr;
  });
  noProtocol.Connect();
  {
    std::unique_lock<std::mutex> hold(lock);
    EXPECT_TRUE(changed.wait_for(hold, TestFlag::kBound, [] { return made >= 3; }));
  }
  EXPECT_TRUE(IsRunningService(&noProtocol));
  noProtocol.Disconnect();
  EXPECT_TRUE(noProtocol.WaitForService(30000));
}

}  // namespace
}  // namespace gnx
