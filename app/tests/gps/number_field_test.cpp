// A field read whole with the blanks a file's line may put beside it: spaces and tabs
// only, so that a control byte, which the grammar's tokenizer takes for a blank, makes
// the field no number instead of vanishing.
#include "gps/number_field.h"

#include <gtest/gtest.h>

#include <string>

namespace qrl {
namespace {

TEST(NumberFieldTest, BlanksBesideANumberAndNothingElse) {
  const struct {
    std::u16string field;
    bool read;
    double value;
  } cases[] = {
      // Spaces and tabs on either side.
      {u"0.47", true, 0.47},
      {u"  -12.5\t", true, -12.5},
      {u"\t+3 ", true, 3},
      // A control byte (octal 024 is 0x14), a line end or a no-break space beside the
      // number or in it; no number between the blanks.
      {u"\0240.47", false, 0},
      {u"0.47\x14", false, 0},
      {u" \x01 0.47", false, 0},
      {u"0.4\0247", false, 0},
      {u"\r0.47", false, 0},
      {u"0.47\n", false, 0},
      {u"\u00A00.47", false, 0},
      {u"0 .47", false, 0},
      {u"", false, 0},
      {u"   ", false, 0},
      {u" - ", false, 0},
  };
  for (const auto& c : cases) {
    double value = -99;
    EXPECT_EQ(ReadNumberBetweenBlanks(c.field.c_str(), static_cast<uint32_t>(c.field.size()), kSignedNumber, value),
              c.read)
        << ::testing::PrintToString(c.field);
    EXPECT_EQ(value, c.read ? c.value : -99) << "unchanged when refused";
  }
  // The form still holds between the blanks.
  double value = 0;
  EXPECT_FALSE(ReadNumberBetweenBlanks(u" -1 ", 4, kUnsignedNumber, value));
  EXPECT_FALSE(ReadNumberBetweenBlanks(nullptr, 0, kSignedNumber, value));
}

}  // namespace
}  // namespace qrl
