/*
 * Lists the program's long-lived objects as create, destroy and show steps and hands them to the
 * start-up runner, with termination signals handled for as long as it runs.
 */
#include "app/program.h"

#include "app/termination_signals.h"
#include "core/application.h"
#include "db/ModuloDados.h"
#include "db/ModuloDados_LEntr.h"
#include "ui/MenuPrincipal.h"

int runProgram() {
  return runProgram(programObjects());
}

int runProgram(const std::vector<StartUpObject>& objects) {
  // Must stay a named local: its destructor ends the signal handling, which has to last until
  // runStartUp() returns.
  const TerminationSignals endedCleanlyBySignals;
  return runStartUp(objects);
}

std::vector<StartUpObject> programObjects() {
  return {
      {
          .create = [] { new TMenuPrincipalForm1(); },
          .destroy = [] { delete MenuPrincipalForm1; },
          .show =
              [] {
                // The create step keeps no pointer, so showing and destroying go by the global
                // one, which may be null here.
                if (MenuPrincipalForm1 != nullptr) MenuPrincipalForm1->Show();
              },
      },
      {
          .create =
              [] {
                MD = new TMD();
                // MD is assigned first, so that code run from DataModuleCreate() can already reach
                // the module through it.
                MD->DataModuleCreate();
              },
          .destroy =
              [] {
                delete MD;
                MD = nullptr;
              },
          .show = {},
      },
      {
          .create =
              [] {
                MD_LEntr = new TMD_LEntr();
                MD_LEntr->DataModuleCreate();
              },
          .destroy =
              [] {
                delete MD_LEntr;
                // With the pointer null again, a repeated destroy deletes nothing.
                MD_LEntr = nullptr;
              },
          .show = {},
      },
  };
}
