/*
 * Runs a table of texts through db::fitText for WIN1252 and checks the text that comes back with
 * its two flags, one for a cut and one for a replacement.
 */
#include "firebird_access/text_fit.h"

#include <gtest/gtest.h>

namespace {

struct CasoAjuste {
  const char* nome;
  QString texto;
  int largura;
  QString esperado;
  bool cortado;
  bool trocado;
};

TEST(FitTextTest, CutsToTheWidthAndReplacesWhatWin1252CannotHold) {
  const QString emoji = QString::fromUcs4(U"\U0001F600");
  const CasoAjuste casos[] = {
      {"fits", "JOSÉ € Ç", 8, "JOSÉ € Ç", false, false},
      {"longer", "ABCDEFGH", 5, "ABCDE", true, false},
      {"only blanks past the width", "ABC     ", 3, "ABC", false, false},
      {"outside the set", "ŁÓDŹ", 10, "?ÓD?", false, true},
      {"one mark per character, surrogate pairs too", "A" + emoji + "B", 10, "A?B", false, true},
      {"both, width counted after the marks", emoji + emoji + "ABC", 3, "??A", true, true},
      {"no width", "ABCDEFGH", 0, "ABCDEFGH", false, false},
  };
  for (const CasoAjuste& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const db::FittedText ajustado = db::fitText(caso.texto, caso.largura, "WIN1252");
    EXPECT_EQ(ajustado.text, caso.esperado);
    EXPECT_EQ(ajustado.cut, caso.cortado);
    EXPECT_EQ(ajustado.replaced, caso.trocado);
  }
}

}  // namespace
