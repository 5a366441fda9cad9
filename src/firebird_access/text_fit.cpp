#include "firebird_access/text_fit.h"

#include "firebird_access/charset.h"
#include "firebird_access/error.h"

#include <QStringView>

namespace db {

namespace {

bool canHold(const detail::Charset& charset, QStringView character) {
  try {
    charset.encode(character.toString());
    return true;
  } catch (const Error&) {
    return false;
  }
}

// Character by character, so that a pair of surrogates is one character.
QString replaceUnheld(const QString& text, const detail::Charset& charset, QChar replacement,
                      bool& replaced) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const qsizetype len = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QStringView character = QStringView(text).mid(i, len);
    if (canHold(charset, character)) {
      out += character;
    } else {
      out += replacement;
      replaced = true;
    }
    i += len - 1;
  }
  return out;
}

// The position after the first `width` characters, or -1 when the text is
// not longer.
qsizetype endOfWidth(const QString& text, int width) {
  int characters = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (characters == width) return i;
    if (text[i].isHighSurrogate() && i + 1 < text.size()) ++i;
    ++characters;
  }
  return -1;
}

bool onlyBlanks(QStringView text) {
  for (QChar c : text)
    if (c != QLatin1Char(' ')) return false;
  return true;
}

}  // namespace

FittedText fitText(const QString& text, int width, const QString& characterSet, QChar replacement) {
  FittedText fitted;
  const detail::Charset charset(characterSet);
  try {
    charset.encode(text);
    fitted.text = text;
  } catch (const Error&) {
    fitted.text = replaceUnheld(text, charset, replacement, fitted.replaced);
  }
  if (width <= 0) return fitted;
  const qsizetype end = endOfWidth(fitted.text, width);
  if (end < 0) return fitted;
  // The server drops trailing blanks past the width itself.
  fitted.cut = !onlyBlanks(QStringView(fitted.text).mid(end));
  fitted.text.truncate(end);
  return fitted;
}

}  // namespace db
