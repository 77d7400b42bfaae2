// A database the kernel refuses is left as it was, byte for byte, with its backup copy:
// the user can still copy it away or repair it. The system database and the demo map
// are damaged in every way the storage tests damage a file (cut short, a bit of page 0
// changed, its record's fields changed with the sum made right, a page's bits changed,
// a backup copy announced and then damaged or missing, a copy left over beside it),
// and each copy is opened by a fresh process as the program opens it. Where the open
// is refused, both files must be what they were before it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "gnx/page_format.h"
#include "gnx/startup_record.h"
#include "town_damage_support.h"
#include "town_fixture.h"

namespace demomap::testing {
namespace {

constexpr size_t kPage = gnx::kPageSize;

// A database file and its backup copy; hasCopy false when there is none.
struct TFiles {
  std::string file, copy;
  bool hasCopy = false;
};

gnx::TStartup RecordOf(const std::string& file) {
  auto page0 = std::make_unique<gnx::TPage>();
  std::memcpy(page0->m_Bytes, file.data(), kPage);
  gnx::TStartup record;
  record.CopyFromPage(*page0);
  return record;
}

// Page 0 of the file given the record, its sum made right.
void PutRecord(std::string& file, const gnx::TStartup& record) {
  auto page0 = std::make_unique<gnx::TPage>();
  std::memcpy(page0->m_Bytes, file.data(), kPage);
  record.CopyToPage(*page0);
  gnx::StampPageChecksum(*page0);
  std::memcpy(file.data(), page0->m_Bytes, kPage);
}

void SetPageNumber(std::string& copy, size_t record, uint16_t n) {
  copy[record * kPage + gnx::TPage::kPageNumberAt] = char(n & 0xFF);
  copy[record * kPage + gnx::TPage::kPageNumberAt + 1] = char(n >> 8);
}

// A copy of page 0 and pages 1 and 2 as a cut-off write leaves it, announced by page 0.
void AnnounceCopy(TFiles& f) {
  f.copy = f.file.substr(0, 3 * kPage);
  f.hasCopy = true;
  gnx::TStartup record = RecordOf(f.file);
  record.SetBackupCount(3);
  PutRecord(f.file, record);
}

// The same copy left over beside the file (page 0 announces nothing).
void LeaveCopy(TFiles& f) {
  f.copy = f.file.substr(0, 3 * kPage);
  f.hasCopy = true;
}

// bits bits of page 0's record fields changed and page 0's sum made right.
void DamageRecord(std::string& file, uint32_t seed) {
  std::mt19937 random(seed);
  for (int flips = 1 + int(random() % 3); flips > 0; --flips)
    file[gnx::kStartupInPage + random() % 64] ^= char(1u << (random() % 8));
  auto page0 = std::make_unique<gnx::TPage>();
  std::memcpy(page0->m_Bytes, file.data(), kPage);
  gnx::StampPageChecksum(*page0);
  std::memcpy(file.data(), page0->m_Bytes, kPage);
}

struct TDamage {
  const char* what;
  void (*damage)(TFiles&);
};

const TDamage kDamages[] = {
    {"page 0 cut short", [](TFiles& f) { f.file.resize(100); }},
    {"a bit of page 0", [](TFiles& f) { f.file[gnx::kStartupInPage + 4] ^= 0x40; }},
    {"cut after page 1", [](TFiles& f) { f.file.resize(2 * kPage); }},
    {"cut inside a page", [](TFiles& f) { f.file.resize(kPage + 4096); }},
    {"a bit of page 1", [](TFiles& f) { f.file[kPage + 500] ^= 1; }},
    {"record fields, seed 14", [](TFiles& f) { DamageRecord(f.file, 14); }},
    {"record fields, seed 15", [](TFiles& f) { DamageRecord(f.file, 15); }},
    {"record fields, seed 16, a copy left over", [](TFiles& f) { LeaveCopy(f); DamageRecord(f.file, 16); }},
    {"record fields, seed 17, a copy left over", [](TFiles& f) { LeaveCopy(f); DamageRecord(f.file, 17); }},
    {"a page's bits, sum made right", [](TFiles& f) {
       std::mt19937 random(21);
       f.file = Damaged(f.file, random, 6);
     }},
    {"a bit of page 1, a copy left over", [](TFiles& f) { LeaveCopy(f); f.file[kPage + 500] ^= 1; }},
    {"a bit of page 0, a copy left over", [](TFiles& f) { LeaveCopy(f); f.file[gnx::kStartupInPage + 4] ^= 0x40; }},
    {"a bit of page 0, garbage for a copy", [](TFiles& f) {
       LeaveCopy(f);
       for (size_t i = 0; i < f.copy.size(); ++i) f.copy[i] = char(i * 7919 >> 3);
       f.file[gnx::kStartupInPage + 4] ^= 0x40;
     }},
    {"announced copy missing", [](TFiles& f) { AnnounceCopy(f); f.hasCopy = false; }},
    {"announced copy one byte short", [](TFiles& f) { AnnounceCopy(f); f.copy.pop_back(); }},
    {"announced copy a record short", [](TFiles& f) { AnnounceCopy(f); f.copy.resize(2 * kPage); }},
    {"announced copy a record more", [](TFiles& f) { AnnounceCopy(f); f.copy += f.file.substr(kPage, kPage); }},
    {"announced copy empty", [](TFiles& f) { AnnounceCopy(f); f.copy.clear(); }},
    {"announced copy's record 0 not page 0", [](TFiles& f) { AnnounceCopy(f); SetPageNumber(f.copy, 0, 3); }},
    {"announced copy's records descend", [](TFiles& f) {
       AnnounceCopy(f);
       std::string one = f.copy.substr(kPage, kPage);
       f.copy.replace(kPage, kPage, f.copy.substr(2 * kPage, kPage));
       f.copy.replace(2 * kPage, kPage, one);
     }},
    {"announced copy's record bit", [](TFiles& f) { AnnounceCopy(f); f.copy[kPage + 5000] ^= 4; }},
    {"announced copy's page 0 bit", [](TFiles& f) { AnnounceCopy(f); f.copy[100] ^= 4; }},
    {"announced copy's record above stored-last", [](TFiles& f) { AnnounceCopy(f); SetPageNumber(f.copy, 2, 60000); }},
    {"announced copy of garbage", [](TFiles& f) {
       AnnounceCopy(f);
       for (size_t i = 0; i < f.copy.size(); ++i) f.copy[i] = char(i * 7919 >> 3);
     }},
};

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

class TownRefusedOpenTest : public TownTest {
 protected:
  // Each damage of one database of the folder, opened by a fresh process; a refused
  // open leaves the file and its copy as they were. Then the file as it was opens.
  void DamageOpenAndCompare(const char* name, const char* copyName) {
    Stop();
    const std::string path = Folder() + "/" + name, copyPath = Folder() + "/" + copyName;
    const std::string verdictPath = Folder() + "/verdict.txt";
    const std::string whole = ReadAll(path);
    ASSERT_GE(whole.size(), 3 * kPage) << name;
    ASSERT_FALSE(Exists(copyPath));
    int refused = 0;
    for (const TDamage& damage : kDamages) {
      SCOPED_TRACE(std::string(name) + ": " + damage.what);
      TFiles files{whole, std::string(), false};
      damage.damage(files);
      WriteAll(path, files.file);
      ::unlink(copyPath.c_str());
      if (files.hasCopy) WriteAll(copyPath, files.copy);
      ::unlink(verdictPath.c_str());
      EXPECT_EXIT(OpenAndDrawInAFreshProcess(verdictPath), ::testing::ExitedWithCode(0),
                  "\\[(drawn [0-9]+|no map|no connection|raised .+)\\]");
      const std::string verdict = ReadAll(verdictPath);
      if (verdict.rfind("raised", 0) == 0 || verdict == "no connection") {
        ++refused;
        EXPECT_TRUE(ReadAll(path) == files.file) << "the refused file was written: " << verdict;
        EXPECT_EQ(Exists(copyPath), files.hasCopy) << verdict;
        if (files.hasCopy) { EXPECT_TRUE(ReadAll(copyPath) == files.copy) << "the copy was written: " << verdict; }
      }
    }
    EXPECT_GE(refused, 10) << "most of the damage is refused";
    WriteAll(path, whole);
    ::unlink(copyPath.c_str());
    EXPECT_EXIT(OpenAndDrawInAFreshProcess(), ::testing::ExitedWithCode(0), "\\[drawn [1-9]");
    ASSERT_TRUE(Start());
  }
};

TEST_F(TownRefusedOpenTest, TheSystemDatabase) { DamageOpenAndCompare("gnxkernel.gnx", "gnxkernel.bkp"); }
TEST_F(TownRefusedOpenTest, TheMapDatabase) { DamageOpenAndCompare(kDatabaseFile, "DemoTown.bkp"); }

}  // namespace
}  // namespace demomap::testing
