/*
 * Runs a script of several SQL statements in order on one connection. The script is cut into
 * statements up front, so SET TERM takes effect during splitting and not while statements run. The
 * loop in executeScript then sorts the pieces by their leading words: isql settings are dropped,
 * COMMIT and ROLLBACK become calls on the connection, and the rest is encoded and sent to the
 * server. An exception ends the loop, so later statements do not run.
 */
#include "firebird_access/script.h"

#include "firebird_access/connection.h"
#include "firebird_access/connection_impl.h"

#include <QRegularExpression>

namespace db::detail {

namespace {

QStringList words(const QString& statement) {
  // Comments before the first word do not count.
  QString s = statement;
  static const QRegularExpression leading(QStringLiteral(R"(^(\s+|--[^\n]*\n?|/\*.*?\*/)+)"),
                                          QRegularExpression::DotMatchesEverythingOption);
  s.remove(leading);
  return s.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// A different second word fails the match, so "COMMIT RETAIN" is not taken for a plain commit and
// goes to the server as written.
bool matchesWords(const QString& statement, const char* first, const char* optional) {
  const QStringList w = words(statement);
  if (w.isEmpty() || w.size() > 2) return false;
  if (w[0].compare(QLatin1String(first), Qt::CaseInsensitive) != 0) return false;
  return w.size() == 1 || w[1].compare(QLatin1String(optional), Qt::CaseInsensitive) == 0;
}

}  // namespace

QStringList splitScript(const QString& script) {
  QStringList statements;
  QString terminator = QStringLiteral(";");
  QString current;
  qsizetype i = 0;
  const qsizetype n = script.size();
  // Ends the current statement. With ";" in force, "SET TERM ^ ;" arrives as "SET TERM ^" and
  // makes "^" the terminator; "SET TERM ; ^" later switches back the same way.
  auto finish = [&] {
    const QString s = current.trimmed();
    current.clear();
    if (s.isEmpty()) return;
    const QStringList w = words(s);
    if (w.size() >= 3 && w[0].compare(QLatin1String("SET"), Qt::CaseInsensitive) == 0 &&
        w[1].compare(QLatin1String("TERM"), Qt::CaseInsensitive) == 0) {
      terminator = w[2];
      return;
    }
    statements << s;
  };
  while (i < n) {
    const QChar c = script[i];
    if (c == '\'' || c == '"') {
      const qsizetype start = i++;
      while (i < n) {
        if (script[i] == c) {
          // A doubled quote stays inside the literal: in 'it''s; ok' the pair is skipped as one,
          // so the semicolon does not end the statement. An unclosed literal runs to the end of
          // the script.
          if (i + 1 < n && script[i + 1] == c) {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      current += QStringView(script).mid(start, i - start);
      continue;
    }
    if (c == '-' && i + 1 < n && script[i + 1] == '-') {
      const qsizetype start = i;
      while (i < n && script[i] != '\n') ++i;
      current += QStringView(script).mid(start, i - start);
      continue;
    }
    if (c == '/' && i + 1 < n && script[i + 1] == '*') {
      const qsizetype start = i;
      const qsizetype end = script.indexOf(QLatin1String("*/"), i + 2);
      i = end < 0 ? n : end + 2;
      current += QStringView(script).mid(start, i - start);
      continue;
    }
    // Reached only outside literals and comments. The terminator may be longer than one character
    // and is never empty, since words() skips empty parts, so the loop always advances.
    if (QStringView(script).mid(i).startsWith(terminator)) {
      i += terminator.size();
      finish();
      continue;
    }
    current += c;
    ++i;
  }
  // The last statement needs no terminator.
  finish();
  return statements;
}

bool isClientCommand(const QString& statement) {
  const QStringList w = words(statement);
  if (w.size() < 2 || w[0].compare(QLatin1String("SET"), Qt::CaseInsensitive) != 0) return false;
  // Whole words are compared, so SET STATISTICS is not caught by STATS and, like SET TRANSACTION,
  // still reaches the server.
  static const QStringList isqlOnly = {
      QStringLiteral("SQL"),     QStringLiteral("NAMES"),    QStringLiteral("AUTODDL"),
      QStringLiteral("ECHO"),    QStringLiteral("BAIL"),     QStringLiteral("LIST"),
      QStringLiteral("STATS"),   QStringLiteral("PLAN"),     QStringLiteral("COUNT"),
      QStringLiteral("HEADING"), QStringLiteral("WARNINGS"), QStringLiteral("BLOBDISPLAY"),
      QStringLiteral("WIDTH"),   QStringLiteral("PLANONLY"), QStringLiteral("ROWCOUNT"),
      QStringLiteral("TERM")};
  return isqlOnly.contains(w[1].toUpper());
}

bool isCommit(const QString& statement) {
  return matchesWords(statement, "COMMIT", "WORK");
}
bool isRollback(const QString& statement) {
  return matchesWords(statement, "ROLLBACK", "WORK");
}

}  // namespace db::detail

namespace db {

namespace {

// A statement that returns rows (a block that reports what it did, as isql
// would print it) is read to its end, so that all of it runs; the rows
// themselves are not kept.
void runScriptStatement(Connection::Impl& d, Firebird::ITransaction* tra, const std::string& text) {
  detail::Status& st = *d.status;
  detail::Handle<Firebird::IStatement> statement(
      d.attachment->prepare(&st, tra, static_cast<unsigned>(text.size()), text.data(),
                            SQL_DIALECT_V6, Firebird::IStatement::PREPARE_PREFETCH_METADATA));
  detail::Handle<Firebird::IMessageMetadata> output(statement->getOutputMetadata(&st));
  // Output columns alone are not enough: a statement can return values without having a cursor,
  // and then it goes through execute().
  const bool selectable = (statement->getFlags(&st) & Firebird::IStatement::FLAG_HAS_CURSOR) != 0 &&
                          output->getCount(&st) > 0;
  if (!selectable) {
    statement->execute(&st, tra, nullptr, nullptr, nullptr, nullptr);
    statement->free(&st);
    // A successful free() has already released the interface, so the handle must let go without
    // releasing it again.
    statement.giveUp();
    return;
  }
  std::vector<unsigned char> row(output->getMessageLength(&st));
  detail::Handle<Firebird::IResultSet> rows(
      statement->openCursor(&st, tra, nullptr, nullptr, output.get(), 0));
  while (rows->fetchNext(&st, row.data()) == Firebird::IStatus::RESULT_OK) {
  }
  rows->close(&st);
  rows.giveUp();
  statement->free(&st);
  statement.giveUp();
}

}  // namespace

void Connection::executeScript(const QString& script) {
  const QStringList statements = detail::splitScript(script);
  d->connect();
  // Scripts change the schema: no cached statement may hold its tables.
  d->forgetSchema();
  for (const QString& statement : statements) {
    if (detail::isClientCommand(statement)) continue;
    if (detail::isCommit(statement)) {
      if (d->transaction) commit();
      continue;
    }
    if (detail::isRollback(statement)) {
      if (d->transaction) rollback();
      continue;
    }
    // Encoding comes before run(), so text the character set cannot hold fails before the
    // statement is started.
    const std::string text = d->charset->encode(statement);
    d->run([&](Firebird::ITransaction* tra) { runScriptStatement(*d, tra, text); });
  }
}

}  // namespace db
