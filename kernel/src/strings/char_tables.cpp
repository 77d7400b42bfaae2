#include "strings/char_tables.h"

#include "gnxsys/string.h"

namespace gnx::char_tables {
namespace {

constexpr uint32_t kUnits = 65536;

struct TTables {
  uint8_t classes[kUnits];
  char16_t upper[kUnits];
  char16_t lower[kUnits];

  TTables() {
    for (uint32_t u = 0; u < kUnits; ++u) {
      auto c = static_cast<char16_t>(u);
      classes[u] = Classify(c);
      upper[u] = u ? gnxsys::CString::Upper(c) : 0;
      lower[u] = u ? gnxsys::CString::Lower(c) : 0;
    }
  }

  static uint8_t Classify(char16_t c) {
    if (c <= 0x1A || c == 0x20) return kWhitespace;
    bool punctuation = (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) ||
                       (c >= 0x5B && c <= 0x5E) || c == 0x60 || (c >= 0x7B && c <= 0x7E);
    return punctuation ? kSymbol : kNormal;
  }
};

// Built on first use (a function-local static is thread-safe to initialise), so no
// string operation depends on start-up order.
const TTables& Tables() {
  static const TTables* tables = new TTables;  // never freed: strings may outlive statics
  return *tables;
}

}  // namespace

uint8_t ClassOf(char16_t unit) { return Tables().classes[unit]; }
char16_t UpperOf(char16_t unit) { return Tables().upper[unit]; }
char16_t LowerOf(char16_t unit) { return Tables().lower[unit]; }
const char16_t* DefaultDelimiters() { return u" \r\n\t"; }

}  // namespace gnx::char_tables
