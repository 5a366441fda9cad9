#pragma once

// The end of the program asked for from outside (SIGTERM, SIGINT): the event
// loop ends as after the close button, and from then on no procedure of a
// background action runs and no error is shown, so nothing waits for an
// operator who is not there. Safe from any thread.
void requestTermination();
bool terminationRequested();
// Tests: the program may run again.
void resetTermination();
