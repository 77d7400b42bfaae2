// Test support of the graphics library, on the kernel's light heap fixture: a
// recording transaction that also counts, per object, the change guards that asked
// it, reported to it and withdrew again, and a watcher of the range reports.
//
// Usage:
//   class PenTest : public gnx::testing::GraphicsTest {};
//   TEST_F(PenTest, ...) {
//     auto* rect = new gnx::CRect;   // on the kernel heap
//     MarkStored(rect);              // stored objects are the ones guards record
//     BeginCounting();
//     rect->Clear();
//     EXPECT_EQ(Guards(rect), (gnx::testing::TGuardCount{1, 1, 0}));
//   }
// Make heap objects before any text, so that the heap's 4-byte steps leave them
// 8-aligned.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "geometry/range_report.h"
#include "gnx/string.h"
#include "gnx/testing/heap_fixture.h"
#include "gnxgraphics/coord.h"

namespace gnx {

// Readable failure messages for the coordinate records.
inline void PrintTo(const TPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const TRect& r, std::ostream* os) {
  *os << "(" << r.MinX << ", " << r.MinY << ", " << r.MaxX << ", " << r.MaxY << ")";
}
inline void PrintTo(const TLongRect& r, std::ostream* os) {
  *os << "(" << r.MinX << ", " << r.MinY << ", " << r.MaxX << ", " << r.MaxY << ")";
}

}  // namespace gnx

namespace gnx::testing {

// What the change guards did to one object.
struct TGuardCount {
  int opened = 0;     // guards that asked the transaction about the object
  int reported = 0;   // guards that ended with the change reported
  int withdrawn = 0;  // guards cleared again (nothing changed)
  bool operator==(const TGuardCount&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const TGuardCount& c) {
  return os << "{opened " << c.opened << ", reported " << c.reported << ", withdrawn " << c.withdrawn << "}";
}

// The kernel fixture's recording transaction, counting per object.
class CountingTransaction : public RecordingTransaction {
 public:
  explicit CountingTransaction(uint8_t number) : RecordingTransaction(number) {}

  int CheckModification(CAnyObject* object) override {
    ++m_Counts[object].opened;
    return RecordingTransaction::CheckModification(object);
  }
  bool AppendModified(CAnyObject* object) override {
    ++m_Counts[object].reported;
    return RecordingTransaction::AppendModified(object);
  }
  void ForgetModified(CAnyObject* object) override {
    ++m_Counts[object].withdrawn;
    RecordingTransaction::ForgetModified(object);
  }

  TGuardCount Of(const CAnyObject* object) const {
    auto it = m_Counts.find(object);
    return it == m_Counts.end() ? TGuardCount{} : it->second;
  }
  void Reset() { m_Counts.clear(); }

 private:
  std::map<const CAnyObject*, TGuardCount> m_Counts;
};

// The light kernel heap, with the range reports collected in m_Reports.
class GraphicsTest : public HeapTest {
 protected:
  void SetUp() override {
    HeapTest::SetUp();
    s_Reports = &m_Reports;
    graphics::SetRangeWatch(&Watch);
  }
  void TearDown() override {
    graphics::SetRangeWatch(nullptr);
    s_Reports = nullptr;
    HeapTest::TearDown();
  }

  // Makes the counting transaction current (once per test).
  CountingTransaction& BeginCounting() {
    m_Directory.m_All.push_back(&m_Counting);
    m_Directory.Begin(&m_Counting);
    return m_Counting;
  }
  TGuardCount Guards(const CAnyObject* object) const { return m_Counting.Of(object); }

  static std::u16string Text(const CString& s) { return std::u16string(s.GetBuffer(), s.GetLength()); }

  CountingTransaction m_Counting{40};
  std::vector<std::u16string> m_Reports;

 private:
  static void Watch(const char16_t* text) {
    if (s_Reports) s_Reports->push_back(text);
  }
  static inline std::vector<std::u16string>* s_Reports = nullptr;
};

}  // namespace gnx::testing
