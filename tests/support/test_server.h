#pragma once

#include "firebird_access/connection.h"

#include <QString>
#include <QStringList>

// The local Firebird server that scripts/start-firebird prepares, and
// throwaway databases on it.
namespace testsupport {

struct ServerCredentials {
  QString host;
  int port = 3050;
  QString user;
  QString password;
  QString scratch;  // a directory the server can write
  // A second user with no rights but those a test grants it.
  QString otherUser;
  QString otherPassword;
};

// Read from the credentials file that scripts/start-firebird writes
// (EXPEDICAO_TEST_CREDENTIALS overrides its path). Throws when it is missing.
const ServerCredentials& server();

// Settings for a database on the local server: host, port, user, password,
// WIN1252, the system's client library.
db::ConnectionSettings serverSettings(const QString& databasePath);

// A database created on the local server for one test and dropped at the end.
// The scripts (file names of sql/) are run on it in order.
class ScratchDatabase {
 public:
  explicit ScratchDatabase(const QStringList& sqlScripts = {});
  ~ScratchDatabase();
  ScratchDatabase(const ScratchDatabase&) = delete;
  ScratchDatabase& operator=(const ScratchDatabase&) = delete;

  QString path() const { return path_; }
  db::ConnectionSettings settings() const { return serverSettings(path_); }

 private:
  QString path_;
};

}  // namespace testsupport
