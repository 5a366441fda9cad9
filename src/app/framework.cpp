/*
 * Creates the application object with a prepared message and exit code in force only while the
 * framework starts, and cleared straight afterwards.
 */
#include "app/framework.h"

#include "platform/log.h"

std::unique_ptr<Application> startFramework(char* programName) {
  // The framework keeps both for the application object's lifetime.
  static int argc = 1;
  static char* onlyTheName[] = {programName, nullptr};
  // The static initialiser runs on the first call only; this line gives later calls their own
  // name.
  onlyTheName[0] = programName;
  platform::setFatalExit(platform::FatalExit{
      1, QStringLiteral("Não foi possível abrir a tela: não há sessão gráfica disponível (variável "
                        "DISPLAY vazia ou servidor gráfico inacessível). Inicie o programa na "
                        "sessão gráfica do operador.")});
  auto application = std::make_unique<Application>(argc, onlyTheName);
  platform::setFatalExit(std::nullopt);
  return application;
}
