#pragma once

#include <QLocale>
#include <QString>

// Amounts in cents, rounded as the products view rounds them ("#,##0.00":
// a half cent away from zero); a sale's total is the sum of its items' cents,
// so that it matches the amounts printed above it.
using Centavos = qint64;
Centavos CentavosDe(double valor);

// Two decimals in `regional`'s form, with its thousands separator.
QString TextoValor(Centavos valor, const QLocale& regional = QLocale());
