// The pieces the readers and writers of the layer parameter files share: lines read in
// pieces of at most 255 bytes and matched by keyword, numbers as the files carry them,
// quoted values, XML escapes, and the named messages spoken to the XML element nodes.
//
// Text lines are compared with a block's keywords case-sensitively by their beginning;
// the first keyword that matches decides. A reader may guard each line: an error
// raised while a line (or an element) is handled then abandons only that line.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>

#include "gnx/object.h"
#include "gnx/string.h"

namespace gnxsys {
class CTextFile;
}  // namespace gnxsys

namespace gnx::params {

// A line longer than 255 bytes arrives in pieces.
constexpr uint32_t kLineBuffer = 256;

// A keyword of a block and what its line does; an action answering true ends the block.
struct TKey {
  const char16_t* keyword;
  std::function<bool(const CString& line)> apply;
};

// The line without its line feed and the CR that desktop editors leave before it.
CString LineOf(const char* buffer);
// Whether line begins with keyword (case counts).
bool Begins(const CString& line, const char16_t* keyword);
// Reads lines to the end line of the block (an action answering true) or the file.
// With guarded, an error raised by an action abandons that line only.
void ReadBlock(gnxsys::CTextFile& file, std::initializer_list<TKey> keys, bool guarded = false);
// Runs action; an error it raises (gnxsys::CException) is swallowed.
void Guarded(const std::function<void()>& action);

// A number as the files carry it: the leading number of text, cut toward zero and held
// at the 32-bit limits.
int32_t Number(const char16_t* text);
// The number from position at of the line on; 0 when the line ends before it.
int32_t NumberAt(const CString& line, uint32_t at);
// The keyword's value line: set gets the number from position at on.
TKey NumberKey(const char16_t* keyword, uint32_t at, std::function<void(int32_t)> set);
// The characters from position at up to the last one (the closing apostrophe); empty
// when the line is shorter.
CString QuotedAt(const CString& line, uint32_t at);

// Writes the text in the files' 8-bit code page. A character without a byte there is
// written as '?', with a line on the debug output.
void Write(gnxsys::CTextFile& file, const CString& text);
// text with '&' and '<' written as entity references, and with inAttribute the
// apostrophe too (the writers quote attributes with apostrophes).
CString Escaped(const CString& text, bool inAttribute);

// --- the element nodes' messages (sender: the reading object) ---
int64_t Param(const void* p);
// The attribute's value; false when the node has none.
bool Attribute(CAnyObject* node, CAnyObject* sender, const char16_t* name, CString& value);
// The text a "GetName" or "GetValue" message gives.
CString Text(CAnyObject* node, CAnyObject* sender, const char16_t* message);

// What a child element does, by its exact name.
struct TChild {
  const char16_t* name;
  std::function<void(CAnyObject* child)> apply;
};
// Walks the children of node in order; children of other names are skipped. With
// guarded, an error raised while one child is handled abandons that child only.
void ReadChildren(CAnyObject* node, CAnyObject* sender, std::initializer_list<TChild> children,
                  bool guarded = false);
// Calls each(child) for every child of node in order.
void ForEachChild(CAnyObject* node, CAnyObject* sender, const std::function<void(CAnyObject* child)>& each);

}  // namespace gnx::params
