// Query evaluation over a table of 100,000 records (a number of about ten records a
// value and a short lower-case name): =, <, BETWEEN, LIKE 'abc*', AND and OR of two
// conditions, each into a bitset of the selected records, without and with indexes on
// both fields, against SQLite in memory selecting the row ids of the same rows with the
// same indexes. BETWEEN excludes both bounds here, so SQLite is asked "n > a AND n < b".
// The run ends with each pair's ratio.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench_started_kernel.h"
#include "gnx/bitset.h"
#include "gnx/integer.h"
#include "gnx/query_context.h"
#include "gnx/reference.h"
#include "gnx/string.h"
#include "gnx/table.h"
#include "ratio_report.h"

namespace {

using Q = gnx::CQueryContext;

constexpr uint32_t kRecords = 100000;
constexpr int32_t kValues = kRecords / 10;

class CBenchRecord : public gnx::CAnyObject {
 public:
  gnx::CRef<gnx::CInteger> Number;
  gnx::CString Name;
  GNX_MEMBERS(CBenchRecord);
};
GNX_MEMBER_TABLE(CBenchRecord) {
  static const gnx::TMemberOffset k[] = {GNX_MEMBER(CBenchRecord, Number), GNX_MEMBER(CBenchRecord, Name)};
  return {k, 2};
}
constexpr const char16_t* kRecordText =
    u"<class name='CBenchRecord' title='Benchmark record' package='bench.queries' module='queries' "
    u"version='1.0.0'> <public> <parent name='CAnyObject'/> </public> <public> <field name='Number'> <type "
    u"name='CRef'> <type name='CInteger'/> </type> </field> <field name='Name'> <type name='CString'/> "
    u"</field> </public> </class>";

// One query: its tree here and its condition in SQL.
struct TQuery {
  const char* name;
  std::function<Q*()> tree;
  const char* where;
};

Q* Condition(Q::TOperationType code, const char16_t* field, gnx::CAnyDomain* a, gnx::CAnyDomain* b = nullptr) {
  auto* node = new Q;
  node->SetOperationType(code);
  node->SetOperandType(0, Q::otField);
  node->SetOperandField(0, gnx::CString(field));
  node->SetOperandType(1, Q::otConstant);
  node->SetOperandConst(1, a);
  if (b) {
    node->SetOperandType(2, Q::otConstant);
    node->SetOperandConst(2, b);
  }
  return node;
}
Q* Number(Q::TOperationType code, int32_t v, int32_t high = 0) {
  return Condition(code, u"Number", new gnx::CInteger(v), code == Q::opBetween ? new gnx::CInteger(high) : nullptr);
}
Q* Logic(Q::TOperationType code, Q* a, Q* b) {
  auto* node = new Q;
  node->SetOperationType(code);
  node->SetOperandType(0, Q::otEquation);
  node->SetOperandEquation(0, a);
  node->SetOperandType(1, Q::otEquation);
  node->SetOperandEquation(1, b);
  return node;
}

const std::vector<TQuery>& Queries() {
  static const std::vector<TQuery> queries = {
      {"equal", [] { return Number(Q::opEqual, 5000); }, "n = 5000"},
      {"less", [] { return Number(Q::opLess, 100); }, "n < 100"},
      {"between", [] { return Number(Q::opBetween, 2000, 2100); }, "n > 2000 AND n < 2100"},
      {"like", [] { return Condition(Q::opLike, u"Name", new gnx::CString(u"abc*")); }, "s LIKE 'abc%'"},
      {"and",
       [] { return Logic(Q::opAnd, Number(Q::opLess, 5000), Condition(Q::opLike, u"Name", new gnx::CString(u"a*"))); },
       "n < 5000 AND s LIKE 'a%'"},
      {"or", [] { return Logic(Q::opOr, Number(Q::opEqual, 5000), Number(Q::opEqual, 7000)); },
       "n = 5000 OR n = 7000"},
  };
  return queries;
}

struct TSqlite {
  sqlite3* db = nullptr;
  ~TSqlite() { sqlite3_close(db); }
};

// The kernel, the two tables over the same records (the second indexed on both fields)
// and the two SQLite databases over the same rows.
struct TData {
  bench::TStartedKernel kernel{GNX_BENCH_PROGRAM_FOLDER};
  gnx::CPtr<gnx::CTable> plain{new gnx::CTable};
  gnx::CPtr<gnx::CTable> indexed{new gnx::CTable};
  TSqlite sql[2];

  TData() {
    gnx::CClass* cls = kernel.Register<CBenchRecord>(kRecordText, u"CBenchRecord");
    plain->SetTableClass(cls, true);
    indexed->SetTableClass(cls, true);
    for (TSqlite& s : sql) {
      sqlite3_open(":memory:", &s.db);
      sqlite3_exec(s.db, "CREATE TABLE t(n INTEGER, s TEXT)", nullptr, nullptr, nullptr);
      sqlite3_exec(s.db, "BEGIN", nullptr, nullptr, nullptr);
    }
    std::mt19937 rng(7);
    sqlite3_stmt* insert[2] = {};
    for (int k = 0; k < 2; ++k) sqlite3_prepare_v2(sql[k].db, "INSERT INTO t VALUES(?, ?)", -1, &insert[k], nullptr);
    for (uint32_t i = 0; i < kRecords; ++i) {
      auto* record = static_cast<CBenchRecord*>(cls->CreateInstance());
      const int32_t n = static_cast<int32_t>(rng() % kValues);
      std::string name;
      for (uint32_t k = 0, length = 3 + rng() % 4; k < length; ++k) name += static_cast<char>('a' + rng() % 5);
      record->Number = new gnx::CInteger(n);
      record->Name = platform::FromUtf8(name).c_str();
      plain->AppendRecord(record, false, false);
      indexed->AppendRecord(record, false, false);
      for (int k = 0; k < 2; ++k) {
        sqlite3_bind_int(insert[k], 1, n);
        sqlite3_bind_text(insert[k], 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert[k]);
        sqlite3_reset(insert[k]);
      }
    }
    for (int k = 0; k < 2; ++k) {
      sqlite3_finalize(insert[k]);
      sqlite3_exec(sql[k].db, "COMMIT", nullptr, nullptr, nullptr);
    }
    indexed->SetIndex(u"Number");
    indexed->SetIndex(u"Name");
    // LIKE uses an index on a text column only under its own collation.
    sqlite3_exec(sql[1].db, "CREATE INDEX tn ON t(n); CREATE INDEX ts ON t(s COLLATE NOCASE)", nullptr, nullptr,
                 nullptr);
  }
};

TData* g_Data = nullptr;

// The selected positions are read as a caller reads them, set bit after set bit, as
// SQLite's side reads its row ids (a test of every bit would cost a scan of its own).
uint32_t Ours(gnx::CTable* table, Q* query) {
  gnx::CBitset bits(table->GetCount());
  query->Process(table, gnx::kSortNone, &bits, nullptr, false, nullptr);
  uint32_t selected = 0;
  for (uint32_t at = 0; bits.FindNext(true, at, at); ++at) ++selected;
  return selected;
}

size_t Peer(sqlite3_stmt* statement, std::vector<int64_t>& rows) {
  rows.clear();
  while (sqlite3_step(statement) == SQLITE_ROW) rows.push_back(sqlite3_column_int64(statement, 0));
  sqlite3_reset(statement);
  return rows.size();
}

sqlite3_stmt* Prepare(sqlite3* db, const TQuery& q) {
  sqlite3_stmt* statement = nullptr;
  const std::string text = std::string("SELECT rowid FROM t WHERE ") + q.where;
  sqlite3_prepare_v2(db, text.c_str(), -1, &statement, nullptr);
  return statement;
}

std::string Name(const TQuery& q, bool indexed, const char* side) {
  return std::string("Query/") + q.name + (indexed ? "/indexed/" : "/scan/") + side;
}

}  // namespace

int main(int argc, char** argv) {
  g_Data = new TData;
  std::vector<bench::TRatio> ratios;
  for (const TQuery& q : Queries()) {
    for (bool indexed : {false, true}) {
      gnx::CTable* table = indexed ? g_Data->indexed.Get() : g_Data->plain.Get();
      sqlite3* db = g_Data->sql[indexed ? 1 : 0].db;
      // Both sides must select the same rows, or the figures compare nothing.
      gnx::CPtr<Q> check(q.tree());
      std::vector<int64_t> rows;
      sqlite3_stmt* probe = Prepare(db, q);
      const uint32_t ours = Ours(table, check.Get());
      const size_t peer = Peer(probe, rows);
      sqlite3_finalize(probe);
      if (ours != peer) {
        std::fprintf(stderr, "bench_query: %s selects %u records, SQLite %zu\n", Name(q, indexed, "").c_str(), ours,
                     peer);
        return 1;
      }
      benchmark::RegisterBenchmark(Name(q, indexed, "ours").c_str(), [table, &q](benchmark::State& state) {
        gnx::CPtr<Q> query(q.tree());
        for (auto _ : state) benchmark::DoNotOptimize(Ours(table, query.Get()));
      })->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(Name(q, indexed, "sqlite").c_str(), [db, &q](benchmark::State& state) {
        sqlite3_stmt* statement = Prepare(db, q);
        std::vector<int64_t> found;
        found.reserve(kRecords);
        for (auto _ : state) benchmark::DoNotOptimize(Peer(statement, found));
        sqlite3_finalize(statement);
      })->Unit(benchmark::kMillisecond);
      ratios.push_back({std::string(q.name) + (indexed ? " indexed" : " scan") + ": CQueryContext / SQLite",
                        Name(q, indexed, "ours"), Name(q, indexed, "sqlite")});
    }
  }
  const int code = bench::RunWithRatios(argc, argv, ratios);
  delete g_Data;
  return code;
}
