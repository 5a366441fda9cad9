/*
 * Turns a failed database connection into a Portuguese message that names the likely cause, the
 * settings in use and where to correct them, and writes the technical details to the start-up log.
 * explainConnectFailure has causeOf classify the error, logs it, then throws an ExplainedFailure.
 * connectionFailure takes what was caught, whether explained already or not, puts the module's
 * heading before it and returns it for the caller to throw. logConnected writes the matching line
 * for a connection that succeeded.
 */
#include "db/connection_failure.h"

#include "core/failure_explanation.h"
#include "platform/log.h"

#include <ibase.h>

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <initializer_list>

namespace {

// An attempt that ended this close to the connect time-out ran into it.
constexpr std::chrono::milliseconds kTimeOutSlack{300};

// Short form for use inside a sentence: host "srv" with port 3050 gives "srv (porta 3050)", and a
// port of zero or less leaves just the host.
QString serverText(const db::ConnectionSettings& s) {
  if (s.host.isEmpty()) return QStringLiteral("local");
  return s.port > 0 ? QStringLiteral("%1 (porta %2)").arg(s.host).arg(s.port) : s.host;
}

QString serverLine(const db::ConnectionSettings& s) {
  if (s.host.isEmpty())
    return QStringLiteral("Servidor: nenhum (o arquivo é aberto diretamente pelo motor embutido)");
  return s.port > 0 ? QStringLiteral("Servidor: %1, porta %2").arg(s.host).arg(s.port)
                    : QStringLiteral("Servidor: %1").arg(s.host);
}

QString databaseText(const db::ConnectionSettings& s) {
  return s.database.isEmpty() ? QStringLiteral("(vazio)") : s.database;
}

QString libraryText(const db::ConnectionSettings& s) {
  return s.clientLibrary.isEmpty() ? QStringLiteral("a do sistema") : s.clientLibrary;
}

bool hasAny(const db::Error& e, std::initializer_list<db::Error::Code> codes) {
  return std::any_of(codes.begin(), codes.end(), [&](db::Error::Code c) { return e.hasCode(c); });
}

// An empty `fix` drops the "Onde corrigir" line from the message.
struct Cause {
  QString text;  // one phrase, lower case first
  QString fix;   // the setting to look at
  // Equal for failures that share a cause: network keys hold just host and port, so two databases
  // behind the same unreachable server give the same key, while account keys add the user and
  // database keys the database.
  QString key;
};

// The first matching test wins, so the order matters: one error can carry several codes, and the
// specific causes must come before the general network ones. `took` is how long the attempt lasted
// and serves just the time-out test.
Cause causeOf(const db::ConnectionSettings& s, const ConnectionPlace& place,
              const db::Error& failure, std::chrono::milliseconds took) {
  const QString server = serverText(s);
  const QString serverKey = s.host + QLatin1Char('/') + QString::number(s.port);
  if (failure.category() == db::ErrorCategory::ClientLibraryMissing) {
    // An empty setting counts as not found; a file that exists yet fails to load gets its own
    // wording, since the path is then not the problem.
    const bool exists = !s.clientLibrary.isEmpty() && QFileInfo::exists(s.clientLibrary);
    return {exists ? QStringLiteral("a biblioteca cliente do Firebird em %1 não pôde ser carregada")
                         .arg(s.clientLibrary)
                   : QStringLiteral("a biblioteca cliente do Firebird não foi encontrada em %1")
                         .arg(libraryText(s)),
            place.librarySetting, QStringLiteral("biblioteca:") + s.clientLibrary};
  }
  // A refused login means the server answered, so it is settled before any network cause.
  if (failure.hasCode(isc_login))
    return {QStringLiteral("o servidor %1 recusou o usuário %2 ou a senha").arg(server, s.user),
            place.accountSetting, QStringLiteral("conta:%1:%2").arg(serverKey, s.user)};
  if (hasAny(failure, {isc_io_error, isc_io_open_err, isc_bad_db_format}))
    return {QStringLiteral("o servidor %1 não encontrou ou não conseguiu abrir o banco de dados %2")
                .arg(server, databaseText(s)),
            place.databaseSetting, QStringLiteral("banco:%1:%2").arg(serverKey, s.database)};
  const int limit = db::connectTimeoutSeconds(s);
  // A time-out may surface as an ordinary network error, so the duration decides. With a limit of
  // 10 s, a failure after 9750 ms counts (9750 + 300 >= 10000), but one after 9600 ms does not and
  // goes on to the tests below. A limit of zero turns the duration test off, leaving
  // isc_cancelled.
  const bool ranOut = failure.hasCode(isc_cancelled) ||
                      (limit > 0 && took + kTimeOutSlack >= std::chrono::seconds(limit) &&
                       hasAny(failure, {isc_connect_reject, isc_network_error, isc_net_read_err}));
  if (ranOut)
    return {QStringLiteral("o servidor %1 não respondeu dentro do tempo limite de %2 s")
                .arg(server)
                .arg(limit),
            place.serverSetting + QStringLiteral(" (ou TempoLimite na seção [Conexao])"),
            QStringLiteral("tempo:") + serverKey};
  // Must precede the next test: a failed name lookup can also carry isc_network_error, which would
  // report it as a refused connection.
  if (failure.hasCode(isc_net_lookup_err))
    return {
        QStringLiteral("o servidor %1 não foi encontrado na rede (nome desconhecido)").arg(s.host),
        place.serverSetting, QStringLiteral("servidor:") + serverKey};
  if (hasAny(failure, {isc_network_error, isc_net_connect_err, isc_connect_reject, isc_net_read_err,
                       isc_net_write_err, isc_unavailable}) ||
      failure.category() == db::ErrorCategory::ConnectionLost)
    return {QStringLiteral("o servidor %1 recusou a conexão ou não está acessível pela rede")
                .arg(server),
            place.serverSetting, QStringLiteral("servidor:") + serverKey};
  // No known cause, so no setting is suggested. The explanation's first letter is lowered because
  // it follows a colon, and the raw message goes into the key to keep unlike failures apart.
  const QString known = failureExplanation(failure);
  return {known.isEmpty() ? QStringLiteral("não foi possível conectar a %1").arg(place.database)
                          : QStringLiteral("não foi possível conectar a %1: %2")
                                .arg(place.database, known.left(1).toLower() + known.mid(1)),
          QString(),
          QStringLiteral("conexão:%1:%2:%3").arg(serverKey, s.database, failure.message())};
}

QString capitalised(const QString& text) {
  return text.left(1).toUpper() + text.mid(1);
}

}  // namespace

// Does not return normally: it ends by throwing.
void explainConnectFailure(const db::ConnectionSettings& s, const ConnectionPlace& place,
                           const db::Error& failure, std::chrono::milliseconds took) {
  const Cause cause = causeOf(s, place, failure, took);
  qCWarning(lcStartUp).noquote()
      << QStringLiteral(
             "Conexão com %1 falhou após %2 ms: servidor %3, porta %4, banco %5, "
             "usuário %6, biblioteca %7; códigos Firebird: %8; mensagem: %9")
             .arg(place.database)
             .arg(took.count())
             .arg(s.host.isEmpty() ? QStringLiteral("nenhum (motor embutido)") : s.host)
             .arg(s.port)
             .arg(s.database, s.user, libraryText(s), firebirdCodes(failure),
                  platform::singleLine(failure.message()));
  QStringList where = {serverLine(s), QStringLiteral("Banco de dados: %1").arg(databaseText(s)),
                       QStringLiteral("Usuário: %1").arg(s.user),
                       QStringLiteral("Biblioteca cliente: %1").arg(libraryText(s))};
  if (!cause.fix.isEmpty()) where << QStringLiteral("Onde corrigir: %1").arg(cause.fix);
  // Without Firebird codes the text did not come from the server, so it is not labelled as the
  // server's.
  const QString own = failure.codes().empty() ? QStringLiteral("Detalhe: ")
                                              : QStringLiteral("Mensagem do servidor: ");
  const QString text = capitalised(cause.text) + QStringLiteral(".\r\r") +
                       where.join(QLatin1Char('\r')) + QStringLiteral("\r\r") + own +
                       failure.message();
  // The bare phrase travels beside the full text, so connectionFailure can pass it on without the
  // settings list.
  throw ExplainedFailure(text, failure, cause.text, cause.key);
}

ExplainedFailure connectionFailure(const QString& database, const std::exception& cause) {
  const QString prefix =
      QStringLiteral("Erro de conexão com o banco de dados! ") + database + QStringLiteral(" - ");
  // Already explained: the cause and key are kept unchanged and the prefix goes before both the
  // message and the sequel. Nothing is logged here, as explainConnectFailure wrote its line before
  // throwing.
  if (const auto* explained = dynamic_cast<const ExplainedFailure*>(&cause))
    return ExplainedFailure(prefix + explained->message(), cause, explained->cause(),
                            explained->key(), prefix + explained->sequel());
  // Any other exception is logged here with its raw text, while the operator gets the explained
  // one; the whole prefixed message serves as its key.
  const QString message = explainedMessage(cause);
  qCWarning(lcStartUp).noquote() << QStringLiteral(
                                        "Conexão com %1 falhou; códigos Firebird: %2; mensagem: %3")
                                        .arg(database, firebirdCodes(cause),
                                             platform::singleLine(QString::fromUtf8(cause.what())));
  return ExplainedFailure(prefix + message, cause, message, prefix + message);
}

// The library path and version are asked of the connection, not taken from its settings, where the
// path may be empty.
void logConnected(const QString& module, const db::Connection& connection) {
  const db::ConnectionSettings& s = connection.settings();
  qCInfo(lcStartUp).noquote()
      << QStringLiteral(
             "%1 conectado: servidor %2, porta %3, banco %4, usuário %5; biblioteca "
             "cliente %6, versão %7")
             .arg(module, s.host.isEmpty() ? QStringLiteral("nenhum (motor embutido)") : s.host)
             .arg(s.port)
             .arg(s.database, s.user, connection.clientLibraryPath(),
                  connection.clientLibraryVersion());
}
