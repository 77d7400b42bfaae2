/*
 * Checks where CClient's own operator new places a client: in zero-filled memory that the kernel
 * heap does not know, unless the caller supplies the place.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "gnx/client.h"
#include "object_fixture.h"

namespace gnx {
namespace {

using ClientRegionTest = testing::KernelTest;

TEST_F(ClientRegionTest, ClientsLiveInZeroFilledRegionsOutsideTheKernelHeap) {
  constexpr size_t kSize = 200;
  void* raw = CClient::operator new(kSize);
  const auto* bytes = static_cast<const uint8_t*>(raw);
  size_t nonZero = 0;
  for (size_t i = 0; i < kSize; ++i) nonZero += bytes[i] != 0;
  EXPECT_EQ(nonZero, 0u);
  EXPECT_EQ(Heap()->FindBlock(raw), nullptr);
  // No constructor ran on this memory, so it is returned through operator delete directly, with
  // the size it was requested with.
  CClient::operator delete(raw, kSize);

  auto* client = new CClient;
  EXPECT_EQ(Heap()->FindBlock(client), nullptr);
  EXPECT_FALSE(client->IsConnected());
  EXPECT_EQ(client->GetCurTransaction(), nullptr);
  delete client;  // the region goes back whole

  alignas(CClient) unsigned char place[sizeof(CClient)];
  auto* placed = new (place) CClient;  // the placement form keeps the place
  EXPECT_EQ(static_cast<void*>(placed), static_cast<void*>(place));
  // The memory is on the stack, so only the destructor may run.
  placed->~CClient();
}

}  // namespace
}  // namespace gnx
