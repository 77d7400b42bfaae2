// The resource compiler: a module's resource script in, its resource blob out.
//
// Script (UTF-8, one statement per line, "#" starts a comment outside quotes):
//   STRINGTABLE [<language>]         a block of strings, up to END; language ru, uk,
//     101 "Открыть;Відкрити;Open"    en, neutral (default) or a number (0x419). Id
//   END                              and text; \" \\ \n \r \t \uXXXX escapes
//   BITMAP  <name> "file.bmp|.png" [8|24|32]   a packed DIB; by default 24 bits per
//                                    pixel when opaque, else 32; 8: a colour table of
//                                    the colours used, in order of first use
//   ICON    <name> "file.png" ...    a group icon and its images (up to 8 sizes)
//   CURSOR  <name> "file.png" x y    a group cursor, its image and hot spot
//   DATA    <type> <name> "file"     the file's bytes under any type
//   DIALOG  <name> x y cx cy <style> [<exstyle>]     a dialog template (type 5), in
//     FONT 8 "Tahoma"                dialog units; FONT exactly when style has
//     CAPTION "text"                 DS_SETFONT (0x40); CAPTION, CLASS, MENU optional
//     CLASS <name>
//     MENU <name>
//     ITEM <id> <class> x y cx cy <style> "text" [<exstyle>]   class: button, edit,
//   END                              static, listbox, scrollbar, combobox or a quoted
//                                    name ("SysTreeView32"); id -1 is 0xFFFF
//   MENU <name>                      a menu (type 4)
//     POPUP "&File"                  pop-ups nest, each up to its END
//       ITEM <id> "text" [GRAYED INACTIVE CHECKED MENUBREAK MENUBARBREAK]
//       SEPARATOR
//     END
//   END
//   MENUBAR <name> <menu>            the shell's menu-bar data (type 10)
//     BUTTON <image> <command> <state> <style> <string> <sub-menu>
//   END
//   TOOLBAR <name> <width> <height>  a tool-bar resource (type 241)
//     BUTTON <id>
//     SEPARATOR
//   END
//   IDS "file.ids"                   names for numbers: lines <name> <number>, "#"
//                                    comments; the name is k and a capital (kCmdMenu)
// <name> and <type> are a number 0-65535, a bare word (OBM_DNARROW) or a quoted text.
// A name of an IDS file stands for its number wherever it is written, in any order to
// the IDS line; a bare word shaped like one that no IDS file names is an error.
// Other numbers are decimal or 0x hex, styles up to 0xFFFFFFFF, positions signed 16-bit.
// The stored layouts are given at each statement's code in compiler.cpp. Paths are
// relative to the script's folder. Errors name the file and the line; the same input
// always gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rc {

// 32-bit pixels 0xAARRGGBB, top row first.
struct Image {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// The bytes of a file (a device such as /dev/null reads too). False with error
// "cannot read <path>" (and why, for a folder or a failed read) otherwise; never throws.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// Reads a BMP or PNG file (by its first bytes). False with error set otherwise.
bool ReadImageFile(const std::string& path, Image& image, std::string& error);

// The packed DIB of image: 24 bits per pixel when it is opaque, else 32.
std::vector<uint8_t> PackedDib(const Image& image);
// The 8-bit form with a colour table of the colours used, in order of first use (top
// row first). False when the picture has transparency or more than 256 colours.
bool PalettedDib(const Image& image, std::vector<uint8_t>& out);
// The icon form: 32-bit picture with doubled height and a 1-bit AND mask (alpha < 128).
std::vector<uint8_t> IconDib(const Image& image);

struct Output {
  std::vector<uint8_t> blob;
  std::vector<std::string> inputs;  // the files the script read, for the build's depfile
};

// Compiles script text read from path. False with error "path:line: message".
bool Compile(const std::string& text, const std::string& path, Output& out, std::string& error);

// One line of an ids file: a symbol, or (name empty) a comment or blank line. comment
// is the text after "#", without it.
struct Symbol {
  std::string name;
  uint16_t value = 0;
  std::string comment;
};

// The lines of an ids file read from path. False with error "path:line: message".
bool ReadIds(const std::string& text, const std::string& path, std::vector<Symbol>& symbols, std::string& error);

// The C++ header of constants of an ids file, in namespace name_space, with its
// comments; source_name is the file's name.
std::string EmitHeader(const std::vector<Symbol>& symbols, const std::string& source_name,
                       const std::string& name_space);

// The C source that links blob into a module and registers it at load.
std::string EmitC(const std::vector<uint8_t>& blob, const std::string& source_name);

}  // namespace rc
