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

// Rows of one name told apart by a part in brackets keep that part whole: the name
// before it is shortened, down to one letter; in less room, or without such a part,
// the text is shortened as any other.
TEST(TextFitTest, ABracketedEndStaysWholeWhileTheNameBeforeItIsShortened) {
  HDC dc = CreateCompatibleDC(0);
  const std::u16string street = u"Mill Street (Old Town)", end = u" (Old Town)";
  const int whole = WidthOf(dc, street), least = WidthOf(dc, u"M\u2026" + end);
  const struct {
    const char16_t* text;
    int room;
    bool keepsEnd;
  } rows[] = {
      {street.c_str(), whole - 1, true},
      {street.c_str(), WidthOf(dc, u"Mill St" + end), true},
      {street.c_str(), least, true},
      {street.c_str(), least - 1, false},
      {u"Mill Street (Old Town", whole / 2, false},  // no closing bracket
      {u"(Old Town)", WidthOf(dc, u"(Old"), false},  // nothing before the brackets
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.room);
    const std::u16string text = r.text;
    const std::u16string fitted = gnx::FitTextKeepingBracketedEnd(dc, text.c_str(), text.size(), r.room);
    EXPECT_LE(WidthOf(dc, fitted), r.room);
    if (r.keepsEnd) {
      ASSERT_GT(fitted.size(), end.size() + 1);
      EXPECT_EQ(fitted.substr(fitted.size() - end.size()), end);
      const std::u16string start = fitted.substr(0, fitted.size() - end.size());
      EXPECT_EQ(start.back(), u'\u2026');
      EXPECT_EQ(text.rfind(start.substr(0, start.size() - 1), 0), 0u) << "the name's own start";
    } else {
      EXPECT_EQ(fitted, gnx::FitText(dc, text.c_str(), text.size(), r.room));
    }
  }
  EXPECT_EQ(gnx::FitTextKeepingBracketedEnd(dc, street.c_str(), street.size(), whole), street);
  DeleteDC(dc);
}

}  // namespace
