// The light kernel for tests that need kernel objects but no database: a process
// client, the kernel state and a small object cache as the kernel heap, and a
// transaction directory of recording transactions that follow the kernel's rules for
// checking and recording changed objects.
//
// Usage (any library's tests; link with `gnx_tests(<lib> DEPS kernel_testing)`):
//
//   #include "gnx/testing/heap_fixture.h"
//   class PenTest : public gnx::testing::HeapTest {};
//   TEST_F(PenTest, SetWidthIsOneChange) {
//     auto* pen = new gnx::CPen;          // CAnyObjects live on the kernel heap
//     MarkStored(pen);                    // as if read from a database
//     gnx::testing::RecordingTransaction& t = BeginRecording();
//     pen->SetWidth(3);                   // opens a change guard
//     EndRecording();
//     EXPECT_EQ(t.m_Checks, 1);           // guards that reached the transaction
//     EXPECT_TRUE(t.Recorded(pen));       // and what they recorded
//     pen->Remove();
//   }
//
// A change of an object that is neither stored nor given an identifier records
// nothing (the kernel's rule), so mark objects stored to watch their guards. Objects
// left on the heap at the end of a test go with it. Texts of string tables take the
// fixture's language (m_Language.m_Language, English by default). Raised errors can
// be read with gnx/testing/sink_capture.h. Every test process runs in a program folder
// of its own (a temporary folder made by kernel_testing before the first test).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gnx/client.h"
#include "gnx/heap.h"
#include "gnx/language_link.h"
#include "gnx/object.h"
#include "gnx/small_object_cache.h"
#include "gnx/transaction_link.h"
#include "gnxsys/info.h"

namespace gnx::testing {

// A transaction that records what change guards hand it, as the kernel's would: a
// stored (or identified) object is recorded unless another named transaction holds
// its block; everything else is left alone.
class RecordingTransaction : public ITransaction {
 public:
  explicit RecordingTransaction(uint8_t number, const char16_t* name = nullptr)
      : m_Number(number), m_Name(name ? name : u""), m_Named(name != nullptr) {}

  uint8_t GetTransactionNumber() const override { return m_Number; }
  bool IsRollingBack() const override { return m_RollingBack; }
  bool IsNamed() const override { return m_Named; }
  bool IsEnclosed() const override { return m_Enclosed; }
  const char16_t* GetNameText() const override { return m_Name.c_str(); }

  int CheckModification(CAnyObject* object) override;
  bool AppendModified(CAnyObject* object) override;
  void ForgetModified(CAnyObject* object) override { m_Forgotten.push_back(object); }
  void Rollback() override;
  void AppendDropped(CAnyObject* object) override { m_Dropped.push_back(object); }
  void AppendNewObject(CAnyObject* object) override;

  // Whether a guard recorded the object as changed.
  bool Recorded(const CAnyObject* object) const {
    return std::find(m_Modified.begin(), m_Modified.end(), object) != m_Modified.end();
  }

  static CHeap* Heap();

  uint8_t m_Number;
  std::u16string m_Name;
  bool m_Named;
  bool m_Enclosed = false;
  bool m_RollingBack = false;
  int m_ForcedAnswer = -1;  // when >= 0, every check answers it
  int m_Checks = 0;         // change guards that asked this transaction
  int m_Rollbacks = 0;
  std::vector<CAnyObject*> m_Modified, m_Forgotten, m_Dropped, m_Created;
};

// The current transaction is the top of a stack; Begin and End also switch the change
// guards on and off, as the client's transaction stack does.
class RecordingDirectory : public ITransactionDirectory {
 public:
  ITransaction* GetCurTransaction() override { return m_Stack.empty() ? nullptr : m_Stack.back(); }
  ITransaction* GetTransaction(uint8_t number) override;
  void Begin(RecordingTransaction* t);
  void End();
  std::vector<RecordingTransaction*> m_Stack;
  std::vector<RecordingTransaction*> m_All;  // every transaction GetTransaction knows
};

// A fixed interface language for string tables (0 Russian, 1 Ukrainian, 2 English).
class FixedLanguage : public ILanguageSource {
 public:
  TLangID GetLangID() override { return m_Language; }
  void SetLangID(TLangID language) override { m_Language = language; }
  TLangID m_Language = 2;
};

class HeapTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The heap the fixture installs; a derived fixture may give another kind.
  virtual CSmallObjectCache* MakeHeap() { return new CSmallObjectCache; }

  CHeap* Heap() { return m_Cache; }
  uint8_t BlockFlags(const void* p);
  // The object's block is marked as read from a database, so its guards record it.
  void MarkStored(const void* p);
  void SetCollecting(bool on);

  // A recording transaction made current (numbers from 2 up); EndRecording pops it.
  RecordingTransaction& BeginRecording(const char16_t* name = nullptr);
  void EndRecording() { m_Directory.End(); }

  gnxsys::CInfo m_Info;  // the process's information object, for the stack record
  CClient m_Client;
  CSmallObjectCache* m_Cache = nullptr;
  uint32_t m_HeapSize = 1 << 20;  // bytes of the kernel heap; set before SetUp
  RecordingDirectory m_Directory;
  std::vector<std::unique_ptr<RecordingTransaction>> m_Recordings;
};

// HeapTest with the fixed language installed as the language source.
class LanguageHeapTest : public HeapTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  FixedLanguage m_Language;
};

}  // namespace gnx::testing
