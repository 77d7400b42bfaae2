// 8-bit conversions of gnxsys::CString: the fixed reading table, the code pages
// read through iconv, and writing Windows-1251.
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "gnxsys/exception.h"
#include "gnxsys/string.h"

namespace gnxsys {
namespace {

// Windows-1251 from 0x80 on; 0x98, unassigned there, reads as U+0098.
constexpr char16_t kHighHalf[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Kept apart from the table because iconv may refuse this byte, so EncodeUnit1251 maps it by hand
// and the byte survives a trip to UTF-16 and back.
constexpr unsigned char kUnassigned1251 = 0x98;
constexpr char kUnmappable = '?';
constexpr char16_t kReplacement = 0xFFFD;
// Passed as sourceLength, this means the source ends at its first zero byte; other lengths are
// taken as given, zero bytes included.
constexpr uint32_t kZeroTerminated = 0xFFFFFFFFu;

// An iconv descriptor owned by one thread and one direction.
class Converter {
 public:
  // iconv_open takes the target first and the source second, and the constructor keeps that order.
  // A failed open is only recorded here, so callers check ok() before using the descriptor.
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  // A copy would close the same descriptor a second time.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }
  // Back to the initial shift state, for a fresh text.
  void Reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

 private:
  iconv_t cd_;
};

// Gives nullptr for a number outside the list, which FromMultiByteToUnicode turns into false. 0
// and 1251 need no name, as the table reads them.
const char* IconvName(CString::TEncoding encoding) {
  switch (encoding) {
    case 1252: return "CP1252";
    case 866: return "CP866";
    case 65001: return "UTF-8";
    default: return nullptr;
  }
}

// Decodes bytes of a code page through iconv; a byte that does not decode becomes
// U+FFFD and decoding goes on after it. False when iconv has no such code page.
bool DecodeWithIconv(const char* name, const char* source, size_t n, std::u16string& out) {
  Converter conv("UTF-16LE", name);
  if (!conv.ok()) return false;
  char* in = const_cast<char*>(source);
  size_t inLeft = n;
  char16_t chunk[256];
  // Each round converts as much as fits into chunk. A full chunk reports E2BIG, which is no
  // failure: the units are appended and the loop goes on from where iconv left in.
  while (inLeft > 0) {
    char* outPtr = reinterpret_cast<char*>(chunk);
    size_t outLeft = sizeof chunk;
    size_t r = iconv(conv.get(), &in, &inLeft, &outPtr, &outLeft);
    out.append(chunk, (sizeof chunk - outLeft) / sizeof(char16_t));
    // EILSEQ is a bad sequence and EINVAL one cut off by the end of the input; both leave in at
    // its first byte. Skipping one byte guarantees progress. UTF-8 input ending in E2 82 thus
    // gives two U+FFFD, one for each byte.
    if (r == static_cast<size_t>(-1) && (errno == EILSEQ || errno == EINVAL)) {
      out.push_back(kReplacement);
      ++in;
      --inLeft;
      conv.Reset();
    } else if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      return false;
    }
  }
  return true;
}

// One unit in Windows-1251 through iconv, or '?' when it has no byte there.
char EncodeUnit1251(Converter& conv, char16_t unit) {
  if (unit < 0x80) return static_cast<char>(unit);
  if (unit == kHighHalf[kUnassigned1251 - 0x80]) return static_cast<char>(kUnassigned1251);
  // Half of a surrogate pair is no character, so it is answered without asking iconv.
  if (unit >= 0xD800 && unit <= 0xDFFF) return kUnmappable;
  // The descriptor reads UTF-16LE, so the low byte goes first: U+0416 becomes 16 04 and comes back
  // as the single byte C6.
  char in[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
  char out[4];
  char* inPtr = in;
  char* outPtr = out;
  size_t inLeft = sizeof in, outLeft = sizeof out;
  size_t r = iconv(conv.get(), &inPtr, &inLeft, &outPtr, &outLeft);
  // Exactly one byte must come out; an error or another length counts as unmappable. The reset
  // keeps a failed unit from affecting the next one on this shared descriptor.
  if (r == static_cast<size_t>(-1) || outLeft != sizeof out - 1) {
    conv.Reset();
    return kUnmappable;
  }
  return out[0];
}

}  // namespace

char16_t CString::ToUnicode(unsigned char byte) {
  return byte < 0x80 ? static_cast<char16_t>(byte) : kHighHalf[byte - 0x80];
}

// Stops at n bytes or at a zero byte, whichever comes first, then writes the terminator. The
// target therefore needs room for n + 1 units.
void CString::ToUnicode(char16_t* target, const char* source, uint32_t n) {
  if (!target || !source) return;
  uint32_t i = 0;
  for (; i < n && source[i]; ++i) target[i] = ToUnicode(static_cast<unsigned char>(source[i]));
  target[i] = 0;
}

bool CString::FromMultiByteToUnicode(char16_t* target, uint32_t& size, const char* source,
                                     uint32_t sourceLength, TEncoding encoding) {
  // size is the capacity in units on entry and the count of units on return. It is zeroed first,
  // so every failure leaves 0 there and, given any room, an empty target.
  const uint32_t capacity = size;
  size = 0;
  if (target && capacity > 0) target[0] = 0;
  if (!source) return false;
  // The terminator is converted along with the text here and counted in size: "abc" gives 4 units
  // and needs a capacity of 5, because another zero is added below.
  size_t n = sourceLength == kZeroTerminated ? std::strlen(source) + 1 : sourceLength;
  std::u16string units;
  if (encoding == 0 || encoding == 1251) {
    units.reserve(n);
    for (size_t i = 0; i < n; ++i) units.push_back(ToUnicode(static_cast<unsigned char>(source[i])));
  } else {
    const char* name = IconvName(encoding);
    if (!name || !DecodeWithIconv(name, source, n, units)) return false;
  }
  // Without a target the call only measures; a buffer then needs one unit more than the size
  // reported.
  if (!target) {
    size = static_cast<uint32_t>(units.size());
    return true;
  }
  if (units.size() >= capacity) return false;  // no room for the terminator
  units.copy(target, units.size());
  target[units.size()] = 0;
  size = static_cast<uint32_t>(units.size());
  return true;
}

uint32_t CString::FromUnicode(char* target, const char16_t* source, uint32_t n) {
  if (!target || !source || n == 0) return 0;
  // Opened on a thread's first call and kept until that thread ends, which saves an iconv_open for
  // each call and needs no lock.
  thread_local Converter conv("CP1251", "UTF-16LE");
  if (!conv.ok()) {
    CException::ShowMessage(u"system.gnx.CSysString.FromUnicode", CException::GetLastError());
    return 0;
  }
  uint32_t out = 0;
  for (uint32_t i = 0; i < n; ++i) {
    char16_t unit = source[i];
    // A surrogate pair is one character: it becomes one '?'.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < n && source[i + 1] >= 0xDC00 && source[i + 1] <= 0xDFFF) ++i;
    // Writes one byte for each unit or pair, so n bytes of room are enough. No terminator is
    // added: the units 0041 D83D DE00 give "A?" and the result 2.
    target[out++] = EncodeUnit1251(conv, unit);
  }
  return out;
}

}  // namespace gnxsys
