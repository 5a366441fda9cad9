#pragma once

#include "firebird_access/connection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// What tests run beside the program on their own connections: the
// parameters (:Par0, :Par1, ...) take `values` in order through the layer's
// own conversion (an invalid or null QVariant is null).
namespace testsupport {

void execute(db::Connection& connection, const QString& sql, const QVariantList& values = {});

// Every row of the result, each as its columns' texts.
QList<QStringList> rowsOf(db::Connection& connection, const QString& sql,
                          const QVariantList& values = {});

}  // namespace testsupport
