// Helpers of the NMEA parser's tests: sentences with their checksums, and feeding
// bytes to a parser the way the reader service does.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "gps/nmea_parser.h"

namespace qrl::testing {

// "$" + body + "*" + the two-digit checksum + line feed.
inline std::string Sentence(const std::string& body, const char* end = "\n") {
  unsigned sum = 0;
  for (unsigned char c : body) sum ^= c;
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X", sum);
  return "$" + body + tail + end;
}

// Feeds the bytes one at a time and parses every completed sentence; the records
// that the sentences returned, in order (null included).
inline std::vector<CGpsData*> Feed(CNmeaParser& parser, const std::string& bytes) {
  std::vector<CGpsData*> results;
  for (unsigned char c : bytes)
    if (parser.PutChar(c)) results.push_back(parser.Parse());
  return results;
}

// The record of the last completed sentence; null when none completed.
inline CGpsData* FeedLast(CNmeaParser& parser, const std::string& bytes) {
  std::vector<CGpsData*> results = Feed(parser, bytes);
  return results.empty() ? nullptr : results.back();
}

}  // namespace qrl::testing
