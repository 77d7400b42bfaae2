// A reader written apart from the kernel (Python's struct module) reads the blocks the
// object store laid down after a fixed sequence of stores and frees: a second opinion
// on every header field, on carving, merging and chaining.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "object_store_fixture.h"
#include "python_reader.h"

namespace gnx {
namespace {

using testing::ObjectStoreTest;
using testing::TBlob;
using testing::Python;

std::string RunReader(const std::string& file) { return testing::RunPythonReader("gnx_block_reader.py", file); }

TEST_F(ObjectStoreTest, IndependentReaderSeesTheBlockLayout) {
  if (std::system((Python() + " -c 'import struct' >/dev/null 2>&1").c_str()) != 0) GTEST_SKIP() << "no python3";
  TBlob* a = StoredBlob(200);
  TBlob* b = StoredBlob(10);
  TBlob* c = StoredBlob(70000);
  ASSERT_TRUE(m_Store->FreeObject(*b->GetObjectID()));
  a->Fill(10);
  for (int i = 0; i < 3; ++i) a->AddRef();
  m_Store->StoreObject(a);
  auto* d = new TBlob;
  d->Fill(30);
  uint16_t cluster = m_Store->ReservePage(d, kBase);
  m_Store->StoreObject(d);
  ASSERT_EQ(cluster, 3);
  m_Store->CommitDatabase(m_Database);

  // Page 1: a cut to 12 bytes, its tail merged with b's freed block, c's continuation
  // (not counted among the page's objects); page 2: c's head; page 3: the cluster page.
  const std::string golden =
      "page 1: number 1 objects 1 first-free 2 next 0 base 5 flags 0x40\n"
      "  block 0: capacity 12 size 10 class 0 next 0:0 refs 3 flags 0x00 version 0\n"
      "  block 2: capacity 204 size 204 class 0 next 0:300 refs 0 flags 0x00 version 0\n"
      "  block 16: capacity 4524 size 4516 class 0 next 0:0 refs 0 flags 0x00 version 0\n"
      "  block 300: capacity 60684 size 60684 class 0 next 0:-1 refs 0 flags 0x00 version 0\n"
      "  free: 2 300\n"
      "page 2: number 2 objects 1 first-free -1 next 1 base 5 flags 0x00\n"
      "  block 0: capacity 65484 size 70000 class 0 next 1:16 refs 0 flags 0x00 version 0\n"
      "  free: \n"
      "page 3: number 3 objects 1 first-free 4 next 0 base 5 flags 0x08\n"
      "  block 0: capacity 44 size 30 class 0 next 0:0 refs 0 flags 0x00 version 0\n"
      "  block 4: capacity 65420 size 65420 class 0 next 0:-1 refs 0 flags 0x00 version 0\n"
      "  free: 4\n";
  EXPECT_EQ(RunReader(m_Folder.File("city.gnx")), golden);
  delete a;
  delete b;
  delete c;
  delete d;
}

}  // namespace
}  // namespace gnx
