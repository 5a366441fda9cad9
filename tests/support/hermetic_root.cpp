#include "platform/services.h"

#include <QTemporaryDir>

// Linked into every test and benchmark program: the installation root they
// start with, and go back to with resetServices(), is an empty directory of
// their own, removed at exit. Nothing they run reads the settings file, the
// INI file or the client libraries of a desk installed on the machine.
namespace {

struct HermeticRoot {
  QTemporaryDir directory;
  HermeticRoot() { platform::replaceInstalledRoot(directory.path()); }
};

const HermeticRoot root;

}  // namespace
