#include "art/art.h"

#include <png.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

namespace art {
namespace {

constexpr int kMaxSide = 1024;

struct Failure {
  std::string message;
};

struct Token {
  std::string text;
  bool quoted = false;
};

std::vector<Token> Split(const std::string& line, const std::string& where) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      const size_t end = line.find('"', i + 1);
      if (end == std::string::npos) throw Failure{where + ": unterminated text"};
      out.push_back({line.substr(i + 1, end - i - 1), true});
      i = end + 1;
    } else {
      size_t end = i;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' && line[end] != '#') ++end;
      out.push_back({line.substr(i, end - i), false});
      i = end;
    }
  }
  return out;
}

double Number(const Token& t, const std::string& where) {
  if (t.quoted || t.text.empty()) throw Failure{where + ": number expected"};
  size_t used = 0;
  double v = 0;
  try {
    v = std::stod(t.text, &used);
  } catch (...) {
    used = 0;
  }
  if (used != t.text.size() || !std::isfinite(v) || std::fabs(v) > 1e6) throw Failure{where + ": bad number " + t.text};
  return v;
}

uint32_t Colour(const Token& t, const std::string& where) {
  if (t.quoted || t.text.size() != 6) throw Failure{where + ": colour must be RRGGBB"};
  uint32_t v = 0;
  for (char c : t.text) {
    v <<= 4;
    if (c >= '0' && c <= '9') v |= c - '0';
    else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
    else throw Failure{where + ": colour must be RRGGBB"};
  }
  return v;
}

// The 5 x 7 face: seven rows of five bits, high bit left.
const std::map<char32_t, std::vector<uint8_t>>& Face() {
  static const std::map<char32_t, std::vector<uint8_t>> face = {
      {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}}, {'C', {14, 17, 16, 16, 16, 17, 14}},
      {'D', {30, 17, 17, 17, 17, 17, 30}}, {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
      {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}}, {'I', {14, 4, 4, 4, 4, 4, 14}},
      {'J', {7, 2, 2, 2, 2, 18, 12}},      {'K', {17, 18, 20, 24, 20, 18, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}},
      {'M', {17, 27, 21, 21, 17, 17, 17}}, {'N', {17, 17, 25, 21, 19, 17, 17}}, {'O', {14, 17, 17, 17, 17, 17, 14}},
      {'P', {30, 17, 17, 30, 16, 16, 16}}, {'Q', {14, 17, 17, 17, 21, 18, 13}}, {'R', {30, 17, 17, 30, 20, 18, 17}},
      {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},       {'U', {17, 17, 17, 17, 17, 17, 14}},
      {'V', {17, 17, 17, 17, 17, 10, 4}},  {'W', {17, 17, 17, 21, 21, 21, 10}}, {'X', {17, 17, 10, 4, 10, 17, 17}},
      {'Y', {17, 17, 10, 4, 4, 4, 4}},     {'Z', {31, 1, 2, 4, 8, 16, 31}},     {'0', {14, 17, 19, 21, 25, 17, 14}},
      {'1', {4, 12, 4, 4, 4, 4, 14}},      {'2', {14, 17, 1, 2, 4, 8, 31}},     {'3', {31, 2, 4, 2, 1, 17, 14}},
      {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},   {'6', {6, 8, 16, 30, 17, 17, 14}},
      {'7', {31, 1, 2, 4, 8, 8, 8}},       {'8', {14, 17, 17, 14, 17, 17, 14}}, {'9', {14, 17, 17, 15, 1, 2, 12}},
      {'+', {0, 4, 4, 31, 4, 4, 0}},       {'-', {0, 0, 0, 31, 0, 0, 0}},       {'?', {14, 17, 1, 2, 4, 0, 4}},
      {'!', {4, 4, 4, 4, 4, 0, 4}},        {'/', {1, 1, 2, 4, 8, 16, 16}},      {'.', {0, 0, 0, 0, 0, 12, 12}},
      {' ', {0, 0, 0, 0, 0, 0, 0}},
      // Cyrillic capitals for the compass points of the Russian and Ukrainian pictures.
      {U'В', {30, 17, 17, 30, 17, 17, 30}}, {U'З', {14, 17, 1, 6, 1, 17, 14}}, {U'С', {14, 17, 16, 16, 16, 17, 14}},
      {U'Ю', {18, 21, 21, 29, 21, 21, 18}}, {U'Н', {17, 17, 17, 31, 17, 17, 17}}, {U'П', {31, 17, 17, 17, 17, 17, 17}},
      {U'Д', {6, 10, 10, 10, 10, 31, 17}},  {U'Х', {17, 17, 10, 4, 10, 17, 17}},
  };
  return face;
}

class Canvas {
 public:
  Canvas(Picture& p, double scale) : p_(p), scale_(scale) {}

  // Calls inside(x, y) with each pixel centre in design units; paints where true.
  template <class Inside>
  void Paint(uint32_t colour, Inside inside) {
    if (colour == p_.key) colour ^= 1;  // figures never take the key colour
    for (int y = 0; y < p_.height; ++y)
      for (int x = 0; x < p_.width; ++x)
        if (inside((x + 0.5) / scale_, (y + 0.5) / scale_)) {
          p_.pixels[static_cast<size_t>(y) * p_.width + x] = 0xFF000000 | colour;
          if (x == 0 && y == 0) corner_ = true;
        }
  }
  bool corner_painted() const { return corner_; }

 private:
  Picture& p_;
  double scale_;
  bool corner_ = false;
};

double SegmentDistance(double px, double py, double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double len = dx * dx + dy * dy;
  double t = len > 0 ? ((px - x0) * dx + (py - y0) * dy) / len : 0;
  t = std::max(0.0, std::min(1.0, t));
  const double ex = x0 + t * dx - px, ey = y0 + t * dy - py;
  return std::sqrt(ex * ex + ey * ey);
}

void DrawLine(Canvas& canvas, const std::vector<Token>& t, const std::string& where) {
  const std::string& op = t[0].text;
  auto need = [&](size_t n) {
    if (t.size() != n) throw Failure{where + ": " + op + " takes " + std::to_string(n - 1) + " operands"};
  };
  auto num = [&](size_t i) { return Number(t[i], where); };
  if (op == "rect") {
    need(6);
    const double x = num(1), y = num(2), w = num(3), h = num(4);
    canvas.Paint(Colour(t[5], where), [=](double px, double py) { return px >= x && px < x + w && py >= y && py < y + h; });
  } else if (op == "frame") {
    need(7);
    const double x = num(1), y = num(2), w = num(3), h = num(4), s = num(5);
    canvas.Paint(Colour(t[6], where), [=](double px, double py) {
      const bool outer = px >= x && px < x + w && py >= y && py < y + h;
      const bool inner = px >= x + s && px < x + w - s && py >= y + s && py < y + h - s;
      return outer && !inner;
    });
  } else if (op == "disc") {
    need(5);
    const double cx = num(1), cy = num(2), r = num(3);
    canvas.Paint(Colour(t[4], where), [=](double px, double py) { return std::hypot(px - cx, py - cy) <= r; });
  } else if (op == "ring") {
    need(6);
    const double cx = num(1), cy = num(2), r = num(3), s = num(4);
    canvas.Paint(Colour(t[5], where), [=](double px, double py) {
      const double d = std::hypot(px - cx, py - cy);
      return d <= r && d > r - s;
    });
  } else if (op == "line") {
    need(7);
    const double x0 = num(1), y0 = num(2), x1 = num(3), y1 = num(4), s = num(5);
    canvas.Paint(Colour(t[6], where),
                 [=](double px, double py) { return SegmentDistance(px, py, x0, y0, x1, y1) <= s / 2; });
  } else if (op == "poly") {
    if (t.size() < 8 || t.size() % 2 != 0) throw Failure{where + ": poly takes a colour and at least three points"};
    std::vector<double> xs, ys;
    for (size_t i = 2; i < t.size(); i += 2) xs.push_back(num(i)), ys.push_back(num(i + 1));
    canvas.Paint(Colour(t[1], where), [&](double px, double py) {
      bool in = false;
      for (size_t i = 0, j = xs.size() - 1; i < xs.size(); j = i++)
        if ((ys[i] > py) != (ys[j] > py) && px < (xs[j] - xs[i]) * (py - ys[i]) / (ys[j] - ys[i]) + xs[i]) in = !in;
      return in;
    });
  } else if (op == "text") {
    need(6);
    const double x = num(1), y = num(2), h = num(3);
    if (!t[5].quoted) throw Failure{where + ": text must be quoted"};
    std::u32string s;
    for (size_t i = 0; i < t[5].text.size();) {  // UTF-8 to code points
      const auto b = static_cast<unsigned char>(t[5].text[i]);
      const int n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
      if (i + n > t[5].text.size()) throw Failure{where + ": bad UTF-8 in the text"};
      char32_t c = n == 1 ? b : b & (0x7F >> n);
      for (int k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(t[5].text[i + k]) & 0x3F);
      if (!Face().count(c)) throw Failure{where + ": no letter " + t[5].text.substr(i, n) + " in the face"};
      s += c;
      i += n;
    }
    const double cell = h / 7;
    canvas.Paint(Colour(t[4], where), [&](double px, double py) {
      const int row = static_cast<int>(std::floor((py - y) / cell));
      const int col = static_cast<int>(std::floor((px - x) / cell));
      if (row < 0 || row >= 7 || col < 0 || col >= 6 * static_cast<int>(s.size())) return false;
      if (col % 6 == 5) return false;  // one unit between letters
      return ((Face().at(s[col / 6])[row] >> (4 - col % 6)) & 1) != 0;
    });
  } else {
    throw Failure{where + ": unknown drawing " + op};
  }
}

struct Body {
  std::vector<std::pair<std::vector<Token>, std::string>> lines;  // tokens, where
};

}  // namespace

bool Draw(const std::string& text, const std::string& path, std::vector<Picture>& out, std::string& error) {
  try {
    std::istringstream stream(text);
    std::string line;
    int number = 0;
    std::map<std::string, Body> bodies;
    Picture* current = nullptr;
    Body body;
    std::string open_where;
    double scale = 1;
    auto finish = [&]() {
      Canvas canvas(*current, scale);
      for (const auto& [tokens, where] : body.lines) DrawLine(canvas, tokens, where);
      if (canvas.corner_painted()) throw Failure{open_where + ": a figure covers pixel (0, 0), the key colour's"};
      bodies[current->file] = body;
    };
    while (std::getline(stream, line)) {
      ++number;
      const std::string where = path + ":" + std::to_string(number);
      std::vector<Token> t = Split(line, where);
      if (t.empty()) continue;
      if (current == nullptr) {
        if (t[0].text != "PICTURE" || t[0].quoted) throw Failure{where + ": PICTURE expected"};
        if (t.size() < 4 || !t[1].quoted) throw Failure{where + ": PICTURE \"file.png\" <width> <height> [key RRGGBB] [grid <units>] [like \"file.png\"]"};
        for (const Picture& p : out)
          if (p.file == t[1].text) throw Failure{where + ": picture " + p.file + " drawn twice"};
        Picture p;
        p.file = t[1].text;
        const double w = Number(t[2], where), h = Number(t[3], where);
        if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || w != std::floor(w) || h != std::floor(h))
          throw Failure{where + ": size must be whole pixels from 1 to 1024"};
        p.width = static_cast<int>(w);
        p.height = static_cast<int>(h);
        double grid = w;
        body = Body();
        for (size_t i = 4; i < t.size(); i += 2) {
          if (i + 1 >= t.size()) throw Failure{where + ": " + t[i].text + " needs a value"};
          if (t[i].text == "key") {
            p.key = Colour(t[i + 1], where);
          } else if (t[i].text == "grid") {
            grid = Number(t[i + 1], where);
            if (grid < 1) throw Failure{where + ": grid must be at least 1"};
          } else if (t[i].text == "alpha") {
            p.alpha = t[i + 1].text == "yes";
            if (!p.alpha && t[i + 1].text != "no") throw Failure{where + ": alpha is yes or no"};
          } else if (t[i].text == "like") {
            auto it = bodies.find(t[i + 1].text);
            if (it == bodies.end()) throw Failure{where + ": no earlier picture " + t[i + 1].text};
            body = it->second;
          } else {
            throw Failure{where + ": unknown option " + t[i].text};
          }
        }
        scale = w / grid;
        p.pixels.assign(static_cast<size_t>(p.width) * p.height, 0xFF000000 | p.key);
        out.push_back(std::move(p));
        current = &out.back();
        open_where = where;
        continue;
      }
      if (t[0].text == "END" && t.size() == 1) {
        finish();
        current = nullptr;
        continue;
      }
      body.lines.emplace_back(std::move(t), where);
    }
    if (current != nullptr) throw Failure{open_where + ": PICTURE without END"};
    return true;
  } catch (const Failure& f) {
    error = f.message;
    return false;
  }
}

bool WritePng(const Picture& picture, const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(picture.width);
  png.height = static_cast<png_uint_32>(picture.height);
  png.format = picture.alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  std::vector<uint8_t> rows;
  rows.reserve(picture.pixels.size() * 4);
  for (uint32_t p : picture.pixels) {
    rows.insert(rows.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    if (picture.alpha) rows.push_back((p & 0xFFFFFF) == picture.key ? 0 : 0xFF);
  }
  return png_image_write_to_file(&png, path.c_str(), 0, rows.data(), 0, nullptr) != 0;
}

std::vector<uint8_t> BmpFile(const Picture& picture) {
  const size_t stride = (static_cast<size_t>(picture.width) * 3 + 3) / 4 * 4;
  const size_t image = stride * picture.height;
  std::vector<uint8_t> out;
  auto put16 = [&](uint32_t v) { out.push_back(uint8_t(v)), out.push_back(uint8_t(v >> 8)); };
  auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
  out.push_back('B');
  out.push_back('M');
  put32(static_cast<uint32_t>(14 + 40 + image));
  put32(0);
  put32(14 + 40);
  put32(40);
  put32(static_cast<uint32_t>(picture.width));
  put32(static_cast<uint32_t>(picture.height));
  put16(1);
  put16(24);
  put32(0);
  put32(static_cast<uint32_t>(image));
  put32(3780);
  put32(3780);
  put32(0);
  put32(0);
  for (int y = picture.height - 1; y >= 0; --y) {
    const size_t start = out.size();
    for (int x = 0; x < picture.width; ++x) {
      const uint32_t p = picture.pixels[static_cast<size_t>(y) * picture.width + x];
      out.insert(out.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)});
    }
    out.resize(start + stride, 0);
  }
  return out;
}

std::string HeaderFile(const Picture& picture) {
  // "start16.h" names kStart16Width, kStart16Height, kStart16Key, kStart16Pixels.
  std::string stem = picture.file.substr(0, picture.file.rfind('.'));
  std::string name = "k";
  bool upper = true;
  for (char c : stem) {
    if (c == '_' || c == '-') {
      upper = true;
      continue;
    }
    name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  char hex[16];
  std::string out = "// " + picture.file + ", drawn by gnxart from its description. Generated: do not edit.\n";
  out += "#pragma once\n\n#include <cstdint>\n\n";
  out += "constexpr int " + name + "Width = " + std::to_string(picture.width) + ", " + name +
         "Height = " + std::to_string(picture.height) + ";\n";
  std::snprintf(hex, sizeof hex, "0x%06X", picture.key & 0xFFFFFFu);
  out += "// 0xRRGGBB, top row first; the key colour is not drawn.\n";
  out += "constexpr uint32_t " + name + "Key = " + hex + ";\n";
  out += "constexpr uint32_t " + name + "Pixels[] = {";
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    out += i % static_cast<size_t>(picture.width) == 0 ? "\n   " : "";
    std::snprintf(hex, sizeof hex, " 0x%06X,", picture.pixels[i] & 0xFFFFFFu);
    out += hex;
  }
  out += "\n};\n";
  return out;
}

bool WriteFile(const Picture& picture, const std::string& path) {
  if (path.size() > 2 && path.compare(path.size() - 2, 2, ".h") == 0) {
    const std::string text = HeaderFile(picture);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
  }
  if (path.size() > 4 && path.compare(path.size() - 4, 4, ".bmp") == 0) {
    const std::vector<uint8_t> bytes = BmpFile(picture);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
  }
  return WritePng(picture, path);
}

}  // namespace art
