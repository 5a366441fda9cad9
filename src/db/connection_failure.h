#pragma once

#include "core/failure_explanation.h"
#include "firebird_access/connection.h"
#include "firebird_access/error.h"

#include <QString>
#include <chrono>
#include <exception>

// Where a module's connection takes each of its settings from, for the
// operator who has to fix one: "HostName na seção [FireBird] de <INI>".
struct ConnectionPlace {
  QString database;  // what the operator calls it: "o banco de dados de vendas"
  QString serverSetting;
  QString databaseSetting;
  QString accountSetting;
  QString librarySetting;
};

// A failed attempt to open a module's connection, explained: the Portuguese
// cause first (the server not answering within the time limit, refusing,
// not found on the network, refusing the user or password, not finding the
// database; the client library missing), then the server, port, database,
// user and library tried and the setting to fix, then the failure's own
// message. Never the password. The attempt is logged with the same details.
[[noreturn]] void explainConnectFailure(const db::ConnectionSettings& settings,
                                        const ConnectionPlace& place, const db::Error& failure,
                                        std::chrono::milliseconds took);

// The failure a database module raises when its connection cannot be opened
// at creation: "Erro de conexão com o banco de dados! <database> - " and the
// explanation of the cause, which it keeps, so that a later box of the same
// cause says so in one line.
ExplainedFailure connectionFailure(const QString& database, const std::exception& cause);

// The log's line for a connection opened: server, port, database, user and
// the client library with its version.
void logConnected(const QString& module, const db::Connection& connection);
