/*
 * Exercises reserving, committing, resetting and releasing pages through CMemory, together with
 * the observers and figures that CInfo keeps. A request is rounded up, put to the observers in
 * turn, and changes memory and figures only if none refuses. Figures are kept only while a CInfo
 * instance exists, so the fixture makes one for each test, while the plain tests run without one
 * or build their own. Observers are listed by address, and the tests take them off the list before
 * they go out of scope.
 */
#include "gnxsys/memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gnxsys/exception.h"
#include "gnxsys/info.h"
#include "platform/testing/temp_folder.h"
#include "platform/utf16.h"

namespace gnxsys {
namespace {

// googletest builds a new fixture for each test, so the figures start at zero and can be compared
// with absolute numbers. It is destroyed after the test, which leaves no instance behind for the
// plain tests further down.
class MemoryTest : public ::testing::Test {
 protected:
  std::unique_ptr<CInfo> info_ = std::make_unique<CInfo>();
};

// Records every notification it gets, in a log shared by several observers.
class Recorder : public CInfoEvents {
 public:
  // The log is borrowed, not owned, and must outlive the recorder; the tests declare it first.
  Recorder(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
  // Answering true means that memory was given back, which earns the refused request another
  // attempt.
  bool OnMemoryUnload(uint32_t) override { return Note("unload", unload_); }
  bool OnMemoryReserve(uint32_t size) override { last_ = size; return Note("reserve", allow_); }
  bool OnMemoryCommit(uint32_t size) override { last_ = size; return Note("commit", allow_); }
  bool OnMemoryDecommit(uint32_t size) override { last_ = size; return Note("decommit", allow_); }
  bool OnMemoryFree(uint32_t size) override { last_ = size; return Note("free", allow_); }

  bool allow_ = true;
  bool unload_ = false;
  uint32_t last_ = 0;

 private:
  // The entry is written before the answer is returned, so refused requests appear in the log too.
  bool Note(const char* what, bool answer) {
    log_->push_back(name_ + ":" + what);
    return answer;
  }
  std::vector<std::string>* log_;
  std::string name_;
};

TEST_F(MemoryTest, ReserveCommitFreeGiveTheFigures) {
  void* base = CMemory::Reserve(1, false);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 65536, 0u);
  EXPECT_EQ(CMemory::GetVirtualSize(), 65536u);
  EXPECT_EQ(CMemory::GetAllocCount(), 1u);

  // 5000 bytes round up to two pages, 8192. The third argument is the part already counted: it
  // lowers the figure to 4096, but both pages still become writable.
  EXPECT_EQ(CMemory::Commit(base, 5000, 4096, false), base);
  EXPECT_EQ(CMemory::GetPhisicalSize(), 4096u);  // 8192 - 4096
  CMemory::Fill(base, 8192, 'x');                // both pages are writable
  EXPECT_EQ(static_cast<char*>(base)[8191], 'x');

  // The size is rounded up as in Reserve, so freeing 1 byte takes the full 65536 off the figure.
  // The 4096 committed bytes stay counted, because only Decommit lowers that figure.
  CMemory::Free(base, 1);
  EXPECT_EQ(CMemory::GetVirtualSize(), 0u);
  EXPECT_EQ(CMemory::GetFreeCount(), 1u);

  void* block = CMemory::Alloc(10000, false);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(CMemory::GetVirtualSize(), 65536u);
  // 4096 is left over from the first block; 10000 bytes round up to three pages, 12288.
  EXPECT_EQ(CMemory::GetPhisicalSize(), 4096u + 12288u);
  CMemory::Decommit(block, 10000);
  CMemory::Free(block, 10000);
  EXPECT_EQ(CMemory::GetPhisicalSize(), 4096u);
  EXPECT_EQ(CMemory::GetVirtualSize(), 0u);
}

TEST_F(MemoryTest, DecommittedPagesReadAsZerosAgain) {
  auto* p = static_cast<unsigned char*>(CMemory::Alloc(4096, false));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[100], 0);
  p[100] = 7;
  CMemory::Decommit(p, 4096);
  // The address must come back unchanged, and the 7 must be gone: decommitting discards the
  // contents, it does not merely close the page.
  ASSERT_EQ(CMemory::Commit(p, 4096, 0, false), p);
  EXPECT_EQ(p[100], 0);
  CMemory::Free(p, 4096);
}

// Resetting drops the whole pages of the range (resident no longer, zeros when read,
// still writable), keeps the bytes of the pages it only touches, asks no observer and
// changes no figure; outside a reservation it does nothing.
TEST_F(MemoryTest, ResetPagesGoBackAndReadAsZeros) {
  std::vector<std::string> log;
  Recorder r(&log, "r");
  ASSERT_TRUE(CInfo::AppendEvents(&r));
  constexpr uint32_t kPages = 4, kPage = CMemory::kPageSize;
  auto* p = static_cast<unsigned char*>(CMemory::Alloc(kPages * kPage, false));
  ASSERT_NE(p, nullptr);
  // Writing every byte makes all four pages resident, so that a dropped page can be told from one
  // never touched.
  std::fill(p, p + kPages * kPage, 7);
  const uint32_t committed = CMemory::GetPhisicalSize();
  // Forgets the entries Alloc caused, so that the log shows only what Reset does.
  log.clear();
  // From the middle of the first page to the middle of the last: the two between go.
  CMemory::Reset(p + kPage / 2, 3 * kPage);
  unsigned char resident[kPages] = {};
  // mincore fills one byte per page, whose lowest bit says whether the page is resident. This has
  // to come before the reads below, since reading a dropped page brings it back.
  ASSERT_EQ(mincore(p, kPages * kPage, resident), 0);
  EXPECT_EQ(resident[0] & 1, 1);
  EXPECT_EQ(resident[1] & 1, 0);
  EXPECT_EQ(resident[2] & 1, 0);
  EXPECT_EQ(resident[3] & 1, 1);
  EXPECT_EQ(p[kPage - 1], 7);
  EXPECT_EQ(p[kPage], 0);
  EXPECT_EQ(p[3 * kPage - 1], 0);
  EXPECT_EQ(p[3 * kPage], 7);
  p[kPage] = 9;  // still committed
  EXPECT_EQ(p[kPage], 9);
  // No whole page, or not ours: nothing.
  CMemory::Reset(p + 10, kPage);
  // The range covers the end of one page and the start of the next, neither of them whole.
  EXPECT_EQ(p[10], 7);
  // Three pages' worth of bytes holds at least two whole pages at any alignment, so a wrongly
  // accepted reset would show as zeros.
  std::vector<unsigned char> outside(3 * kPage, 5);
  CMemory::Reset(outside.data(), static_cast<uint32_t>(outside.size()));
  EXPECT_TRUE(std::all_of(outside.begin(), outside.end(), [](unsigned char c) { return c == 5; }));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(CMemory::GetPhisicalSize(), committed);
  CInfo::RemoveEvents(&r);
  CMemory::Decommit(p, kPages * kPage);
  CMemory::Free(p, kPages * kPage);
}

TEST_F(MemoryTest, CommitOutsideAReservationFailsCleanly) {
  std::vector<std::string> log;
  Recorder r(&log, "r");
  ASSERT_TRUE(CInfo::AppendEvents(&r));
  void* base = CMemory::Reserve(65536, false);
  ASSERT_NE(base, nullptr);
  log.clear();
  std::unique_ptr<char[]> heap(new char[8192]);
  char* past = static_cast<char*>(base) + 65536;
  EXPECT_EQ(CMemory::Commit(heap.get(), 4096, 0, false), nullptr);
  EXPECT_EQ(CMemory::Commit(past, 4096, 0, false), nullptr);
  // 61440 is the start of the last page, so 8192 bytes would end 4096 past the reservation. The
  // request fails as a whole, including the page that would fit.
  EXPECT_EQ(CMemory::Commit(static_cast<char*>(base) + 61440, 8192, 0, false), nullptr);  // runs past the end
  EXPECT_EQ(CMemory::Commit(nullptr, 4096, 0, false), nullptr);
  EXPECT_EQ(CMemory::Commit(base, 0, 0, false), nullptr);
  EXPECT_TRUE(log.empty());  // no observer asked, nothing counted, no unload requests
  EXPECT_EQ(CMemory::GetPhisicalSize(), 0u);
  heap[4095] = 1;  // the heap block's protection is untouched

  CMemory::Free(base, 65536);
  EXPECT_EQ(CMemory::Commit(base, 4096, 0, false), nullptr);  // released
  CMemory::Free(base, 65536);                                 // a second release is ignored
  // Only the release that took effect is counted.
  EXPECT_EQ(CMemory::GetFreeCount(), 1u);
  CInfo::RemoveEvents(&r);
}

TEST_F(MemoryTest, RaiseLogsTheRequestAndThrows) {
  platform::testing::TempFolder folder;
  std::unique_ptr<char[]> heap(new char[16]);
  try {
    // The last argument asks for an exception in place of the null result. The message below names
    // 8192, which is 5000 rounded up to whole pages.
    CMemory::Commit(heap.get(), 5000, 0, true);
    FAIL() << "no exception";
  } catch (const CException& e) {
    EXPECT_EQ(e.GetCode(), CException::kRaiseCode);
  }
  std::string log = folder.Read("Errors.txt");
  EXPECT_NE(log.find(platform::ToUtf8(u"Недостаточно физической памяти для выполнения опреации. Запрошено: 8192\n")),
            std::string::npos)
      << log;
}

TEST_F(MemoryTest, RefusedReserveGivesUpAfterFiveAttempts) {
  std::vector<std::string> log;
  Recorder r(&log, "r");
  r.allow_ = false;
  r.unload_ = true;
  ASSERT_TRUE(CInfo::AppendEvents(&r));
  EXPECT_EQ(CMemory::Reserve(100, false), nullptr);
  std::vector<std::string> expected;
  // The unload request stands between two attempts, so five attempts make four of them and none
  // follows the last refusal.
  for (int i = 0; i < 5; ++i) {
    if (i) expected.push_back("r:unload");
    expected.push_back("r:reserve");
  }
  EXPECT_EQ(log, expected);
  // Observers see the rounded size: the 100 bytes asked for arrive as 65536.
  EXPECT_EQ(r.last_, 65536u);
  EXPECT_EQ(CMemory::GetVirtualSize(), 0u);
  EXPECT_EQ(CMemory::GetAllocCount(), 0u);

  // Without memory given back there is no second attempt.
  log.clear();
  r.unload_ = false;
  EXPECT_EQ(CMemory::Reserve(100, false), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"r:reserve", "r:unload"}));
  CInfo::RemoveEvents(&r);
}

TEST_F(MemoryTest, RefusedDecommitAndFreeLeaveTheMemoryAlone) {
  std::vector<std::string> log;
  Recorder r(&log, "r");
  ASSERT_TRUE(CInfo::AppendEvents(&r));
  auto* p = static_cast<char*>(CMemory::Alloc(4096, false));
  ASSERT_NE(p, nullptr);
  p[0] = 5;
  r.allow_ = false;
  CMemory::Decommit(p, 4096);
  CMemory::Free(p, 4096);
  // This read would crash or give 0 had the refused calls released the page anyway.
  EXPECT_EQ(p[0], 5);
  EXPECT_EQ(CMemory::GetPhisicalSize(), 4096u);
  EXPECT_EQ(CMemory::GetVirtualSize(), 65536u);
  r.allow_ = true;
  CMemory::Free(p, 4096);
  // Free reports the whole reservation, 65536, not the 4096 bytes passed in.
  EXPECT_EQ(r.last_, 65536u);
  CInfo::RemoveEvents(&r);
}

TEST_F(MemoryTest, ObserverListKeepsOrderRefusesDuplicatesAndThe129th) {
  std::vector<std::string> log;
  Recorder a(&log, "a"), b(&log, "b"), c(&log, "c");
  EXPECT_FALSE(CInfo::AppendEvents(nullptr));
  EXPECT_TRUE(CInfo::AppendEvents(&a));
  EXPECT_FALSE(CInfo::AppendEvents(&a));
  EXPECT_TRUE(CInfo::AppendEvents(&b));
  EXPECT_TRUE(CInfo::AppendEvents(&c));
  CInfo::RemoveEvents(&b);
  CInfo::RemoveEvents(&b);  // no longer listed: nothing happens
  CMemory::Free(CMemory::Reserve(1, false), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"a:reserve", "c:reserve", "a:free", "c:free"}));

  // The first refusal wins; later observers are not asked.
  log.clear();
  a.allow_ = false;
  EXPECT_EQ(CMemory::Reserve(1, false), nullptr);
  EXPECT_EQ(log.front(), "a:reserve");
  // Unload entries may follow the refusal, so only the first entry and the absence of c:reserve
  // are checked.
  EXPECT_EQ(std::count(log.begin(), log.end(), "c:reserve"), 0);
  CInfo::RemoveEvents(&a);
  CInfo::RemoveEvents(&c);

  // Sized once and never grown, because the list holds the addresses of the elements.
  std::vector<CInfoEvents> many(CInfo::kMaxEvents + 1);
  for (uint32_t i = 0; i < CInfo::kMaxEvents; ++i) EXPECT_TRUE(CInfo::AppendEvents(&many[i]));
  EXPECT_FALSE(CInfo::AppendEvents(&many[CInfo::kMaxEvents]));
  for (auto& e : many) CInfo::RemoveEvents(&e);
  // The observer refused at the full list is accepted once places are free again.
  EXPECT_TRUE(CInfo::AppendEvents(&many[CInfo::kMaxEvents]));
  CInfo::RemoveEvents(&many[CInfo::kMaxEvents]);
}

// Sizes round up to pages of 4096 and to granules of 65536: 65537 needs 17 pages, 69632, and two
// granules, 131072. Near the top of 32 bits the rounded value must not wrap to a small one;
// 0xFFFFF000 is already a whole number of pages and stays, but its next granule is 4 GiB.
TEST(Memory, AlignmentTable) {
  struct Case {
    uint32_t n, physical, virt;
  } cases[] = {
      {0, 0, 0},
      {1, 4096, 65536},
      {4096, 4096, 65536},
      {4097, 8192, 65536},
      {65537, 69632, 131072},
      {0xFFFFF000u, 0xFFFFF000u, 0xFFFFFFFFu},  // 4 GiB does not fit: clamped
      {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CMemory::GetPhisicalAligned(c.n), c.physical) << c.n;
    EXPECT_EQ(CMemory::GetVirtualAligned(c.n), c.virt) << c.n;
  }
  EXPECT_EQ(CMemory::GetGranularitySize(), 65536u);
  EXPECT_EQ(CMemory::GetPageSize(), 4096u);
  EXPECT_EQ(CMemory::GetBlockSize(), 32u);
}

TEST(Memory, WorksWithoutAnInstanceAndCountsNothing) {
  ASSERT_EQ(CInfo::Instance(), nullptr);
  auto* p = static_cast<char*>(CMemory::Alloc(100, false));
  ASSERT_NE(p, nullptr);
  p[99] = 1;
  // The allocation works, but with no instance to hold the figures they read as 0.
  EXPECT_EQ(CMemory::GetVirtualSize(), 0u);
  CMemory::Free(p, 100);
  char buf[8] = "abcdefg";
  // Copying byte by byte from the front would repeat the first letter and give "aaaaaag".
  CMemory::Copy(buf + 1, buf, 5);  // overlapping
  EXPECT_STREQ(buf, "aabcdeg");
}

TEST(Info, SecondInstanceIsInertAndTheFirstKeepsItsData) {
  CInfo first;
  ASSERT_EQ(CInfo::Instance(), &first);
  void* base = CMemory::Reserve(1, false);
  {
    // The inner scope makes the second instance end while the first is still alive, so its
    // destructor is tested as well.
    CInfo second;
    EXPECT_EQ(CInfo::Instance(), &first);
    EXPECT_EQ(second.ValueSlot(), 0u);
    EXPECT_EQ(CMemory::GetVirtualSize(), 65536u);
  }
  EXPECT_EQ(CInfo::Instance(), &first);  // the inert one did not clear the pointer
  CMemory::Free(base, 1);
  EXPECT_NE(first.ValueSlot(), 0u);
  EXPECT_NE(first.StackSlot(), 0u);
  EXPECT_GT(CInfo::GetProcessorCount(), 0u);
  EXPECT_GT(CMemory::GetPhisicalLimit(), 0u);
  EXPECT_EQ(CInfo::GetProcessorFrequency(), 0u);
  EXPECT_EQ(std::u16string(CInfo::GetPlatform()), u"WinCE");
}

TEST(Info, NameTables) {
  struct Case {
    const char16_t* (*lookup)(uint32_t);
    uint32_t number;
    const char16_t* name;
  } cases[] = {
      {CInfo::ArchitectureName, 0, u"IA32"},     {CInfo::ArchitectureName, 5, u"AMR"},
      {CInfo::ArchitectureName, 7, u"Alpha64"},  {CInfo::ArchitectureName, 9, u"Unknown"},
      {CInfo::ProcessorName, 586, u"Pentium"},   {CInfo::ProcessorName, 2577, u"StrongARM"},
      {CInfo::ProcessorName, 70001, u"ARM 7TDMI"}, {CInfo::ProcessorName, 8664, u"Unknown"},
      {CInfo::PlatformName, 0, u"Win3.1"},       {CInfo::PlatformName, 3, u"WinCE"},
      {CInfo::PlatformName, 4, u"Unknown"},
  };
  // Wrapped in a string so that the text is compared, not the pointers. Numbers with no entry,
  // such as 8664, must give "Unknown" and not null.
  for (const Case& c : cases) EXPECT_EQ(std::u16string(c.lookup(c.number)), c.name) << c.number;
}

}  // namespace
}  // namespace gnxsys
