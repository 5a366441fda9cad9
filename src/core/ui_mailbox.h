#pragma once

#include <functional>

// Runs fn on the UI thread (the application object's), from its event loop;
// callable from any thread, in order. The functions travel in a queue of our
// own under a standard mutex, so the edge from the posting thread to the UI
// thread is one ThreadSanitizer sees (Qt's event queue is out of its sight,
// and any function carried in it would be reported as a race). Functions
// still queued when the application object goes are dropped unrun.
void postToUiThread(std::function<void()> fn);
