// A text shortened to its room: whole when it fits, else its start and an ellipsis
// that together fit, with no blank before the ellipsis.
#include <gtest/gtest.h>

#include <string>

#include "gnxforms/text_fit.h"
#include "platform/gdi.h"

namespace {

int WidthOf(HDC dc, const std::u16string& text) {
  SIZE size{0, 0};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

TEST(TextFitTest, ALongTextEndsInAnEllipsisWithinItsRoom) {
  HDC dc = CreateCompatibleDC(0);
  const std::u16string street = u"Park Street (Old Town)";
  const int whole = WidthOf(dc, street);
  ASSERT_GT(whole, 40);
  EXPECT_EQ(gnx::FitText(dc, street.c_str(), street.size(), whole), street);
  EXPECT_EQ(gnx::FitText(dc, u"", 0, 0), u"");
  for (const int room : {whole - 1, whole / 2, WidthOf(dc, u"Park Street \u2026")}) {
    SCOPED_TRACE(room);
    const std::u16string fitted = gnx::FitText(dc, street.c_str(), street.size(), room);
    ASSERT_GE(fitted.size(), 2u);
    EXPECT_EQ(fitted.back(), u'\u2026');
    EXPECT_LE(WidthOf(dc, fitted), room);
    EXPECT_NE(fitted[fitted.size() - 2], u' ') << "no blank before the ellipsis";
    EXPECT_EQ(street.rfind(fitted.substr(0, fitted.size() - 1), 0), 0u) << "the text's own start";
  }
  EXPECT_EQ(gnx::FitText(dc, street.c_str(), street.size(), 1), u"\u2026");
  DeleteDC(dc);
}

}  // namespace
