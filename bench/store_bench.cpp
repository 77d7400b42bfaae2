// The object store against SQLite: storing an object's bytes into its blocks and
// building it again from them, small (100 bytes) and chained (1 MiB), against an
// INSERT OR REPLACE and a SELECT of a BLOB keyed by rowid. Both keep their pages in
// memory (the store's pages are written by the commit, not here; SQLite's database is
// ":memory:"). The run ends with each pair's time ratio.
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
#include "gnx/database_directory.h"
#include "gnx/factory.h"
#include "gnx/kernel_state.h"
#include "gnx/local_database.h"
#include "gnx/stream.h"
#include "gnxsys/info.h"
#include "gnxsys/thread.h"
#include "platform/utf16.h"
#include "bench_kernel.h"
#include "ratio_report.h"

namespace {

// The same base number goes to the kernel and into each blob's object ID, so the two have to stay
// equal for the store to find the blobs' database.
constexpr uint16_t kBase = 5;
constexpr int kObjects = 512;

using bench::TBlob;

// mkdtemp overwrites the six X's in place, so the pattern has to be a writable array. The returned
// string copies the name before that array goes out of scope.
std::string MakeFolder() {
  char pattern[] = "/tmp/gnx_store_bench_XXXXXX";
  return mkdtemp(pattern);
}

// The bench kernel in a temporary folder.
struct Kernel : bench::TBenchKernel {
  Kernel() : TBenchKernel(MakeFolder(), kBase) {}
  // Count objects of size bytes, placed and stored.
  std::vector<TBlob*> Blobs(int count, uint32_t size) {
    // The caller owns the returned pointers. Both cases delete them at their end, while the
    // kernel, declared first, still exists.
    std::vector<TBlob*> blobs;
    for (int i = 0; i < count; ++i) {
      auto* blob = new TBlob;
      // The fill byte wraps at 256, so of 512 objects, numbers 0 and 256 are both filled with 0.
      blob->m_Bytes.assign(size, uint8_t(i));
      blob->GetObjectID()->SetBaseID(kBase);
      store->StoreObject(blob);
      blobs.push_back(blob);
    }
    return blobs;
  }
};

// Blobs has already stored each object once, so the timed loop measures storing again, matching
// the SQLite case that replaces existing rows.
void StoreCase(benchmark::State& state, int count, uint32_t size) {
  Kernel kernel;
  std::vector<TBlob*> blobs = kernel.Blobs(count, size);
  size_t i = 0;
  for (auto _ : state) {
    TBlob* blob = blobs[i++ % blobs.size()];
    // The bytes differ from those last stored, so no pass stores an unchanged object; the value
    // wraps from 255 to 0.
    blob->m_Bytes[0]++;
    kernel.store->StoreObject(blob);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * size);
  for (TBlob* blob : blobs) delete blob;
}

void ReceiveCase(benchmark::State& state, int count, uint32_t size) {
  Kernel kernel;
  std::vector<TBlob*> blobs = kernel.Blobs(count, size);
  gnx::CFactory<TBlob> factory;
  size_t i = 0;
  for (auto _ : state) {
    gnx::CObjectID id = *blobs[i++ % blobs.size()]->GetObjectID();
    gnx::CAnyObject* built = kernel.store->Receive(&id, &factory);
    // Deleting the built object is part of the measured time, just as the SQLite case frees its
    // copied vector in each pass.
    delete built;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * size);
  for (TBlob* blob : blobs) delete blob;
}

struct Sqlite {
  Sqlite(int count, uint32_t size) : bytes(size, 1) {
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, data BLOB)", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO t(id, data) VALUES(?, ?)", -1, &put, nullptr);
    sqlite3_prepare_v2(db, "SELECT data FROM t WHERE id = ?", -1, &get, nullptr);
    // Rows 0 to count - 1 exist before timing starts, so later inserts replace a row and selects
    // with an ID below count find one.
    for (int i = 0; i < count; ++i) Put(i);
  }
  ~Sqlite() {
    // Both statements go before the connection: sqlite3_close refuses with SQLITE_BUSY while a
    // prepared statement is left.
    sqlite3_finalize(put);
    sqlite3_finalize(get);
    sqlite3_close(db);
  }
  void Put(int id) {
    sqlite3_bind_int(put, 1, id);
    // SQLITE_STATIC makes SQLite read straight from the buffer without copying, so bytes must stay
    // alive and unchanged until the step is done.
    sqlite3_bind_blob(put, 2, bytes.data(), int(bytes.size()), SQLITE_STATIC);
    sqlite3_step(put);
    // A stepped statement has to be reset before the next call can bind to it again.
    sqlite3_reset(put);
  }
  // A copy of the row's bytes, as a built instance holds its own.
  std::vector<uint8_t> Get(int id) {
    sqlite3_bind_int(get, 1, id);
    std::vector<uint8_t> out;
    if (sqlite3_step(get) == SQLITE_ROW) {
      auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(get, 0));
      // The column's memory belongs to SQLite and lasts only until the reset below, so the copy
      // comes first. A missing row leaves the result empty.
      out.assign(data, data + sqlite3_column_bytes(get, 0));
    }
    sqlite3_reset(get);
    return out;
  }
  sqlite3* db = nullptr;
  sqlite3_stmt* put = nullptr;
  sqlite3_stmt* get = nullptr;
  std::vector<uint8_t> bytes;
};

void SqliteInsertCase(benchmark::State& state, int count, uint32_t size) {
  Sqlite sql(count, size);
  int i = 0;
  for (auto _ : state) {
    sql.bytes[0]++;
    sql.Put(i++ % count);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

void SqliteSelectCase(benchmark::State& state, int count, uint32_t size) {
  Sqlite sql(count, size);
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(sql.Get(i++ % count));
  state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

constexpr uint32_t kSmall = 100;
constexpr uint32_t kLarge = 1u << 20;

void BM_StoreSmall_ObjectStore(benchmark::State& s) { StoreCase(s, kObjects, kSmall); }
void BM_StoreSmall_Sqlite(benchmark::State& s) { SqliteInsertCase(s, kObjects, kSmall); }
void BM_ReceiveSmall_ObjectStore(benchmark::State& s) { ReceiveCase(s, kObjects, kSmall); }
void BM_ReceiveSmall_Sqlite(benchmark::State& s) { SqliteSelectCase(s, kObjects, kSmall); }
// Four large objects hold 4 MiB, where 512 small ones hold 51,200 bytes. Both sides of a pair need
// the same count and size for a fair ratio.
void BM_StoreLarge_ObjectStore(benchmark::State& s) { StoreCase(s, 4, kLarge); }
void BM_StoreLarge_Sqlite(benchmark::State& s) { SqliteInsertCase(s, 4, kLarge); }
void BM_ReceiveLarge_ObjectStore(benchmark::State& s) { ReceiveCase(s, 4, kLarge); }
void BM_ReceiveLarge_Sqlite(benchmark::State& s) { SqliteSelectCase(s, 4, kLarge); }
BENCHMARK(BM_StoreSmall_ObjectStore);
BENCHMARK(BM_StoreSmall_Sqlite);
BENCHMARK(BM_ReceiveSmall_ObjectStore);
BENCHMARK(BM_ReceiveSmall_Sqlite);
BENCHMARK(BM_StoreLarge_ObjectStore);
BENCHMARK(BM_StoreLarge_Sqlite);
BENCHMARK(BM_ReceiveLarge_ObjectStore);
BENCHMARK(BM_ReceiveLarge_Sqlite);

}  // namespace

int main(int argc, char** argv) {
  std::vector<bench::TRatio> ratios;
  // The names are put together from text and must match the registered functions: "StoreSmall"
  // gives BM_StoreSmall_ObjectStore and BM_StoreSmall_Sqlite.
  for (const char* c : {"StoreSmall", "ReceiveSmall", "StoreLarge", "ReceiveLarge"})
    ratios.push_back({std::string(c) + ": object store / SQLite", std::string("BM_") + c + "_ObjectStore",
                      std::string("BM_") + c + "_Sqlite"});
  return bench::RunWithRatios(argc, argv, ratios);
}
