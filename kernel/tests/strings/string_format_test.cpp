/*
 * Fixes the output of the CString formatters: the printf-like directives, the number formatter
 * that takes radix, width and fraction, and the error for a bad directive. Hand-written results
 * cover the directives with rules of their own. Integers and texts are also compared with snprintf
 * over a grid of formats and values, leaving out the combinations where the two differ. FormatV
 * appends to its target, so the last test also looks at what remains there after it raises.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "gnx/string.h"
#include "gnxsys/exception.h"
#include "object_fixture.h"
#include "platform/utf16.h"
#include "gnx/testing/sink_capture.h"

namespace gnx {
namespace {

using FormatTest = testing::KernelTest;

// Converts by length, so units after an embedded zero would appear in the comparison.
std::string U8(const CString& s) { return platform::ToUtf8(s.GetBuffer(), s.GetLength()); }

TEST_F(FormatTest, FiguresOfTheDirectiveLanguage) {
  struct Case {
    CString got;
    const char* want;
  };
  // 2 to the power 40 does not fit in 32 bits, so an argument read too narrowly would lose it.
  const int64_t big = int64_t(1) << 40;
  Case cases[] = {
      {CString::Format(u"%d|%5d|%-5d|%05d", 42, 42, 42, 42), "42|   42|42   |00042"},
      {CString::Format(u"%+d|% d|%+05d|%05d", 7, 7, 7, -42), "+7| 7|+0007|-0042"},
      {CString::Format(u"%-3d|%.3d|%.3d|%.3d", 12345, 7, 12345, -5), "12345|007|12345|-05"},
      {CString::Format(u"%^d|%^d|%^d", 1234567, -123456, 123), "1 234 567|-123 456|123"},
      {CString::Format(u"%u|%+5u|%I64u|%I64d", -1, 12, int64_t(-5), big),
       "4294967295|   12|5|1099511627776"},
      {CString::Format(u"%I64d|%I64d", std::numeric_limits<int64_t>::min(),
                       int64_t(9007199254740993)),
       "-9223372036854775808|9007199254740993"},
      {CString::Format(u"%hd|%hu|%ld", 70000, -1, 5), "4464|65535|5"},
      {CString::Format(u"%x|%#x|%#06x|%o|%#o|%X", 255, 255, 255, 8, 8, 0xabc), "FF|0xFF|0x00FF|10|010|ABC"},
      {CString::Format(u"%c|%3c|%-3c|%C", 65, 65, 65, 0x416), "A|  A|A  |Ж"},
      {CString::Format(u"%s|%S|%.2s|%5S|%s", "abc", u"abc", "abc", u"abc", static_cast<const char*>(nullptr)),
       "abc|abc|ab|  abc|"},
      {CString::Format(u"%f|%.0f|%.2f|%08.2f|%+08.2f|%e", 1.5, 2.5, 2.999, 3.14159, 3.14159, 1.5),
       "1.500000|3|3.00|00003.14|+0003.14|1.500000"},
      {CString::Format(u"%.2f|%.1f|%.0f|%#.0f|%-6.1f|%.2f", 0.125, -0.05, 9.5, 1.0, 2.25, -1.999),
       "0.13|-0.1|10|1.|2.3   |-2.00"},
      {CString::Format(u"%*d|%.*f", 5, 42, 2, 3.14159), "   42|3.14"},
      {CString::Format(u"%n|%p|%s", nullptr, nullptr, "after"), "????|????|after"},
      {CString::Format(u"100%%"), "100%"},
      {CString::Format("%s=%d", "\xC6", 3), "Ж=3"},
      {CString::Format(u"%c", 0xE9), "й"},
      {CString::Format(u"%f|%f|%f", NAN, INFINITY, -INFINITY), "NaN|Inf|-Inf"},
  };
  for (Case& c : cases) EXPECT_EQ(U8(c.got), c.want);
  // A width taken from the argument list below 0, and digits beyond 16 bits, are held
  // to 0 and 32,767.
  EXPECT_EQ(U8(CString::Format(u"%*d|%.*d", -4, 1, -3, 1)), "1|1");
  EXPECT_EQ(CString::Format(u"%99999d", 1).GetLength(), 32767u);
  // The cast selects the wide overload; a null format gives an empty string instead of raising.
  EXPECT_TRUE(CString::Format(static_cast<const char16_t*>(nullptr)).IsEmpty());
}

// Where glibc's printf agrees with this formatter, its output is the reference.
TEST_F(FormatTest, IntegersAndTextsAgreeWithPrintf) {
  // Not here: precision of negative numbers ("%.3d" of -5 is "-05", the sign counts)
  // and "%#o" of 0 ("00"), where this formatter has its own rule.
  const char* formats[] = {"%d", "%5d", "%-5d", "%05d", "%+d", "% d", "%+05d", "%- 6d|",
                           "%u", "%7u", "%-7u|", "%07u", "%o", "%8o", "%08o", "%-8o|",
                           "%X", "%8X", "%-8X|", "%08X"};
  // The smallest int is written as a subtraction because 2147483648 alone does not fit in an int.
  const int values[] = {0, 7, -7, 42, -42, 255, 12345, -123456, 2147483647, -2147483647 - 1};
  for (const char* f : formats) {
    // Negative values go to the unsigned directives too and are read as 32-bit patterns: -7 under
    // "%u" is 4294967289.
    for (int v : values) {
      char want[64];
      std::snprintf(want, sizeof want, f, v);
      EXPECT_EQ(U8(CString::Format(f, v)), want) << f << " " << v;
    }
  }
  const char* texts[] = {"", "a", "abc", "hello world"};
  // Precision cuts the text before width pads it: "%8.3s" of "hello world" is five blanks and
  // "hel".
  const char* textFormats[] = {"%s", "%5s", "%-5s|", "%.2s", "%8.3s", "%-8.3s|"};
  for (const char* f : textFormats) {
    for (const char* t : texts) {
      char want[64];
      std::snprintf(want, sizeof want, f, t);
      EXPECT_EQ(U8(CString::Format(f, t)), want) << f << " " << t;
    }
  }
}

TEST_F(FormatTest, NumberFormatter) {
  struct Case {
    double value;
    uint32_t radix, width, fraction;
    bool group;
    const char* want;
  };
  // Width covers the part before the point: 3.25 with width 6 gets five blanks, then "3.25".
  // Fraction is an upper limit, so 0.1 with 5 digits stays "0.1", and further digits are dropped,
  // which turns -0.25 into "-0". A radix out of range is moved to the nearest limit: 1 acts as 2
  // and 99 as 16.
  const Case cases[] = {
      {255, 16, 0, 0, false, "FF"},          {1234567, 10, 0, 0, true, "1 234 567"},
      {3.25, 10, 6, 2, false, "     3.25"},  {0.1, 10, 0, 5, false, "0.1"},
      {-7.9, 10, 0, 0, false, "-7"},         {-0.25, 10, 0, 0, false, "-0"},
      {5, 1, 0, 0, false, "101"},            {255, 99, 0, 0, false, "FF"},
      {0, 10, 0, 0, false, "0"},             {123, 10, 0, 0, true, "123"},
      {1e20, 10, 0, 0, false, "100000000000000000000"},
      {18446744073709551616.0, 16, 0, 0, false, "10000000000000000"},
      {NAN, 10, 0, 0, false, "NaN"},         {-INFINITY, 10, 0, 0, false, "-Inf"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(U8(CString::Format(c.value, c.radix, c.width, c.fraction, c.group)), c.want) << c.want;
}

TEST_F(FormatTest, BadDirectiveRaisesAfterTheTextBeforeIt) {
  testing::SinkCapture sink;
  // Text already in the target shows that formatting appends to it.
  CString target(u"x:");
  // FormatV needs a va_list, which only a variadic function can make. The catch is there so that
  // va_end runs on the raising path as well, before the exception goes on.
  auto run = [&](const char16_t* f, ...) {
    va_list args;
    va_start(args, f);
    try {
      CString::FormatV(target, f, args);
    } catch (...) {
      va_end(args);
      throw;
    }
    va_end(args);
  };
  EXPECT_THROW(run(u"100%y"), gnxsys::CException);
  // What came before the bad directive stays in the target, while the logged message quotes the
  // whole format.
  EXPECT_EQ(U8(target), "x:100");
  EXPECT_EQ(sink.Output(), testing::SinkCapture::LogLine("internal.gnx.CString.FormatV.bad_parameter",
                                                         "Parameter '100%y' is incorrect"));
  EXPECT_THROW(CString::Format(u"%"), gnxsys::CException);
  // A percent sign is written "%%"; with a width in between it is a bad directive.
  EXPECT_THROW(CString::Format(u"%5%"), gnxsys::CException);
}

}  // namespace
}  // namespace gnx
