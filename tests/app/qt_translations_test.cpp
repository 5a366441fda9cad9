/*
 * Calls installQtTranslations with ordered folder lists and checks both the path it returns and
 * the text a print-dialog string then gives. Installed translators stay on the one application
 * object, so each stage has to clear them before the next result means anything.
 */
#include "app/qt_translations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTranslator>

namespace {

// Qt's print dialog and its buttons speak Portuguese once the translation
// is installed: the one beside the program first, else the system Qt's.
class QtTranslationsTest : public ::testing::Test {
 protected:
  // Finds only translators that are children of the application object. The test also calls this
  // between stages; a repeat run finds none left and does nothing.
  void TearDown() override {
    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
      QCoreApplication::removeTranslator(t);
      delete t;
    }
  }

  static QString Print() { return QCoreApplication::translate("QPrintDialog", "Print"); }

  const QString sistema =
      QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath("qtbase_pt_BR.qm");
};

TEST_F(QtTranslationsTest, TheFileBesideTheProgramComesFirstThenTheSystemOne) {
  ASSERT_TRUE(QFile::exists(sistema)) << "install qt6-translations-l10n";
  QTemporaryDir aoLado;
  QTemporaryDir vazia;
  // Both folders hold the same translation, so only the returned path shows which one was used.
  ASSERT_TRUE(QFile::copy(sistema, aoLado.filePath("qtbase_pt_BR.qm")));
  const QStringList pastas = {aoLado.path(), QLibraryInfo::path(QLibraryInfo::TranslationsPath)};

  EXPECT_EQ(installQtTranslations(*QCoreApplication::instance(), pastas),
            aoLado.filePath("qtbase_pt_BR.qm"));
  EXPECT_EQ(Print(), "Imprimir");
  TearDown();
  // Back to the source text, so the next "Imprimir" must come from the second install.
  EXPECT_EQ(Print(), "Print");

  EXPECT_EQ(
      installQtTranslations(*QCoreApplication::instance(),
                            {vazia.path(), QLibraryInfo::path(QLibraryInfo::TranslationsPath)}),
      sistema);
  EXPECT_EQ(Print(), "Imprimir");
  TearDown();

  // With no file in any folder the result is an empty path and the text stays English.
  EXPECT_EQ(installQtTranslations(*QCoreApplication::instance(), {vazia.path()}), QString());
  EXPECT_EQ(Print(), "Print");
}

}  // namespace
