#pragma once

#include "firebird_access/error.h"

#include <QString>
#include <exception>

// The failure a database module raises when its connection cannot be opened
// at creation: "Erro de conexão com o banco de dados! <database> - " and the
// explained message of the cause. The cause's codes and message go to the log.
db::Error connectionFailure(const QString& database, const std::exception& cause);
