// Damaged copies of the demo folder's files: a few bits of one page changed and the
// page's checksum made right again, as a bad card or another tool leaves a file. Each
// copy is opened and every map view drawn by a fresh process, as the program does it,
// under a time limit: the map opens and draws, or the open is refused with the
// kernel's reason. Nothing crashes or hangs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "gnx/bitmap.h"
#include "gnx/canvas.h"
#include "gnx/map_view.h"
#include "gnx/mapper.h"
#include "gnx/page_format.h"
#include "gnxsys/exception.h"
#include "town_fixture.h"

namespace demomap::testing {
namespace {

constexpr unsigned kTimeLimitSeconds = 60;
constexpr int kWidth = 240, kHeight = 320;

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// bits bits of one page's body changed where it holds data (up to its last byte that
// is not 0), and its checksum stamped to match.
std::string Damaged(const std::string& file, std::mt19937& random, int bits) {
  std::string bytes = file;
  const size_t pages = bytes.size() / gnx::kPageSize;
  const size_t page = random() % pages;
  auto frame = std::make_unique<gnx::TPage>();
  std::memcpy(frame->m_Bytes, bytes.data() + page * gnx::kPageSize, gnx::kPageSize);
  uint32_t used = gnx::kPageSize;
  while (used > gnx::kPageHeaderSize + 1 && frame->m_Bytes[used - 1] == 0) --used;
  for (int i = 0; i < bits; ++i) {
    const uint32_t at = gnx::kPageHeaderSize + random() % (used - gnx::kPageHeaderSize);
    frame->m_Bytes[at] ^= uint8_t(1u << (random() % 8));
  }
  gnx::StampPageChecksum(*frame);
  std::memcpy(bytes.data() + page * gnx::kPageSize, frame->m_Bytes, gnx::kPageSize);
  return bytes;
}

// Every map view of the map drawn on a memory canvas; "drawn <n>".
std::string DrawEveryView(gnx::CDatabase* map) {
  gnx::CPackage* maps = map->GetObjectPackage()->GetPackage(gnx::CString(kMapsPackage), false);
  gnx::CArray<gnx::CAnyObject>* objects = maps ? maps->GetObjects() : nullptr;
  int drawn = 0;
  for (uint32_t i = 0; objects && i < objects->GetCount(); ++i) {
    auto* view = dynamic_cast<gnx::CMapView*>(objects->GetAt(i));
    if (!view) continue;
    gnx::CPtr<gnx::CCanvas> canvas(new gnx::CCanvas);
    canvas->CreateMemoryCanvas();
    gnx::CPtr<gnx::CBitmap> bitmap(new gnx::CBitmap);
    bitmap->CreateCompatible(kWidth, kHeight, nullptr);
    canvas->AssignBitmap(bitmap.Get());
    {
      gnx::CMapper mapper;
      mapper.Initialize(view, canvas.Get(), nullptr, gnx::TSize(kWidth, kHeight), gnx::TSize(kWidth, kHeight), true);
      mapper.Redraw(nullptr, false);
      mapper.DeInitialize();
    }
    canvas->Release(false);
    ++drawn;
  }
  return "drawn " + std::to_string(drawn);
}

// Run by the fresh process: starts as the program starts, opens the map as the program
// opens it and draws it; prints the report as one bracketed line and exits 0.
[[noreturn]] void OpenAndDrawInAFreshProcess() {
  alarm(kTimeLimitSeconds);  // a hang ends the process by the signal, and the test fails
  auto* client = new gnx::CClient;
  std::string report = "no connection";
  try {
    if (client->Connect(nullptr, nullptr, nullptr, nullptr, false)) {
      gnx::CServer* server = client->GetServer();
      gnx::CDatabaseProxy* proxy = server->GetDatabaseProxy(gnx::CString(kDatabaseName));
      if (proxy) gnx::CClient::SetActiveDBProxy(proxy);
      server->GetResourceDatabase();
      gnx::CDatabase* map = proxy ? server->GetDatabase(gnx::CString(kDatabaseName)) : nullptr;
      report = map ? DrawEveryView(map) : "no map";
    }
  } catch (const gnxsys::CException& e) {
    report = "raised " + Utf8(e.GetText());
  }
  client->Disconnect();
  delete client;
  std::fprintf(stderr, "[%s]\n", report.c_str());
  std::exit(0);
}

class TownDamagedCopiesTest : public TownTest {
 protected:
  // Damaged copies of one file of the folder, each opened and drawn by a fresh process;
  // then the file as it was, which still opens and draws.
  void DamageAndOpen(const char* name, uint32_t seed) {
    Stop();
    std::mt19937 random(seed);
    const std::string path = Folder() + "/" + name;
    const std::string whole = ReadAll(path);
    ASSERT_GE(whole.size(), gnx::kPageSize) << name;
    for (int copy = 0; copy < 3; ++copy) {
      SCOPED_TRACE(std::string(name) + " copy " + std::to_string(copy));
      WriteAll(path, Damaged(whole, random, copy == 0 ? 3 : 6));
      // A refusal names what it could not read; a drawing reports the views drawn.
      EXPECT_EXIT(OpenAndDrawInAFreshProcess(), ::testing::ExitedWithCode(0),
                  "\\[(drawn [0-9]+|no map|raised .+)\\]");
    }
    WriteAll(path, whole);
    EXPECT_EXIT(OpenAndDrawInAFreshProcess(), ::testing::ExitedWithCode(0), "\\[drawn [1-9]");
    ASSERT_TRUE(Start());
  }
};

TEST_F(TownDamagedCopiesTest, DamagedMapDatabase) { DamageAndOpen(kDatabaseFile, 107); }
TEST_F(TownDamagedCopiesTest, DamagedResourceDatabase) { DamageAndOpen("Resource.gnx", 108); }
TEST_F(TownDamagedCopiesTest, DamagedSystemDatabase) { DamageAndOpen("gnxkernel.gnx", 109); }

}  // namespace
}  // namespace demomap::testing
