#pragma once

#include <QString>

namespace db {

// A text as a CHAR or VARCHAR column of a given width and character set can
// take it, and what had to change for that.
struct FittedText {
  QString text;
  bool cut = false;       // characters past the width were dropped (blanks alone do not count)
  bool replaced = false;  // characters the set cannot hold became the replacement
};

// Every character `characterSet` (a Firebird name, "WIN1252") cannot hold
// becomes `replacement`; then the text is cut to `width` characters. A width
// of 0 or less leaves the length alone.
FittedText fitText(const QString& text, int width, const QString& characterSet,
                   QChar replacement = QLatin1Char('?'));

}  // namespace db
