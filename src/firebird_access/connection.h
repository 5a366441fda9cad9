#pragma once

#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace db {

class Error;
class Query;

// What a connection is opened with. Changes take effect at the next connect.
struct ConnectionSettings {
  QString protocol = QStringLiteral("firebird");
  QString host;  // empty: the database string alone (local or embedded access)
  int port = 3050;
  QString database;
  QString user;
  QString password;
  QString clientLibrary;  // empty: the platform's default client library
  QString characterSet = QStringLiteral("WIN1252");
  // Further "name=value" parameters, in order. "timeout=N" becomes the
  // connect time-out in seconds; "codepage=X" repeats the character set; the
  // string-conversion switches (controls_cp, AutoEncodeStrings,
  // RawStringEncoding) are met by design: text travels in the character set
  // and is held as QString. "lock_timeout=N" makes a statement wait N seconds
  // for a lock instead of ten. "forced_writes=off" makes createDatabase() create
  // a database whose writes are not flushed at every commit (for throwaway
  // test databases only). "batch_writes=off" makes every BatchWriter send each
  // row as a statement of its own (the reference its blocks are compared
  // with). "embedded=only", without a host, opens the database with the
  // embedded engine alone, never through a local server.
  QStringList parameters;
  // How long one call may wait for the server's answer before it is
  // cancelled (see detail::WatchedCall); it also bounds the connect time-out.
  // Zero: as long as it takes.
  std::chrono::milliseconds callTimeout{0};
};

// The connect time-out an attempt with these settings waits for the server,
// in seconds ("timeout", bounded by the call time-out); 0: the library's own.
int connectTimeoutSeconds(const ConnectionSettings& settings);

// One attachment to a Firebird database, with read-committed isolation and
// auto-commit: every statement and every posted row is committed on its own,
// except between startTransaction() and commit()/rollback(). A statement
// waits at most ten seconds (or "lock_timeout") for a lock (a row another transaction changed, a
// table another attachment keeps in use by a prepared statement), then fails
// with the server's message. A connection the server or the network broke is
// reopened by the next statement outside an explicit transaction; the
// statement that met the break fails.
//
// A connection is used by one thread at a time; it may move between threads.
class Connection {
 public:
  Connection();
  explicit Connection(ConnectionSettings settings);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  ConnectionSettings& settings();
  const ConnectionSettings& settings() const;

  void connect();     // nothing when connected already
  void disconnect();  // closes every open query of this connection
  bool connected() const;
  // Runs before every attempt to open the connection, also the one a query
  // makes; what it throws is that attempt's failure. For a setting that is
  // known to be unusable only when it is needed.
  void setConnectCheck(std::function<void()> check);
  // Runs when an attempt to open the connection fails, also the one a query
  // makes, with the failure and how long the attempt took; what it throws
  // takes the failure's place (it should derive from Error). For the program
  // to say what failed where, in its own words.
  void setConnectFailureExplainer(
      std::function<void(const Error&, std::chrono::milliseconds)> explainer);
  // The client library the last attempt to connect loaded, and its version
  // ("3.0"); empty before any attempt.
  QString clientLibraryPath() const;
  QString clientLibraryVersion() const;

  // Frees on the server the prepared statements that name one of `names`
  // (tables, as identifiers, without regard to letter case), so that they
  // keep those tables in use no longer; the next use prepares them again.
  // Never fails: a closed or broken attachment holds nothing. Without
  // `sendNow` the release may wait for the connection's next request, which
  // carries it to the server ahead of itself (one round trip less, for a
  // caller whose next request is what must find the tables free).
  void freeStatementsNaming(const QStringList& names, bool sendNow = true);

  // The attachments this connection let go while a call of theirs had no
  // answer from the server (the call was cancelled for its time, or the link
  // broke), by the server's number for them (CURRENT_CONNECTION), oldest
  // first. The server may still hold such an attachment, and the request it
  // was sent, a commit among them, may still take effect when its link comes
  // back. Kept once trackLostAttachments() was called: from then on every
  // open of the connection asks the server that number (one exchange more).
  // Called while the connection is open, it asks again: a link that broke
  // while the connection was idle, so that nothing of it was on its way, is
  // found then, and the connection reopens at its next statement.
  void trackLostAttachments();
  std::vector<qint64> lostAttachments() const;
  void forgetLostAttachment(qint64 attachment);

  // While held, the connection is not reopened when its attachment breaks:
  // every statement fails until the hold ends, also an explicit connect(),
  // so that work which began on one attachment never goes on over another.
  // An explicit disconnect() and connect() on an unbroken attachment stay
  // allowed.
  void holdAttachment(bool hold);
  bool lostWhileHeld() const;

  // With `lockTimeoutSeconds`, this transaction waits that long for a lock
  // instead of the connection's wait.
  void startTransaction(std::optional<int> lockTimeoutSeconds = std::nullopt);
  void commit();
  void rollback();
  bool inTransaction() const;

  // User tables (no system tables, no views), names as stored, trimmed.
  QStringList tableNames();
  // Column names of one table in column order, as stored, trimmed. A table
  // that does not exist has no columns.
  QStringList columnNames(const QString& table);
  // The width in characters of every CHAR and VARCHAR column of `tables`,
  // read in one statement, keyed "TABLE.COLUMN" in upper case.
  QHash<QString, int> textColumnWidths(const QStringList& tables);
  // Keeps `widths`, read as textColumnWidths reads them, as the widths of
  // `tables`, so that textColumnWidths of those tables asks the server
  // nothing until the schema may have changed (a schema statement of this
  // connection, a reconnect).
  void rememberTextColumnWidths(const QStringList& tables, const QHash<QString, int>& widths);

  // Numbers in text form follow this locale's decimal separator.
  // Default: QLocale() at the time the connection is made.
  QLocale locale() const;
  void setLocale(const QLocale& locale);

  // For installation, tests and the demo: create the database named by the
  // settings (and stay connected to it), drop it, run an isql-style script
  // (statements ended by ";" or the terminator set with SET TERM, comments,
  // COMMIT).
  void createDatabase();
  void dropDatabase();
  void executeScript(const QString& script);

  struct Impl;
  Impl& impl();

 private:
  std::unique_ptr<Impl> d;
};

}  // namespace db
