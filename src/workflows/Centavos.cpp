#include "workflows/Centavos.h"

#include <cmath>

// The amounts are single-precision values: times 100 they are exact in double
// precision, so a half cent is a true tie and goes away from zero.
Centavos CentavosDe(double valor) {
  return Centavos(std::llround(valor * 100.0));
}

QString TextoValor(Centavos valor, const QLocale& regional) {
  return regional.toString(double(valor) / 100.0 + 0.0, 'f', 2);
}
