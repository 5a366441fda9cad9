/*
 * Takes the process from its signal mask to its exit code. Help, version and wrong arguments are
 * answered before the log or the framework exists; otherwise the log comes first, then the
 * application object, then the translations, and runProgram() keeps control until the program
 * ends.
 */
#include "app/command_line.h"
#include "app/framework.h"
#include "app/program.h"
#include "app/qt_translations.h"
#include "app/termination_signals.h"
#include "core/application.h"
#include "platform/fixed_paths.h"
#include "platform/log.h"
#include "platform/services.h"

#include <QFileInfo>

#include <QIcon>
#include <QStringList>
#include <QTextStream>
#include <cstdio>

namespace {

QString withState(const QString& path) {
  return path + (QFileInfo::exists(path) ? QStringLiteral(" (existe)")
                                         : QStringLiteral(" (não encontrado)"));
}

// Where this desk's installation is, for support.
void logInstallation() {
  // All five are filled in by one arg call, so a percent sign in a path is not taken for a later
  // placeholder.
  qCInfo(lcStartUp).noquote()
      << QStringLiteral(
             "Raiz da instalação %1; arquivo INI %2; configuração da instalação %3; "
             "biblioteca cliente fixa %4; biblioteca da lista de entregas %5")
             .arg(platform::services().root, withState(platform::iniFilePath()),
                  withState(platform::installationSettingsPath()),
                  withState(platform::fixedClientLibraryPath()),
                  withState(platform::designedClientLibraryPath()));
}

}  // namespace

int main(int argc, char** argv) {
  blockTerminationSignals();
  describeProgram();
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  {
    QTextStream output(stdout);
    QTextStream errors(stderr);
    // An optional holding 0 still tests true, so --help ends here as well; leaving the block
    // flushes both streams.
    if (const std::optional<int> exitCode = handleCommandLine(arguments, output, errors))
      return *exitCode;
  }

  // Before startFramework(), which can log a failure to start only once the log is installed.
  platform::installLog();
  const std::unique_ptr<Application> application = startFramework(argv[0]);
  QApplication::setApplicationDisplayName(QStringLiteral("Expedição"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/expedicao.png")));
  qCInfo(lcStartUp).noquote() << "expedicao" << QCoreApplication::applicationVersion()
                              << "iniciado";
  logInstallation();
  installQtTranslations(*application);
  const int exitCode = runProgram();
  qCInfo(lcStartUp).noquote() << "expedicao encerrado, código de saída" << exitCode;
  return exitCode;
}
