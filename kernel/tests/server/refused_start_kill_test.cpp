// A start refused after it has written into the system database, in a process of its
// own killed at each step that changes a file on the way (the start journal's writes,
// the ordered writes, the put-back, the deletions): the next start puts the file back
// as the refused start found it before anything reads it, and starts: a folder's
// database, and a fresh folder's first start, which makes the file. Each case's steps
// are shared out among a few tests, so that they run side by side.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "gnx/array.h"
#include "gnx/client.h"
#include "gnx/database_files.h"
#include "gnx/group.h"
#include "gnx/modificator.h"
#include "gnx/ptr_array.h"
#include "gnx/server.h"
#include "gnx/start_scope.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "platform/testing/temp_folder.h"
#include "server/child_start.h"
#include "test_files.h"

namespace gnx {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::Exists;
using testing::InChild;
using testing::kDone;
using testing::ReadFile;
using testing::WriteFile;

constexpr char16_t kChanged[] = u"changed by the refused start";
// The plain groups of a fresh server, each changed by a commit of its own.
constexpr uint32_t kChangedGroups[] = {3, 4};
constexpr int kParts = 6;
constexpr int kFreshFirstSteps = 16;
constexpr int kExitDone = 0;

// Where the process dies: at a step counted from its beginning, or from its refusal on
// (the put-back and the journal's deletion).
struct TStop {
  bool refusal = false;
  int step = -1;  // -1: nowhere
};

std::atomic<int> g_Steps{0};
std::atomic<bool> g_Refusing{false};
TStop g_Stop;
FILE* g_Log = nullptr;  // where the steps' names go, when counted
constexpr char kRefusalLine[] = "-- refusal";

void OnStep(const char* step) {
  const int n = g_Steps++;
  if (g_Refusing == g_Stop.refusal && n == g_Stop.step) kill(getpid(), SIGKILL);
  if (g_Log) std::fprintf(g_Log, "%s\n", step);
}

void BeginRefusal() {
  g_Refusing = true;
  g_Steps = 0;
  if (g_Log) std::fprintf(g_Log, "%s\n", kRefusalLine);
}

bool AnyGroupChanged(CClient& client) {
  CArray<CGroup>* groups = client.GetServer()->GetGroups();
  for (uint32_t index : kChangedGroups) {
    CString text;
    groups->GetAt(index)->GetDescription(text);
    if (text.IsEqual(kChanged, true)) return true;
  }
  return false;
}

// The refused start: the kernel's start and two commits into the system database, in
// one start scope that is then refused, in a process of its own. It dies at stop; with
// a log, the steps' names are written there. The exit code is 0 when the start ran to
// its refusal and the file was put back.
int RefusedStart(TStop stop, const std::string& log) {
  const pid_t child = fork();
  if (child == 0) {
    g_Stop = stop;
    if (!log.empty()) g_Log = std::fopen(log.c_str(), "w");
    SetFileStepHook(OnStep);
    int code = 1;
    {
      CStartScope program;
      CClient client;
      try {
        if (client.Connect(nullptr, nullptr, nullptr, nullptr, false)) {
          bool committed = true;
          for (uint32_t index : kChangedGroups) {
            CGroup* group = client.GetServer()->GetGroups()->GetAt(index);
            CTransactor scope(client.GetDefaultTransaction());
            {
              CModificator guard(group);
              group->SetDescription(CString(kChanged));
            }
            group->CommitObject(0, false);
            committed = scope.GetTransaction()->SynchronousCommit() && committed;
          }
          BeginRefusal();
          if (committed && program.Refuse()) code = kExitDone;
        }
      } catch (const gnxsys::CException&) { code = 2; }
      client.Disconnect();
    }
    if (g_Log) std::fclose(g_Log);
    _exit(code);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct TCase {
  const char* name;
  bool fresh;  // the refused start is a fresh folder's first: it makes the file
  int part;    // the steps k with k % kParts == part
};

void PrintTo(const TCase& c, std::ostream* os) { *os << c.name << " " << c.part; }

class RefusedStartKillTest : public ::testing::TestWithParam<TCase> {
 protected:
  void SetUp() override {
    if (!GetParam().fresh) {
      // A folder's state that a start leaves unwritten: made, then started again.
      ASSERT_EQ(InChild([](CClient&) { return true; }), kDone);
      ASSERT_EQ(InChild([](CClient&) { return true; }), kDone);
    }
    m_Found = ReadFile(File());
  }
  std::string File() const { return m_Folder.File("gnxkernel.gnx"); }
  // The folder as the refused start finds it.
  void Reset() {
    for (const char* left : {"gnxkernel.jnl", "gnxkernel.jnl.new", "gnxkernel.bkp", "gnxkernel.gnx"})
      unlink(m_Folder.File(left).c_str());
    if (!GetParam().fresh) WriteFile(File(), m_Found);
  }
  // What the next start leaves: it starts, finds no change of the refused start, and
  // (a folder it writes nothing into) the file as the refused start found it.
  void CheckNextStart(const std::string& when) {
    EXPECT_EQ(InChild([](CClient& client) { return !AnyGroupChanged(client); }), kDone) << when;
    if (!GetParam().fresh) { EXPECT_TRUE(ReadFile(File()) == m_Found) << when; }
    for (const char* left : {"gnxkernel.jnl", "gnxkernel.jnl.new", "gnxkernel.bkp"})
      EXPECT_FALSE(Exists(m_Folder.File(left))) << when << ": " << left;
  }

  platform::testing::TempFolder m_Folder;
  Bytes m_Found;
};

TEST_P(RefusedStartKillTest, TheNextStartUndoesARefusedStartKilledAtAnyStep) {
  const TCase& c = GetParam();
  // The steps of the whole refused start, counted once: those of the start, then those
  // of its refusal.
  const std::string log = m_Folder.File("steps.txt");
  Reset();
  ASSERT_EQ(RefusedStart({}, log), kExitDone);
  std::vector<std::string> steps[2];
  bool refusal = false;
  for (const std::string& line : Lines(log)) {
    if (line == kRefusalLine) refusal = true;
    else steps[refusal].push_back(line);
  }
  unlink(log.c_str());
  ASSERT_TRUE(refusal);
  ASSERT_FALSE(steps[0].empty());
  ASSERT_FALSE(steps[1].empty());
  if (!c.fresh) { EXPECT_TRUE(ReadFile(File()) == m_Found); }
  CheckNextStart("not killed");
  for (const bool inRefusal : {false, true}) {
    // A fresh folder's start writes its whole first contents, as many ordered writes
    // as its commits meet: only its first steps (the journal of a file not yet there,
    // the first write) differ from a database's, and they come in one order.
    const int count = int(steps[inRefusal].size());
    const int until = c.fresh && !inRefusal ? std::min(count, kFreshFirstSteps) : count;
    for (int stop = c.part; stop < until; stop += kParts) {
      Reset();
      const std::string when = std::string(inRefusal ? "refusal" : "start") + " killed at step " +
                               std::to_string(stop) + " (" + steps[inRefusal][size_t(stop)] + ")";
      EXPECT_EQ(RefusedStart({inRefusal, stop}, ""), 100 + SIGKILL) << when;
      CheckNextStart(when);
    }
  }
}

std::vector<TCase> Cases() {
  std::vector<TCase> cases;
  for (bool fresh : {false, true})
    for (int part = 0; part < kParts; ++part) cases.push_back({fresh ? "FreshFolder" : "Database", fresh, part});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Steps, RefusedStartKillTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TCase>& info) {
                           return std::string(info.param.name) + "Part" + std::to_string(info.param.part);
                         });

}  // namespace
}  // namespace gnx
