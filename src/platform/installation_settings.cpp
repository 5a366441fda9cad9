/*
 * Reads the installation's settings file into one InstallationSettings value. load opens the file,
 * has its protection checked, and only then parses it and copies the keys out, the time limit
 * through readCallTimeout. A missing file is no error; one that cannot be opened or has a bad time
 * limit ends in refuse, which throws with the file's path in the message.
 */
#include "platform/installation_settings.h"

#include "platform/fixed_paths.h"
#include "platform/ini_file.h"
#include "platform/owner_only_file.h"

#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace platform {

namespace {

[[noreturn]] void refuse(const QString& message) {
  throw std::runtime_error(message.toStdString());
}

// Empty: the default. Whole seconds or a decimal fraction ("1.5").
std::chrono::milliseconds readCallTimeout(const IniFile& ini, const QString& path,
                                          std::chrono::milliseconds fallback) {
  const QString text =
      ini.value(QStringLiteral("Conexao"), QStringLiteral("TempoLimite")).trimmed();
  if (text.isEmpty()) return fallback;
  bool ok = false;
  const double seconds = text.toDouble(&ok);
  // Written as !(seconds > 0) so that NaN is refused too, since every comparison with NaN is
  // false. 0 is refused, 86400 still accepted.
  if (!ok || !(seconds > 0) || seconds > 86400)
    refuse(QStringLiteral("O valor \"%1\" de TempoLimite na seção [Conexao] do arquivo de "
                          "configuração da instalação %2 não é um número de segundos entre 0 e "
                          "86400.")
               .arg(text, path));
  // "1.5" becomes 1500 ms.
  return std::chrono::milliseconds(qRound64(seconds * 1000));
}

}  // namespace

InstallationSettings InstallationSettings::load(const QString& path) {
  if (!QFileInfo::exists(path)) return {};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    refuse(QStringLiteral("Não foi possível ler o arquivo de configuração da instalação %1: %2")
               .arg(path, file.errorString()));
  // Must come before readAll: a refusal throws here, so no secret of a refused file is read into
  // the settings.
  requireProtectedSecret(file, path);
  const IniFile ini = IniFile::parse(file.readAll());
  InstallationSettings settings;
  settings.salesUser = ini.value(QStringLiteral("Vendas"), QStringLiteral("Usuario"));
  settings.salesPassword = ini.value(QStringLiteral("Vendas"), QStringLiteral("Senha"));
  settings.deliveryHost = ini.value(QStringLiteral("ListaEntregas"), QStringLiteral("Servidor"));
  // value() gives empty text both for an absent key and for an empty one; contains() tells them
  // apart.
  settings.deliveryHostGiven =
      ini.contains(QStringLiteral("ListaEntregas"), QStringLiteral("Servidor"));
  settings.deliveryUser = ini.value(QStringLiteral("ListaEntregas"), QStringLiteral("Usuario"));
  settings.deliveryPassword = ini.value(QStringLiteral("ListaEntregas"), QStringLiteral("Senha"));
  // The fallback passed in is the member's own default, 60 seconds.
  settings.callTimeout = readCallTimeout(ini, path, settings.callTimeout);
  settings.found = true;
  return settings;
}

InstallationSettings InstallationSettings::load() {
  return load(installationSettingsPath());
}

}  // namespace platform
