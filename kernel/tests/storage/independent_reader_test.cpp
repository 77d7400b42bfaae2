// A reader written apart from the kernel (Python's struct module) reads what the
// kernel's accessors laid down: a second opinion on every offset and on the checksum.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gnx/backup_copy.h"
#include "gnx/local_database.h"
#include "gnx/startup_record.h"
#include "storage_doubles.h"
#include "platform/testing/temp_folder.h"
#include "python_reader.h"
#include "test_files.h"

namespace gnx {
namespace {

using testing::MakeID;
using testing::Python;

// The reader's whole output is compared as text, so a changed offset, a missing line or an extra
// one all fail the same check.
std::string RunReader(const std::string& file) { return testing::RunPythonReader("gnx_file_reader.py", file); }

TEST(IndependentReaderTest, ReadsHeadersStartupAndChecksums) {
  // The probe command fails when the interpreter cannot be started or lacks the module; the test
  // is then skipped, not failed.
  if (std::system((Python() + " -c 'import struct' >/dev/null 2>&1").c_str()) != 0) GTEST_SKIP() << "no python3";
  std::vector<std::unique_ptr<TPage>> pages;
  for (int i = 0; i < 3; ++i) {
    pages.push_back(std::make_unique<TPage>());
    std::memset(pages.back()->m_Bytes, 0, kPageSize);
  }
  TStartup record;
  record.SetLastPage(2);
  record.SetFreePage(2);
  record.SetStoredFreePage(1);
  record.SetStoredLastPage(2);
  record.SetBackupCount(2);
  record.SetBaseID(7);
  record.SetLangID(1);
  record.SetServerRef(MakeID(1, 2, 0));
  record.SetDatabaseRef(MakeID(1, 3, 7));
  // Each of the eight bytes differs, so swapped bytes or halves would change the decimal
  // 72623859790382856 expected below.
  record.SetStamp(0x01020304'05060708ull);
  record.SetClassFree(0);
  record.SetClassUsed(2);
  // The first entry and the last: a wrong entry size could still find entry 1 but would miss entry
  // 4095.
  record.SetClassEntry(1, MakeID(2, 4, 7));
  record.SetClassEntry(4095, MakeID(2, 9, 7));
  record.CopyToPage(*pages[0]);
  pages[0]->SetFlags(kPageLockedInMemory);
  for (uint16_t n = 1; n <= 2; ++n) {
    TPage& p = *pages[n];
    p.SetPageNumber(n);
    p.SetBaseID(7);
    p.SetObjectCount(n * 3);
    p.SetFirstFreeBlock(n == 1 ? kNoFreeBlock : 12);
    p.SetNextPage(n == 2 ? 1 : 0);
    p.SetFlags(n == 2 ? kPageCluster : 0);
    // Filler starts past the 32-byte header, in steps of 13 bytes on page 1 and 26 on page 2, so
    // the sums cover more than header fields.
    for (uint32_t i = 32; i < kPageSize; i += 13 * n) p.m_Bytes[i] = uint8_t(0x80 + i);
  }
  // Stamped once every field is set, because a later change would break the sum. The flip that
  // follows lies outside the header, so page 2 still reports its fields and only its verdict turns
  // bad.
  for (auto& p : pages) StampPageChecksum(*p);
  pages[2]->m_Bytes[40000] ^= 1;  // this one's sum no longer holds

  platform::testing::TempFolder folder;
  std::string file = folder.File("reader.gnx");
  {
    // The inner scope closes the stream, so all bytes are in the file before the reader's process
    // opens it.
    std::ofstream out(file, std::ios::binary);
    for (auto& p : pages) out.write(reinterpret_cast<const char*>(p->m_Bytes), kPageSize);
  }
  // Page 0 shows base 0 because only its startup record was given base 7. The first_free of -1 is
  // kNoFreeBlock, flags 64 is kPageLockedInMemory and 8 is kPageCluster.
  EXPECT_EQ(RunReader(file),
            "pages 3 rest 0\n"
            "page 0 number 0 objects 0 first_free 0 next 0 base 0 flags 64 sum ok\n"
            "startup last 2 free 2 stored_free 1 stored_last 2 backup 2 base 7 lang 1\n"
            "server 1.2.0 database 1.3.7 stamp 72623859790382856\n"
            "classes free 0 used 2\n"
            "class 1 = 2.4.7\n"
            "class 4095 = 2.9.7\n"
            "page 1 number 1 objects 3 first_free -1 next 0 base 7 flags 0 sum ok\n"
            "page 2 number 2 objects 6 first_free 12 next 1 base 7 flags 8 sum bad\n");
}

// What the local database and its ordered write leave on disc, read by the same
// reader: a database of two pages, and the copy of a second write stopped once page 0
// announced it.
class IndependentReaderOfWrittenFiles : public testing::StorageTest {};

TEST_F(IndependentReaderOfWrittenFiles, DatabaseAndCopy) {
  if (std::system((Python() + " -c 'import struct' >/dev/null 2>&1").c_str()) != 0) GTEST_SKIP() << "no python3";
  MakeCache(16);
  CLocalDatabase db;
  db.SetStorageName(CString(u"reader"));
  db.SetBaseID(7);
  Register(db);
  ASSERT_TRUE(db.Connect());
  // The record in page 0 holds its own base number, apart from the proxy's, and starts as zero in
  // a new file.
  db.GetStartup()->SetBaseID(7);
  db.SetLangID(2);
  // The first request makes page 1, whose free block is then cut to 10 bytes; the second request
  // for 100 does not fit, so page 2 is made and linked to page 1.
  for (int i = 0; i < 2; ++i) {
    db.DoLockFreePage(nullptr, 100, 0);
    StoreU32(db.GetFreePage()->m_Bytes + 32, 10);  // full: the next request takes a new page
  }
  m_Cache->WriteDatabase(&db);
  // A finished write leaves backup 0. Page 2 heads the free-page chain and keeps its lock flag,
  // 64; page 1 lost its own when page 2 took over.
  EXPECT_EQ(RunReader(m_Folder.File("reader.gnx")),
            "pages 3 rest 0\n"
            "page 0 number 0 objects 0 first_free 0 next 0 base 0 flags 64 sum ok\n"
            "startup last 2 free 2 stored_free 2 stored_last 2 backup 0 base 7 lang 2\n"
            "server 0.0.0 database 0.0.0 stamp 0\n"
            "classes free 0 used 0\n"
            "page 1 number 1 objects 0 first_free 0 next 0 base 7 flags 0 sum ok\n"
            "page 2 number 2 objects 0 first_free 0 next 1 base 7 flags 64 sum ok\n");

  // Gives the second write one changed page, so the copy holds page 0 and page 1 but not page 2.
  m_Cache->GetPage(1, 7)->AddFlags(kPageModified);
  // Throwing here leaves the copy on disc, which a completed write would have removed.
  SetWriteStepHook([](TWriteStep step, uint32_t) {
    if (step == TWriteStep::kAnnounced) throw 1;
  });
  EXPECT_ANY_THROW(m_Cache->WriteDatabase(&db));
  // The hook is not tied to this cache, so left in place it would stop later writes too.
  SetWriteStepHook(nullptr);
  EXPECT_EQ(RunReader(m_Folder.File("reader.bkp")),
            "pages 2 rest 0\n"
            "page 0 number 0 objects 0 first_free 0 next 0 base 0 flags 64 sum ok\n"
            "startup last 2 free 2 stored_free 2 stored_last 2 backup 0 base 7 lang 2\n"
            "server 0.0.0 database 0.0.0 stamp 0\n"
            "classes free 0 used 0\n"
            "page 1 number 1 objects 0 first_free 0 next 0 base 7 flags 0 sum ok\n");
  // The database's page 0 now counts the two pages of the copy, while page 0 inside the copy still
  // says backup 0, its state before the announcement.
  EXPECT_NE(RunReader(m_Folder.File("reader.gnx")).find("backup 2 base 7"), std::string::npos);
  db.Disconnect();
}

}  // namespace
}  // namespace gnx
