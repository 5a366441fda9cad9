#include "app/program.h"

#include "app/instance_lock.h"
#include "app/termination_signals.h"
#include "core/application.h"
#include "db/Bancos.h"
#include "platform/fixed_paths.h"
#include "ui/MenuPrincipal.h"

#include <memory>

int runProgram() {
  return runProgram(programObjects());
}

int runProgram(const std::vector<StartUpObject>& objects) {
  const TerminationSignals endedCleanlyBySignals;
  // Before anything connects: a second copy is told once why it does not
  // start, rather than what its connections would meet.
  const InstanceLock oneCopy(platform::instanceLockPath());
  if (!oneCopy.acquired()) {
    Application::show(oneCopy.refusal());
    return 1;
  }
  return runStartUp(objects);
}

// The modules are made in their turn; the screen, made first, reaches them
// through `modulos` from its first action on.
std::vector<StartUpObject> programObjects(const std::shared_ptr<ModulosDoPrograma>& modulos) {
  return {
      {
          .create = [modulos] { new MenuPrincipal(*modulos); },
          .destroy = [] { delete menuPrincipal; },
          .show =
              [] {
                if (menuPrincipal != nullptr) menuPrincipal->Show();
              },
      },
      {
          .create =
              [modulos] {
                modulos->vendas = std::make_unique<ModuloVendas>();
                modulos->vendas->Conectar();
              },
          .destroy = [modulos] { modulos->vendas.reset(); },
          .show = {},
      },
      {
          .create =
              [modulos] {
                modulos->lista = std::make_unique<ModuloListaEntregas>();
                modulos->lista->Conectar();
              },
          .destroy = [modulos] { modulos->lista.reset(); },
          .show = {},
      },
  };
}
