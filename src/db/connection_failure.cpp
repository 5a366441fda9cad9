#include "db/connection_failure.h"

#include "core/failure_explanation.h"
#include "platform/log.h"

db::Error connectionFailure(const QString& database, const std::exception& cause) {
  qCWarning(lcStartUp).noquote() << QStringLiteral(
                                        "Conexão com %1 falhou; códigos Firebird: %2; mensagem: %3")
                                        .arg(database, firebirdCodes(cause),
                                             platform::singleLine(QString::fromUtf8(cause.what())));
  // The error keeps the cause's category and codes; the general error handler
  // finds the explanation already in the text and does not repeat it.
  return db::Error::withContext(QStringLiteral("Erro de conexão com o banco de dados! ") +
                                    database + QStringLiteral(" - ") + explainedMessage(cause),
                                cause);
}
