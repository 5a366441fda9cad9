/*
 * Turns named parameters into positional "?" markers and records which name feeds each marker. The
 * leading words of the statement decide how far it is scanned: PSQL object definitions pass
 * through whole, EXECUTE BLOCK is scanned up to its AS, and other statements to their end. Scanner
 * keeps the reading position, while parseParameters copies the text between parameters in spans.
 * For example "a = :X or b = :x or c = ?" gives the names "X" and "" and the markers 0, 0, 1.
 */
#include "firebird_access/sql_parameters.h"

namespace db::detail {

namespace {

bool isIdentifierStart(QChar c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isIdentifierChar(QChar c) {
  return isIdentifierStart(c) || (c >= '0' && c <= '9') || c == '$';
}

// Walks a statement text token by token, skipping what can hold a ':' that
// is not a parameter.
class Scanner {
 public:
  explicit Scanner(const QString& text) : s_(text) {}

  bool atEnd() const { return i_ >= s_.size(); }
  qsizetype pos() const { return i_; }
  // Gives a null character past the end, so callers can look ahead without checking the length.
  QChar peek(qsizetype ahead = 0) const {
    return i_ + ahead < s_.size() ? s_[i_ + ahead] : QChar();
  }

  // Skips a literal, quoted identifier or comment starting here; false when
  // none starts here.
  bool skipQuotedOrComment() {
    const QChar c = peek();
    if (c == '\'' || c == '"') {
      skipQuoted(c);
      return true;
    }
    if (c == '-' && peek(1) == '-') {
      while (!atEnd() && peek() != '\n') ++i_;
      return true;
    }
    if (c == '/' && peek(1) == '*') {
      i_ += 2;
      while (!atEnd() && !(peek() == '*' && peek(1) == '/')) ++i_;
      // An unclosed comment would otherwise leave the position beyond the end of the text.
      i_ = qMin(i_ + 2, s_.size());
      return true;
    }
    return false;
  }

  void skipBlanksAndComments() {
    while (!atEnd()) {
      if (peek().isSpace()) {
        ++i_;
      } else if ((peek() == '-' && peek(1) == '-') || (peek() == '/' && peek(1) == '*')) {
        skipQuotedOrComment();
      } else {
        break;
      }
    }
  }

  // Consumes the identifier characters at the current position and returns them in upper case for
  // keyword tests; a caller that needs the original spelling takes it from the text by position.
  QString word() {
    const qsizetype start = i_;
    while (!atEnd() && isIdentifierChar(peek())) ++i_;
    return s_.mid(start, i_ - start).toUpper();
  }

  void advance(qsizetype n = 1) { i_ += n; }

 private:
  // A doubled quote stays inside the quoted text, and an unclosed one runs to the end.
  void skipQuoted(QChar quote) {
    ++i_;
    while (!atEnd()) {
      if (peek() == quote) {
        if (peek(1) == quote) {
          i_ += 2;
          continue;
        }
        ++i_;
        return;
      }
      ++i_;
    }
  }

  // Held by reference, so the text must outlive the scanner.
  const QString& s_;
  qsizetype i_ = 0;
};

enum class Kind { Plain, PsqlObject, ExecuteBlock };

Kind statementKind(const QString& sql) {
  Scanner scan(sql);
  QStringList words;
  // Four words are enough for the longest form tested, such as CREATE OR ALTER TRIGGER.
  while (words.size() < 4) {
    scan.skipBlanksAndComments();
    if (scan.atEnd() || !isIdentifierStart(scan.peek())) break;
    words << scan.word();
  }
  if (words.size() >= 2 && words[0] == QLatin1String("EXECUTE") &&
      words[1] == QLatin1String("BLOCK")) {
    return Kind::ExecuteBlock;
  }
  if (words.isEmpty()) return Kind::Plain;
  if (words[0] != QLatin1String("CREATE") && words[0] != QLatin1String("ALTER") &&
      words[0] != QLatin1String("RECREATE")) {
    return Kind::Plain;
  }
  // Index of the object word: 1 in "CREATE TRIGGER", 3 in "CREATE OR ALTER TRIGGER".
  qsizetype k = 1;
  if (k + 1 < words.size() && words[k] == QLatin1String("OR") &&
      words[k + 1] == QLatin1String("ALTER")) {
    k += 2;
  }
  if (k < words.size() && words[k] == QLatin1String("PACKAGE")) return Kind::PsqlObject;
  static const QStringList psql = {QStringLiteral("TRIGGER"), QStringLiteral("PROCEDURE"),
                                   QStringLiteral("FUNCTION")};
  return k < words.size() && psql.contains(words[k]) ? Kind::PsqlObject : Kind::Plain;
}

}  // namespace

int ParameterizedSql::indexOf(const QString& name) const {
  for (qsizetype i = 0; i < names.size(); ++i) {
    // Bare "?" entries have empty names and must not be found by name.
    if (!names[i].isEmpty() && names[i].compare(name, Qt::CaseInsensitive) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

ParameterizedSql parseParameters(const QString& sql) {
  ParameterizedSql result;
  const Kind kind = statementKind(sql);
  if (kind == Kind::PsqlObject || (!sql.contains(QLatin1Char(':')) && !sql.contains('?'))) {
    result.serverText = sql;
    return result;
  }
  result.serverText.reserve(sql.size());
  Scanner scan(sql);
  int depth = 0;
  // End of the source text already handled; what lies between it and the scan position still has
  // to be copied.
  qsizetype copied = 0;
  auto copyUpTo = [&](qsizetype end) {
    result.serverText += QStringView(sql).mid(copied, end - copied);
    copied = end;
  };
  while (!scan.atEnd()) {
    if (scan.skipQuotedOrComment()) continue;
    const QChar c = scan.peek();
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (isIdentifierStart(c)) {
      const qsizetype start = scan.pos();
      // Digits are stepped over one at a time, so the scan can land in the middle of "1AS"; only
      // an AS that starts a word may end the header.
      const bool wordStart = start == 0 || !isIdentifierChar(sql[start - 1]);
      const QString w = scan.word();
      // The body of an EXECUTE BLOCK starts at its first AS outside the
      // parameter and RETURNS lists; from there on ':x' are variables.
      if (kind == Kind::ExecuteBlock && wordStart && depth == 0 && w == QLatin1String("AS")) {
        break;
      }
      continue;
    } else if (c == '?') {
      copyUpTo(scan.pos());
      result.serverText += QLatin1Char('?');
      result.markers.push_back(static_cast<int>(result.names.size()));
      // Every bare "?" gets an entry of its own, so two of them take two separate values.
      result.names << QString();
      scan.advance();
      copied = scan.pos();
      continue;
    } else if (c == ':' && isIdentifierStart(scan.peek(1))) {
      copyUpTo(scan.pos());
      scan.advance();
      const qsizetype nameStart = scan.pos();
      scan.word();
      const QString name = sql.mid(nameStart, scan.pos() - nameStart);
      // A name seen before, in any case, reuses its index, so one value serves several markers.
      int index = result.indexOf(name);
      if (index < 0) {
        index = static_cast<int>(result.names.size());
        result.names << name;
      }
      result.markers.push_back(index);
      result.serverText += QLatin1Char('?');
      copied = scan.pos();
      continue;
    }
    scan.advance();
  }
  // Also copies the body of an EXECUTE BLOCK unchanged after the loop stopped at its AS.
  copyUpTo(sql.size());
  return result;
}

}  // namespace db::detail
