#include "platform/handles.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <thread>
#include <vector>

namespace {

struct Thing : platform::HandleObject {
  Thing() : HandleObject(platform::HandleKind::kPen) {}
};

TEST(Handles, IdsAreNeverReusedAndKindsAreChecked) {
  uint32_t a = platform::RegisterHandle(std::make_shared<Thing>());
  ASSERT_NE(a, 0u);
  EXPECT_NE(platform::LookupAs<Thing>(a, platform::HandleKind::kPen), nullptr);
  EXPECT_EQ(platform::LookupHandle(a, platform::HandleKind::kBrush), nullptr);
  EXPECT_EQ(platform::KindOfHandle(a), platform::HandleKind::kPen);
  EXPECT_NE(platform::CloseHandleEntry(a), nullptr);
  EXPECT_EQ(platform::LookupHandle(a, platform::HandleKind::kPen), nullptr);
  EXPECT_EQ(platform::KindOfHandle(a), platform::HandleKind::kOther);
  EXPECT_EQ(platform::KindOfHandle(0), platform::HandleKind::kOther);
  uint32_t b = platform::RegisterHandle(std::make_shared<Thing>());
  EXPECT_GT(b, a);
  EXPECT_EQ(platform::CloseHandleEntry(a), nullptr);
  EXPECT_EQ(platform::LookupHandle(0, platform::HandleKind::kPen), nullptr);
  platform::CloseHandleEntry(b);
}

TEST(Handles, CountsFollowOpenHandlesPerKind) {
  using platform::HandleKind;
  const size_t pens = platform::CountHandles(HandleKind::kPen);
  const size_t brushes = platform::CountHandles(HandleKind::kBrush);
  uint32_t a = platform::RegisterHandle(std::make_shared<Thing>());
  uint32_t b = platform::RegisterHandle(std::make_shared<Thing>());
  EXPECT_EQ(platform::CountHandles(HandleKind::kPen), pens + 2);
  EXPECT_EQ(platform::CountHandles(HandleKind::kBrush), brushes);
  platform::CloseHandleEntry(a);
  EXPECT_EQ(platform::CountHandles(HandleKind::kPen), pens + 1);
  platform::CloseHandleEntry(b);
  platform::CloseHandleEntry(b);
  EXPECT_EQ(platform::CountHandles(HandleKind::kPen), pens);
}

// Handles opened and closed in a random order: a few long-lived ones among many
// short-lived ones (as DCs made for one copy are), so that ids run far past the table's
// size and share slots. Every open one is found with its own object, every closed one
// is gone.
TEST(Handles, RandomChurnKeepsEveryOpenHandleFindable) {
  struct Brush : platform::HandleObject {
    Brush() : HandleObject(platform::HandleKind::kBrush) {}
  };
  std::mt19937 random(7);
  std::map<uint32_t, std::shared_ptr<platform::HandleObject>> open;
  std::vector<uint32_t> closed;
  for (int step = 0; step < 40000; ++step) {
    if (open.size() <= 50 || (open.size() < 400 && random() % 2 == 0)) {
      auto object = std::make_shared<Brush>();
      open[platform::RegisterHandle(object)] = object;
    } else {
      auto it = open.begin();
      std::advance(it, 50 + random() % (open.size() - 50));  // the first 50 stay open
      EXPECT_EQ(platform::CloseHandleEntry(it->first), it->second);
      if (closed.size() < 2000) closed.push_back(it->first);
      open.erase(it);
    }
    if (step % 500 == 499) {
      for (const auto& [id, object] : open) ASSERT_EQ(platform::LookupHandle(id, platform::HandleKind::kBrush), object);
      for (uint32_t id : closed) ASSERT_EQ(platform::KindOfHandle(id), platform::HandleKind::kOther);
    }
  }
  EXPECT_GT(open.rbegin()->first - open.begin()->first, 20000u);
  for (const auto& [id, object] : open) platform::CloseHandleEntry(id);
}

// A thread that found a handle before finds nothing once any thread closed it, even
// while the object lives on in another holder; and what the table let go is not kept
// alive by having been found.
TEST(Handles, AClosedHandleIsGoneForEveryThreadThatFoundItBefore) {
  auto object = std::make_shared<Thing>();
  const uint32_t id = platform::RegisterHandle(object);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(platform::LookupHandle(id, platform::HandleKind::kPen), object);
  std::thread([id] {
    EXPECT_NE(platform::LookupHandle(id, platform::HandleKind::kPen), nullptr);
    EXPECT_NE(platform::CloseHandleEntry(id), nullptr);
    EXPECT_EQ(platform::LookupHandle(id, platform::HandleKind::kPen), nullptr);
  }).join();
  EXPECT_EQ(platform::LookupHandle(id, platform::HandleKind::kPen), nullptr);
  EXPECT_EQ(platform::KindOfHandle(id), platform::HandleKind::kOther);
  EXPECT_EQ(platform::LookupAnyHandle(id), nullptr);
  std::weak_ptr<Thing> watch = object;
  object.reset();
  EXPECT_TRUE(watch.expired());
  // Found and closed on this thread: the same.
  auto other = std::make_shared<Thing>();
  const uint32_t second = platform::RegisterHandle(other);
  ASSERT_EQ(platform::KindOfHandle(second), platform::HandleKind::kPen);
  platform::CloseHandleEntry(second);
  EXPECT_EQ(platform::KindOfHandle(second), platform::HandleKind::kOther);
}

}  // namespace
