#pragma once

// The program's start-up: the main screen, the sales database module and the
// delivery-list database module, created in that order, then the main screen
// shown and the event loop run. Needs the application object. Returns the
// exit code.
int runProgram();
