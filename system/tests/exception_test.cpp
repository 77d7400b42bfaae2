#include "gnxsys/exception.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CException, TextIsCutTo511Units) {
  std::u16string long_text(600, u'x'), exact(511, u'y');
  EXPECT_EQ(std::u16string(gnxsys::CException(1016, long_text.c_str()).GetText()), long_text.substr(0, 511));
  EXPECT_EQ(std::u16string(gnxsys::CException(1016, exact.c_str()).GetText()), exact);
}

TEST(CException, RaiseThrowsTheFatalCode) {
  try {
    gnxsys::CException::Raise();
    FAIL();
  } catch (const gnxsys::CException& e) {
    EXPECT_EQ(e.GetCode(), 4095);
  }
}

}  // namespace
