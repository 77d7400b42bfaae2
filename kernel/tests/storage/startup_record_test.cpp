/*
 * Checks the startup record kept in page 0 of a database: where its fields lie, how it moves into
 * and out of a page, and which damage CheckStartup refuses. SoundRecord builds a record that
 * passes, and the later tests copy or spoil it to see what changes. CheckStartup returns null for
 * an acceptable record and non-null otherwise, judging the fields against each other and against
 * the file size. The last test turns this round: whatever record is accepted, its page numbers and
 * class indexes must stay in range.
 */
#include "gnx/startup_record.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

namespace gnx {
namespace {

using testing::MakeID;

// The record of a small sound database of ten pages.
std::unique_ptr<TStartup> SoundRecord() {
  // Last page 9 means pages 0 to 9, so the matching file size is ten pages. The references point
  // to pages 1 and 2, inside that range, and class entries are numbered from 1.
  auto r = std::make_unique<TStartup>();
  r->SetLastPage(9);
  r->SetStoredLastPage(9);
  r->SetFreePage(8);
  r->SetStoredFreePage(8);
  r->SetBaseID(3);
  r->SetLangID(2);
  r->SetServerRef(MakeID(1, 1, 0));
  r->SetDatabaseRef(MakeID(1, 2, 3));
  r->SetStamp(0x01D0'0000'1234'5678ull);
  r->SetClassUsed(2);
  r->SetClassEntry(1, MakeID(2, 1, 3));
  r->SetClassEntry(2, MakeID(2, 5, 3));
  return r;
}
constexpr uint64_t kTenPages = 10ull * kPageSize;

TEST(StartupRecordTest, FieldsLieLittleEndianAtTheirOffsets) {
  auto r = std::make_unique<TStartup>();
  // The byte comparison below counts on this: bytes that no setter touches are expected to be 0.
  for (uint32_t i = 0; i < kStartupSize; ++i) ASSERT_EQ(r->GetBytes()[i], 0) << i;
  // The values rise byte by byte from 0x01 with the low byte first, so a swapped byte or a field
  // at a wrong offset breaks the sequence.
  r->SetLastPage(0x04030201);
  r->SetFreePage(0x0605);
  r->SetStoredFreePage(0x0807);
  r->SetStoredLastPage(0x0C0B0A09);
  r->SetBackupCount(0x100F0E0D);
  r->SetBaseID(0x1211);
  r->SetLangID(0x13);
  r->SetServerRef(MakeID(0x1615, 0x1817, 0x1A19, 0x1C1B));
  r->SetDatabaseRef(MakeID(0x1E1D, 0x201F, 0x2221, 0x2423));
  r->SetStamp(0x2C2B2A2928272625ull);
  r->SetClassFree(0x2E2D);
  r->SetClassUsed(0x302F);
  r->SetClassEntry(1, MakeID(0x3231, 0x3433, 0x3635, 0x3837));
  r->SetClassEntry(kMaxClassIndex, MakeID(0x4241, 0x4443, 0x4645, 0x4847));
  const uint8_t golden[68] = {
      0,    0,    0,    0,    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D,
      0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0,    0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E,
      0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
      0x30, 0,    0,    0,    0,    0,    0,    0,    0,    0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38};
  EXPECT_EQ(0, std::memcmp(r->GetBytes(), golden, sizeof(golden)));
  const uint8_t lastEntry[8] = {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48};
  EXPECT_EQ(0, std::memcmp(r->GetBytes() + kStartupSize - 8, lastEntry, 8));  // entry 4,095 ends the record

  EXPECT_EQ(r->GetLastPage(), 0x04030201u);
  EXPECT_EQ(r->GetFreePage(), 0x0605);
  EXPECT_EQ(r->GetStoredFreePage(), 0x0807);
  EXPECT_EQ(r->GetStoredLastPage(), 0x0C0B0A09u);
  EXPECT_EQ(r->GetBackupCount(), 0x100F0E0Du);
  EXPECT_EQ(r->GetBaseID(), 0x1211);
  EXPECT_EQ(r->GetLangID(), 0x13);
  // IsEqual gets an ID made without the fourth value and must still match, so it does not compare
  // flags; they need the separate check that follows.
  EXPECT_TRUE(r->GetServerRef().IsEqual(MakeID(0x1615, 0x1817, 0x1A19)));
  EXPECT_EQ(r->GetServerRef().GetFlags(), 0x1C1B);
  EXPECT_TRUE(r->GetDatabaseRef().IsEqual(MakeID(0x1E1D, 0x201F, 0x2221)));
  EXPECT_EQ(r->GetStamp(), 0x2C2B2A2928272625ull);
  EXPECT_EQ(r->GetClassFree(), 0x2E2D);
  EXPECT_EQ(r->GetClassUsed(), 0x302F);
  EXPECT_EQ(r->GetClassEntry(kMaxClassIndex).GetFlags(), 0x4847);
}

TEST(StartupRecordTest, RawCopiesMoveTheRecordInAndOutOfPageZero) {
  auto r = SoundRecord();
  auto page = std::make_unique<TPage>();
  // A filler other than 0 makes a stray write visible on both sides of the record.
  std::memset(page->m_Bytes, 0xAA, kPageSize);
  r->CopyToPage(*page);
  EXPECT_EQ(page->m_Bytes[kStartupInPage - 1], 0xAA);  // the header is left alone
  EXPECT_EQ(page->m_Bytes[kStartupInPage + kStartupSize], 0xAA);
  EXPECT_EQ(0, std::memcmp(page->m_Bytes + kStartupInPage, r->GetBytes(), kStartupSize));
  EXPECT_EQ(LoadU16(page->m_Bytes + 32 + 20), 3);  // base id at page byte 52

  // The way back starts from a fresh record, so equal bytes can have come from the page alone.
  auto back = std::make_unique<TStartup>();
  back->CopyFromPage(*page);
  EXPECT_EQ(0, std::memcmp(back->GetBytes(), r->GetBytes(), kStartupSize));
}

TEST(StartupRecordTest, CheckStartupNamesEachDamage) {
  EXPECT_EQ(CheckStartup(*SoundRecord(), kTenPages), nullptr);
  // A new record is all zeros: last page and stored-last page are 0, and (0 + 1) pages is the size
  // passed here.
  EXPECT_EQ(CheckStartup(TStartup(), kPageSize), nullptr);  // a database of page 0 alone

  struct Case {
    const char* what;
    void (*damage)(TStartup&);
    // The size goes with the case so that it does not cause the refusal by accident. Stored-last
    // page 10 needs 11 pages; that case gets 11, which leaves 10 being above last page 9 as the
    // reason.
    uint64_t fileSize;
  } cases[] = {
      {"file shorter than stored-last", [](TStartup&) {}, kTenPages - 1},
      {"empty file", [](TStartup&) {}, 0},
      {"last page past 16 bits", [](TStartup& r) { r.SetLastPage(0x10000); }, kTenPages},
      {"stored-last above last", [](TStartup& r) { r.SetStoredLastPage(10); }, 11 * kPageSize},
      {"free head past last", [](TStartup& r) { r.SetFreePage(10); }, kTenPages},
      {"stored free head past last", [](TStartup& r) { r.SetStoredFreePage(10); }, kTenPages},
      {"backup count", [](TStartup& r) { r.SetBackupCount(11); }, kTenPages},
      {"language", [](TStartup& r) { r.SetLangID(3); }, kTenPages},
      {"server reference", [](TStartup& r) { r.SetServerRef(MakeID(10, 1, 0)); }, kTenPages},
      {"database reference", [](TStartup& r) { r.SetDatabaseRef(MakeID(10, 1, 3)); }, kTenPages},
      {"class free head", [](TStartup& r) { r.SetClassFree(4096); }, kTenPages},
      {"class used count", [](TStartup& r) { r.SetClassUsed(4096); }, kTenPages},
  };
  for (const Case& c : cases) {
    // A new record for each case keeps one damage from hiding behind the one before.
    auto r = SoundRecord();
    c.damage(*r);
    EXPECT_NE(CheckStartup(*r, c.fileSize), nullptr) << c.what;
  }
  auto r = SoundRecord();
  r->SetBackupCount(10);  // page 0 and all nine others: the most a copy can hold
  // 4,095 is the highest value accepted for both class fields; the table above has 4,096 refused.
  r->SetClassUsed(kMaxClassIndex);
  r->SetClassFree(kMaxClassIndex);
  EXPECT_EQ(CheckStartup(*r, kTenPages), nullptr);
}

// Garbage and flipped records never pass a field that would send a reader beyond the
// file or the class table.
TEST(StartupRecordTest, DamagedRecordsKeepEveryLinkInBounds) {
  // The fixed seed gives the same 3,000 rounds on each run, so a failure can be repeated.
  std::mt19937 random(1408);
  auto sound = SoundRecord();
  for (int round = 0; round < 3000; ++round) {
    TStartup r;
    if (round % 3 == 0) {
      // Bytes 0 to 51 hold the fields ahead of the class table. One round in three fills them with
      // noise; the other two flip a single bit of a sound record, which gets much closer to being
      // accepted.
      for (uint32_t i = 0; i < 52; ++i) r.GetBytes()[i] = uint8_t(random());
    } else {
      std::memcpy(r.GetBytes(), sound->GetBytes(), kStartupSize);
      r.GetBytes()[random() % 52] ^= uint8_t(1 << (random() % 8));
    }
    // From 0 to 11 whole pages, so sizes fall on both sides of the ten pages that the sound record
    // needs.
    uint64_t fileSize = (random() % 12) * kPageSize;
    // A refusal is a fine result here; the bounds below are owed only by records that were
    // accepted.
    if (CheckStartup(r, fileSize) != nullptr) continue;
    EXPECT_LE(r.GetStoredLastPage(), r.GetLastPage());
    // Widened before adding 1: in 32 bits a stored-last page of 0xFFFFFFFF would wrap to 0 and
    // pass.
    EXPECT_LE((uint64_t(r.GetStoredLastPage()) + 1) * kPageSize, fileSize);
    EXPECT_LE(r.GetLastPage(), kMaxPageNumber);
    EXPECT_LE(r.GetFreePage(), r.GetLastPage());
    EXPECT_LE(r.GetBackupCount(), r.GetStoredLastPage() + 1);
    EXPECT_LE(r.GetLangID(), kMaxLanguage);
    EXPECT_LE(r.GetClassFree(), kMaxClassIndex);
    EXPECT_LE(r.GetClassUsed(), kMaxClassIndex);
  }
}

}  // namespace
}  // namespace gnx
