// Shared set-up of the file format tests: a kernel heap with an interface language, a
// temporary folder, files written and read as bytes, and an owner that records the
// progress texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gnx/language_link.h"
#include "gnx/testing/heap_fixture.h"
#include "platform/utf16.h"
#include "qrl/testing/text.h"
#include "tracks/file_converter.h"

namespace qrl::testing {

// The text as UTF-16 with its mark, in the order asked for.
inline std::string Utf16(const std::string& utf8, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t unit : platform::FromUtf8(utf8)) {
    // U+0420 gives high 04 and low 20: 04 20 in big-endian order, 20 04 in little-endian. A
    // character beyond U+FFFF arrives as two units, each split on its own.
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    // Braces make a string of exactly these two chars, zero bytes included; parentheses would take
    // the first as a repeat count.
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

// IsRunning answers m_Running, which a test can clear. Texts are kept in the order reported, as
// UTF-8, so the latest one is m_Texts.back().
class RecordingOwner : public CConverterOwner {
 public:
  bool IsRunning() override { return m_Running; }
  void ReportProgress(const gnx::CString& text) override { m_Texts.push_back(platform::ToUtf8(text.GetBuffer())); }
  bool m_Running = true;
  std::vector<std::string> m_Texts;
};

class EnglishUser : public gnx::IUserLanguage {
 public:
  gnx::TLangID GetGUILangID() override { return 2; }
};

class ConverterTest : public gnx::testing::LanguageHeapTest {
 protected:
  // 64 << 20 is 67,108,864. The constructor runs before SetUp, so the value is in place when the
  // base class sets up.
  ConverterTest() { m_HeapSize = 64u << 20; }
  void SetUp() override {
    LanguageHeapTest::SetUp();
    gnx::SetUserLanguage(&m_User);
    // mkdtemp overwrites the six X in place, so this must be a writable array; each test gets a
    // folder of its own.
    char pattern[] = "/tmp/qrl_conv_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_Folder = pattern;
  }
  void TearDown() override {
    std::filesystem::remove_all(m_Folder);
    // m_User dies with the fixture, so its registered pointer is withdrawn first.
    gnx::SetUserLanguage(nullptr);
    LanguageHeapTest::TearDown();
  }

  std::string Path(const std::string& name) const { return m_Folder + "/" + name; }
  // Replaces an earlier file of that name. The stream closes on return, so the bytes are written
  // out before a reader opens the path.
  static void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Opens for reading as bytes, as the conversion service does.
  static bool OpenRead(gnxsys::CTextFile& file, const std::string& path) {
    return file.Open(platform::FromUtf8(path).c_str(), 17);
  }
  // Opens for writing as bytes, so that the test sees the converter's own line ends.
  static bool OpenWrite(gnxsys::CTextFile& file, const std::string& path) {
    return file.Open(platform::FromUtf8(path).c_str(), 18);
  }

  // False means either that the file did not open or that the converter's own read returned false.
  bool ReadTrack(CFileConverter& converter, const std::string& bytes, CTrack* track) {
    WriteFile(Path("in"), bytes);
    gnxsys::CTextFile file;
    if (!OpenRead(file, Path("in"))) return false;
    return converter.ReadTrack(&file, track);
  }
  bool ReadWaypoints(CFileConverter& converter, const std::string& bytes, gnx::CPtrArray<CWaypoint>* list) {
    WriteFile(Path("in"), bytes);
    gnxsys::CTextFile file;
    if (!OpenRead(file, Path("in"))) return false;
    return converter.ReadWaypoints(&file, list);
  }
  std::string WriteTrack(CFileConverter& converter, CTrack* track) {
    {
      // The block ends the file object's life before ReadFile opens the same path; read earlier,
      // text still in a buffer could be missed.
      gnxsys::CTextFile file;
      if (!OpenWrite(file, Path("out"))) return "";
      converter.WriteTrack(track, &file);
    }
    return ReadFile(Path("out"));
  }
  std::string WriteWaypoints(CFileConverter& converter, gnx::CPtrArray<CWaypoint>* list) {
    {
      gnxsys::CTextFile file;
      if (!OpenWrite(file, Path("out"))) return "";
      converter.WriteWaypoints(list, &file);
    }
    return ReadFile(Path("out"));
  }

  static uint32_t Count(CTrack* track) { return CFileConverter::GetTrackPointCount(track); }
  static CTrackPoint* At(CTrack* track, uint32_t i) { return CFileConverter::GetTrackPoint(track, i); }
  static float Elevation(CTrackPoint* point) { return CFileConverter::GetElevation(point); }
  // "YYYY-MM-DD hh:mm:ss" in UTC, or "none".
  static std::string Time(CTrackPoint* point) {
    if (!point->m_Time.IsDefinite()) return "none";
    int32_t y, mo, d, h, mi, s, ms;
    point->m_Time.GetValue(y, mo, d, h, mi, s, ms, true);
    char text[64];
    // Milliseconds are fetched but left out, so times within the same second compare equal.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
    return text;
  }
  // The caller gets the only pointer to the new object. With y of 0 or less the time stays as
  // constructed.
  static CTrackPoint* NewPoint(bool waypoint, double lat, double lon, int32_t y, int32_t mo, int32_t d, int32_t h,
                               int32_t mi, int32_t s) {
    CTrackPoint* point = waypoint ? new CWaypoint : new CTrackPoint;
    // This helper takes latitude first, SetGeoPosition longitude first.
    point->SetGeoPosition(lon, lat);
    if (y > 0) point->m_Time.SetValue(y, mo, d, h, mi, s, 0, true);
    return point;
  }

  std::string m_Folder;
  EnglishUser m_User;
  RecordingOwner m_Owner;
};

}  // namespace qrl::testing
