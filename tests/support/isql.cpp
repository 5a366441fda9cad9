/*
 * Runs a script through the isql-fb program and returns its exit code and output. The script goes
 * in on standard input, and all waiting is done here, so the caller gets a finished run.
 */
#include "support/isql.h"

#include "support/test_server.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace testsupport {

IsqlRun runIsql(const QString& databasePath, const QString& script, const QString& user,
                const QString& password) {
  const ServerCredentials& s = server();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Without a user both values come from the server's credentials, and a password given alone is
  // ignored.
  environment.insert(QStringLiteral("ISC_USER"), user.isEmpty() ? s.user : user);
  environment.insert(QStringLiteral("ISC_PASSWORD"), user.isEmpty() ? s.password : password);
  QProcess isql;
  isql.setProcessEnvironment(environment);
  isql.start(
      QStringLiteral("isql-fb"),
      {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
       QStringLiteral("%1/%2:%3").arg(s.host).arg(s.port).arg(databasePath)});
  IsqlRun run;
  if (!isql.waitForStarted()) return run;
  isql.write(script.toUtf8());
  // The end of input is what makes isql-fb finish after the last statement.
  isql.closeWriteChannel();
  if (!isql.waitForFinished(120000)) {
    isql.kill();
    // Waits again so that the killed process has ended before its output is read and the object
    // destroyed.
    isql.waitForFinished();
    run.exitCode = -2;
  } else if (isql.exitStatus() == QProcess::NormalExit) {
    // A crash is not a NormalExit and leaves exitCode at -1.
    run.exitCode = isql.exitCode();
  }
  run.output = QString::fromUtf8(isql.readAllStandardOutput() + isql.readAllStandardError());
  return run;
}

}  // namespace testsupport
