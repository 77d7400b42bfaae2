// CLanguageEvent: the handler of the words that one grammar rule matches. While a
// statement is matched the grammar engine asks OnCheck to accept each word (and to
// classify it); once the statement has matched, the language hands every word bound to
// the handler to OnExecute, then to OnTerminate. Highlighting reports ranges of the
// text to OnHighlight.
//
// The text handed to a handler is the word's text; a string word's opening delimiter
// is not part of it. A handler is not a kernel object: the language and the grammar
// keep plain pointers to it, so it must outlive the language's grammar.
#pragma once

#include <cstdint>

#include "gnx/event.h"

namespace gnx {

class CQuery;

class CLanguageEvent : public CAnyEvent {
 public:
  // How a word is shown and marked; kept in 8 bits in each word.
  enum TStyle : int32_t {
    StyleNormal = 0,
    StyleKeyword = 1,
    StyleString = 4,
    StyleSymbol = 6,
    StyleDelimiter = 7,
    StyleComment = 8,
    // Set by OnCheck to flag a word as wrong while still accepting it.
    StyleError = 10,
  };

  CLanguageEvent() = default;
  virtual ~CLanguageEvent() = default;

  // Acts on a matched word; false ends the pass. The default answers true.
  virtual bool OnExecute(CQuery* query, const char16_t* text);
  // The second pass over the matched words; false ends the pass. Default true.
  virtual bool OnTerminate(CQuery* query, const char16_t* text);
  // Accepts (true) or refuses the word while matching; may change its style. The
  // default accepts and leaves the style alone.
  virtual bool OnCheck(CQuery* query, const char16_t* text, TStyle& style);
  // One highlighted range [start, end) of the text. The default does nothing.
  virtual void OnHighlight(CQuery* query, int32_t start, int32_t end, TStyle style);
};

}  // namespace gnx
