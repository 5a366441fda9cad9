/*
 * Cuts texts or replaces characters to suit the list's columns, and keeps a record of each change.
 * readWidths has to run first: it supplies the widths that fit looks up and the character set it
 * converts to, and until then texts pass unchanged. The records build up in the instance, and
 * describeAdjustments turns them into lines for the operator.
 */
#include "workflows/list_text_fit.h"

#include "firebird_access/connection.h"
#include "firebird_access/text_fit.h"
#include "platform/log.h"

void ListTextFit::readWidths(db::Connection& list, const QStringList& tables) {
  characterSet_ = list.settings().characterSet;
  widths_ = list.textColumnWidths(tables);
}

QString ListTextFit::fit(const QString& table, const QString& column, const QString& text,
                         const QString& where) {
  // Both names go to upper case to form the key: "CadClientesEnt7" and "nome" look up
  // "CADCLIENTESENT7.NOME".
  const auto width = widths_.constFind(table.toUpper() + QLatin1Char('.') + column.toUpper());
  if (width == widths_.constEnd() || text.isEmpty()) return text;
  const db::FittedText fitted = db::fitText(text, *width, characterSet_);
  if (!fitted.cut && !fitted.replaced) return fitted.text;

  TextAdjustment adjustment{table, column.toUpper(), where, fitted.cut, fitted.replaced, *width};
  adjustments_.append(adjustment);
  qCWarning(lcAction).noquote()
      << "Texto ajustado à lista:" << where << table + "." + column
      << (fitted.cut
              ? QStringLiteral("cortado de %1 para %2 caracteres").arg(text.size()).arg(*width)
              : QString())
      << (fitted.replaced ? QStringLiteral("caracteres trocados por '?'") : QString());
  return fitted.text;
}

// A text both cut and replaced gives one line, its two changes joined by a comma.
QStringList describeAdjustments(const QList<TextAdjustment>& adjustments) {
  QStringList lines;
  for (const TextAdjustment& a : adjustments) {
    QStringList changes;
    if (a.cut) changes << QStringLiteral("cortado em %1 caracteres").arg(a.width);
    if (a.replaced) changes << QStringLiteral("caracteres não aceitos trocados por '?'");
    lines << QStringLiteral("%1, %2: %3").arg(a.where, a.column.toLower(), changes.join(", "));
  }
  return lines;
}
