/*
 * Writes a real settings file into a temporary folder and checks what InstallationSettings::load
 * makes of it. The permissions count as much as the content: a file open to others is refused with
 * an exception, while a missing one yields empty settings. The fixture's write() puts back the
 * same known content each time, which lets one test go through many modes or values.
 */
#include "platform/installation_settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QFile>
#include <QTemporaryDir>

using platform::InstallationSettings;

namespace {

// Both passwords contain "segredo", so one search of an error message finds a leak of either.
const QByteArray kSettings =
    "[Vendas]\r\n"
    "Usuario=VENDAS_APP\r\n"
    "Senha=segredo-vendas\r\n"
    "[ListaEntregas]\r\n"
    "Servidor=entregas.exemplo\r\n"
    "Usuario=LISTA_APP\r\n"
    "Senha=segredo-lista\r\n";

class InstallationSettingsFile : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  // Opening with WriteOnly truncates, so whatever an earlier case appended is gone. The explicit
  // chmod makes the mode exact whatever the umask is.
  QString write(mode_t mode) {
    QFile file(path());
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kSettings);
    file.close();
    EXPECT_EQ(chmod(QFile::encodeName(path()).constData(), mode), 0);
    return path();
  }

  QString path() const { return dir_.filePath("Expedicao.conf"); }

 private:
  QTemporaryDir dir_;
};

TEST_F(InstallationSettingsFile, ReadsEverySettingFromAnOwnerOnlyFile) {
  // The order matters: once the file is 0400, an ordinary account could not open it for writing
  // again.
  for (const mode_t mode : {0600, 0400}) {
    const InstallationSettings settings = InstallationSettings::load(write(mode));
    EXPECT_EQ(settings.salesUser, "VENDAS_APP");
    EXPECT_EQ(settings.salesPassword, "segredo-vendas");
    EXPECT_EQ(settings.deliveryHost, "entregas.exemplo");
    EXPECT_EQ(settings.deliveryUser, "LISTA_APP");
    EXPECT_EQ(settings.deliveryPassword, "segredo-lista");
  }
}

TEST_F(InstallationSettingsFile, TimeLimitIsSixtySecondsUnlessTheFileSaysOtherwise) {
  EXPECT_EQ(InstallationSettings::load(write(0600)).callTimeout, std::chrono::seconds(60));
  const struct {
    QByteArray value;
    // An empty value means the default, 60000. Fractions and surrounding spaces are accepted: "
    // 1.5 " is 1500.
    long long milliseconds;  // 0: refused
  } cases[] = {{"5", 5000}, {" 1.5 ", 1500}, {"", 60000}, {"0", 0},
               {"-3", 0},   {"abc", 0},      {"1e9", 0}};
  for (const auto& c : cases) {
    QFile file(path());
    // Append keeps the 0600 permissions, so a refusal below comes from the value and not from the
    // mode.
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("[Conexao]\r\nTempoLimite=" + c.value + "\r\n");
    file.close();
    if (c.milliseconds > 0) {
      EXPECT_EQ(InstallationSettings::load(path()).callTimeout.count(), c.milliseconds)
          << c.value.constData();
    } else {
      EXPECT_THROW(InstallationSettings::load(path()), std::runtime_error) << c.value.constData();
    }
    // Drops the appended section, so the next value does not stand behind this one in the same
    // file.
    write(0600);
  }
}

// The fixture creates only the folder, so nothing exists at path() unless write() is called.
TEST_F(InstallationSettingsFile, MissingFileGivesEmptySettings) {
  const InstallationSettings settings = InstallationSettings::load(path());
  EXPECT_FALSE(settings.found);
  EXPECT_TRUE(settings.salesUser.isEmpty());
  EXPECT_TRUE(settings.salesPassword.isEmpty());
  EXPECT_TRUE(settings.deliveryHost.isEmpty());
  EXPECT_TRUE(settings.deliveryUser.isEmpty());
  EXPECT_TRUE(settings.deliveryPassword.isEmpty());
}

// Refused, with both ways to fix it (the operator's file, the operators'
// group's) and without a password in the message.
TEST_F(InstallationSettingsFile, RefusesAFileOthersCanReach) {
  // Every mode leaves the owner writing, which the next write() needs.
  for (const mode_t mode : {0640, 0604, 0644, 0660, 0602, 0610}) {
    write(mode);
    try {
      InstallationSettings::load(path());
      // ADD_FAILURE does not leave the loop, so the remaining modes are still tried.
      ADD_FAILURE() << "mode " << std::oct << mode << " accepted";
    } catch (const std::runtime_error& error) {
      const QString message = QString::fromUtf8(error.what());
      EXPECT_TRUE(message.contains("chmod 600 " + path())) << message.toStdString();
      EXPECT_TRUE(
          message.contains("sudo chown root:expedicao " + path() + " && sudo chmod 640 " + path()))
          << message.toStdString();
      EXPECT_FALSE(message.contains("segredo")) << message.toStdString();
    }
  }
}

}  // namespace
