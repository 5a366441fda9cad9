#pragma once

#include <QString>

// isql-fb on the local test server, as an installer runs the project's
// scripts: quiet, stopping at the first error, reading UTF-8.
namespace testsupport {

struct IsqlRun {
  int exitCode = -1;  // negative when isql-fb did not start or did not end
  QString output;     // what it printed, standard output then errors
};

// Runs `script` (given on standard input) on the database at `databasePath`
// of the local server, as `user` (the test user, standing for SYSDBA, by
// default). The password travels in the environment, never on the command
// line.
IsqlRun runIsql(const QString& databasePath, const QString& script, const QString& user = {},
                const QString& password = {});

}  // namespace testsupport
