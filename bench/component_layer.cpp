// The component layer against the local server, side by side with floors:
//
// 1. 2,000 single-row INSERTs, each committed on its own, through a query
//    object, and the same work directly on Firebird's interfaces with one
//    prepared statement and a transaction per row (goal: at most 1.2x).
// 2. 10,000 locates in a 10,000-row result, against a linear scan of the
//    rows (goal: at least 50x faster).
//
// Prints the times and the two ratios.

#include "firebird_access/client_library.h"
#include "firebird_access/connection.h"
#include "firebird_access/query.h"
#include "support/test_server.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace Firebird;

constexpr int kInserts = 2000;
constexpr int kLocateRows = 10000;
constexpr int kScans = 300;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The floor: one prepared statement, a read-committed transaction per row
// started and committed around it, as the layer's auto-commit does.
class InterfaceInserts {
 public:
  explicit InterfaceInserts(const db::ConnectionSettings& s)
      : library_(db::detail::ClientLibrary::load(s.clientLibrary)),
        status_(library_.master()->getStatus()) {
    IXpbBuilder* dpb = library_.util()->getXpbBuilder(&status_, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&status_, isc_dpb_user_name, s.user.toUtf8().constData());
    dpb->insertString(&status_, isc_dpb_password, s.password.toUtf8().constData());
    dpb->insertString(&status_, isc_dpb_lc_ctype, "WIN1252");
    dpb->insertInt(&status_, isc_dpb_sql_dialect, 3);
    const QByteArray name =
        QStringLiteral("%1/%2:%3").arg(s.host).arg(s.port).arg(s.database).toUtf8();
    att_ = library_.dispatcher()->attachDatabase(
        &status_, name.constData(), dpb->getBufferLength(&status_), dpb->getBuffer(&status_));
    dpb->dispose();
    const char* sql = "insert into bench_insert (id, name, valor) values (?, ?, ?)";
    ITransaction* tra = att_->startTransaction(&status_, sizeof kTpb, kTpb);
    stmt_ = att_->prepare(&status_, tra, 0, sql, SQL_DIALECT_V6, 0);
    tra->commit(&status_);
    meta_ = stmt_->getInputMetadata(&status_);
    buffer_.resize(meta_->getMessageLength(&status_));
    for (unsigned i = 0; i < 3; ++i) {
      offset_[i] = meta_->getOffset(&status_, i);
      null_[i] = meta_->getNullOffset(&status_, i);
    }
  }
  ~InterfaceInserts() {
    meta_->release();
    stmt_->free(&status_);
    att_->detach(&status_);
    status_.dispose();
  }

  void insert(int id, int i) {
    char text[40];
    const int length = std::snprintf(text, sizeof text, "nome %d", i);
    const double value = i * 0.25;
    const short notNull = 0;
    const ISC_LONG key = id;
    const auto len = static_cast<unsigned short>(length);
    std::memcpy(&buffer_[offset_[0]], &key, sizeof key);
    std::memcpy(&buffer_[offset_[1]], &len, sizeof len);
    std::memcpy(&buffer_[offset_[1] + 2], text, static_cast<size_t>(length));
    std::memcpy(&buffer_[offset_[2]], &value, sizeof value);
    for (unsigned n : null_) std::memcpy(&buffer_[n], &notNull, sizeof notNull);
    ITransaction* row = att_->startTransaction(&status_, sizeof kTpb, kTpb);
    stmt_->execute(&status_, row, meta_, buffer_.data(), nullptr, nullptr);
    row->commit(&status_);
  }

 private:
  // The layer's transaction parameters: read committed, waiting at most ten
  // seconds for a lock.
  static constexpr unsigned char kTpb[] = {isc_tpb_version3,
                                           isc_tpb_write,
                                           isc_tpb_read_committed,
                                           isc_tpb_rec_version,
                                           isc_tpb_wait,
                                           isc_tpb_lock_timeout,
                                           4,
                                           10,
                                           0,
                                           0,
                                           0};
  db::detail::ClientLibrary& library_;
  ThrowStatusWrapper status_;
  IAttachment* att_ = nullptr;
  IStatement* stmt_ = nullptr;
  IMessageMetadata* meta_ = nullptr;
  std::vector<unsigned char> buffer_;
  unsigned offset_[3] = {};
  unsigned null_[3] = {};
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
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) inserts.insert(nextId++, i);
  return secondsSince(start);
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
