#include "rc/compiler.h"

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "platform/resource_blob.h"
#include "platform/utf16.h"

namespace rc {
namespace {

using platform::ResourceKey;

constexpr size_t kStringsPerBlock = 16;
constexpr size_t kMaxStringLength = 65535;

struct Token {
  std::string text;
  bool quoted = false;
};

class Failure {
 public:
  Failure(std::string where, std::string what) : message(std::move(where) + ": " + std::move(what)) {}
  std::string message;
};

// Appends the UTF-8 encoding of code point cp.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::vector<Token> Tokenize(const std::string& line, const std::string& where) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      Token t{"", true};
      ++i;
      for (;;) {
        if (i >= line.size()) throw Failure(where, "unterminated text");
        const char d = line[i++];
        if (d == '"') break;
        if (d != '\\') {
          t.text += d;
          continue;
        }
        if (i >= line.size()) throw Failure(where, "unterminated text");
        const char e = line[i++];
        switch (e) {
          case 'n': t.text += '\n'; break;
          case 'r': t.text += '\r'; break;
          case 't': t.text += '\t'; break;
          case '\\': t.text += '\\'; break;
          case '"': t.text += '"'; break;
          case 'u': {
            if (line.size() - i < 4) throw Failure(where, "\\u needs four hex digits");
            uint32_t cp = 0;
            for (int k = 0; k < 4; ++k) {
              const char h = line[i++];
              cp <<= 4;
              if (h >= '0' && h <= '9') cp |= h - '0';
              else if (h >= 'a' && h <= 'f') cp |= h - 'a' + 10;
              else if (h >= 'A' && h <= 'F') cp |= h - 'A' + 10;
              else throw Failure(where, "\\u needs four hex digits");
            }
            if (cp >= 0xD800 && cp <= 0xDFFF) throw Failure(where, "\\u names a surrogate");
            AppendUtf8(t.text, cp);
            break;
          }
          default: throw Failure(where, std::string("unknown escape \\") + e);
        }
      }
      tokens.push_back(std::move(t));
    } else {
      Token t;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#' &&
             line[i] != '"')
        t.text += line[i++];
      tokens.push_back(std::move(t));
    }
  }
  return tokens;
}

bool IsNumber(const Token& t) {
  if (t.quoted || t.text.empty() || t.text.size() > 5) return false;
  for (char c : t.text)
    if (c < '0' || c > '9') return false;
  return std::stoul(t.text) <= 0xFFFF;
}

ResourceKey KeyOf(const Token& t, const std::string& where) {
  if (IsNumber(t)) return ResourceKey::Number(static_cast<uint16_t>(std::stoul(t.text)));
  if (!t.quoted && !t.text.empty() && t.text[0] >= '0' && t.text[0] <= '9')
    throw Failure(where, "bad number " + t.text + " (0 to 65535)");
  if (t.text.empty()) throw Failure(where, "empty name");
  std::u16string name = platform::FromUtf8(t.text);
  if (name.size() > 255) throw Failure(where, "name longer than 255 characters");
  return ResourceKey::Text(std::move(name));
}

std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::vector<uint8_t> ReadFile(const std::string& path, const std::string& where) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure(where, "cannot read " + path);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

class Compiler {
 public:
  Compiler(const std::string& path, Output& out) : path_(path), folder_(Folder(path)), out_(out) {}

  void Run(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    std::string table_where;
    while (std::getline(lines, line)) {
      ++number;
      const std::string where = path_ + ":" + std::to_string(number);
      const std::vector<Token> tokens = Tokenize(line, where);
      if (tokens.empty()) continue;
      const std::string& word = tokens[0].quoted ? std::string() : tokens[0].text;
      if (!table_where.empty()) {
        if (word == "END" && tokens.size() == 1) table_where.clear();
        else StringLine(tokens, where);
        continue;
      }
      if (word == "STRINGTABLE") {
        Expect(tokens, 1, where);
        table_where = where;
      } else if (word == "BITMAP") {
        Expect(tokens, 3, where);
        Bitmap(KeyOf(tokens[1], where), File(tokens[2], where), where);
      } else if (word == "ICON") {
        Expect(tokens, 3, where);
        Group(false, KeyOf(tokens[1], where), File(tokens[2], where), 0, 0, where);
      } else if (word == "CURSOR") {
        Expect(tokens, 5, where);
        if (!IsNumber(tokens[3]) || !IsNumber(tokens[4])) throw Failure(where, "hot spot must be two numbers");
        Group(true, KeyOf(tokens[1], where), File(tokens[2], where), std::stoul(tokens[3].text),
              std::stoul(tokens[4].text), where);
      } else if (word == "DATA") {
        Expect(tokens, 4, where);
        Add(KeyOf(tokens[1], where), KeyOf(tokens[2], where), ReadFile(File(tokens[3], where), where), where);
      } else {
        throw Failure(where, "unknown statement " + tokens[0].text);
      }
    }
    if (!table_where.empty()) throw Failure(table_where, "STRINGTABLE without END");
    Strings();
    out_.blob = writer_.Finish();
  }

 private:
  static void Expect(const std::vector<Token>& tokens, size_t count, const std::string& where) {
    if (tokens.size() != count)
      throw Failure(where, tokens[0].text + " takes " + std::to_string(count - 1) + " operands");
  }

  std::string File(const Token& t, const std::string& where) {
    if (!t.quoted || t.text.empty()) throw Failure(where, "file name must be a quoted text");
    const std::string path = t.text[0] == '/' ? t.text : folder_ + "/" + t.text;
    out_.inputs.push_back(path);
    return path;
  }

  void Add(const ResourceKey& type, const ResourceKey& name, const std::vector<uint8_t>& data,
           const std::string& where) {
    for (const auto& [t, n] : seen_)
      if (t.Matches(type) && n.Matches(name)) throw Failure(where, "resource defined twice");
    seen_.emplace_back(type, name);
    writer_.Add(type, name, data);
  }

  void StringLine(const std::vector<Token>& tokens, const std::string& where) {
    if (tokens.size() != 2 || !IsNumber(tokens[0]) || !tokens[1].quoted)
      throw Failure(where, "a string line is: <id> \"text\"");
    const uint16_t id = static_cast<uint16_t>(std::stoul(tokens[0].text));
    if (strings_.count(id)) throw Failure(where, "string " + tokens[0].text + " defined twice");
    std::u16string text = platform::FromUtf8(tokens[1].text);
    if (text.size() > kMaxStringLength) throw Failure(where, "string longer than 65535 units");
    strings_.emplace(id, std::move(text));
  }

  // Blocks of 16 length-prefixed strings; block id / 16 + 1 holds string id.
  void Strings() {
    std::map<uint32_t, std::vector<const std::u16string*>> blocks;
    for (const auto& [id, text] : strings_) {
      auto& block = blocks[id / kStringsPerBlock + 1];
      block.resize(kStringsPerBlock, nullptr);
      block[id % kStringsPerBlock] = &text;
    }
    for (const auto& [block, entries] : blocks) {
      std::vector<uint8_t> data;
      for (const std::u16string* text : entries) {
        Put16(data, text ? static_cast<uint32_t>(text->size()) : 0);
        if (text)
          for (char16_t c : *text) Put16(data, c);
      }
      writer_.Add(ResourceKey::Number(platform::kResString), ResourceKey::Number(static_cast<uint16_t>(block)), data);
    }
  }

  Image Picture(const std::string& file, const std::string& where) {
    Image image;
    std::string error;
    if (!ReadImageFile(file, image, error)) throw Failure(where, error);
    return image;
  }

  void Bitmap(const ResourceKey& name, const std::string& file, const std::string& where) {
    Add(ResourceKey::Number(platform::kResBitmap), name, PackedDib(Picture(file, where)), where);
  }

  // A group resource (header, one 14-byte entry) and its picture under the next free id.
  void Group(bool cursor, const ResourceKey& name, const std::string& file, uint32_t hot_x, uint32_t hot_y,
             const std::string& where) {
    const Image image = Picture(file, where);
    if (image.width > 256 || image.height > 256) throw Failure(where, "icons and cursors are at most 256 pixels");
    std::vector<uint8_t> picture;
    if (cursor) {
      Put16(picture, hot_x);
      Put16(picture, hot_y);
    }
    const std::vector<uint8_t> dib = IconDib(image);
    picture.insert(picture.end(), dib.begin(), dib.end());
    const uint16_t id = ++(cursor ? cursor_ids_ : icon_ids_);
    std::vector<uint8_t> group;
    Put16(group, 0);
    Put16(group, cursor ? 2 : 1);
    Put16(group, 1);
    if (cursor) {
      Put16(group, static_cast<uint32_t>(image.width));
      Put16(group, static_cast<uint32_t>(image.height * 2));
    } else {
      group.push_back(static_cast<uint8_t>(image.width == 256 ? 0 : image.width));
      group.push_back(static_cast<uint8_t>(image.height == 256 ? 0 : image.height));
      group.push_back(0);  // colour count
      group.push_back(0);
    }
    Put16(group, 1);   // planes
    Put16(group, 32);  // bits per pixel
    Put32(group, static_cast<uint32_t>(picture.size()));
    Put16(group, id);
    Add(ResourceKey::Number(cursor ? platform::kResGroupCursor : platform::kResGroupIcon), name, group, where);
    Add(ResourceKey::Number(cursor ? platform::kResCursor : platform::kResIcon), ResourceKey::Number(id), picture,
        where);
  }

  std::string path_, folder_;
  Output& out_;
  platform::ResourceBlobWriter writer_;
  std::vector<std::pair<ResourceKey, ResourceKey>> seen_;
  std::map<uint16_t, std::u16string> strings_;
  uint16_t icon_ids_ = 0, cursor_ids_ = 0;
};

}  // namespace

bool Compile(const std::string& text, const std::string& path, Output& out, std::string& error) {
  try {
    Compiler(path, out).Run(text);
    return true;
  } catch (const Failure& f) {
    error = f.message;
    return false;
  }
}

std::string EmitC(const std::vector<uint8_t>& blob, const std::string& source_name) {
  std::string out;
  out += "/* The resources of " + source_name + ", compiled by gnxrc. Generated: do not edit. */\n";
  out += "#include <stddef.h>\n";
  out += "void GnxRegisterResources(const unsigned char* blob, size_t size);\n";
  out += "void GnxUnregisterResources(const unsigned char* blob);\n";
  out += "__attribute__((section(\"gnxres\"), used, aligned(8)))\n";
  out += "static const unsigned char gnx_resources[" + std::to_string(blob.size()) + "] = {";
  static const char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < blob.size(); ++i) {
    if (i % 16 == 0) out += "\n ";
    out += " 0x";
    out += kHex[blob[i] >> 4];
    out += kHex[blob[i] & 15];
    out += ',';
  }
  out += "\n};\n";
  out += "__attribute__((constructor)) static void gnx_resources_register(void) {\n"
         "  GnxRegisterResources(gnx_resources, sizeof gnx_resources);\n}\n";
  out += "__attribute__((destructor)) static void gnx_resources_unregister(void) {\n"
         "  GnxUnregisterResources(gnx_resources);\n}\n";
  return out;
}

}  // namespace rc
