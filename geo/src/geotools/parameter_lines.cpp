/*
 * Turns parameter text and XML element nodes into calls of the actions that a caller lists by
 * name. For text, ReadBlock strips each piece with LineOf and gives it to the first matching key,
 * and NumberKey builds the keys that only carry a number. For XML, ReadChildren walks the nodes
 * through ForEachChild, asks each for its name with Text and picks the action by that. Both paths
 * use Guarded to confine an error to one item, and nothing is kept between calls.
 */
#include "geotools/parameter_lines.h"

#include "gnx/ptr_array.h"
#include "gnxgraphics/coord.h"
#include "gnxsys/exception.h"
#include "gnxsys/string.h"
#include "gnxsys/text_file.h"

namespace gnx::params {

CString LineOf(const char* buffer) {
  CString line(buffer);
  uint32_t length = line.GetLength();
  if (length && line.GetBuffer()[length - 1] == u'\n') --length;
  // The line feed has to go first, since the CR stands before it: "ab\r\n" shrinks from 4
  // characters to 3 and then to 2.
  if (length && line.GetBuffer()[length - 1] == u'\r') --length;
  return length == line.GetLength() ? line : line.Mid(0, length);
}

bool Begins(const CString& line, const char16_t* keyword) {
  return gnxsys::CString::IsEqual(line.GetBuffer(), keyword, CString::GetLength(keyword));
}

void Guarded(const std::function<void()>& action) {
  try {
    action();
  } catch (const gnxsys::CException&) {
  }
}

void ReadBlock(gnxsys::CTextFile& file, std::initializer_list<TKey> keys, bool guarded) {
  char buffer[kLineBuffer];
  while (file.ReadString(buffer, kLineBuffer)) {
    const CString line = LineOf(buffer);
    // Keys are tried in the order given and matched by beginning, so a keyword that begins another
    // one must be listed after the longer one.
    for (const TKey& key : keys) {
      if (!Begins(line, key.keyword)) continue;
      // An action that raises an error under the guard leaves this false, so reading goes on with
      // the next line.
      bool end = false;
      if (guarded)
        Guarded([&] { end = key.apply(line); });
      else
        end = key.apply(line);
      if (end) return;
      break;
    }
  }
}

int32_t Number(const char16_t* text) { return TruncToLong(CString::Convert(text, 10)); }

int32_t NumberAt(const CString& line, uint32_t at) {
  return at > line.GetLength() ? 0 : Number(line.GetBuffer() + at);
}

// The position and the setter are captured by value because the key outlives this call. The
// keyword is only a pointer and must stay valid as long as the key.
TKey NumberKey(const char16_t* keyword, uint32_t at, std::function<void(int32_t)> set) {
  return TKey{keyword, [at, set](const CString& line) {
                set(NumberAt(line, at));
                // A value line never ends its block.
                return false;
              }};
}

CString QuotedAt(const CString& line, uint32_t at) {
  // This also keeps the length below from wrapping under zero. For Name='ab' with at 6 the length
  // is 9, so 9 - 6 - 1 = 2 characters are taken.
  if (line.GetLength() <= at + 1) return CString();
  return line.Mid(at, line.GetLength() - at - 1);
}

void Write(gnxsys::CTextFile& file, const CString& text) {
  const char* bytes = text.GetBufferAnsi();
  // The bytes are converted back and compared with the text, which shows whether a character was
  // lost. The note does not stop the writing.
  if (!CString(bytes).IsEqual(text, true)) {
    CString note(u"A character of \"");
    note.Append(text);
    note.Append(u"\" has no byte in the parameter file's code page; written as '?'.\n");
    gnxsys::CException::Debug(note.GetBuffer());
  }
  file.WriteString(bytes);
}

CString Escaped(const CString& text, bool inAttribute) {
  CString out;
  // Each source character is looked at once, so the ampersand of an entity just written is not
  // escaped again.
  for (uint32_t i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text.GetBuffer()[i];
    if (c == u'&')
      out.Append(u"&amp;");
    else if (c == u'<')
      out.Append(u"&lt;");
    else if (c == u'\'' && inAttribute)
      out.Append(u"&apos;");
    else
      out.Append(c);
  }
  return out;
}

// Message parameters are 64-bit integers, so pointers travel as numbers and what they point to
// must live until the message returns.
int64_t Param(const void* p) { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(p)); }

// A null node answers false.
bool Attribute(CAnyObject* node, CAnyObject* sender, const char16_t* name, CString& value) {
  return node && node->RunMessage(u"GetAttributeValue", sender, nullptr, Param(name), Param(&value));
}

CString Text(CAnyObject* node, CAnyObject* sender, const char16_t* message) {
  CString value;
  if (node) node->RunMessage(message, sender, nullptr, Param(&value));
  return value;
}

void ForEachChild(CAnyObject* node, CAnyObject* sender, const std::function<void(CAnyObject* child)>& each) {
  if (!node) return;
  CAnyPtrArray nodes;
  node->RunMessage(u"GetChildren", sender, nullptr, Param(&nodes));
  // Entries that give no object are passed over, so the callback never gets null.
  for (uint32_t i = 0; i < nodes.GetCount(); ++i)
    if (CAnyObject* child = nodes.DoGetInstance(i)) each(child);
}

void ReadChildren(CAnyObject* node, CAnyObject* sender, std::initializer_list<TChild> children, bool guarded) {
  ForEachChild(node, sender, [&](CAnyObject* child) {
    // The name is asked for inside the guarded part, so an error from that message also costs only
    // this child.
    auto handle = [&] {
      const CString name = Text(child, sender, u"GetName");
      for (const TChild& c : children) {
        if (!name.IsEqual(c.name, true)) continue;
        c.apply(child);
        break;
      }
    };
    if (guarded)
      Guarded(handle);
    else
      handle();
  });
}

}  // namespace gnx::params
