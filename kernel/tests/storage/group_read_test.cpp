// Reading many objects as one group: each handed over in the caller's order, the same
// instance a reference would resolve, also when reads or drops happen between its
// steps.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "object_store_fixture.h"

namespace gnx {
namespace {

using testing::ObjectStoreTest;
using testing::Raised;
using testing::TBlob;

constexpr uint16_t kIndex = 300;  // the blobs' class index, made by a registered factory

class GroupReadTest : public ObjectStoreTest {
 protected:
  void SetUp() override {
    ObjectStoreTest::SetUp();
    g_KernelState->m_FactoryByClassIndex.Append(kIndex, reinterpret_cast<int64_t>(&m_Factory), true);
  }
  void TearDown() override {
    for (TBlob* blob : m_Written) delete blob;
    g_KernelState->m_FactoryByClassIndex.Delete(kIndex);
    ObjectStoreTest::TearDown();
  }
  // A stored blob of count bytes whose head names the registered class; it stays the
  // test's, out of the instance table.
  CObjectID Stored(uint32_t count, uint8_t seed) {
    TBlob* blob = StoredBlob(count, seed);
    const CObjectID id = *blob->GetObjectID();
    Block(id).SetClassIndex(kIndex);
    m_Written.push_back(blob);
    return id;
  }
  // GetInstances over ids; each object handed over is held, and then also passed to
  // step with its position.
  std::vector<CPtr<CAnyObject>> Group(const std::vector<CObjectID>& ids,
                                      const std::function<void(uint32_t)>& step = nullptr) {
    struct TState {
      std::vector<CPtr<CAnyObject>> taken;
      const std::function<void(uint32_t)>* step;
      uint32_t next = 0;
      bool inOrder = true;
    } state{{}, &step};
    GetReferenceCache()->GetInstances(
        ids.data(), uint32_t(ids.size()),
        [](void* context, uint32_t k, CAnyObject* object) {
          auto& s = *static_cast<TState*>(context);
          s.inOrder = s.inOrder && k == s.next++;
          s.taken.emplace_back(object);
          if (*s.step) (*s.step)(k);
        },
        &state);
    EXPECT_TRUE(state.inOrder);
    EXPECT_EQ(state.taken.size(), ids.size());
    return std::move(state.taken);
  }
  static std::vector<uint8_t> Bytes(uint32_t count, uint8_t seed) {
    TBlob blob;
    blob.Fill(count, seed);
    return blob.m_Bytes;
  }
  static const std::vector<uint8_t>* BytesOf(const CPtr<CAnyObject>& object) {
    auto* blob = dynamic_cast<TBlob*>(object.Get());
    return blob ? &blob->m_Bytes : nullptr;
  }

  CFactory<TBlob> m_Factory;
  std::vector<TBlob*> m_Written;
};

TEST_F(GroupReadTest, EachObjectComesInTheCallersOrderFromItsOwnBlocks) {
  // Pages alternate in the request (a page of large blobs, then small ones on another),
  // one object is a chain of blocks, one is already in memory.
  struct TMade {
    uint32_t size;
    uint8_t seed;
  };
  const TMade made[] = {{20000, 1}, {12, 2}, {20000, 3}, {70000, 4}, {20000, 5}, {40, 6}, {3, 7}};
  std::vector<CObjectID> ids;
  for (const TMade& m : made) ids.push_back(Stored(m.size, m.seed));
  std::vector<CObjectID> asked = {ids[4], ids[1], ids[0], ids[3], ids[5], ids[2], ids[6], ids[1]};
  const std::vector<uint32_t> of = {4, 1, 0, 3, 5, 2, 6, 1};
  TBlob* loaded = m_Written[5];
  m_Objects->EnterInstance(loaded);

  const auto taken = Group(asked);
  for (size_t k = 0; k < asked.size(); ++k) {
    SCOPED_TRACE(k);
    ASSERT_NE(BytesOf(taken[k]), nullptr);
    EXPECT_EQ(*BytesOf(taken[k]), Bytes(made[of[k]].size, made[of[k]].seed));
    EXPECT_TRUE(taken[k]->GetObjectID()->IsEqual(asked[k]));
    // The one instance a reference resolves: entered, or the loaded one.
    EXPECT_EQ(taken[k].Get(), m_Objects->FindInstance(asked[k].GetHashID()));
  }
  EXPECT_EQ(taken[4].Get(), loaded);
  EXPECT_EQ(taken[1].Get(), taken[7].Get());  // asked twice, read once
  EXPECT_EQ(m_Store->GetReadDepth(), 0u);
  m_Objects->ForgetInstance(loaded);
}

TEST_F(GroupReadTest, ReadsAndDropsBetweenHandOversAreSeen) {
  std::vector<CObjectID> ids;
  for (uint8_t seed = 0; seed < 4; ++seed) ids.push_back(Stored(16, seed));
  // ids[1] is in memory when the group starts and is freed after the first hand-over;
  // ids[2] is read through a reference after it.
  TBlob* loaded = m_Written[1];
  m_Objects->EnterInstance(loaded);
  CAnyObject* resolved = nullptr;
  const auto taken = Group(ids, [&](uint32_t k) {
    if (k != 0) return;
    m_Objects->ForgetInstance(loaded);
    m_Written[1] = nullptr;
    delete loaded;
    CAnySoftRef ref;
    ref.GetRawID()->SetID(ids[2].GetHashID());
    resolved = ref.DoGetInstance(nullptr, false);
    ref.GetRawID()->Clear();
  });
  for (size_t k = 0; k < ids.size(); ++k) {
    SCOPED_TRACE(k);
    ASSERT_NE(BytesOf(taken[k]), nullptr);
    EXPECT_EQ(*BytesOf(taken[k]), Bytes(16, uint8_t(k)));
    EXPECT_EQ(taken[k].Get(), m_Objects->FindInstance(ids[k].GetHashID()));
  }
  EXPECT_NE(resolved, nullptr);
  EXPECT_EQ(taken[2].Get(), resolved);
}

TEST_F(GroupReadTest, AGroupOverMorePagesThanFramesReadsEachFromItsOwnPage) {
  // One blob a page, more pages than the store's frames, none of them in memory: the
  // group's later pages take the frames of its earlier ones.
  std::vector<CObjectID> ids;
  for (uint8_t seed = 0; seed < 40; ++seed) ids.push_back(Stored(40000, seed));
  m_Store->CommitDatabase(m_Database);
  for (const CObjectID& id : ids) m_Store->DropPage(id.GetPageID(), kBase);
  const auto taken = Group(ids);
  for (size_t k = 0; k < ids.size(); ++k) {
    SCOPED_TRACE(k);
    ASSERT_NE(BytesOf(taken[k]), nullptr);
    EXPECT_EQ(*BytesOf(taken[k]), Bytes(40000, uint8_t(k)));
  }
}

TEST_F(GroupReadTest, ADamagedHeadRaisesAtItsTurnAfterThoseBeforeIt) {
  std::vector<CObjectID> ids;
  for (uint8_t seed = 0; seed < 3; ++seed) ids.push_back(Stored(24, seed));
  Block(ids[1]).SetClassIndex(5000);
  uint32_t handed = 0;
  const std::string raised = Raised([&] { Group(ids, [&](uint32_t) { ++handed; }); });
  EXPECT_EQ(raised.rfind("internal.CCacheL2.GetPage.bad_objectid", 0), 0u) << raised;
  EXPECT_EQ(handed, 1u);
  EXPECT_EQ(m_Store->GetReadDepth(), 0u);
}

}  // namespace
}  // namespace gnx
