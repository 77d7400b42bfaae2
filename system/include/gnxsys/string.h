// CString: the system layer's static UTF-16 text primitives.
//
// Comparison, case mapping, trimming, number parsing and conversion between UTF-16
// and 8-bit text. All texts are zero-terminated char16_t strings; null is accepted
// wherever a contract says so and otherwise reads as the empty text.
//
// Case rule. Case mapping and case-insensitive comparison use one fixed rule, never
// the process locale: every code unit is mapped on its own over Latin (A-Z), Latin-1
// (À-Þ with ÿ/Ÿ; ß and µ stay) and the Cyrillic block U+0400-U+04FF (Ё, Ґ, Є, І, Ї,
// Ў included). Comparing without case folds both units to lower case and then orders
// by code unit. Indexes are stored in that order: the rule must never change.
//
// 8-bit text. Bytes are read with a fixed Windows-1251 table (0x98, unassigned there,
// reads as U+0098), so stored Russian text reads the same everywhere. Writing to
// 8 bits uses Windows-1251 through iconv; a unit it cannot map becomes '?'.
//
// Thread safety: every member is safe to call from any thread.
#pragma once

#include <cstdint>

namespace gnxsys {

class CString {
 public:
  // A code page number: 1251, 1252, 866, 65001 (UTF-8); 0 means the ANSI code page
  // (1251).
  using TEncoding = uint32_t;

  // With caseSensitive plain code-unit order, without it the case rule above.
  // Returns <0, 0 or >0.
  static int Compare(const char16_t* a, const char16_t* b, bool caseSensitive);
  // The same over at most the first n units of each text; n = 0 gives 0.
  static int Compare(const char16_t* a, const char16_t* b, uint32_t n, bool caseSensitive);
  // 8-bit texts compared as their readings through the 1251 table, so the order
  // agrees with the UTF-16 comparison of the same texts.
  static int Compare(const char* a, const char* b, bool caseSensitive);

  // Whether the first n units are equal, case-sensitively. n = 0 gives true; when a
  // text ends within the first n units, the result is whether both end there.
  static bool IsEqual(const char16_t* a, const char16_t* b, uint32_t n);
  static bool IsEqual(const char* a, const char* b, uint32_t n);

  // Case mapping in place by the rule above. Null is allowed.
  static void Upper(char16_t* s);
  static void Lower(char16_t* s);
  // One unit mapped by the same rule (units outside the rule stay).
  static char16_t Upper(char16_t c);
  static char16_t Lower(char16_t c);

  // The reading of one byte through the fixed 1251 table.
  static char16_t ToUnicode(unsigned char byte);
  // Converts bytes until n bytes or a 0 byte and terminates target.
  // REQUIRES: target holds n + 1 units. Nothing happens when either pointer is null.
  static void ToUnicode(char16_t* target, const char* source, uint32_t n);

  // Converts sourceLength bytes (0xFFFFFFFF: up to and including the 0 byte) of the
  // code page into UTF-16. size is the target's capacity in units on entry and the
  // number of units produced on return; a null target only measures. With a target
  // the text is terminated after the units produced, which must leave room for the
  // terminator. Returns false (size 0) for an unknown code page or a target too small.
  // Bytes that do not decode become U+FFFD.
  static bool FromMultiByteToUnicode(char16_t* target, uint32_t& size, const char* source,
                                     uint32_t sourceLength, TEncoding encoding);

  // Converts n units into at most n bytes of Windows-1251; adds no terminator of its
  // own (a terminator among the n units is converted). Returns the bytes written.
  static uint32_t FromUnicode(char* target, const char16_t* source, uint32_t n);

  // Removes blanks, tabs, line feeds, vertical tabs, form feeds and carriage returns
  // from both ends, in place. Null is allowed.
  static void Trim(char16_t* s);

  // Writes s to the debugger output (stderr).
  static void DebugOutput(const char16_t* s);

  // Parses the leading number of s in radix (forced into 2..16): digits, the first
  // ',' or '.' starts the fraction, the first '-' or '+' sets the sign wherever it
  // stands; any other character, or a second separator or sign, ends the scan. No
  // white space is skipped. The integer part wraps in unsigned 64 bits. Null gives 0.
  static double Convert(const char16_t* s, uint32_t radix);
};

}  // namespace gnxsys
