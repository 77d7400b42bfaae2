// What a file's read holds only while it reads: a converter lives as long as the
// program, so after a long file it keeps neither the file's text nor the markers its
// grammar nested a level a line with, in every format read through the grammar, for
// tracks and waypoints alike.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "converter_support.h"
#include "tracks/ozi_file_converter.h"
#include "tracks/text_file_converter.h"

namespace qrl {
namespace {

class ConverterHoldingTest : public testing::ConverterTest {};

constexpr int kLines = 3000;

// kLines lines of the line maker, after the header.
std::string Lines(const std::string& header, const std::function<std::string(int)>& line) {
  std::string text = header;
  for (int i = 0; i < kLines; ++i) text += line(i);
  return text;
}

TEST_F(ConverterHoldingTest, AReadKeepsNeitherTheFileTextNorTheGrammarsNesting) {
  const auto latitude = [](int i) { return std::to_string(50.0 + i / 100000.0); };
  const std::string plt = Lines(
      "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\n"
      "Reserved 3\r\n0,2,255,Day,0,0,2,8421376\r\n" +
          std::to_string(kLines) + "\r\n",
      [&](int i) { return latitude(i) + ",30.5,0,-777.0," + std::to_string(46143.5 + i / 86400.0) + ",,\r\n"; });
  const std::string wpt =
      Lines("OziExplorer Waypoint File Version 1.1\r\nWGS 84\r\nReserved 2\r\ngarmin\r\n", [&](int i) {
        return std::to_string(i + 1) + ",P" + std::to_string(i) + "," + latitude(i) +
               ",30.5,38495.75,0,1,3,0,65535,,0,0,0,-777,6,0,17\r\n";
      });
  const std::string text = Lines("Datum,WGS 84\n", [&](int i) {
    return "TP,D,   " + latitude(i) + ",  30.520000,05/23/2005,12:30:05.000,0,-9999,1, , , , \n";
  });
  CPltFileConverter pltReader;
  CWptFileConverter wptReader;
  CTextFileConverter textReader;
  const struct {
    const char* what;
    CFileConverter& converter;
    const std::string& bytes;
    bool track;
  } cases[] = {{"plt", pltReader, plt, true}, {"wpt", wptReader, wpt, false}, {"text", textReader, text, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gnx::CPtr<CTrack> track(new CTrack);
    gnx::CPtrArray<CWaypoint> list;
    ASSERT_TRUE(c.track ? ReadTrack(c.converter, c.bytes, track.Get()) : ReadWaypoints(c.converter, c.bytes, &list));
    EXPECT_EQ(c.track ? track->GetTrackPoints().GetCount() : list.GetCount(), static_cast<uint32_t>(kLines));
    EXPECT_EQ(c.converter.m_Text.GetCapacity(), 0u) << "the file's text";
    EXPECT_LE(c.converter.GetPooledMarkerCount(), gnx::CAnyLanguage::kKeptMarkers) << "the grammar's markers";
  }
}

}  // namespace
}  // namespace qrl
