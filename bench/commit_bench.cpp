// Commit latency against SQLite: a transaction that changes 1, 100 or 10,000 objects
// of 100 bytes and returns once they are durable in the database file —
// SynchronousCommit with the file server writing behind (crash-recovery copy, page 0,
// the pages, page 0 again, each synced), against an SQLite transaction of as many
// UPDATEs of a BLOB by rowid with journal_mode=DELETE and synchronous=FULL. Both files
// lie in the same folder: $GNX_BENCH_DIR, else /var/tmp. The run ends with each
// pair's time ratio; the object store's rows count the syncs and database write calls
// of one commit.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "gnx/cache_l1.h"
#include "gnx/cache_l2.h"
#include "gnx/client.h"
#include "gnx/database_files.h"
#include "gnx/database_directory.h"
#include "gnx/file_server.h"
#include "gnx/kernel_state.h"
#include "gnx/local_database.h"
#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnxsys/info.h"
#include "gnxsys/thread.h"
#include "platform/utf16.h"
#include "bench_kernel.h"
#include "ratio_report.h"

namespace {

constexpr uint16_t kBase = 5;
constexpr uint32_t kSize = 100;

// 100 bytes, changed only under a change guard so that the transaction lists it.
class TRecord : public bench::TBlob {
 public:
  TRecord() { m_Bytes.assign(kSize, 0); }
  void Touch() {
    gnx::CModificator guard(this);
    ++m_Bytes[0];
  }
};

std::string MakeFolder() {
  const char* root = getenv("GNX_BENCH_DIR");
  std::string pattern = std::string(root && *root ? root : "/var/tmp") + "/gnx_commit_bench_XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  return mkdtemp(buffer.data());
}

// The bench kernel with a running file server and count records in its database,
// stored and written.
struct Kernel : bench::TBenchKernel {
  explicit Kernel(int count) : TBenchKernel(MakeFolder(), kBase) {
    database->GetStartup()->SetBaseID(kBase);
    for (int i = 0; i < count; ++i) {
      auto* record = new TRecord;
      record->AddRef();
      record->GetObjectID()->SetBaseID(kBase);
      store->StoreObject(record);
      records.push_back(record);
    }
    store->CommitDatabase(database);
    server = new gnx::CFileServer;
    server->Connect();
  }
  ~Kernel() {
    server->Disconnect();
    server->WaitForService(10000);
    delete server;
    client.EndTransactions();
  }

  gnx::CFileServer* server = nullptr;
  std::vector<TRecord*> records;
};

void BM_Commit_ObjectStore(benchmark::State& state) {
  const int count = int(state.range(0));
  Kernel kernel(count);
  gnx::CTransaction* transaction = kernel.client.GetDefaultTransaction();
  const gnx::CDatabaseFiles::TCounts before = gnx::CDatabaseFiles::GetCounts();
  for (auto _ : state) {
    {
      gnx::CTransactor scope(transaction);
      for (TRecord* record : kernel.records) record->Touch();
    }
    if (!transaction->SynchronousCommit()) state.SkipWithError("the commit failed");
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * count);
  const gnx::CDatabaseFiles::TCounts after = gnx::CDatabaseFiles::GetCounts();
  const double commits = double(state.iterations());
  state.counters["syncs"] = double(after.m_FileSyncs - before.m_FileSyncs + after.m_FolderSyncs - before.m_FolderSyncs) / commits;
  state.counters["db_writes"] = double(after.m_DatabaseWrites - before.m_DatabaseWrites) / commits;
}

struct Sqlite {
  explicit Sqlite(int count) : bytes(kSize, 1) {
    folder = MakeFolder();
    path = folder + "/bench.sqlite";
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, data BLOB)", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO t(id, data) VALUES(?, ?)", -1, &insert, nullptr);
    sqlite3_prepare_v2(db, "UPDATE t SET data = ? WHERE id = ?", -1, &update, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < count; ++i) {
      sqlite3_bind_int(insert, 1, i);
      sqlite3_bind_blob(insert, 2, bytes.data(), int(bytes.size()), SQLITE_STATIC);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  ~Sqlite() {
    sqlite3_finalize(insert);
    sqlite3_finalize(update);
    sqlite3_close(db);
    unlink(path.c_str());
    rmdir(folder.c_str());
  }
  bool Commit(int count) {
    ++bytes[0];
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < count; ++i) {
      sqlite3_bind_blob(update, 1, bytes.data(), int(bytes.size()), SQLITE_STATIC);
      sqlite3_bind_int(update, 2, i);
      sqlite3_step(update);
      sqlite3_reset(update);
    }
    return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  std::string folder, path;
  sqlite3* db = nullptr;
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* update = nullptr;
  std::vector<uint8_t> bytes;
};

void BM_Commit_Sqlite(benchmark::State& state) {
  const int count = int(state.range(0));
  Sqlite sql(count);
  for (auto _ : state)
    if (!sql.Commit(count)) state.SkipWithError("the commit failed");
  state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

BENCHMARK(BM_Commit_ObjectStore)->Arg(1)->Arg(100)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Commit_Sqlite)->Arg(1)->Arg(100)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<bench::TRatio> ratios;
  for (const char* n : {"1", "100", "10000"})
    ratios.push_back({std::string("commit of ") + n + ": object store / SQLite",
                      std::string("BM_Commit_ObjectStore/") + n + "/real_time",
                      std::string("BM_Commit_Sqlite/") + n + "/real_time"});
  return bench::RunWithRatios(argc, argv, ratios);
}
