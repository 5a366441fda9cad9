#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// The text of a PDF file as pdftotext (poppler-utils) reads it, each page's
// lines kept as laid out and pages apart by a form feed; "" when the file
// cannot be read.
inline QString TextoDoPdf(const QString& caminho) {
  QProcess pdftotext;
  pdftotext.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                   caminho, QStringLiteral("-")});
  if (!pdftotext.waitForFinished(60000) || pdftotext.exitCode() != 0) return QString();
  return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

// Whether a PDF's text holds a piece, naming the piece when it does not.
inline testing::AssertionResult Contem(const QString& texto, const QString& parte) {
  if (texto.contains(parte)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "not in the text: " << parte.toStdString();
}

inline testing::AssertionResult Contem(const QString& texto, const QRegularExpression& padrao) {
  if (texto.contains(padrao)) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "not in the text: /" << padrao.pattern().toStdString() << "/";
}
