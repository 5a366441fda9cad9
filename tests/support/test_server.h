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
  // The desks' account: a plain user that owns nothing and has, in each
  // scratch database, the rights the project's access scripts grant there.
  QString deskUser;
  QString deskPassword;
};

// Read from the credentials file that scripts/start-firebird writes
// (EXPEDICAO_TEST_CREDENTIALS overrides its path). Throws when it is missing.
const ServerCredentials& server();

// Settings for a database on the local server: host, port, user, password,
// WIN1252, the system's client library.
db::ConnectionSettings serverSettings(const QString& databasePath);

// The same database under the desks' account.
db::ConnectionSettings deskSettings(const QString& databasePath);

// The text of sql/<name> as a site runs it: the grants to the account name
// the desks' account of the test server instead of EXPEDICAO, as a site
// whose account is named otherwise changes them.
QString siteScript(const QString& name);

// A database created on the local server for one test and dropped at the end,
// owned by the test user, who stands for whoever installs a site. The scripts
// (file names of sql/) are run on it in order, as the installation runs them;
// an access script (*_acesso.sql) grants its rights to the desks' account,
// named there as the site names it.
class ScratchDatabase {
 public:
  explicit ScratchDatabase(const QStringList& sqlScripts = {});
  ~ScratchDatabase();
  ScratchDatabase(const ScratchDatabase&) = delete;
  ScratchDatabase& operator=(const ScratchDatabase&) = delete;

  QString path() const { return path_; }
  // Runs one more script of sql/ as the installer runs it (an upgrade).
  void runScript(const QString& sqlScript);
  db::ConnectionSettings settings() const { return serverSettings(path_); }
  db::ConnectionSettings deskSettings() const { return testsupport::deskSettings(path_); }

 private:
  QString path_;
};

}  // namespace testsupport
