// The B-tree index over 100,000 records keyed by a 32-bit number (about ten records a
// key): building it, 10,000 random look-ups, ranges selected into a filter's bits, and
// 1,000 deletions that shift the later positions, against std::multimap (key -> position)
// and an in-memory SQLite table with an index on the same keys. The run ends with each
// pair's ratio.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstddef>
#include <map>
#include <random>
#include <vector>

#include "gnx/array.h"
#include "gnx/btree_index.h"
#include "gnx/client.h"
#include "gnx/field.h"
#include "gnx/filter.h"
#include "gnx/integer.h"
#include "gnx/kernel_state.h"
#include "gnx/metadata.h"
#include "gnx/query_context.h"
#include "gnx/small_object_cache.h"
#include "gnx/type.h"
#include "gnxsys/info.h"
#include "gnxsys/thread.h"
#include "ratio_report.h"

namespace {

// Times four operations on one shared data set, each with three benchmarks: the kernel index, a
// multimap and SQLite. The first benchmark to call Data() sets up the kernel, then the field, the
// records and the random inputs; later ones reuse them, so every peer works from the same keys in
// the same order. A record is known by its position in the array, which the multimap stores as its
// value and SQLite in the pos column. Each benchmark builds its own container from that data, and
// main names the pairs to compare.
constexpr uint32_t kRecords = 100000;
constexpr uint32_t kKeys = kRecords / 10;
constexpr int kLookups = 10000;
constexpr int kRanges = 100;
constexpr int32_t kRangeWidth = 100;  // keys per range: about 1,000 records
// Has to stay below kRecords, since the victims are drawn modulo the difference of the two.
constexpr int kDeletions = 1000;

class TRecord : public gnx::CAnyObject {
 public:
  // Read by the index through the offset that TData gives the field, so its type and the field's
  // declared type have to agree.
  int32_t m_Key = 0;
};

// The kernel, the records, their keys and the field the index reads.
struct TData {
  gnxsys::CInfo info;
  gnx::CClient client;
  gnx::CField* field = nullptr;
  gnx::CAnyArray* records = nullptr;
  // keys[i] is the key of the record at position i; the multimap and SQLite are filled from here,
  // not from the records.
  std::vector<int32_t> keys;
  std::vector<int32_t> probes;
  std::vector<uint32_t> victims;  // positions to delete, each below the count left

  TData() {
    gnxsys::CThread::DefineStackBase();
    // The kernel is handed the address of a member, so this object has to outlive all kernel use;
    // Data() ensures that by keeping it static.
    gnx::internal::InstallProcessClient(&client);
    auto* cache = new gnx::CSmallObjectCache;
    cache->Initialize(512u << 20);
    // Installed once initialized and before the metadata, field and records below are created.
    gnx::g_KernelState->m_ObjectCache = cache;

    auto* owner = new gnx::CAnyMetadata;
    *owner->GetName() = u"TRecord";
    field = new gnx::CField;
    *field->GetName() = u"Key";
    *field->GetType()->GetName() = u"long";
    field->GetOwner() = owner;
    // offsetof into a class with a virtual table is conditionally supported; this
    // compiler supports it without virtual bases, as the kernel's member tables rely on.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    field->SetLayout(field->GetType()->GetOriginal(), static_cast<uint32_t>(offsetof(TRecord, m_Key)),
                     field->GetType()->GetSize());
#pragma GCC diagnostic pop

    // A fixed seed makes every run use the same data. Keys, probes and victims come from one
    // stream in that order, so changing the number of records or look-ups also changes every draw
    // after them.
    std::mt19937 rng(42);
    records = new gnx::CAnyArray;
    for (uint32_t i = 0; i < kRecords; ++i) {
      auto* record = new TRecord;
      record->m_Key = static_cast<int32_t>(rng() % kKeys);
      keys.push_back(record->m_Key);
      records->DoAppend(record);
    }
    // Probes share the keys' range, 0 to 9,999. With about ten records a key, almost every look-up
    // is a hit, so misses are hardly measured.
    for (int i = 0; i < kLookups; ++i) probes.push_back(static_cast<int32_t>(rng() % kKeys));
    // Drawn from 0 to 98,999. Before the last of the 1,000 deletions 99,001 records are left, so
    // each victim is a valid position whenever its turn comes. Repeated values are fine, as each
    // one then names a different record.
    for (int i = 0; i < kDeletions; ++i) victims.push_back(rng() % (kRecords - kDeletions));
  }
};

// Built on the first call, so the set-up runs inside whichever benchmark comes first, before its
// timed loop starts.
TData& Data() {
  static TData data;
  return data;
}

// The field is assigned before Create, which is passed only the records and so depends on the
// field to find the key. Callers hold the returned pointer in a CPtr.
gnx::CBTreeIndex* NewIndex(TData& d) {
  auto* index = new gnx::CBTreeIndex;
  index->GetField() = d.field;
  index->Create(d.records);
  return index;
}

// A BETWEEN node over the key field, its bounds set per range.
struct TRangeNode {
  gnx::CPtr<gnx::CQueryContext> node{new gnx::CQueryContext};
  gnx::CPtr<gnx::CInteger> low{new gnx::CInteger(0)};
  gnx::CPtr<gnx::CInteger> high{new gnx::CInteger(0)};
  TRangeNode() {
    node->SetOperationType(gnx::CQueryContext::opBetween);
    node->SetOperandType(0, gnx::CQueryContext::otField);
    node->SetOperandField(0, gnx::CString(u"Key"));
    node->SetOperandType(1, gnx::CQueryContext::otConstant);
    // The range benchmark changes low and high in place and never sets the operands again, so it
    // relies on the node referring to these very objects.
    node->SetOperandConst(1, low.Get());
    node->SetOperandType(2, gnx::CQueryContext::otConstant);
    node->SetOperandConst(2, high.Get());
  }
};

// Starts are 97 apart and ranges 100 keys wide, so neighbours share three keys: range 0 is 0 to
// 99, range 1 is 97 to 196. The last, r = 99, is 9,603 to 9,702. The remainder by 9,900 keeps the
// upper bound within the keys if kRanges grows.
int32_t RangeStart(int r) { return static_cast<int32_t>((r * 97) % (kKeys - kRangeWidth)); }

// ---------------------------------------------------------------- SQLite

struct TSqlite {
  sqlite3* db = nullptr;
  explicit TSqlite(TData& d, bool indexed) {
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE TABLE t(k INTEGER, pos INTEGER)", nullptr, nullptr, nullptr);
    // One transaction around all the inserts; otherwise each of the 100,000 would commit by
    // itself.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?)", -1, &insert, nullptr);
    for (uint32_t i = 0; i < kRecords; ++i) {
      sqlite3_bind_int(insert, 1, d.keys[i]);
      sqlite3_bind_int(insert, 2, static_cast<int>(i));
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // Indexing after the load builds the index in one pass instead of updating it on every insert.
    if (indexed) CreateIndex();
  }
  // sqlite3_close refuses to close while prepared statements remain, so users of db finalize
  // theirs before this runs.
  ~TSqlite() { sqlite3_close(db); }
  void CreateIndex() { sqlite3_exec(db, "CREATE INDEX tk ON t(k)", nullptr, nullptr, nullptr); }
  void DropIndex() { sqlite3_exec(db, "DROP INDEX tk", nullptr, nullptr, nullptr); }
};

// ---------------------------------------------------------------- building

void BM_Create_CBTreeIndex(benchmark::State& state) {
  TData& d = Data();
  gnx::CPtr<gnx::CBTreeIndex> index(new gnx::CBTreeIndex);
  index->GetField() = d.field;
  for (auto _ : state) {
    // The same index object is rebuilt each time, so from the second iteration on Create starts
    // from an index that is already filled.
    index->Create(d.records);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Create_CBTreeIndex)->Unit(benchmark::kMillisecond);

void BM_Create_Multimap(benchmark::State& state) {
  TData& d = Data();
  for (auto _ : state) {
    // Declared inside the loop, so freeing the nodes is part of the measured time.
    std::multimap<int32_t, uint32_t> map;
    for (uint32_t i = 0; i < kRecords; ++i) map.emplace(d.keys[i], i);
    benchmark::DoNotOptimize(map.size());
  }
}
BENCHMARK(BM_Create_Multimap)->Unit(benchmark::kMillisecond);

void BM_Create_Sqlite(benchmark::State& state) {
  TSqlite sql(Data(), false);
  for (auto _ : state) {
    sql.CreateIndex();
    state.PauseTiming();
    // The name tk has to be free again, or the next CREATE INDEX would fail at once and time
    // nothing. The table itself is loaded only once.
    sql.DropIndex();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Create_Sqlite)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- look-ups

void BM_Lookup_CBTreeIndex(benchmark::State& state) {
  TData& d = Data();
  gnx::CPtr<gnx::CBTreeIndex> index(NewIndex(d));
  // One key object serves all probes, which keeps allocation out of the measured loop.
  gnx::CPtr<gnx::CInteger> value(new gnx::CInteger(0));
  for (auto _ : state) {
    int found = 0;
    for (int32_t probe : d.probes) {
      value->SetValue(probe);
      found += index->IsExist(value.Get());
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_Lookup_CBTreeIndex)->Unit(benchmark::kMillisecond);

void BM_Lookup_Multimap(benchmark::State& state) {
  TData& d = Data();
  std::multimap<int32_t, uint32_t> map;
  for (uint32_t i = 0; i < kRecords; ++i) map.emplace(d.keys[i], i);
  for (auto _ : state) {
    int found = 0;
    for (int32_t probe : d.probes) found += map.find(probe) != map.end();
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_Lookup_Multimap)->Unit(benchmark::kMillisecond);

void BM_Lookup_Sqlite(benchmark::State& state) {
  TData& d = Data();
  TSqlite sql(d, true);
  sqlite3_stmt* select = nullptr;
  // LIMIT 1 makes this an existence test like the peers': the first step gives a row if the key is
  // present, and the other records of that key are not visited.
  sqlite3_prepare_v2(sql.db, "SELECT 1 FROM t WHERE k = ? LIMIT 1", -1, &select, nullptr);
  for (auto _ : state) {
    int found = 0;
    for (int32_t probe : d.probes) {
      sqlite3_bind_int(select, 1, probe);
      found += sqlite3_step(select) == SQLITE_ROW;
      // A statement has to be reset before it can take a new binding; the next probe's bind would
      // otherwise be rejected.
      sqlite3_reset(select);
    }
    benchmark::DoNotOptimize(found);
  }
  sqlite3_finalize(select);
}
BENCHMARK(BM_Lookup_Sqlite)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- ranges into bits

void BM_Ranges_CBTreeIndex(benchmark::State& state) {
  TData& d = Data();
  gnx::CPtr<gnx::CBTreeIndex> index(NewIndex(d));
  TRangeNode range;
  gnx::CPtr<gnx::CFilter> filter(gnx::CFilter::CreateFilter(d.records, false));
  for (auto _ : state) {
    // Clearing is timed here and in both peers, and happens once per iteration, before the first
    // range.
    filter->SetBits(false);
    for (int r = 0; r < kRanges; ++r) {
      range.low->SetValue(RangeStart(r));
      // BETWEEN includes both ends, hence the minus one: a start of 97 gives 97 to 196, exactly
      // 100 keys.
      range.high->SetValue(RangeStart(r) + kRangeWidth - 1);
      index->GroupSelect(range.node.Get(), filter.Get(), gnx::kSortNone);
    }
    benchmark::DoNotOptimize(filter->GetBitsetReadOnly().GetBit(0));
  }
}
BENCHMARK(BM_Ranges_CBTreeIndex)->Unit(benchmark::kMillisecond);

void BM_Ranges_Multimap(benchmark::State& state) {
  TData& d = Data();
  std::multimap<int32_t, uint32_t> map;
  for (uint32_t i = 0; i < kRecords; ++i) map.emplace(d.keys[i], i);
  std::vector<bool> bits(kRecords);
  for (auto _ : state) {
    bits.assign(kRecords, false);
    for (int r = 0; r < kRanges; ++r) {
      // upper_bound of the last key gives the entry just past it, so the walk covers the same
      // inclusive range as BETWEEN. If no key falls inside, both iterators are equal and no bit is
      // set.
      auto end = map.upper_bound(RangeStart(r) + kRangeWidth - 1);
      for (auto it = map.lower_bound(RangeStart(r)); it != end; ++it) bits[it->second] = true;
    }
    benchmark::DoNotOptimize(bits[0]);
  }
}
BENCHMARK(BM_Ranges_Multimap)->Unit(benchmark::kMillisecond);

void BM_Ranges_Sqlite(benchmark::State& state) {
  TData& d = Data();
  TSqlite sql(d, true);
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(sql.db, "SELECT pos FROM t WHERE k BETWEEN ? AND ?", -1, &select, nullptr);
  std::vector<bool> bits(kRecords);
  for (auto _ : state) {
    bits.assign(kRecords, false);
    for (int r = 0; r < kRanges; ++r) {
      sqlite3_bind_int(select, 1, RangeStart(r));
      sqlite3_bind_int(select, 2, RangeStart(r) + kRangeWidth - 1);
      while (sqlite3_step(select) == SQLITE_ROW) bits[static_cast<uint32_t>(sqlite3_column_int(select, 0))] = true;
      sqlite3_reset(select);
    }
    benchmark::DoNotOptimize(bits[0]);
  }
  sqlite3_finalize(select);
}
BENCHMARK(BM_Ranges_Sqlite)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- deletions with shift

// Each deletion takes out the record at a position and moves every later position
// down by one, as a table's record deletion does; the records come back between
// iterations, untimed.
void BM_DeleteShift_CBTreeIndex(benchmark::State& state) {
  TData& d = Data();
  for (auto _ : state) {
    state.PauseTiming();
    gnx::CPtr<gnx::CBTreeIndex> index(NewIndex(d));
    gnx::CPtr<gnx::CAnyArray> order(new gnx::CAnyArray);
    // Deletions work on a copy of the array, leaving the shared records complete for the next
    // iteration and the other benchmarks.
    order->CopyFrom(d.records);
    state.ResumeTiming();
    for (uint32_t victim : d.victims) {
      // The index is given the record, not its position, so it has to be fetched before DoDelete
      // moves the later records down. After deleting position 5, the old record 6 answers to 5,
      // and the next victim is read in that new numbering.
      index->Delete(order->DoGetInstance(victim), true);
      order->DoDelete(victim);
    }
    state.PauseTiming();
    // The index's CPtr goes out of scope after timing resumes, so the index is emptied here, while
    // the clock is stopped.
    index->Clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DeleteShift_CBTreeIndex)->Unit(benchmark::kMillisecond);

void BM_DeleteShift_Multimap(benchmark::State& state) {
  TData& d = Data();
  for (auto _ : state) {
    state.PauseTiming();
    std::multimap<int32_t, uint32_t> map;
    for (uint32_t i = 0; i < kRecords; ++i) map.emplace(d.keys[i], i);
    std::vector<int32_t> order(d.keys);
    state.ResumeTiming();
    for (uint32_t victim : d.victims) {
      // The map is ordered by key, so the victim's key narrows the search for its position to
      // about ten entries.
      auto range = map.equal_range(order[victim]);
      for (auto it = range.first; it != range.second; ++it)
        if (it->second == victim) {
          // Erasing invalidates the iterator, so the loop has to end here; positions are unique,
          // so there is no second match to look for.
          map.erase(it);
          break;
        }
      // Runs after the erase so that positions stay unique: with victim 5 gone, 6 can become 5.
      // Only the mapped values change, so the map's order holds.
      for (auto& entry : map)
        if (entry.second > victim) --entry.second;
      // Last, because the victim's key was read from this position; it keeps order[p] the key of
      // the record now at p.
      order.erase(order.begin() + victim);
    }
    benchmark::DoNotOptimize(map.size());
  }
}
BENCHMARK(BM_DeleteShift_Multimap)->Unit(benchmark::kMillisecond);

void BM_DeleteShift_Sqlite(benchmark::State& state) {
  TData& d = Data();
  for (auto _ : state) {
    state.PauseTiming();
    TSqlite sql(d, true);
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* shift = nullptr;
    sqlite3_prepare_v2(sql.db, "DELETE FROM t WHERE pos = ?", -1, &remove, nullptr);
    // The only index is on k, so this and the delete both find their rows by scanning pos.
    sqlite3_prepare_v2(sql.db, "UPDATE t SET pos = pos - 1 WHERE pos > ?", -1, &shift, nullptr);
    state.ResumeTiming();
    // All 2,000 statements share one transaction, which leaves out the cost of a commit for each.
    sqlite3_exec(sql.db, "BEGIN", nullptr, nullptr, nullptr);
    for (uint32_t victim : d.victims) {
      sqlite3_bind_int(remove, 1, static_cast<int>(victim));
      sqlite3_step(remove);
      sqlite3_reset(remove);
      // The shift has to follow the delete. Done first, it would move the next row onto the
      // victim's position, and the delete would remove both.
      sqlite3_bind_int(shift, 1, static_cast<int>(victim));
      sqlite3_step(shift);
      sqlite3_reset(shift);
    }
    sqlite3_exec(sql.db, "COMMIT", nullptr, nullptr, nullptr);
    state.PauseTiming();
    sqlite3_finalize(remove);
    sqlite3_finalize(shift);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DeleteShift_Sqlite)->Unit(benchmark::kMillisecond);

}  // namespace

// Each row gives a label, the CBTreeIndex benchmark and its peer. The names have to match the
// registered function names exactly, so renaming a benchmark means changing it here too.
int main(int argc, char** argv) {
  return bench::RunWithRatios(
      argc, argv,
      {{"create: CBTreeIndex / std::multimap", "BM_Create_CBTreeIndex", "BM_Create_Multimap"},
       {"create: CBTreeIndex / SQLite CREATE INDEX", "BM_Create_CBTreeIndex", "BM_Create_Sqlite"},
       {"10k look-ups: CBTreeIndex / std::multimap", "BM_Lookup_CBTreeIndex", "BM_Lookup_Multimap"},
       {"10k look-ups: CBTreeIndex / SQLite", "BM_Lookup_CBTreeIndex", "BM_Lookup_Sqlite"},
       {"ranges into bits: CBTreeIndex / std::multimap", "BM_Ranges_CBTreeIndex", "BM_Ranges_Multimap"},
       {"ranges into bits: CBTreeIndex / SQLite", "BM_Ranges_CBTreeIndex", "BM_Ranges_Sqlite"},
       {"1k deletions with shift: CBTreeIndex / std::multimap", "BM_DeleteShift_CBTreeIndex",
        "BM_DeleteShift_Multimap"},
       {"1k deletions with shift: CBTreeIndex / SQLite", "BM_DeleteShift_CBTreeIndex", "BM_DeleteShift_Sqlite"}});
}
