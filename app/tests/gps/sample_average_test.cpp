// The three-sample averagers in both forms.
#include "gps/sample_average.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gnx/testing/heap_fixture.h"

namespace qrl {
namespace {

class SampleAverageTest : public gnx::testing::HeapTest {};

TEST_F(SampleAverageTest, WholeNumbersTruncateTowardZero) {
  struct {
    std::vector<int32_t> m_Samples;
    std::vector<int32_t> m_Values;  // after each Add
    int32_t m_Estimate;
  } const cases[] = {
      {{10, 20, 30, 40}, {10, 12, 16, 23}, 26},  // 40 replaces 10: mean 30
      {{-3, -4}, {-3, -3}, -3},                  // mean -3 (not -4), value (-3 - 3) / 2
      {{7}, {7}, 7},                             // one sample: the estimate is the value
      {{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}, {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}, INT32_MAX},
      {{5, 5, 5, -25, 5}, {5, 5, 5, 0, -2}, -3},  // the ring drops the oldest in turn
  };
  for (const auto& c : cases) {
    CSampleAverage<int32_t> average(3);
    for (size_t i = 0; i < c.m_Samples.size(); ++i) {
      EXPECT_EQ(average.Add(c.m_Samples[i]), c.m_Values[i]) << "sample " << i;
      EXPECT_EQ(average.GetValue(), c.m_Values[i]);
    }
    EXPECT_EQ(average.GetEstimate(), c.m_Estimate);
  }
}

// A sample replaced gives what adding its replacement in its place would have given,
// wherever the ring stands: empty, filling, just full, wrapped.
TEST_F(SampleAverageTest, AReplacedSampleIsAsIfItsReplacementHadComeInstead) {
  const std::vector<int32_t> samples = {10, 20, 30, 40, -25, 5, 7};
  for (size_t n = 0; n <= samples.size(); ++n) {
    SCOPED_TRACE(testing::Message() << n << " samples before");
    CSampleAverage<int32_t> replaced(3), straight(3);
    for (size_t i = 0; i < n; ++i) {
      replaced.Add(samples[i]);
      straight.Add(samples[i]);
    }
    if (n > 0) replaced.Add(1000);
    replaced.ReplaceLast(-60);
    replaced.ReplaceLast(3);  // told a third time
    straight.Add(3);
    EXPECT_EQ(replaced.GetValue(), straight.GetValue());
    EXPECT_EQ(replaced.GetEstimate(), straight.GetEstimate());
    EXPECT_EQ(replaced.Add(11), straight.Add(11));
  }
}

TEST_F(SampleAverageTest, ResetStartsAfresh) {
  CSampleAverage<int32_t> whole(3);
  whole.Add(100);
  whole.Add(200);
  whole.Reset();
  EXPECT_EQ(whole.GetValue(), 0);
  EXPECT_EQ(whole.Add(9), 9);
  EXPECT_EQ(whole.GetEstimate(), 9);

  CSampleAverage<double> real(3);
  EXPECT_DOUBLE_EQ(real.Add(10), 10);
  EXPECT_DOUBLE_EQ(real.Add(15), 11.25);  // mean 12.5
  EXPECT_DOUBLE_EQ(real.Add(-4), 9.125);  // mean 7
  EXPECT_DOUBLE_EQ(real.Add(4), 7.0625);  // 4 replaces 10: mean 5
  real.Reset();
  EXPECT_DOUBLE_EQ(real.Add(-2.5), -2.5);
}

}  // namespace
}  // namespace qrl
