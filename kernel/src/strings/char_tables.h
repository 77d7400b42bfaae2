// The character classes and case maps every string operation reads: one class byte and
// an upper-case and a lower-case unit for each of the 65,536 code units, and the
// default delimiters of the token search. Built once, on first use, from the system
// layer's case rule; read-only afterwards.
#pragma once

#include <cstdint>

namespace gnx::char_tables {

constexpr uint8_t kNormal = 0;
constexpr uint8_t kSymbol = 1;
constexpr uint8_t kWhitespace = 2;

uint8_t ClassOf(char16_t unit);
char16_t UpperOf(char16_t unit);
char16_t LowerOf(char16_t unit);
// Space, carriage return, line feed, tab.
const char16_t* DefaultDelimiters();

}  // namespace gnx::char_tables
