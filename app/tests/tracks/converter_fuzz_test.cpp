// Every reader on damaged input: truncated, bit-flipped and line-shuffled files,
// random bytes and very long lines give a clean false or a partial result, never a
// crash (the suite runs under ASan and UBSan). A 100 KB file reads on a thread of its
// own, as the conversion service runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "converter_support.h"
#include "gnx/ptr.h"
#include "gnxgeo/gouss_kruger.h"
#include "tracks/ozi_file_converter.h"
#include "tracks/text_file_converter.h"

namespace qrl {
namespace {

class ConverterFuzzTest : public testing::ConverterTest {};

const char* const kSamples[] = {
    "Datum,WGS 84\nTP,D,   50.45,  30.52,05/23/2005,12:30:05.000,0,-9999,1, , , , \n"
    "WP,DMX, Home,50,27.0, 30,31.2,05/23/2005,12:30:05,note,A,N,-9999\n"
    "TP,DMSX,50,27,0, 30,31,12,05/23/2005,12:30:05.000,0\n",
    "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n"
    "0,2,255,Walk,0,0,2,0\r\n2\r\n50.45,  30.52,1,328, 0,23-May-05, 12:30:05\r\n"
    "50.46,30.53,0,331.4,38495.5210069,,\r\n",
    // A name with commas, as other programs write it, and a point without a date.
    "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n"
    "0,2,255,Walk, north, end,0,0,2,8421376\r\n0\r\n50.45,30.52,1,328.1,38495.5208912,,\r\n"
    "50.46,  30.53,0,-777,0,,\r\n",
    // Another locale's date text beside day numbers, and lines that cannot be read.
    "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n"
    "0,2,255,Promenade,0,0,2,8421376\r\n4\r\n47.466150,7.123456,0,1234,39307.4166667,13-ao\xFBt-07, 10:00:00\r\n"
    ",7.1,0,1234\r\n47.5,7.1\r\n47.466250,7.123556,0,1234,0,13-ao\xFBt-07, 10:00:10\r\n"
    "47.466350,7.123656,0,1234,39307.4168981,13-Aug-07, 10h00\r\n",
    "OziExplorer Waypoint File Version 1.1\r\nWGS 84\r\nReserved 2\r\ngarmin\r\n"
    "1,Home,50.45,  30.52,38495.75, 0, 1, 3, 0,  65535,old mill, 0, 0, 0, 328,6, 0, 17 \r\n"
    "2,,50.46,30.53,,0,1,3,0,65535,,0,0,0,-777,6,0,17\r\n",
};

std::vector<std::string> Damaged(const std::string& sample, std::mt19937& random) {
  std::vector<std::string> out;
  for (size_t cut : {size_t(1), sample.size() / 3, sample.size() / 2, sample.size() - 1}) out.push_back(sample.substr(0, cut));
  for (int i = 0; i < 6; ++i) {
    std::string flipped = sample;
    for (int k = 0; k < 3; ++k) flipped[random() % flipped.size()] ^= static_cast<char>(1u << (random() % 8));
    out.push_back(flipped);
  }
  std::vector<std::string> lines;
  for (size_t at = 0; at < sample.size();) {
    size_t end = sample.find('\n', at);
    end = end == std::string::npos ? sample.size() : end + 1;
    lines.push_back(sample.substr(at, end - at));
    at = end;
  }
  std::shuffle(lines.begin(), lines.end(), random);
  std::string shuffled;
  for (const std::string& line : lines) shuffled += line;
  out.push_back(shuffled);
  std::string bytes(600, ' ');
  for (char& c : bytes) c = static_cast<char>(random() % 256);
  out.push_back(bytes);
  out.push_back(sample + std::string(2000, '7') + ",\n" + std::string(2000, ',') + "\n");
  return out;
}

TEST_F(ConverterFuzzTest, DamagedFilesGiveACleanResult) {
  std::mt19937 random(174);
  for (const char* sample : kSamples) {
    for (const std::string& text : Damaged(sample, random)) {
      std::unique_ptr<CFileConverter> converters[3] = {std::make_unique<CTextFileConverter>(),
                                                       std::make_unique<CPltFileConverter>(),
                                                       std::make_unique<CWptFileConverter>()};
      for (auto& converter : converters) {
        converter->SetOwner(&m_Owner);
        CTrack track;
        bool read = ReadTrack(*converter, text, &track);
        EXPECT_EQ(read, Count(&track) > 0);
        gnx::CPtrArray<CWaypoint> list;
        read = ReadWaypoints(*converter, text, &list);
        EXPECT_EQ(read, list.GetCount() > 0);
      }
    }
  }
}

// Three points, the middle one's latitude LAT and longitude LON, in each reader's form.
struct TRangeSample {
  const char* text;
  bool track;  // read as a track (into the map's projection), else as waypoints
  int reader;  // 0 text, 1 .plt, 2 .wpt
};
const TRangeSample kRangeSamples[] = {
    {"Datum,WGS 84\nTP,D,   50.45,  30.52,05/23/2005,12:30:05.000,0\nTP,D,   LAT,  LON,05/23/2005,12:30:15.000,0\n"
     "TP,D,   50.47,  30.54,05/23/2005,12:30:25.000,0\n",
     true, 0},
    {"WP,D, Home,50.45,30.52,05/23/2005,12:30:05,\nWP,D, Mill,LAT,LON,05/23/2005,12:30:05,\n"
     "WP,D, Gate,50.47,30.54,05/23/2005,12:30:05,\n",
     false, 0},
    {"OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n"
     "0,2,255,Walk,0,0,2,0\r\n3\r\n50.45,30.52,1,328, 0,23-May-05, 12:30:05\r\n"
     "LAT,LON,0,328, 0,23-May-05, 12:30:15\r\n50.47,30.54,0,328, 0,23-May-05, 12:30:25\r\n",
     true, 1},
    {"OziExplorer Waypoint File Version 1.1\r\nWGS 84\r\nReserved 2\r\ngarmin\r\n"
     "1,A,50.45,30.52,38495.75,0,1,3,0,65535,,0,0,0,328,6,0,17\r\n"
     "2,B,LAT,LON,38495.75,0,1,3,0,65535,,0,0,0,328,6,0,17\r\n"
     "3,C,50.47,30.54,38495.75,0,1,3,0,65535,,0,0,0,328,6,0,17\r\n",
     false, 2},
};

std::string WithPosition(std::string text, const std::string& latitude, const std::string& longitude) {
  text.replace(text.find("LAT"), 3, latitude);
  text.replace(text.find("LON"), 3, longitude);
  return text;
}

// A coordinate beyond its range (a damaged field, or one no int holds) is refused by
// every reader before anything converts it, with the refusal in the interface
// language; the file's other points are read. The track's points go into a
// Gauss-Krueger map, whose series must never see such a latitude.
TEST_F(ConverterFuzzTest, CoordinatesBeyondTheirRangeAreRefusedBeforeTheyAreConverted) {
  const struct {
    const char* latitude;
    const char* longitude;
    uint32_t points;
  } cases[] = {
      {"999999999999", "30.53", 2}, {"4294967295", "30.53", 2}, {"-90.5", "30.53", 2}, {"50.46", "4294967295", 2},
      {"50.46", "-180.000001", 2},  {"90", "-180", 3},          {"-90", "180", 3},
  };
  gnx::CPtr<gnx::CGoussKrugerPrj> map(new gnx::CGoussKrugerPrj);
  map->Initialize(nullptr, 0, 0, 27, 500000, 0, 5);
  for (const TRangeSample& sample : kRangeSamples) {
    for (const auto& c : cases) {
      const std::string text = WithPosition(sample.text, c.latitude, c.longitude);
      SCOPED_TRACE(text);
      std::unique_ptr<CFileConverter> converter;
      if (sample.reader == 0) converter = std::make_unique<CTextFileConverter>();
      else if (sample.reader == 1) converter = std::make_unique<CPltFileConverter>();
      else converter = std::make_unique<CWptFileConverter>();
      converter->SetOwner(&m_Owner);
      converter->SetProjection(map.Get());
      m_Owner.m_Texts.clear();
      uint32_t read = 0;
      if (sample.track) {
        CTrack track;
        EXPECT_TRUE(ReadTrack(*converter, text, &track));
        read = Count(&track);
      } else {
        gnx::CPtrArray<CWaypoint> list;
        EXPECT_TRUE(ReadWaypoints(*converter, text, &list));
        read = list.GetCount();
      }
      EXPECT_EQ(read, c.points);
      const std::string refusal = std::string("The coordinate ") +
                                  (std::string(c.latitude) == "50.46" ? c.longitude : c.latitude) +
                                  " is out of range (latitude up to 90°, longitude up to 180°): the point is left out";
      const bool refused = std::find(m_Owner.m_Texts.begin(), m_Owner.m_Texts.end(), refusal) != m_Owner.m_Texts.end();
      EXPECT_EQ(refused, c.points == 2) << ::testing::PrintToString(m_Owner.m_Texts);
    }
  }
}

// Damage that moves fields across lines or hides a byte beside a number: a line end
// or a comma taken away or put in, a line cut short, a control byte put anywhere.
std::string Mangled(std::string text, std::mt19937& random) {
  const int steps = 1 + static_cast<int>(random() % 3);
  for (int step = 0; step < steps && !text.empty(); ++step) {
    const size_t at = random() % text.size();
    switch (random() % 5) {
      case 0:
        if (size_t end = text.find('\n', at); end != std::string::npos) text.erase(end, 1);
        break;
      case 1:
        if (size_t comma = text.find(',', at); comma != std::string::npos) text.erase(comma, 1);
        break;
      case 2:
        text.insert(at, random() % 2 ? "," : "\n");
        break;
      case 3:
        if (size_t end = text.find('\n', at); end != std::string::npos) text.erase(at, end - at);
        break;
      default: {
        // Any byte below the blank but the tab and the line ends.
        static const char kControls[] = "\x01\x02\x08\x0b\x0c\x0e\x14\x19\x1a";
        text.insert(at, 1, kControls[random() % (sizeof kControls - 1)]);
        break;
      }
    }
  }
  return text;
}

// The plain numbers of each line: its fields between commas that are wholly a number
// with at most blanks beside it, as the line holds them.
std::vector<std::vector<double>> PlainNumbersOfLines(const std::string& text) {
  std::vector<std::vector<double>> lines(1);
  std::string field;
  auto end = [&] {
    size_t from = field.find_first_not_of(" \t"), to = field.find_last_not_of(" \t\r");
    const std::string number = from == std::string::npos ? "" : field.substr(from, to - from + 1);
    bool plain = !number.empty() && number.find_first_not_of("+-.0123456789") == std::string::npos;
    if (plain) {
      char* stop = nullptr;
      const double value = std::strtod(number.c_str(), &stop);
      if (*stop == 0) lines.back().push_back(value);
    }
    field.clear();
  };
  for (char c : text) {
    if (c == ',' || c == '\n') end();
    else field += c;
    if (c == '\n') lines.emplace_back();
  }
  end();
  return lines;
}

// Whatever the damage, every point a reader gives has both coordinates among the plain
// numbers of one line of the file: no point of two lines' fields, none of a number
// beside a control byte.
TEST_F(ConverterFuzzTest, EveryPointComesFromOneLinesOwnPlainNumbers) {
  std::string text = "Datum,WGS 84\n",
              plt =
                  "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n"
                  "0,2,255,Walk,0,0,2,0\r\n8\r\n",
              wpt = "OziExplorer Waypoint File Version 1.1\r\nWGS 84\r\nReserved 2\r\ngarmin\r\n";
  for (int i = 0; i < 8; ++i) {
    char line[200];
    const double latitude = 50.4 + i * 0.0013, longitude = 30.5 + i * 0.0017;
    std::snprintf(line, sizeof line, "TP,D,   %.6f,  %.6f,05/23/2005,12:30:%02d.000,0,-9999,1, , , , \n", latitude,
                  longitude, i);
    text += line;
    std::snprintf(line, sizeof line, "%.6f,%.6f,%d,3%d,38495.52%d,%s\r\n", latitude, longitude, i == 0, i, i,
                  i % 2 ? "," : "23-May-05, 12:30:05");
    plt += line;
    std::snprintf(line, sizeof line, "%d,P%d,%.6f,%.6f,38495.75,0,1,3,0,65535,c,0,0,0,-777%s\r\n", i + 1, i, latitude,
                  longitude, i % 2 ? ",6,0,17,0,10.0,2,,," : ",6,0,17 ");
    wpt += line;
  }
  std::mt19937 random(231);
  for (int reader = 0; reader < 3; ++reader) {
    const std::string& sample = reader == 0 ? text : reader == 1 ? plt : wpt;
    for (int round = 0; round < 150; ++round) {
      const std::string file = round == 0 ? sample : Mangled(sample, random);
      std::unique_ptr<CFileConverter> converter;
      if (reader == 0) converter = std::make_unique<CTextFileConverter>();
      else if (reader == 1) converter = std::make_unique<CPltFileConverter>();
      else converter = std::make_unique<CWptFileConverter>();
      std::vector<std::pair<double, double>> points;
      if (reader == 2) {
        gnx::CPtrArray<CWaypoint> list;
        ReadWaypoints(*converter, file, &list);
        for (uint32_t k = 0; k < list.GetCount(); ++k)
          points.emplace_back(list.GetAt(k)->m_Latitude, list.GetAt(k)->m_Longitude);
      } else {
        CTrack track;
        ReadTrack(*converter, file, &track);
        for (uint32_t k = 0; k < Count(&track); ++k)
          points.emplace_back(At(&track, k)->m_Latitude, At(&track, k)->m_Longitude);
      }
      if (round == 0) { EXPECT_EQ(points.size(), 8u) << "the sample reads whole"; }
      const std::vector<std::vector<double>> lines = PlainNumbersOfLines(file);
      for (const auto& [latitude, longitude] : points) {
        auto has = [](const std::vector<double>& numbers, double value) {
          return std::any_of(numbers.begin(), numbers.end(), [value](double n) { return std::fabs(n - value) < 1e-9; });
        };
        const bool ownLine = std::any_of(lines.begin(), lines.end(), [&](const std::vector<double>& numbers) {
          return has(numbers, latitude) && has(numbers, longitude);
        });
        EXPECT_TRUE(ownLine) << latitude << " " << longitude << " from\n" << ::testing::PrintToString(file);
      }
    }
  }
}

TEST_F(ConverterFuzzTest, FullSizeFileReadsOnAThread) {
  std::string text = "Datum,WGS 84\n";
  const std::string line = "TP,D,   50.450000,  30.520000,05/23/2005,12:30:05.000,0\n";
  while (text.size() + line.size() <= 102400) text += line;
  size_t records = (text.size() - 13) / line.size();
  ASSERT_GT(records, 1800u);
  WriteFile(Path("big.txt"), text);
  CTextFileConverter converter;
  CTrack track;
  bool read = false;
  std::thread reader([&] {
    gnxsys::CTextFile file;
    if (OpenRead(file, Path("big.txt"))) read = converter.ReadTrack(&file, &track);
  });
  reader.join();
  EXPECT_TRUE(read);
  EXPECT_EQ(Count(&track), records);
}

}  // namespace
}  // namespace qrl
