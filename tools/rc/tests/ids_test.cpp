// Names for numbers: an IDS file's names compile to the bytes of their numbers in every
// place a script writes one, the program's script with its names gives the resources of
// its numbers, and the checked-in header of the code is the one its ids file gives.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/temp_folder.h"
#include "rc/compiler.h"

namespace {

// Binary mode keeps the bytes unchanged, CR included. A path that cannot be opened gives an empty
// string, not an error.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream closes at the end of the statement, so the file is complete before a
// compile reads it.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The script with every IDS line dropped and every name outside quotes replaced by its
// number: the form the script had before it was given names.
std::string WithNumbers(const std::string& script, const std::map<std::string, uint16_t>& names) {
  std::istringstream lines(script);
  std::string line, out;
  while (std::getline(lines, line)) {
    if (line.rfind("IDS ", 0) == 0) continue;
    bool quoted = false;
    for (size_t i = 0; i < line.size();) {
      const char c = line[i];
      // An escape is copied as a pair, so \" inside a string does not end it.
      if (quoted && c == '\\') {
        out += line.substr(i, 2);
        i += 2;
      } else if (c == '"') {
        quoted = !quoted;
        out += c;
        ++i;
      } else if (!quoted && c == '#') {
        // The rest of the line is a comment and is copied as it is; a quote or name in it must not
        // disturb the scan.
        out += line.substr(i);
        break;
      } else if (!quoted && (i == 0 || line[i - 1] == ' ') && c == 'k') {
        // Stopping at \r too lets a name at the end of a CRLF line match the map. A word the map
        // lacks stays as it is.
        const size_t end = line.find_first_of(" \t\r", i);
        const std::string word = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
        const auto found = names.find(word);
        out += found == names.end() ? word : std::to_string(found->second);
        i += word.size();
      } else {
        out += c;
        ++i;
      }
    }
    out += "\n";
  }
  return out;
}

std::map<std::string, uint16_t> NamesOf(const std::string& ids_path) {
  std::vector<rc::Symbol> symbols;
  std::string error;
  // EXPECT, since gtest's ASSERT macros work only in functions that return void.
  EXPECT_TRUE(rc::ReadIds(ReadText(ids_path), ids_path, symbols, error)) << error;
  std::map<std::string, uint16_t> names;
  for (const rc::Symbol& s : symbols)
    if (!s.name.empty()) names[s.name] = s.value;
  return names;
}

TEST(ResourceIds, NamesCompileToTheBytesOfTheirNumbersInEveryPlace) {
  platform::testing::TempFolder folder;
  // 0x1F5 is 501, the number the second script writes for kDialog. Both comments and the blank
  // line must be skipped.
  WriteText(folder.path() + "/m.ids", "# the test's names\nkText 17\nkDialog 0x1F5  # hex\n\nkItem 1005\nkCommand 412\n");
  WriteText(folder.path() + "/data.bin", "xyz");
  // The string table uses kText above the IDS line, so names must hold for the whole script. The
  // quoted "kText" is a caption and has to stay text.
  const std::string named =
      "STRINGTABLE\n  kText \"a\"\nEND\nIDS \"m.ids\"\n"
      "DIALOG kDialog 0 0 10 10 0x40\n  FONT 8 \"Tahoma\"\n  ITEM kItem static 1 1 5 5 0x50000000 \"kText\"\nEND\n"
      "MENU kDialog\n  POPUP \"p\"\n    ITEM kCommand \"Routes\" GRAYED\n  END\nEND\n"
      "MENUBAR kCommand kDialog\n  BUTTON 0 kCommand 4 0 kText 0\nEND\n"
      "TOOLBAR kText 16 16\n  BUTTON kCommand\nEND\nDATA 10 kItem \"data.bin\"\n";
  const std::string numbered =
      "STRINGTABLE\n  17 \"a\"\nEND\n"
      "DIALOG 501 0 0 10 10 0x40\n  FONT 8 \"Tahoma\"\n  ITEM 1005 static 1 1 5 5 0x50000000 \"kText\"\nEND\n"
      "MENU 501\n  POPUP \"p\"\n    ITEM 412 \"Routes\" GRAYED\n  END\nEND\n"
      "MENUBAR 412 501\n  BUTTON 0 412 4 0 17 0\nEND\n"
      "TOOLBAR 17 16 16\n  BUTTON 412\nEND\nDATA 10 1005 \"data.bin\"\n";
  rc::Output with_names, with_numbers;
  std::string error;
  // Both compiles get the same path, whose folder is where m.ids and data.bin are found. The
  // script is passed as text; m.rc itself is not written.
  ASSERT_TRUE(rc::Compile(named, folder.path() + "/m.rc", with_names, error)) << error;
  ASSERT_TRUE(rc::Compile(numbered, folder.path() + "/m.rc", with_numbers, error)) << error;
  EXPECT_EQ(with_names.blob, with_numbers.blob);
  EXPECT_EQ(with_names.inputs, (std::vector<std::string>{folder.path() + "/m.ids", folder.path() + "/data.bin"}))
      << "the ids file is an input of the build";
}

TEST(ResourceIds, BadIdsFilesAndUnknownNamesFailWithTheLine) {
  platform::testing::TempFolder folder;
  // The message for an unknown name depends on its place: as a DATA name kB is reported as missing
  // from the ids file, while a tool-bar BUTTON says its command id must be a number.
  const struct {
    const char* ids;
    const char* script;
    const char* error;  // after the folder
  } cases[] = {
      {"kA 1\nkA 2\n", "IDS \"m.ids\"\n", "/m.ids:2: kA named twice"},
      {"kA 70000\n", "IDS \"m.ids\"\n", "/m.ids:1: kA 70000 out of range (0 to 65535)"},
      {"a 1\n", "IDS \"m.ids\"\n", "/m.ids:1: an ids line is: <name> <number>, the name k and a capital (kCmdMenu)"},
      {"kA 1 2\n", "IDS \"m.ids\"\n", "/m.ids:1: an ids line is: <name> <number>, the name k and a capital (kCmdMenu)"},
      {"kA 1\n", "IDS \"m.ids\"\nDATA 10 kB \"m.ids\"\n", "/m.rc:2: kB is not in the ids file"},
      {"kA 1\n", "IDS \"m.ids\"\nTOOLBAR 1 16 16\n  BUTTON kB\nEND\n", "/m.rc:3: command id must be a number"},
      {"kA 1\n", "IDS \"other.ids\"\n", "/m.rc:1: cannot read "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    WriteText(folder.path() + "/m.ids", c.ids);
    rc::Output out;
    std::string error;
    EXPECT_FALSE(rc::Compile(c.script, folder.path() + "/m.rc", out, error));
    // Only as many characters as the expected text has are compared, so the "cannot read " case
    // leaves the rest of its message open.
    EXPECT_EQ(error.substr(0, folder.path().size() + std::string(c.error).size()), folder.path() + c.error);
  }
}

TEST(ProgramIds, TheProgramsScriptWithItsNamesGivesTheResourcesOfItsNumbers) {
  const std::string folder = std::string(GNX_RESOURCES) + "/QuorlanPDA";
  const std::string script = ReadText(folder + "/QuorlanPDA.rc");
  const std::map<std::string, uint16_t> names = NamesOf(folder + "/QuorlanPDA.ids");
  const std::string numbers = WithNumbers(script, names);
  // Two equal scripts would give equal blobs and prove nothing. This also stops the test when the
  // script could not be read, as both texts are then empty.
  ASSERT_NE(numbers, script) << "the script names no number";
  EXPECT_EQ(numbers.find("IDS "), std::string::npos);
  rc::Output named, numbered;
  std::string error;
  ASSERT_TRUE(rc::Compile(script, folder + "/QuorlanPDA.rc", named, error)) << error;
  ASSERT_TRUE(rc::Compile(numbers, folder + "/QuorlanPDA.rc", numbered, error)) << error;
  EXPECT_EQ(named.blob, numbered.blob);
}

TEST(ProgramIds, TheCheckedInHeaderIsTheOneTheIdsFileGives) {
  const std::string ids = std::string(GNX_RESOURCES) + "/QuorlanPDA/QuorlanPDA.ids";
  std::vector<rc::Symbol> symbols;
  std::string error;
  ASSERT_TRUE(rc::ReadIds(ReadText(ids), ids, symbols, error)) << error;
  // The comparison is byte for byte, so even a changed line end in the header fails.
  EXPECT_EQ(ReadText(std::string(GNX_SOURCE) + "/app/include/shell/program_ids.h"),
            rc::EmitHeader(symbols, "QuorlanPDA.ids", "qrl"))
      << "build the target gnx_ids after changing QuorlanPDA.ids";
}

}  // namespace
