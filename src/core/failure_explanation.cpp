/*
 * Turns a caught exception into the text the operator reads. The choice goes from the most
 * specific source to the least: the text of an exception raised inside the database, then a table
 * searched by Firebird error code, then the error's category. When none of them fits, the error's
 * own message stands alone. A failure that already carries its full text passes through unchanged.
 * Separately, a mutex-guarded set of cause keys tells callers whether a cause is new, and it holds
 * answers back only between begin() and end().
 */
#include "core/failure_explanation.h"

#include "firebird_access/error.h"

#include <ibase.h>

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <initializer_list>
#include <mutex>

namespace {

// One matching code is enough to choose a row. The row at index 1 is also fetched by position for
// lost connections without codes, so inserting a row before it would change that text.
struct Explanation {
  std::initializer_list<db::Error::Code> codes;
  const char* text;
};

// In this order: a call the watchdog cancelled also carries the network
// codes of the link it closed, and the time-out is what the operator saw.
const Explanation kExplanations[] = {
    {{isc_cancelled},
     "O servidor do banco de dados não respondeu a tempo e a operação foi cancelada. Verifique a "
     "rede e tente de novo."},
    {{isc_network_error, isc_net_connect_err, isc_net_read_err, isc_net_write_err, isc_conn_lost,
      isc_lost_db_connection, isc_att_shutdown, isc_shutdown, isc_unavailable, isc_connect_reject},
     "A conexão com o servidor do banco de dados caiu ou foi recusada. Verifique a rede e se o "
     "servidor está ligado, e tente de novo."},
    {{isc_login},
     "O servidor recusou o usuário ou a senha do banco de dados. Confira o arquivo de "
     "configuração da instalação."},
    {{isc_no_priv},
     "O usuário do banco de dados não tem permissão para esta operação. Peça ao administrador do "
     "banco que conceda o acesso."},
    {{isc_lock_conflict, isc_lock_timeout, isc_deadlock, isc_update_conflict, isc_obj_in_use},
     "Outro usuário ou programa está alterando os mesmos dados. Aguarde um pouco e tente de "
     "novo."},
    {{isc_dsql_relation_err, isc_dsql_field_err, isc_dsql_procedure_err, isc_dsql_table_not_found,
      isc_dsql_view_not_found, isc_gennotdef, isc_dyn_table_not_found, isc_dyn_proc_not_found,
      isc_dyn_gen_not_found, isc_dyn_column_does_not_exist},
     "Falta no banco de dados uma tabela, coluna ou procedimento que o programa usa. Avise o "
     "suporte."},
    // Before the sizes: the server reports it as an arithmetic exception too.
    {{isc_transliteration_failed},
     "Um texto do banco de dados tem um caractere que o conjunto de caracteres da conexão não "
     "representa (por exemplo, um banco em UTF8 lido em WIN1252). Avise o suporte."},
    {{isc_string_truncation, isc_numeric_out_of_range, isc_arith_except},
     "Um valor é maior do que o campo do banco de dados comporta. Avise o suporte."},
    {{isc_io_error, isc_io_open_err},
     "O servidor não encontrou ou não conseguiu abrir o arquivo do banco de dados. Confira o "
     "caminho do banco no arquivo de configuração."},
};

}  // namespace

namespace {

// An exception the database's own code raised ("exception 1", its name, its
// text, where it was raised) speaks to the operator in its text.
QString databaseExceptionText(const db::Error& error) {
  if (!error.hasCode(isc_except)) return {};
  const QStringList lines = error.message().split(QLatin1Char('\n'));
  // With "exception 1", "-E_SALDO" and "-Saldo insuficiente" as the lines, the third gives "Saldo
  // insuficiente". Any other shape gives an empty text, and the search goes on in the table.
  if (lines.size() < 3 || !lines[2].startsWith(QLatin1Char('-'))) return {};
  return lines[2].mid(1).trimmed();
}

}  // namespace

QString failureExplanation(const std::exception& error) {
  const auto* dbError = dynamic_cast<const db::Error*>(&error);
  if (dbError == nullptr) return {};
  if (const QString text = databaseExceptionText(*dbError); !text.isEmpty()) return text;
  // The order of the rows decides, not the order of the codes inside the error: the first row
  // sharing a code with it wins.
  for (const Explanation& explanation : kExplanations) {
    if (std::any_of(explanation.codes.begin(), explanation.codes.end(),
                    [&](db::Error::Code code) { return dbError->hasCode(code); }))
      return QString::fromUtf8(explanation.text);
  }
  // The layer's own failures carry a category without codes.
  if (dbError->category() == db::ErrorCategory::ConnectionLost)
    return QString::fromUtf8(kExplanations[1].text);
  if (dbError->category() == db::ErrorCategory::ClientLibraryMissing)
    return QStringLiteral(
        "A biblioteca cliente do Firebird não foi encontrada ou não pôde ser "
        "carregada. Confira a instalação.");
  // Empty tells explainedMessage() to show the error's message alone.
  return {};
}

QString explainedMessage(const std::exception& error) {
  const QString message = QString::fromUtf8(error.what());
  // This type is a db::Error with codes too, so without this return the table could put a second,
  // general explanation before the specific one.
  if (dynamic_cast<const ExplainedFailure*>(&error) != nullptr) return message;
  const QString explanation = failureExplanation(error);
  if (explanation.isEmpty()) return message;
  // A database exception's text is inside its message, but after its
  // number and name: it is put first all the same. An error raised over an
  // explained one carries the explanation already.
  const auto* dbError = dynamic_cast<const db::Error*>(&error);
  // A message "exception 1", "-E_SALDO", "-Saldo insuficiente" contains its explanation but does
  // not start with it, so the text is still put in front. For table texts, being anywhere in the
  // message is enough.
  const bool alreadyTold = dbError != nullptr && !databaseExceptionText(*dbError).isEmpty()
                               ? message.startsWith(explanation)
                               : message.contains(explanation);
  if (alreadyTold) return message;
  return explanation + QStringLiteral("\r\r") + message;
}

QString firebirdCodes(const std::exception& error) {
  const auto* dbError = dynamic_cast<const db::Error*>(&error);
  // An error from outside the database layer and a database error without codes read the same
  // here.
  if (dbError == nullptr || dbError->codes().empty()) return QStringLiteral("nenhum");
  QStringList codes;
  for (const db::Error::Code code : dbError->codes()) codes << QString::number(code);
  return codes.join(QStringLiteral(", "));
}

namespace {

db::Error baseOf(const QString& message, const std::exception& original) {
  return db::Error::withContext(message, original);
}

// Both fields are read and written only with the mutex held, since failures may be told from
// several threads.
struct StartUpCauses {
  std::mutex mutex;
  bool active = false;
  QSet<QString> shown;
};

StartUpCauses& startUpCauses() {
  static StartUpCauses causes;
  return causes;
}

}  // namespace

ExplainedFailure::ExplainedFailure(const QString& message, const std::exception& original,
                                   QString cause, QString key, QString sequel)
    : db::Error(baseOf(message, original)),
      cause_(std::move(cause)),
      key_(std::move(key)),
      sequel_(std::move(sequel)) {}

// An empty sequel counts as none given, and the sentence is then built from the cause.
QString ExplainedFailure::sequel() const {
  if (!sequel_.isEmpty()) return sequel_;
  return QStringLiteral("mesma causa do aviso anterior: %1.").arg(cause_);
}

namespace startup_causes {

// Clearing here lets a second start-up in the same process explain its causes afresh. Calls do not
// nest: one end() closes the period however many begin() calls came before.
void begin() {
  StartUpCauses& causes = startUpCauses();
  std::lock_guard lock(causes.mutex);
  causes.active = true;
  causes.shown.clear();
}

void end() {
  StartUpCauses& causes = startUpCauses();
  std::lock_guard lock(causes.mutex);
  causes.active = false;
  causes.shown.clear();
}

// The answer may be outdated once the lock is released.
bool active() {
  StartUpCauses& causes = startUpCauses();
  std::lock_guard lock(causes.mutex);
  return causes.active;
}

// After begin(), a key gives true, then false when repeated; after end() it gives true every time.
// Lookup and insertion share one lock, so of two threads bringing the same new key only one gets
// true.
bool firstTime(const QString& key) {
  StartUpCauses& causes = startUpCauses();
  std::lock_guard lock(causes.mutex);
  // Outside the start-up nothing is recorded, so the set does not grow while the program runs.
  if (!causes.active) return true;
  if (causes.shown.contains(key)) return false;
  causes.shown.insert(key);
  return true;
}

}  // namespace startup_causes
