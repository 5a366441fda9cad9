#pragma once

#include "core/application.h"

#include <memory>

// The application object, made as the program makes it: only the program's
// name reaches the framework, and a framework that cannot start (no display)
// ends the process with exit code 1 and a Portuguese message on stderr and in
// the log (when installed), instead of aborting it.
std::unique_ptr<Application> startFramework(char* programName);
