#pragma once

#include <QString>
#include <QStringList>

namespace db::detail {

// The statements of an isql-style script: ended by ";" or by the terminator
// that SET TERM chose, string literals and comments respected. SET TERM
// itself is consumed; everything else is returned as written, trimmed.
QStringList splitScript(const QString& script);

// isql commands that are not SQL and mean nothing to the server.
bool isClientCommand(const QString& statement);
// "COMMIT" or "COMMIT WORK" (any case), and the same for ROLLBACK.
bool isCommit(const QString& statement);
bool isRollback(const QString& statement);

}  // namespace db::detail
