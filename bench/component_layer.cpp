// The component layer against the local server, side by side with floors:
//
// 1. 2,000 single-row INSERTs, each committed on its own, through a query
//    object, and the same work directly on Firebird's interfaces with one
//    prepared statement and a transaction per row (goal: at most 1.2x).
// 2. 10,000 locates in a 10,000-row result, against a linear scan of the
//    rows (goal: at least 50x faster).
//
// Prints the times and the two ratios.

#include "firebird_access/connection.h"
#include "firebird_access/query.h"
#include "shared/raw_firebird.h"
#include "shared/timer.h"
#include "support/test_server.h"

#include <QString>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using bench::Clock;
using bench::secondsSince;

constexpr int kInserts = 2000;
constexpr int kLocateRows = 10000;
constexpr int kScans = 300;

// The floor: one prepared statement, a read-committed transaction per row
// started and committed around it, as the layer's auto-commit does.
class InterfaceInserts {
 public:
  explicit InterfaceInserts(const db::ConnectionSettings& s)
      : database_(s),
        statement_(
            database_.prepare("insert into bench_insert (id, name, valor) values (?, ?, ?)")),
        input_(database_.status(), statement_->getInputMetadata(&database_.status())) {}
  ~InterfaceInserts() { statement_->free(&database_.status()); }

  void insert(int id, int i) {
    char text[40];
    const int length = std::snprintf(text, sizeof text, "nome %d", i);
    input_.write<std::int32_t>(0, id);
    input_.writeText(1, text, static_cast<unsigned short>(length));
    input_.write<double>(2, i * 0.25);
    database_.inTransaction([&](Firebird::ITransaction* row) {
      statement_->execute(&database_.status(), row, input_.metadata(), input_.buffer(), nullptr,
                          nullptr);
    });
  }

 private:
  bench::RawDatabase database_;
  Firebird::IStatement* statement_;
  bench::RawMessage input_;
};

class QueryInserts {
 public:
  explicit QueryInserts(db::Connection& connection) : q_(connection) {
    q_.setSql({"insert into bench_insert (id, name, valor)", "values (:Par0, :Par1, :Par2)"});
  }
  void insert(int id, int i) {
    q_.param(0).setInt(id);
    q_.param(1).setText(QStringLiteral("nome %1").arg(i));
    q_.param(2).setDouble(i * 0.25);
    q_.execute();
  }

 private:
  db::Query q_;
};

template <typename Inserts>
double timeInserts(Inserts& inserts, int& nextId, int count) {
  return bench::secondsOf([&] {
    for (int i = 0; i < count; ++i) inserts.insert(nextId++, i);
  });
}

void compareInserts(const testsupport::ScratchDatabase& database) {
  db::Connection connection(database.settings());
  connection.executeScript(
      "create table bench_insert (id integer not null primary key, name varchar(40), "
      "valor double precision);");
  InterfaceInserts floor(database.settings());
  QueryInserts layer(connection);
  int nextId = 1;
  timeInserts(floor, nextId, 100);  // warm both paths
  timeInserts(layer, nextId, 100);
  // Short alternating chunks, so changes in the load of a shared server hit
  // both sides alike.
  constexpr int kChunks = 20;
  double floorTime = 0, layerTime = 0;
  for (int chunk = 0; chunk < kChunks; ++chunk) {
    if (chunk % 2 == 0) {
      floorTime += timeInserts(floor, nextId, kInserts / kChunks);
      layerTime += timeInserts(layer, nextId, kInserts / kChunks);
    } else {
      layerTime += timeInserts(layer, nextId, kInserts / kChunks);
      floorTime += timeInserts(floor, nextId, kInserts / kChunks);
    }
  }
  std::printf("%d auto-committed inserts: interfaces %.3f s, query object %.3f s\n", kInserts,
              floorTime, layerTime);
  std::printf("insert ratio (query object / interfaces): %.3f  (goal <= 1.2)\n",
              layerTime / floorTime);
}

void compareLocates(const testsupport::ScratchDatabase& database) {
  db::Connection connection(database.settings());
  connection.executeScript(
      QStringLiteral("create table bench_locate (numerovenda integer, numerolanc integer, "
                     "descricao varchar(40));\n"
                     "set term ^ ;\n"
                     "execute block as declare i integer = 0; begin\n"
                     "  while (i < %1) do begin\n"
                     "    insert into bench_locate values (:i / 4, mod(:i, 4), 'item ' || :i);\n"
                     "    i = i + 1;\n"
                     "  end\n"
                     "end^\n"
                     "set term ; ^\n")
          .arg(kLocateRows));
  db::Query q(connection);
  q.setSql({"select * from bench_locate"});
  q.open();
  std::mt19937 random(42);
  std::uniform_int_distribution<int> pick(0, kLocateRows - 1);
  std::vector<int> keys(kLocateRows);
  for (int& k : keys) k = pick(random);

  auto start = Clock::now();
  int found = 0;
  for (int k : keys) found += q.locate("NumeroVenda;NumeroLanc", {k / 4, k % 4});
  const double hashed = secondsSince(start) / kLocateRows;

  db::Field venda = q.field("NUMEROVENDA");
  db::Field lanc = q.field("NUMEROLANC");
  start = Clock::now();
  int scanned = 0;
  for (int i = 0; i < kScans; ++i) {
    const int k = keys[static_cast<size_t>(i)];
    for (q.first(); !q.eof(); q.next()) {
      if (venda.asInt() == k / 4 && lanc.asInt() == k % 4) {
        ++scanned;
        break;
      }
    }
  }
  const double linear = secondsSince(start) / kScans;
  std::printf(
      "locate in %d rows: hash index %.2f us, linear scan %.2f us per search (%d/%d found)\n",
      kLocateRows, hashed * 1e6, linear * 1e6, found, scanned + (kLocateRows - kScans));
  std::printf("locate speed-up (linear scan / hash index): %.1f  (goal >= 50)\n", linear / hashed);
}

}  // namespace

int main() {
  try {
    testsupport::ScratchDatabase database;
    compareInserts(database);
    compareLocates(database);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
