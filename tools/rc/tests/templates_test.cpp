// Dialog templates, menus, menu-bar data, tool bars and per-language string tables.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/resource_blob.h"
#include "rc/compiler.h"

namespace {

using platform::ResourceItem;
using platform::ResourceKey;

// Little-endian building blocks for the expected bytes.
struct Bytes {
  std::vector<uint8_t> v;
  Bytes& u16(uint32_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
    return *this;
  }
  Bytes& u32(uint32_t x) { return u16(x & 0xFFFF).u16(x >> 16); }
  // Writes UTF-16 units and a closing zero, so text(u"") is one zero word. Counted strings, as in
  // string tables, are built with u16 instead.
  Bytes& text(const std::u16string& s) {
    for (char16_t c : s) u16(c);
    return u16(0);
  }
  // Counts from the start of the resource; each dialog item has to begin on a multiple of four.
  Bytes& align() {
    while (v.size() % 4) v.push_back(0);
    return *this;
  }
};

std::vector<ResourceItem> Compile(const std::string& script, rc::Output& out) {
  std::string error;
  EXPECT_TRUE(rc::Compile(script, "m.rc", out, error)) << error;
  std::vector<ResourceItem> items;
  EXPECT_TRUE(platform::ParseResourceBlobs(out.blob.data(), out.blob.size(), items));
  return items;
}

std::vector<uint8_t> Data(const ResourceItem& item) { return {item.data, item.data + item.size}; }

// Covers both ways to give a class: the words static and button become numeric ids, the quoted
// SysTreeView32 is stored as a string. Only the last item gives the optional extended style.
const char kMessageBox[] =
    "DIALOG 465 0 0 121 97 0x80800040\n"
    "  FONT 8 \"Tahoma\"\n"
    "  ITEM 1005 static 11 7 96 8 0x50020000 \"\"\n"
    "  ITEM 1085 static 7 22 107 48 0x50020001 \"\"\n"
    "  ITEM 1004 button 7 76 50 14 0x50010000 \"Ok\"\n"
    "  ITEM 1006 \"SysTreeView32\" 64 76 50 14 0x50010000 \"Отмена;Скасувати;Cancel\" 0x200\n"
    "END\n";

const char kMenuBar[] =
    "MENU 28700\n"
    "  POPUP \"&Temp\"\n"
    "    ITEM 100 \"foo\"\n"
    "  END\n"
    "END\n"
    "MENUBAR 28700 28700\n"
    "  BUTTON -2 10 4 0x10 1 0xFFFF\n"
    "END\n"
    "TOOLBAR 300 16 15\n"
    "  BUTTON 101\n"
    "  SEPARATOR\n"
    "  BUTTON 102\n"
    "END\n";

TEST(ResourceTemplates, DialogOfFourItemsGoldenBytes) {
  rc::Output out;
  const auto items = Compile(kMessageBox, out);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0].type.Matches(ResourceKey::Number(5)));
  EXPECT_TRUE(items[0].name.Matches(ResourceKey::Number(465)));
  Bytes b;
  // Style, extended style, item count, then x, y, width and height: 18 bytes. The three empty
  // words and the font bring this part to 40.
  b.u32(0x80800040).u32(0).u16(4).u16(0).u16(0).u16(121).u16(97);
  b.u16(0).u16(0).text(u"");      // no menu, no class, no caption
  b.u16(8).text(u"Tahoma");       // DS_SETFONT
  // The first item starts at 40 without padding, takes 26 bytes and ends at 66, so two zero bytes
  // put the second at 68. 0xFFFF announces a numeric class, 0x82 for static and 0x80 for button;
  // the closing word is the length of the creation data, here none.
  b.align().u32(0x50020000).u32(0).u16(11).u16(7).u16(96).u16(8).u16(1005).u16(0xFFFF).u16(0x82).text(u"").u16(0);
  b.align().u32(0x50020001).u32(0).u16(7).u16(22).u16(107).u16(48).u16(1085).u16(0xFFFF).u16(0x82).text(u"").u16(0);
  b.align().u32(0x50010000).u32(0).u16(7).u16(76).u16(50).u16(14).u16(1004).u16(0xFFFF).u16(0x80).text(u"Ok").u16(0);
  b.align().u32(0x50010000).u32(0x200).u16(64).u16(76).u16(50).u16(14).u16(1006);
  b.text(u"SysTreeView32").text(u"Отмена;Скасувати;Cancel").u16(0);
  EXPECT_EQ(Data(items[0]), b.v);
}

TEST(ResourceTemplates, MenuMenuBarAndToolBarGoldenBytes) {
  rc::Output out;
  const auto items = Compile(kMenuBar, out);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_TRUE(items[0].type.Matches(ResourceKey::Number(4)));
  Bytes menu;
  // After two zero header words comes the pop-up, last on its level and so 0x10 with 0x80. A
  // pop-up stores no id: its text follows the flags directly.
  menu.u16(0).u16(0).u16(0x10 | 0x80).text(u"&Temp").u16(0x80).u16(100).text(u"foo");
  EXPECT_EQ(Data(items[0]), menu.v);

  EXPECT_TRUE(items[1].type.Matches(ResourceKey::Number(10)));
  EXPECT_TRUE(items[1].name.Matches(ResourceKey::Number(28700)));
  Bytes bar;
  // The 1 after the id counts the buttons; the button's six values follow as words, -2 as 0xFFFE.
  bar.u16(28700).u16(1).u16(0xFFFE).u16(10).u16(4).u16(0x10).u16(1).u16(0xFFFF);
  EXPECT_EQ(Data(items[1]), bar.v);

  EXPECT_TRUE(items[2].type.Matches(ResourceKey::Number(241)));
  Bytes tool;
  // Version 1, the image size 16 x 15, then a count of three that includes the separator. A
  // separator is stored as command 0, so a BUTTON with id 0 could not be told from one.
  tool.u16(1).u16(16).u16(15).u16(3).u16(101).u16(0).u16(102);
  EXPECT_EQ(Data(items[2]), tool.v);

  // Nested pop-ups, separators and flags; MF_END closes each level.
  const auto nested = Compile(
      "MENU M\n POPUP \"a\"\n  ITEM 1 \"x\" GRAYED CHECKED\n  SEPARATOR\n  POPUP \"b\"\n   ITEM 2 \"y\"\n  END\n END\n"
      " ITEM 3 \"z\"\nEND\n",
      out);
  Bytes expected;
  // 0x9 is GRAYED 1 plus CHECKED 8. The first pop-up lacks 0x80 because ITEM 3 follows it on its
  // level; the inner one is last on its own and gets 0x90.
  expected.u16(0).u16(0).u16(0x10).text(u"a").u16(0x9).u16(1).text(u"x").u16(0x800).u16(0).u16(0);
  expected.u16(0x90).text(u"b").u16(0x80).u16(2).text(u"y").u16(0x80).u16(3).text(u"z");
  EXPECT_EQ(Data(nested[0]), expected.v);
}

TEST(ResourceTemplates, StringTablesPerLanguageAndEqualBytesRunToRun) {
  const std::string script =
      "STRINGTABLE\n 102 \"Not blocking\"\nEND\n"
      "STRINGTABLE ru\n 102 \"Нет блокировки\"\nEND\n"
      "STRINGTABLE 0x422\n 102 \"Немає блокування\"\nEND\n"
      "STRINGTABLE en\n 102 \"Not blocking\"\nEND\n";
  rc::Output out, again;
  const auto items = Compile(script, out);
  ASSERT_EQ(items.size(), 4u);
  // The script gives neutral, ru, 0x422, en, so this order comes from sorting. The en table stays
  // a resource of its own though its text equals the neutral one.
  const uint32_t languages[] = {0, 0x409, 0x419, 0x422};  // neutral first, then by id
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(items[i].language, languages[i]);
    // One resource holds 16 consecutive ids: 102 / 16 + 1 = 7 covers 96 to 111, with 102 in slot
    // 6.
    EXPECT_TRUE(items[i].name.Matches(ResourceKey::Number(102 / 16 + 1)));
  }
  Bytes ru;
  // Each slot is a length and its characters, with no closing zero: six empty slots, 14 characters
  // in slot 6, then nine empty ones.
  for (int i = 0; i < 6; ++i) ru.u16(0);
  ru.u16(14);
  for (char16_t c : std::u16string(u"Нет блокировки")) ru.u16(c);
  for (int i = 7; i < 16; ++i) ru.u16(0);
  EXPECT_EQ(Data(items[2]), ru.v);

  // out still holds the earlier result and again is fresh, so equal blobs also show that a compile
  // replaces what its output held.
  Compile(script + kMessageBox + kMenuBar, out);
  Compile(script + kMessageBox + kMenuBar, again);
  EXPECT_EQ(out.blob, again.blob);
  EXPECT_EQ(rc::EmitC(out.blob, "m.rc"), rc::EmitC(again.blob, "m.rc"));
}

// An error within a line names that line; one that shows only for the whole block, such as a
// missing END, names the line that opened it. In the pop-up case the single END closes the pop-up
// and leaves the MENU open.
TEST(ResourceTemplates, BrokenScriptsNameFileAndLine) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"DIALOG 1 0 0 10 10 0x40\nITEM 1 static 0 0 1 1 0 \"\"\nEND\n", "m.rc:1: style 0x40 needs a FONT line"},
      {"DIALOG 1 0 0 10 10 0\nFONT 8 \"Tahoma\"\nEND\n", "m.rc:1: FONT needs the DS_SETFONT style bit 0x40"},
      {"DIALOG 1 0 0 10 10 0\nITEM 1 knob 0 0 1 1 0 \"\"\nEND\n",
       "m.rc:2: unknown class knob (button, edit, static, listbox, scrollbar, combobox or a quoted name)"},
      {"DIALOG 1 0 0 10 99999 0\nEND\n", "m.rc:1: position 99999 out of range (-32768 to 32767)"},
      {"DIALOG 1 0 0 10 10 0\nITEM 1 static 0 0 1 1 zz \"\"\nEND\n", "m.rc:2: style must be a number"},
      {"DIALOG 1 0 0 10 10 0\nITEM 1 static 0 0 1 1 0 \"\"\n", "m.rc:1: DIALOG without END"},
      {"DIALOG 1 0 0 10 10 0\nBUTTON\nEND\n", "m.rc:2: a dialog line is FONT, CAPTION, CLASS, MENU, ITEM or END"},
      {"MENU 1\nEND\n", "m.rc:1: a menu or pop-up needs at least one item"},
      {"MENU 1\nPOPUP \"a\"\nITEM 1 \"b\"\nEND\n", "m.rc:1: MENU without END"},
      {"MENU 1\nITEM 1 \"b\" BOLD\nEND\n", "m.rc:2: unknown menu item flag BOLD"},
      {"MENU 1\nITEM 70000 \"b\"\nEND\n", "m.rc:2: command id 70000 out of range (0 to 65535)"},
      {"MENUBAR 1 2\nBUTTON 1 2 3\nEND\n",
       "m.rc:2: a menu-bar line is: BUTTON <image> <command> <state> <style> <string> <sub-menu>"},
      {"TOOLBAR 1 16 0\nEND\n", "m.rc:1: image height 0 out of range (1 to 65535)"},
      {"TOOLBAR 1 16 16\nBUTTON 0\nEND\n", "m.rc:2: command id 0 out of range (1 to 65535)"},
      {"TOOLBAR 1 16 16\nEND\nTOOLBAR 1 8 8\nEND\n", "m.rc:3: resource defined twice"},
      {"STRINGTABLE xx\nEND\n", "m.rc:1: language must be a number"},
      {"STRINGTABLE ru\n1 \"a\"\n1 \"b\"\nEND\n", "m.rc:3: string 1 defined twice"},
      {"BITMAP 1 \"a.png\" 16\n", "m.rc:1: bits per pixel are 8, 24 or 32"},
  };
  for (const Case& c : cases) {
    rc::Output out;
    std::string error;
    EXPECT_FALSE(rc::Compile(c.script, "m.rc", out, error)) << c.script;
    EXPECT_EQ(error, c.error) << c.script;
  }
  // The same id in two languages is two tables, not a duplicate.
  rc::Output out;
  Compile("STRINGTABLE ru\n1 \"a\"\nEND\nSTRINGTABLE uk\n1 \"b\"\nEND\n", out);
}

// Damaged scripts: every outcome is bytes that parse, or an error naming a line.
TEST(ResourceTemplates, DamagedScriptsFailWithALine) {
  const std::string good = std::string(kMessageBox) + kMenuBar + "STRINGTABLE uk\n 7 \"a;b;c\"\nEND\n";
  // The fixed seed gives the same 400 scripts on each run, so a failure can be repeated.
  std::mt19937 random(24);
  const char kNoise[] = "\"\\# \n0x-9AEND ITEMPOPUP";
  for (int round = 0; round < 400; ++round) {
    std::string text = good;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      const size_t at = random() % text.size();
      switch (random() % 3) {
        case 0: text[at] = kNoise[random() % (sizeof kNoise - 1)]; break;
        case 1: text.erase(at, 1 + random() % 8); break;
        default: text.resize(at); break;
      }
      // A cut at 0 or an erase can leave nothing, and the next edit takes random() modulo the
      // size, which must not be 0.
      if (text.empty()) text = "x";
    }
    rc::Output out;
    std::string error;
    if (rc::Compile(text, "m.rc", out, error)) {
      std::vector<ResourceItem> items;
      EXPECT_TRUE(platform::ParseResourceBlobs(out.blob.data(), out.blob.size(), items));
    } else {
      EXPECT_EQ(error.rfind("m.rc:", 0), 0u) << error;
      // The search starts at 5, just past "m.rc:", to find the ": " that follows the line number.
      EXPECT_NE(error.find(": ", 5), std::string::npos) << error;
    }
  }
}

}  // namespace
