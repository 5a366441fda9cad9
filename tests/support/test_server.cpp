/*
 * Gives tests their access to the Firebird test server. The credentials are read once from a file
 * and kept for the process; the connection settings, the script adaptation and the scratch
 * databases all draw on them through server(). A ScratchDatabase creates a uniquely named
 * database, runs the given scripts in it and drops it again when destroyed.
 */
#include "support/test_server.h"

#include "firebird_access/error.h"
#include "sample_data/sql_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextStream>
#include <atomic>
#include <stdexcept>

namespace testsupport {

namespace {

QString credentialsPath() {
  const QByteArray explicitPath = qgetenv("EXPEDICAO_TEST_CREDENTIALS");
  if (!explicitPath.isEmpty()) return QString::fromLocal8Bit(explicitPath);
  QString state = QString::fromLocal8Bit(qgetenv("EXPEDICAO_TEST_STATE"));
  if (state.isEmpty()) {
    QString base = QString::fromLocal8Bit(qgetenv("XDG_STATE_HOME"));
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/state");
    state = base + QStringLiteral("/expedicao-test");
  }
  return state + QStringLiteral("/firebird-test.conf");
}

ServerCredentials readCredentials() {
  const QString path = credentialsPath();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    throw std::runtime_error(
        QStringLiteral("Test server credentials not found at %1; run scripts/start-firebird")
            .arg(path)
            .toStdString());
  }
  ServerCredentials c;
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QString line = in.readLine();
    // Splits at the first equals sign, so a value such as a password may contain more of them.
    // Lines without one are skipped.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    const QString key = line.left(eq).trimmed();
    const QString value = line.mid(eq + 1).trimmed();
    if (key == QLatin1String("host")) c.host = value;
    if (key == QLatin1String("port")) c.port = value.toInt();
    if (key == QLatin1String("user")) c.user = value;
    if (key == QLatin1String("password")) c.password = value;
    if (key == QLatin1String("scratch")) c.scratch = value;
    if (key == QLatin1String("other_user")) c.otherUser = value;
    if (key == QLatin1String("other_password")) c.otherPassword = value;
    if (key == QLatin1String("desk_user")) c.deskUser = value;
    if (key == QLatin1String("desk_password")) c.deskPassword = value;
  }
  // These three must be present; a key missing from the others leaves that member at its default.
  if (c.user.isEmpty() || c.scratch.isEmpty() || c.deskUser.isEmpty()) {
    throw std::runtime_error(
        QStringLiteral("Test server credentials at %1 are incomplete").arg(path).toStdString());
  }
  return c;
}

// Gives names like t4321-0-00c0ffee.fdb. The counter separates databases within a process, the
// process number those of programs running in parallel, and the random part those left behind
// under a reused process number.
QString uniqueDatabasePath() {
  static std::atomic<int> counter{0};
  return QStringLiteral("%1/t%2-%3-%4.fdb")
      .arg(server().scratch)
      .arg(QCoreApplication::applicationPid())
      .arg(counter.fetch_add(1))
      .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

}  // namespace

const ServerCredentials& server() {
  // Initialised on the first call, even with several threads calling. If reading throws, nothing
  // is stored and the next call tries again.
  static const ServerCredentials credentials = readCredentials();
  return credentials;
}

db::ConnectionSettings serverSettings(const QString& databasePath) {
  const ServerCredentials& c = server();
  db::ConnectionSettings s;
  s.host = c.host;
  s.port = c.port;
  s.database = databasePath;
  s.user = c.user;
  s.password = c.password;
  s.characterSet = QStringLiteral("WIN1252");
  return s;
}

// Differs from serverSettings only in the login, so a test can act with the desk account's rights
// on the same database.
db::ConnectionSettings deskSettings(const QString& databasePath) {
  db::ConnectionSettings s = serverSettings(databasePath);
  s.user = server().deskUser;
  s.password = server().deskPassword;
  return s;
}

QString siteScript(const QString& name) {
  // The word boundaries keep longer names whole: in USER EXPEDICAO_X the underscore is a word
  // character, so nothing is replaced there.
  static const QRegularExpression account(QStringLiteral("\\bUSER EXPEDICAO\\b"));
  return sampledata::sqlFile(name).replace(account, QStringLiteral("USER ") + server().deskUser);
}

ScratchDatabase::ScratchDatabase(const QStringList& sqlScripts) : path_(uniqueDatabasePath()) {
  db::ConnectionSettings creation = settings();
  // Throwaway databases need no flush at every commit; it only slows tests.
  creation.parameters << QStringLiteral("forced_writes=off");
  db::Connection connection(creation);
  connection.createDatabase();
  // When a constructor throws, the destructor of its object does not run, so a failed script has
  // to drop the new database here.
  try {
    for (const QString& script : sqlScripts) connection.executeScript(siteScript(script));
  } catch (...) {
    // A failure of the drop is swallowed so that the caller sees the script's own error, rethrown
    // below.
    try {
      connection.dropDatabase();
    } catch (const db::Error&) {
    }
    throw;
  }
  connection.disconnect();
}

void ScratchDatabase::runScript(const QString& sqlScript) {
  db::Connection connection(settings());
  connection.executeScript(siteScript(sqlScript));
  connection.disconnect();
}

ScratchDatabase::~ScratchDatabase() {
  // An exception leaving a destructor would end the whole test program, so database errors stop
  // here.
  try {
    db::Connection connection(settings());
    connection.connect();
    connection.dropDatabase();
  } catch (const db::Error&) {
    // Still attached elsewhere: the file stays in the scratch directory, which
    // holds nothing but throwaway databases.
  }
}

}  // namespace testsupport
