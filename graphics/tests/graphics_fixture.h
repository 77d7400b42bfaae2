// Test support of the graphics library: a kernel heap for values that need one (texts,
// messages, objects whose changes are recorded), a recording transaction that counts
// the change guards each object opens, and a watcher of the range reports.
//
// Objects whose guards are counted live on the kernel heap (new): stack objects are
// never recorded. Make heap objects before any text, so that the heap's 4-byte steps
// leave them 8-aligned.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "geometry/range_report.h"
#include "gnx/client.h"
#include "gnx/coord.h"
#include "gnx/kernel_state.h"
#include "gnx/modificator.h"
#include "gnx/object.h"
#include "gnx/small_object_cache.h"
#include "gnx/string.h"
#include "gnx/transaction_link.h"
#include "gnxsys/info.h"
#include "gnxsys/thread.h"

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
  int opened = 0;     // guards that recorded the object
  int reported = 0;   // guards that ended with the change reported
  int withdrawn = 0;  // guards cleared again (nothing changed)
  bool operator==(const TGuardCount&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const TGuardCount& c) {
  return os << "{opened " << c.opened << ", reported " << c.reported << ", withdrawn " << c.withdrawn << "}";
}

// A current transaction that records every object a guard names and counts, per
// object, the guards opened, reported and withdrawn.
class RecordingTransaction : public ITransaction, public ITransactionDirectory {
 public:
  uint8_t GetTransactionNumber() const override { return 2; }
  bool IsRollingBack() const override { return false; }
  bool IsNamed() const override { return false; }
  bool IsEnclosed() const override { return false; }
  const char16_t* GetNameText() const override { return u""; }
  int CheckModification(CAnyObject* object) override {
    ++m_Counts[object].opened;
    return kRecord;
  }
  bool AppendModified(CAnyObject* object) override {
    ++m_Counts[object].reported;
    return true;
  }
  void ForgetModified(CAnyObject* object) override { ++m_Counts[object].withdrawn; }
  void Rollback() override {}
  void AppendDropped(CAnyObject*) override {}
  void AppendNewObject(CAnyObject*) override {}

  ITransaction* GetCurTransaction() override { return this; }
  ITransaction* GetTransaction(uint8_t number) override { return number == 2 ? this : nullptr; }

  TGuardCount Of(const CAnyObject* object) const {
    auto it = m_Counts.find(object);
    return it == m_Counts.end() ? TGuardCount{} : it->second;
  }
  void Reset() { m_Counts.clear(); }

 private:
  std::map<const CAnyObject*, TGuardCount> m_Counts;
};

// A process client, a small object cache as the kernel heap, the recording transaction
// as the current one, and the range reports collected in m_Reports.
class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gnxsys::CThread::DefineStackBase();
    internal::InstallProcessClient(&m_Client);
    m_Cache = new CSmallObjectCache;
    ASSERT_TRUE(m_Cache->Initialize(1 << 20));
    g_KernelState->m_ObjectCache = m_Cache;
    SetTransactionDirectory(&m_Transaction);
    CModificator::SetHook(&CModificator::DoSetModificated);
    s_Reports = &m_Reports;
    graphics::SetRangeWatch(&Watch);
  }
  void TearDown() override {
    graphics::SetRangeWatch(nullptr);
    s_Reports = nullptr;
    CModificator::SetHook(&CModificator::DoSkipModificated);
    SetTransactionDirectory(nullptr);
    g_KernelState->m_ObjectCache = nullptr;
    delete m_Cache;
    internal::RemoveProcessClient();
  }

  TGuardCount Guards(const CAnyObject* object) const { return m_Transaction.Of(object); }

  static std::u16string Text(const CString& s) { return std::u16string(s.GetBuffer(), s.GetLength()); }

  gnxsys::CInfo m_Info;  // the process's information object, for the stack record
  CClient m_Client;
  CSmallObjectCache* m_Cache = nullptr;
  RecordingTransaction m_Transaction;
  std::vector<std::u16string> m_Reports;

 private:
  static void Watch(const char16_t* text) {
    if (s_Reports) s_Reports->push_back(text);
  }
  static inline std::vector<std::u16string>* s_Reports = nullptr;
};

}  // namespace gnx::testing
