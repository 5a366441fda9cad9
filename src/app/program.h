#pragma once

#include "core/application.h"
#include "db/Bancos.h"

#include <memory>
#include <vector>

// The program's start-up: the main screen, the sales database module and the
// delivery-list database module, created in that order, then the main screen
// shown and the event loop run; SIGTERM and SIGINT end it cleanly
// (termination_signals.h). A second copy on the same installation root is
// refused before it connects (instance_lock.h): one message, exit code 1.
// Needs the application object. Returns the exit code.
int runProgram();

// The objects runProgram() starts, in order, and the same run on objects a
// test has adjusted.
std::vector<StartUpObject> programObjects(
    const std::shared_ptr<ModulosDoPrograma>& modulos = std::make_shared<ModulosDoPrograma>());
int runProgram(const std::vector<StartUpObject>& objects);
