#include "rc/compiler.h"

#include <cstdint>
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

// A symbol's name is a constant's name of the code: "k" and a capital (kCmdMenu), so
// that no keyword, class word or text name of a script can be one.
bool IsSymbolName(const std::string& word) {
  if (word.size() < 2 || word[0] != 'k' || word[1] < 'A' || word[1] > 'Z') return false;
  for (char c : word)
    if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

ResourceKey KeyOf(const Token& t, const std::string& where) {
  if (IsNumber(t)) return ResourceKey::Number(static_cast<uint16_t>(std::stoul(t.text)));
  if (!t.quoted && !t.text.empty() && t.text[0] >= '0' && t.text[0] <= '9')
    throw Failure(where, "bad number " + t.text + " (0 to 65535)");
  if (t.text.empty()) throw Failure(where, "empty name");
  if (!t.quoted && IsSymbolName(t.text)) throw Failure(where, t.text + " is not in the ids file");
  std::u16string name = platform::FromUtf8(t.text);
  if (name.size() > 255) throw Failure(where, "name longer than 255 characters");
  return ResourceKey::Text(std::move(name));
}

std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::vector<uint8_t> ReadFile(const std::string& path, const std::string& where) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(path, bytes, error)) throw Failure(where, error);
  return bytes;
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

struct Line {
  std::vector<Token> tokens;
  std::string where;
  const std::string& word() const {
    static const std::string kNone;
    return tokens[0].quoted ? kNone : tokens[0].text;
  }
};

// A signed or unsigned number in decimal or 0x hex within [low, high].
int64_t NumberOf(const Token& t, int64_t low, int64_t high, const std::string& what, const std::string& where) {
  const std::string& s = t.text;
  size_t i = 0;
  bool negative = false;
  if (!t.quoted && i < s.size() && s[i] == '-') negative = true, ++i;
  int base = 10;
  if (s.size() - i > 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) base = 16, i += 2;
  if (t.quoted || i == s.size() || s.size() - i > 10) throw Failure(where, what + " must be a number");
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else throw Failure(where, what + " must be a number");
    v = v * base + d;
  }
  if (negative) v = -v;
  if (v < low || v > high)
    throw Failure(where, what + " " + s + " out of range (" + std::to_string(low) + " to " + std::to_string(high) + ")");
  return v;
}

uint32_t LanguageOf(const Token& t, const std::string& where) {
  if (!t.quoted) {
    if (t.text == "neutral") return 0;
    if (t.text == "ru") return 0x419;
    if (t.text == "uk") return 0x422;
    if (t.text == "en") return 0x409;
  }
  return static_cast<uint32_t>(NumberOf(t, 0, 0xFFFF, "language", where));
}

void PutText(std::vector<uint8_t>& out, const std::string& utf8) {
  for (char16_t c : platform::FromUtf8(utf8)) Put16(out, c);
  Put16(out, 0);
}

// A name or id field of a dialog template: 0xFFFF and the id, or the zero-terminated text.
void PutNameOrId(std::vector<uint8_t>& out, const ResourceKey& key) {
  if (key.IsName()) {
    for (char16_t c : key.name) Put16(out, c);
    Put16(out, 0);
  } else {
    Put16(out, 0xFFFF);
    Put16(out, key.id);
  }
}

void Align4(std::vector<uint8_t>& out) {
  while (out.size() % 4) out.push_back(0);
}

// The predefined control classes of dialog items and their atoms.
struct PredefinedClass {
  const char* word;
  uint16_t atom;
};
constexpr PredefinedClass kClasses[] = {{"button", 0x80},    {"edit", 0x81},      {"static", 0x82},
                                        {"listbox", 0x83},   {"scrollbar", 0x84}, {"combobox", 0x85}};

constexpr uint32_t kDsSetFont = 0x40;
constexpr uint16_t kMfGrayed = 0x1, kMfDisabled = 0x2, kMfChecked = 0x8, kMfPopup = 0x10, kMfMenuBarBreak = 0x20,
                   kMfMenuBreak = 0x40, kMfEnd = 0x80, kMfSeparator = 0x800;
constexpr uint16_t kToolBarVersion = 1;
constexpr size_t kMaxItems = 65535;

// The lines of an ids file in order: its comments and blank lines (name empty) and
// its symbols. Throws a Failure naming the file and line.
std::vector<Symbol> ParseSymbols(const std::string& text, const std::string& path) {
  std::vector<Symbol> symbols;
  std::map<std::string, bool> seen;
  std::istringstream stream(text);
  std::string line;
  int number = 0;
  while (std::getline(stream, line)) {
    ++number;
    const std::string where = path + ":" + std::to_string(number);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) {
      symbols.push_back(Symbol{});
      continue;
    }
    if (line[start] == '#') {
      symbols.push_back(Symbol{"", 0, line.substr(start + 1)});
      continue;
    }
    const std::vector<Token> tokens = Tokenize(line, where);
    if (tokens.size() != 2 || tokens[0].quoted || !IsSymbolName(tokens[0].text))
      throw Failure(where, "an ids line is: <name> <number>, the name k and a capital (kCmdMenu)");
    if (seen[tokens[0].text]) throw Failure(where, tokens[0].text + " named twice");
    seen[tokens[0].text] = true;
    const auto value = static_cast<uint16_t>(NumberOf(tokens[1], 0, 0xFFFF, tokens[0].text, where));
    std::string comment;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) comment = line.substr(hash + 1);
    symbols.push_back(Symbol{tokens[0].text, value, comment});
  }
  return symbols;
}

void ReadSymbols(const std::string& path, const std::string& where, std::map<std::string, uint16_t>& symbols) {
  const std::vector<uint8_t> bytes = ReadFile(path, where);
  for (const Symbol& s : ParseSymbols(std::string(bytes.begin(), bytes.end()), path))
    if (!s.name.empty()) symbols[s.name] = s.value;
}

class Compiler {
 public:
  Compiler(const std::string& path, Output& out) : path_(path), folder_(Folder(path)), out_(out) {}

  void Run(const std::string& text) {
    std::istringstream stream(text);
    std::string line;
    int number = 0;
    while (std::getline(stream, line)) {
      ++number;
      const std::string where = path_ + ":" + std::to_string(number);
      std::vector<Token> tokens = Tokenize(line, where);
      if (tokens.empty()) continue;
      if (!tokens[0].quoted && tokens[0].text == "IDS") {
        if (tokens.size() != 2) throw Failure(where, "IDS takes 1 operands");
        ReadSymbols(File(tokens[1], where), where, symbols_);
        continue;
      }
      lines_.push_back(Line{std::move(tokens), where});
    }
    // A name of the ids file stands for its number wherever it is written.
    for (Line& l : lines_)
      for (Token& t : l.tokens) {
        if (t.quoted) continue;
        const auto found = symbols_.find(t.text);
        if (found != symbols_.end()) t.text = std::to_string(found->second);
      }
    while (at_ < lines_.size()) Statement(lines_[at_++]);
    Strings();
    out_.blob = writer_.Finish();
  }

 private:
  static void Expect(const Line& l, size_t low, size_t high) {
    const size_t n = l.tokens.size();
    if (n < low || n > high) {
      const std::string count = low == high ? std::to_string(low - 1) : std::to_string(low - 1) + " to " +
                                                                            std::to_string(high - 1);
      throw Failure(l.where, l.tokens[0].text + " takes " + count + " operands");
    }
  }

  // The next line of the block opened at open; throws at the end of the script.
  const Line& Next(const Line& open) {
    if (at_ >= lines_.size()) throw Failure(open.where, open.tokens[0].text + " without END");
    return lines_[at_++];
  }
  static bool IsEnd(const Line& l) { return l.word() == "END" && l.tokens.size() == 1; }

  void Statement(const Line& l) {
    const std::string& word = l.word();
    const auto& t = l.tokens;
    if (word == "STRINGTABLE") {
      Expect(l, 1, 2);
      StringTable(l, t.size() == 2 ? LanguageOf(t[1], l.where) : 0);
    } else if (word == "BITMAP") {
      Expect(l, 3, 4);
      const int bpp = t.size() == 4 ? static_cast<int>(NumberOf(t[3], 0, 32, "bits per pixel", l.where)) : 0;
      if (bpp != 0 && bpp != 8 && bpp != 24 && bpp != 32) throw Failure(l.where, "bits per pixel are 8, 24 or 32");
      Bitmap(KeyOf(t[1], l.where), File(t[2], l.where), bpp, l.where);
    } else if (word == "ICON") {
      Expect(l, 3, 10);
      std::vector<std::string> files;
      for (size_t i = 2; i < t.size(); ++i) files.push_back(File(t[i], l.where));
      Group(false, KeyOf(t[1], l.where), files, 0, 0, l.where);
    } else if (word == "CURSOR") {
      Expect(l, 5, 5);
      if (!IsNumber(t[3]) || !IsNumber(t[4])) throw Failure(l.where, "hot spot must be two numbers");
      Group(true, KeyOf(t[1], l.where), {File(t[2], l.where)}, std::stoul(t[3].text), std::stoul(t[4].text),
            l.where);
    } else if (word == "DATA") {
      Expect(l, 4, 4);
      Add(KeyOf(t[1], l.where), KeyOf(t[2], l.where), ReadFile(File(t[3], l.where), l.where), l.where);
    } else if (word == "DIALOG") {
      Expect(l, 7, 8);
      Dialog(l);
    } else if (word == "MENU") {
      Expect(l, 2, 2);
      Menu(l);
    } else if (word == "MENUBAR") {
      Expect(l, 3, 3);
      MenuBar(l);
    } else if (word == "TOOLBAR") {
      Expect(l, 4, 4);
      ToolBar(l);
    } else {
      throw Failure(l.where, "unknown statement " + t[0].text);
    }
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

  void StringTable(const Line& open, uint32_t language) {
    auto& table = strings_[language];
    for (;;) {
      const Line& l = Next(open);
      if (IsEnd(l)) return;
      if (l.tokens.size() != 2 || !IsNumber(l.tokens[0]) || !l.tokens[1].quoted)
        throw Failure(l.where, "a string line is: <id> \"text\"");
      const uint16_t id = static_cast<uint16_t>(std::stoul(l.tokens[0].text));
      if (table.count(id)) throw Failure(l.where, "string " + l.tokens[0].text + " defined twice");
      std::u16string text = platform::FromUtf8(l.tokens[1].text);
      if (text.size() > kMaxStringLength) throw Failure(l.where, "string longer than 65535 units");
      table.emplace(id, std::move(text));
    }
  }

  // Blocks of 16 length-prefixed strings; block id / 16 + 1 holds string id. Each
  // language's table has blocks of its own, the neutral table first.
  void Strings() {
    for (const auto& [language, table] : strings_) {
      std::map<uint32_t, std::vector<const std::u16string*>> blocks;
      for (const auto& [id, text] : table) {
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
        writer_.Add(ResourceKey::Number(platform::kResString), ResourceKey::Number(static_cast<uint16_t>(block)),
                    data, language);
      }
    }
  }

  // DIALOG <name> <x> <y> <cx> <cy> <style> [<exstyle>], then FONT, CAPTION, CLASS,
  // MENU and ITEM lines up to END. The handheld's in-memory template layout:
  //   u32 style, u32 extended style, u16 item count, i16 x, y, cx, cy,
  //   menu, class (0: none; 0xFFFF and an id; or a text), title (text),
  //   with DS_SETFONT: u16 points and the face (text);
  //   then per item, 4-byte aligned: u32 style, u32 extended style, i16 x, y, cx, cy,
  //   u16 id, class (0xFFFF and a predefined atom, or a text), title (text), u16 0.
  // Texts are UTF-16 and zero-terminated.
  void Dialog(const Line& open) {
    const auto& t = open.tokens;
    const ResourceKey name = KeyOf(t[1], open.where);
    int16_t box[4];
    for (int i = 0; i < 4; ++i) box[i] = static_cast<int16_t>(NumberOf(t[2 + i], -32768, 32767, "position", open.where));
    const auto style = static_cast<uint32_t>(NumberOf(t[6], 0, 0xFFFFFFFF, "style", open.where));
    const auto exstyle =
        t.size() == 8 ? static_cast<uint32_t>(NumberOf(t[7], 0, 0xFFFFFFFF, "extended style", open.where)) : 0;
    std::string caption;
    bool has_font = false, has_menu = false, has_class = false;
    uint16_t points = 0;
    std::string face;
    ResourceKey menu, window_class;
    std::vector<uint8_t> items;
    size_t count = 0;
    for (;;) {
      const Line& l = Next(open);
      if (IsEnd(l)) break;
      const std::string& word = l.word();
      if (word == "FONT") {
        Expect(l, 3, 3);
        if (has_font) throw Failure(l.where, "FONT given twice");
        points = static_cast<uint16_t>(NumberOf(l.tokens[1], 1, 0xFFFF, "point size", l.where));
        if (!l.tokens[2].quoted || l.tokens[2].text.empty()) throw Failure(l.where, "the face must be a quoted text");
        face = l.tokens[2].text;
        has_font = true;
      } else if (word == "CAPTION") {
        Expect(l, 2, 2);
        if (!l.tokens[1].quoted) throw Failure(l.where, "the caption must be a quoted text");
        caption = l.tokens[1].text;
      } else if (word == "CLASS") {
        Expect(l, 2, 2);
        window_class = KeyOf(l.tokens[1], l.where);
        has_class = true;
      } else if (word == "MENU") {
        Expect(l, 2, 2);
        menu = KeyOf(l.tokens[1], l.where);
        has_menu = true;
      } else if (word == "ITEM") {
        Expect(l, 9, 10);
        if (++count > kMaxItems) throw Failure(l.where, "more than 65535 items");
        DialogItem(l, items);
      } else {
        throw Failure(l.where, "a dialog line is FONT, CAPTION, CLASS, MENU, ITEM or END");
      }
    }
    if (has_font != ((style & kDsSetFont) != 0))
      throw Failure(open.where, has_font ? "FONT needs the DS_SETFONT style bit 0x40" : "style 0x40 needs a FONT line");
    std::vector<uint8_t> data;
    Put32(data, style);
    Put32(data, exstyle);
    Put16(data, static_cast<uint32_t>(count));
    for (int16_t v : box) Put16(data, static_cast<uint16_t>(v));
    if (has_menu) PutNameOrId(data, menu);
    else Put16(data, 0);
    if (has_class) PutNameOrId(data, window_class);
    else Put16(data, 0);
    PutText(data, caption);
    if (has_font) {
      Put16(data, points);
      PutText(data, face);
    }
    if (!items.empty()) {
      Align4(data);
      data.insert(data.end(), items.begin(), items.end());
    }
    Add(ResourceKey::Number(platform::kResDialog), name, data, open.where);
  }

  // ITEM <id> <class> <x> <y> <cx> <cy> <style> "<text>" [<exstyle>]
  void DialogItem(const Line& l, std::vector<uint8_t>& items) {
    const auto& t = l.tokens;
    Align4(items);  // items start 4-byte aligned; the header before them is padded too
    const auto id = static_cast<uint16_t>(NumberOf(t[1], -1, 0xFFFF, "item id", l.where));
    int16_t box[4];
    for (int i = 0; i < 4; ++i) box[i] = static_cast<int16_t>(NumberOf(t[3 + i], -32768, 32767, "position", l.where));
    const auto style = static_cast<uint32_t>(NumberOf(t[7], 0, 0xFFFFFFFF, "style", l.where));
    if (!t[8].quoted) throw Failure(l.where, "the item text must be a quoted text");
    const auto exstyle = t.size() == 10 ? static_cast<uint32_t>(NumberOf(t[9], 0, 0xFFFFFFFF, "extended style", l.where)) : 0;
    Put32(items, style);
    Put32(items, exstyle);
    for (int16_t v : box) Put16(items, static_cast<uint16_t>(v));
    Put16(items, id);
    if (t[2].quoted) {
      if (t[2].text.empty()) throw Failure(l.where, "empty class name");
      PutText(items, t[2].text);
    } else {
      const PredefinedClass* found = nullptr;
      for (const PredefinedClass& c : kClasses)
        if (t[2].text == c.word) found = &c;
      if (!found) throw Failure(l.where, "unknown class " + t[2].text + " (button, edit, static, listbox, scrollbar, combobox or a quoted name)");
      Put16(items, 0xFFFF);
      Put16(items, found->atom);
    }
    PutText(items, t[8].text);
    Put16(items, 0);  // no creation data
  }

  // MENU <name>, then POPUP "text" ... END, ITEM <id> "text" [flags], SEPARATOR, up
  // to END. Layout: u16 version 0, u16 header size 0, then each item: u16 flags
  // (MF_POPUP 0x10 for a pop-up, whose items follow it; MF_END 0x80 on the last item
  // of each level; MF_SEPARATOR 0x800), u16 id unless a pop-up, the text (UTF-16,
  // zero-terminated).
  void Menu(const Line& open) {
    const ResourceKey name = KeyOf(open.tokens[1], open.where);
    std::vector<uint8_t> data;
    Put16(data, 0);
    Put16(data, 0);
    MenuLevel(open, data, 0);
    Add(ResourceKey::Number(platform::kResMenu), name, data, open.where);
  }

  void MenuLevel(const Line& open, std::vector<uint8_t>& data, int depth) {
    if (depth > 16) throw Failure(open.where, "pop-ups nested deeper than 16");
    size_t last_flags = std::string::npos;
    for (;;) {
      const Line& l = Next(open);
      if (IsEnd(l)) break;
      const std::string& word = l.word();
      const size_t flags_at = data.size();
      if (word == "POPUP") {
        Expect(l, 2, 2);
        if (!l.tokens[1].quoted) throw Failure(l.where, "the pop-up text must be a quoted text");
        Put16(data, kMfPopup);
        PutText(data, l.tokens[1].text);
        MenuLevel(l, data, depth + 1);
      } else if (word == "ITEM") {
        if (l.tokens.size() < 3) throw Failure(l.where, "a menu item is: ITEM <id> \"text\" [GRAYED CHECKED ...]");
        const auto id = static_cast<uint16_t>(NumberOf(l.tokens[1], 0, 0xFFFF, "command id", l.where));
        if (!l.tokens[2].quoted) throw Failure(l.where, "the item text must be a quoted text");
        uint16_t flags = 0;
        for (size_t i = 3; i < l.tokens.size(); ++i) flags |= MenuFlag(l.tokens[i], l.where);
        Put16(data, flags);
        Put16(data, id);
        PutText(data, l.tokens[2].text);
      } else if (word == "SEPARATOR") {
        Expect(l, 1, 1);
        Put16(data, kMfSeparator);
        Put16(data, 0);
        Put16(data, 0);
      } else {
        throw Failure(l.where, "a menu line is POPUP, ITEM, SEPARATOR or END");
      }
      last_flags = flags_at;
    }
    if (last_flags == std::string::npos) throw Failure(open.where, "a menu or pop-up needs at least one item");
    data[last_flags] |= kMfEnd;
  }

  static uint16_t MenuFlag(const Token& t, const std::string& where) {
    if (!t.quoted) {
      if (t.text == "GRAYED") return kMfGrayed;
      if (t.text == "INACTIVE") return kMfDisabled;
      if (t.text == "CHECKED") return kMfChecked;
      if (t.text == "MENUBARBREAK") return kMfMenuBarBreak;
      if (t.text == "MENUBREAK") return kMfMenuBreak;
    }
    throw Failure(where, "unknown menu item flag " + t.text);
  }

  // MENUBAR <name> <menu>, then BUTTON <image> <command> <state> <style> <string>
  // <sub-menu> lines up to END: the shell's menu-bar data (type 10). Layout, all u16:
  // the menu's number, the button count, then six values per button in that order
  // (image 0xFFFE: none; sub-menu 0xFFFF: none).
  void MenuBar(const Line& open) {
    const ResourceKey name = KeyOf(open.tokens[1], open.where);
    std::vector<uint8_t> buttons;
    size_t count = 0;
    const auto menu = static_cast<uint16_t>(NumberOf(open.tokens[2], 0, 0xFFFF, "menu number", open.where));
    for (;;) {
      const Line& l = Next(open);
      if (IsEnd(l)) break;
      if (l.word() != "BUTTON" || l.tokens.size() != 7)
        throw Failure(l.where, "a menu-bar line is: BUTTON <image> <command> <state> <style> <string> <sub-menu>");
      if (++count > kMaxItems) throw Failure(l.where, "more than 65535 buttons");
      for (size_t i = 1; i < 7; ++i)
        Put16(buttons, static_cast<uint16_t>(NumberOf(l.tokens[i], -32768, 0xFFFF, "button field", l.where)));
    }
    std::vector<uint8_t> data;
    Put16(data, menu);
    Put16(data, static_cast<uint32_t>(count));
    data.insert(data.end(), buttons.begin(), buttons.end());
    Add(ResourceKey::Number(platform::kResData), name, data, open.where);
  }

  // TOOLBAR <name> <width> <height>, then BUTTON <id> and SEPARATOR lines up to END.
  // Type 241, all u16: version 1, image width, image height, count, the command ids
  // (0 for a separator).
  void ToolBar(const Line& open) {
    const ResourceKey name = KeyOf(open.tokens[1], open.where);
    const auto width = static_cast<uint16_t>(NumberOf(open.tokens[2], 1, 0xFFFF, "image width", open.where));
    const auto height = static_cast<uint16_t>(NumberOf(open.tokens[3], 1, 0xFFFF, "image height", open.where));
    std::vector<uint16_t> ids;
    for (;;) {
      const Line& l = Next(open);
      if (IsEnd(l)) break;
      if (l.word() == "BUTTON" && l.tokens.size() == 2)
        ids.push_back(static_cast<uint16_t>(NumberOf(l.tokens[1], 1, 0xFFFF, "command id", l.where)));
      else if (l.word() == "SEPARATOR" && l.tokens.size() == 1)
        ids.push_back(0);
      else
        throw Failure(l.where, "a tool-bar line is BUTTON <id>, SEPARATOR or END");
      if (ids.size() > kMaxItems) throw Failure(l.where, "more than 65535 buttons");
    }
    std::vector<uint8_t> data;
    Put16(data, kToolBarVersion);
    Put16(data, width);
    Put16(data, height);
    Put16(data, static_cast<uint32_t>(ids.size()));
    for (uint16_t id : ids) Put16(data, id);
    Add(ResourceKey::Number(platform::kResToolBar), name, data, open.where);
  }

  Image Picture(const std::string& file, const std::string& where) {
    Image image;
    std::string error;
    if (!ReadImageFile(file, image, error)) throw Failure(where, error);
    return image;
  }

  void Bitmap(const ResourceKey& name, const std::string& file, int bpp, const std::string& where) {
    const Image image = Picture(file, where);
    std::vector<uint8_t> dib;
    if (bpp == 8) {
      if (!PalettedDib(image, dib)) throw Failure(where, "8 bits per pixel need an opaque picture of at most 256 colours");
    } else {
      dib = PackedDib(image);
      const bool alpha = dib.size() > 14 && dib[14] == 32;
      if (bpp == 24 && alpha) throw Failure(where, "24 bits per pixel need an opaque picture");
      if (bpp == 32 && !alpha) throw Failure(where, "32 bits per pixel are for pictures with transparency");
    }
    Add(ResourceKey::Number(platform::kResBitmap), name, dib, where);
  }

  // A group resource (6-byte header, one 14-byte entry per picture) and its pictures,
  // each under the next free id of its type.
  void Group(bool cursor, const ResourceKey& name, const std::vector<std::string>& files, uint32_t hot_x,
             uint32_t hot_y, const std::string& where) {
    std::vector<uint8_t> group;
    Put16(group, 0);
    Put16(group, cursor ? 2 : 1);
    Put16(group, static_cast<uint32_t>(files.size()));
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> pictures;
    for (const std::string& file : files) {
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
      pictures.emplace_back(id, std::move(picture));
    }
    Add(ResourceKey::Number(cursor ? platform::kResGroupCursor : platform::kResGroupIcon), name, group, where);
    for (const auto& [id, picture] : pictures)
      Add(ResourceKey::Number(cursor ? platform::kResCursor : platform::kResIcon), ResourceKey::Number(id), picture,
          where);
  }

  std::string path_, folder_;
  Output& out_;
  std::map<std::string, uint16_t> symbols_;
  platform::ResourceBlobWriter writer_;
  std::vector<std::pair<ResourceKey, ResourceKey>> seen_;
  std::map<uint32_t, std::map<uint16_t, std::u16string>> strings_;  // language -> id -> text
  uint16_t icon_ids_ = 0, cursor_ids_ = 0;
  std::vector<Line> lines_;
  size_t at_ = 0;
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

bool ReadIds(const std::string& text, const std::string& path, std::vector<Symbol>& symbols, std::string& error) {
  try {
    symbols = ParseSymbols(text, path);
    return true;
  } catch (const Failure& f) {
    error = f.message;
    return false;
  }
}

std::string EmitHeader(const std::vector<Symbol>& symbols, const std::string& source_name,
                       const std::string& name_space) {
  std::string out;
  out += "// The program's ids by name, written by gnxrc from " + source_name + ", which the\n";
  out += "// resource scripts read too. Generated: do not edit; change " + source_name + " and\n";
  out += "// build the target gnx_ids.\n";
  out += "#pragma once\n\n#include <cstdint>\n\nnamespace " + name_space + " {\n\n";
  for (const Symbol& s : symbols) {
    if (s.name.empty()) {
      out += s.comment.empty() ? "\n" : "//" + s.comment + "\n";
      continue;
    }
    out += "constexpr int32_t " + s.name + " = " + std::to_string(s.value) + ";";
    if (!s.comment.empty()) out += "  //" + s.comment;
    out += "\n";
  }
  out += "\n}  // namespace " + name_space + "\n";
  return out;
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
  // Resources register before anything else of the module runs, and leave last; the
  // module's entry point, when it has one, runs after its static objects are made
  // and before they go (this file is linked after the module's own sources). Several
  // tables in one module share one attach.
  out += "int GnxCallModuleEntry(const unsigned char* blob, int (*entry)(unsigned, unsigned, void*), unsigned reason);\n";
  out += "extern int DllMain(unsigned, unsigned, void*) __attribute__((weak, visibility(\"hidden\")));\n";
  out += "__attribute__((weak, visibility(\"hidden\"))) int gnx_module_attached;\n";
  out += "__attribute__((constructor(101))) static void gnx_resources_register(void) {\n"
         "  GnxRegisterResources(gnx_resources, sizeof gnx_resources);\n}\n";
  out += "__attribute__((constructor)) static void gnx_module_attach(void) {\n"
         "  if (DllMain && !gnx_module_attached) {\n"
         "    gnx_module_attached = 1;\n"
         "    GnxCallModuleEntry(gnx_resources, DllMain, 1);\n  }\n}\n";
  out += "__attribute__((destructor)) static void gnx_module_detach(void) {\n"
         "  if (DllMain && gnx_module_attached == 1) {\n"
         "    gnx_module_attached = 2;\n"
         "    GnxCallModuleEntry(gnx_resources, DllMain, 0);\n  }\n}\n";
  out += "__attribute__((destructor(101))) static void gnx_resources_unregister(void) {\n"
         "  GnxUnregisterResources(gnx_resources);\n}\n";
  return out;
}

}  // namespace rc
