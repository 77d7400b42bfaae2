// Support of the damaged-file tests of the demo folder: files written whole, a page's
// bits changed with its checksum made right again, and the folder opened by a fresh
// process as the program opens it (the start on the folder's system database, the map
// made the active database with the resource database attached, and every map view of
// the map drawn on a memory canvas), run under EXPECT_EXIT with a time limit against a
// hang.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "gnx/page_format.h"
#include "gnxgeo/map_view.h"
#include "gnxgeo/mapper.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/canvas.h"
#include "gnxsys/exception.h"
#include "town_fixture.h"

namespace demomap::testing {

inline void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// bits bits of one page's body changed where it holds data (up to its last byte that
// is not 0), and its checksum stamped to match.
inline std::string Damaged(const std::string& file, std::mt19937& random, int bits) {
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
inline std::string DrawEveryView(gnx::CDatabase* map) {
  constexpr int kWidth = 240, kHeight = 320;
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

// Run by the fresh process: starts, opens and draws; the report, "drawn <n>", "no map"
// (the system database names none), "no connection" or "raised <the kernel's reason>",
// as one bracketed line on stderr, and in the file named by verdict when one is given.
// Exits 0.
[[noreturn]] inline void OpenAndDrawInAFreshProcess(const std::string& verdict = std::string()) {
  constexpr unsigned kTimeLimitSeconds = 60;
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
  if (!verdict.empty())
    if (FILE* out = std::fopen(verdict.c_str(), "wb")) {
      std::fputs(report.c_str(), out);
      std::fclose(out);
    }
  std::exit(0);
}

}  // namespace demomap::testing
