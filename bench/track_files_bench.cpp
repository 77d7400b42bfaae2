// Importing a track of 20,000 points in each of the file formats (text, OziExplorer
// track, NMEA, and 20,000 OziExplorer waypoints) against gpsbabel reading the same
// file and writing it as GPX. The files are written once by the program's own writers.
// Both sides are timed on the wall clock: gpsbabel runs as a process of its own, whose
// time the benchmark's CPU clock would not see. Run with repetitions, the ratio is of
// the medians.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_started_kernel.h"
#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnxsys/text_file.h"
#include "platform/utf16.h"
#include "ratio_report.h"
#include "tracks/file_converter.h"
#include "tracks/nmea_file_converter.h"
#include "tracks/ozi_file_converter.h"
#include "tracks/text_file_converter.h"
#include "tracks/track.h"
#include "tracks/track_filter.h"
#include "tracks/track_point.h"
#include "tracks/waypoint.h"

namespace {

constexpr int kPoints = 20000;
constexpr uint32_t kReadBytes = 1 | 16, kWriteBytes = 2 | 16;

bench::TStartedKernel& Kernel() {
  static bench::TStartedKernel kernel{GNX_BENCH_PROGRAM_FOLDER};
  return kernel;
}

// The files of the run, removed at its end.
const std::string& Folder() {
  static struct TFolder {
    TFolder() {
      char name[] = "/tmp/gnx_tracks_XXXXXX";
      if (!mkdtemp(name)) bench::Fail("no temporary folder");
      path = name;
    }
    ~TFolder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
    std::string path;
  } folder;
  return folder.path;
}

// The filter passes every point, as for a recording made at one fix in two seconds.
class CPassingOwner : public qrl::CConverterOwner {
 public:
  CPassingOwner() { m_Filter.m_MinInterval.SetTotalMilliseconds(0); }
  bool IsRunning() override { return true; }
  void ReportProgress(const gnx::CString&) override {}
  qrl::TTrackFilter* GetTrackFilter() override { return &m_Filter; }
  qrl::TTrackFilter m_Filter;
};

// A walk along a meridian, one point a second with its altitude.
void Fill(qrl::CTrackPoint* point, int i) {
  gnx::CPtr<qrl::CCoordGpsData> fix(new qrl::CCoordGpsData);
  fix->m_Latitude = 49.4 + i * 1e-5;
  fix->m_Longitude = 32.9 + (i % 100) * 1e-6;
  fix->m_Elevation = 150.0f + static_cast<float>(i % 50);
  fix->m_Speed = 3.0f;
  fix->m_Course = 10.0f;
  fix->m_Time.SetValue(2026, 5, 23, 8, 0, 0, 0, true);
  fix->m_Time.SetTotalMilliseconds(fix->m_Time.GetTotalMilliseconds() + static_cast<int64_t>(i) * 1000);
  point->SetGpsData(fix.Get());
  fix.Remove();
}

struct TFormat {
  const char* name;  // of the file
  const char* babel;  // gpsbabel's input format
  bool waypoints;
};
constexpr TFormat kFormats[] = {
    {"track.txt", "xcsv,style=" GNX_BENCH_TEXT_STYLE, false},
    {"track.plt", "ozi", false},
    {"track.nmea", "nmea,date=20260523", false},
    {"marks.wpt", "ozi", true},
};

qrl::CFileConverter* NewConverter(int format) {
  switch (format) {
    case 0: return new qrl::CTextFileConverter;
    case 1: return new qrl::CPltFileConverter;
    case 2: return new qrl::CNmeaFileConverter;
    default: return new qrl::CWptFileConverter;
  }
}

std::string PathOf(int format) { return Folder() + "/" + kFormats[format].name; }

// Writes the format's file with the program's own writer, once.
void WriteFile(int format) {
  static bool written[4] = {};
  if (written[format]) return;
  written[format] = true;
  gnx::CPtr<qrl::CFileConverter> converter(NewConverter(format));
  gnxsys::CTextFile file;
  if (!file.Open(platform::FromUtf8(PathOf(format)).c_str(), kWriteBytes)) bench::Fail("cannot write");
  if (kFormats[format].waypoints) {
    gnx::CPtrArray<qrl::CWaypoint> list;
    for (int i = 0; i < kPoints; ++i) {
      auto* mark = new qrl::CWaypoint;
      Fill(mark, i);
      mark->m_Name = gnx::CString::Format(u"WP%d", i);
      list.Append(mark);
    }
    converter->WriteWaypoints(&list, &file);
    list.Clear();
  } else {
    gnx::CPtr<qrl::CTrack> track(new qrl::CTrack);
    track->m_Name = u"Walk";
    for (int i = 0; i < kPoints; ++i) {
      auto* point = new qrl::CTrackPoint;
      Fill(point, i);
      track->AppendPoint(point, nullptr);
    }
    converter->WriteTrack(track.Get(), &file);
    track.Remove();
  }
  file.Close();
  converter.Remove();
}

void BM_Import(benchmark::State& state) {
  Kernel();
  const int format = static_cast<int>(state.range(0));
  WriteFile(format);
  CPassingOwner owner;
  uint32_t points = 0;
  // One converter for every read, as the conversion service keeps one of each.
  gnx::CPtr<qrl::CFileConverter> converter(NewConverter(format));
  converter->SetOwner(&owner);
  for (auto _ : state) {
    gnxsys::CTextFile file;
    if (!file.Open(platform::FromUtf8(PathOf(format)).c_str(), kReadBytes)) bench::Fail("cannot read");
    if (kFormats[format].waypoints) {
      gnx::CPtrArray<qrl::CWaypoint> list;
      converter->ReadWaypoints(&file, &list);
      points = list.GetCount();
      list.Clear();
    } else {
      gnx::CPtr<qrl::CTrack> track(new qrl::CTrack);
      converter->ReadTrack(&file, track.Get());
      points = qrl::CFileConverter::GetTrackPointCount(track.Get());
      track.Remove();
    }
  }
  converter.Remove();
  if (points != static_cast<uint32_t>(kPoints)) bench::Fail(std::string(kFormats[format].name) + ": not every point read");
  state.SetLabel(kFormats[format].name);
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_Import)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Gpsbabel(benchmark::State& state) {
  Kernel();
  const int format = static_cast<int>(state.range(0));
  WriteFile(format);
  const std::string command = std::string("gpsbabel ") + (kFormats[format].waypoints ? "-w" : "-t") + " -i " +
                              kFormats[format].babel + " -f " + PathOf(format) + " -o gpx -F " + Folder() +
                              "/out.gpx";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) bench::Fail(command + " failed (scripts/setup installs gpsbabel)");
  state.SetLabel(kFormats[format].name);
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_Gpsbabel)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(
      argc, argv,
      {{"text import: ours / gpsbabel to GPX", "BM_Import/0/real_time", "BM_Gpsbabel/0/real_time"},
       {"plt import: ours / gpsbabel to GPX", "BM_Import/1/real_time", "BM_Gpsbabel/1/real_time"},
       {"nmea import: ours / gpsbabel to GPX", "BM_Import/2/real_time", "BM_Gpsbabel/2/real_time"},
       {"wpt import: ours / gpsbabel to GPX", "BM_Import/3/real_time", "BM_Gpsbabel/3/real_time"}});
}
