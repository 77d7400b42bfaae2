/*
 * Checks how a cartridge finds a property by name: GetProperty and SetProperty ask GetPropertyName
 * for index 0, 1, 2 and onwards, then use the matching index to reach the value. CNamedCartridge
 * overrides the name and value calls and logs the indexes it gets for names and writes, so a test
 * can see where a search stopped and what it changed. CTestCartridgeProbe keeps the base answers
 * and reports on two further base calls.
 */
#include "gnx/cartridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object_fixture.h"

namespace gnx {
namespace {

using CartridgeTest = testing::KernelTest;

// Answers the names of a table (then empty, or a generated name for every index when
// endless) and records which indexes were asked.
class CNamedCartridge : public CAnyCartridge {
 public:
  explicit CNamedCartridge(std::vector<std::u16string> names, bool endless = false)
      : m_Names(std::move(names)), m_Endless(endless) {}

  CString GetPropertyName(int32_t index) override {
    // Logged before the range checks, so an index that gets no name is counted too.
    m_Asked.push_back(index);
    if (index >= 0 && static_cast<size_t>(index) < m_Names.size()) return CString(m_Names[index].c_str());
    // Names run P0 to P9 and start over at index 10; none is empty, so only the lookup's own limit
    // can end a search.
    if (m_Endless) return CString((u"P" + std::u16string(1, static_cast<char16_t>(u'0' + index % 10))).c_str());
    return CString();
  }
  CAnyDomain* GetPropertyValue(int32_t index) override {
    // Two values exist however many names were given; an index outside 0 and 1 gives null.
    return index >= 0 && index < 2 ? &m_Values[index] : nullptr;
  }
  void SetPropertyValue(int32_t index, CAnyDomain* value) override {
    // A write outside the range changes no value but still shows in the log.
    m_SetIndexes.push_back(index);
    if (index >= 0 && index < 2) m_Values[index].SetValue(value);
  }

  std::vector<std::u16string> m_Names;
  bool m_Endless;
  // Both logs grow across calls, so a test clears them before it counts a second lookup.
  std::vector<int32_t> m_Asked, m_SetIndexes;
  CString m_Values[2];
};

class CTestCartridgeProbe : public CAnyCartridge {
 public:
  bool Statistics() {
    CString a, b;
    double v = 7;
    // True if the call claims a result or changes v from 7, so one check covers both.
    return DoGetStatistics(0, a, b, v) || v != 7;
  }
  bool Exceptions() {
    CString a, b;
    return DoGetExceptions(0, a, b);
  }
};

TEST_F(CartridgeTest, BaseCartridgeDescribesNoProperty) {
  CTestCartridgeProbe base;
  EXPECT_EQ(base.GetProperty(CString(u"anything")), nullptr);
  CString value(u"v");
  EXPECT_FALSE(base.SetProperty(CString(u"anything"), &value));
  EXPECT_TRUE(base.GetPropertyName(0).IsEmpty());
  EXPECT_TRUE(base.GetPropertyDescription(0).IsEmpty());
  EXPECT_TRUE(base.GetPropertyEnum(0).IsEmpty());
  EXPECT_TRUE(base.GetPropertyReadOnly(0));
  EXPECT_EQ(base.GetPropertyValue(0), nullptr);
  base.SetPropertyValue(0, &value);  // ignored
  base.SaveState(nullptr);
  base.LoadState(nullptr);
  EXPECT_FALSE(base.Statistics());
  EXPECT_FALSE(base.Exceptions());
}

TEST_F(CartridgeTest, LookupIgnoresCaseAndReachesTheMostDerivedValue) {
  CNamedCartridge c({u"FileName", u"Mode"});
  c.m_Values[0] = u"/a/b";
  CAnyDomain* found = c.GetProperty(CString(u"filename"));
  // The same address, so the lookup hands out the stored value and not a copy.
  EXPECT_EQ(found, &c.m_Values[0]);

  CString mode(u"rw");
  EXPECT_TRUE(c.SetProperty(CString(u"MODE"), &mode));
  EXPECT_EQ(c.m_SetIndexes, std::vector<int32_t>{1});
  EXPECT_TRUE(c.m_Values[1].IsEqual(u"rw", true));
  EXPECT_TRUE(mode.IsEqual(u"rw", true));  // the caller keeps its value

  EXPECT_EQ(c.GetProperty(CString(u"FileNam")), nullptr);  // whole names only
  // Index 2 answers an empty name here; an empty request must not match that end mark.
  EXPECT_EQ(c.GetProperty(CString()), nullptr);
}

TEST_F(CartridgeTest, FirstEmptyNameEndsTheSearch) {
  CNamedCartridge c({u"A", u"", u"B"});
  CString v(u"x");
  EXPECT_EQ(c.GetProperty(CString(u"B")), nullptr);
  // B sits at index 2, which is not asked once index 1 has answered empty.
  EXPECT_EQ(c.m_Asked, (std::vector<int32_t>{0, 1}));
  c.m_Asked.clear();
  EXPECT_FALSE(c.SetProperty(CString(u"B"), &v));
  EXPECT_EQ(c.m_Asked, (std::vector<int32_t>{0, 1}));
  EXPECT_TRUE(c.m_SetIndexes.empty());
}

TEST_F(CartridgeTest, LookupStopsAfterAThousandNamedIndexes) {
  CNamedCartridge c({}, /*endless=*/true);
  CString v(u"x");
  EXPECT_FALSE(c.SetProperty(CString(u"missing"), &v));
  // Indexes 0 to 999 make 1000 questions, and no write follows a failed search.
  ASSERT_EQ(c.m_Asked.size(), static_cast<size_t>(CAnyCartridge::kMaxProperties));
  EXPECT_EQ(c.m_Asked.front(), 0);
  EXPECT_EQ(c.m_Asked.back(), 999);
  EXPECT_TRUE(c.m_SetIndexes.empty());
  c.m_Asked.clear();
  EXPECT_EQ(c.GetProperty(CString(u"missing")), nullptr);
  EXPECT_EQ(c.m_Asked.size(), 1000u);
}

}  // namespace
}  // namespace gnx
