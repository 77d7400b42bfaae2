// A test script's texts file read back: a line each, `drawn <class> <id> "<text>"`,
// `cut <class> <id> "<text>" <w>x<h> in <w>x<h>`, `overlap <class> <id> ...`.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/utf16.h"

namespace gnx_e2e {

// The text between a line's first quote and the next unescaped one, its escapes undone
// (a texts or places line writes a quote or a backslash of the text after a backslash).
inline std::string Unquoted(const std::string& line) {
  std::string text;
  const size_t open = line.find('"');
  if (open == std::string::npos) return text;
  for (size_t i = open + 1; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) ++i;
    text += line[i];
  }
  return text;
}

// One line: its kind, the window's class and id, the text and what follows the id.
struct TLine {
  std::string kind, window_class, rest;
  int id = 0;
  std::string utf8;  // the text as the file holds it
  std::u16string text;
};

inline TLine Parse(const std::string& line) {
  TLine l;
  std::istringstream words(line);
  words >> l.kind >> l.window_class >> l.id;
  std::getline(words, l.rest);
  l.utf8 = Unquoted(line);
  l.text = platform::FromUtf8(l.utf8);
  return l;
}

// Every line of a texts file, in the order written.
inline std::vector<TLine> ReadLines(const std::string& path) {
  std::vector<TLine> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(Parse(line));
  return lines;
}

// The texts of the guidance strip (window 770) in a script's texts file that are
// distances ("120 m", "1.25 km" in the town's language; a speed has its "/"), in the
// order drawn: the manoeuvre's first, then the finish's (one text when the two read
// the same).
inline std::vector<std::string> StripDistances(const std::string& texts) {
  std::vector<std::string> distances;
  for (const TLine& l : ReadLines(texts)) {
    if (l.kind != "drawn" || l.id != 770) continue;
    const std::string& text = l.utf8;
    const size_t space = text.find(' ');
    if (space == std::string::npos || space == 0 || text.find('/') != std::string::npos) continue;
    if (text.find_first_not_of("0123456789.") < space) continue;
    distances.push_back(text);
  }
  return distances;
}

}  // namespace gnx_e2e
