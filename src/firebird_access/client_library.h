#pragma once

#include "firebird_access/handle.h"

#include <firebird/Interface.h>

#include <QString>
#include <memory>

class QLibrary;

namespace db::detail {

// A Firebird client library loaded into the process. Each distinct path is
// loaded once and stays loaded until the process ends; its dispatcher is shut
// down at exit so the library's own threads stop before static destruction.
class ClientLibrary {
 public:
  // Loads (or finds) the library at `path`; empty means the platform's default
  // client library. Throws db::Error naming the path and the loader's reason.
  static ClientLibrary& load(const QString& path);

  Firebird::IMaster* master() const { return master_; }
  Firebird::IUtil* util() const { return util_; }
  Firebird::IProvider* dispatcher() const { return dispatcher_.get(); }
  const QString& path() const { return path_; }

  // Shuts the dispatcher down; the library is unusable afterwards. Run at
  // process exit.
  void shutDown();
  bool isShutDown() const { return !dispatcher_; }

  ClientLibrary(QString path, std::unique_ptr<QLibrary> library, Firebird::IMaster* master);
  ~ClientLibrary();
  ClientLibrary(const ClientLibrary&) = delete;
  ClientLibrary& operator=(const ClientLibrary&) = delete;

 private:
  QString path_;
  std::unique_ptr<QLibrary> library_;  // loaded for good
  Firebird::IMaster* master_;
  Firebird::IUtil* util_;
  Handle<Firebird::IProvider> dispatcher_;
};

QString defaultClientLibrary();

// While it lives, the program's own handlers of SIGINT and SIGTERM are kept:
// the client library installs handlers of its own at its first attachment,
// which shut every connection down and leave the process running with
// connections that all fail. What the program does with these signals is the
// program's choice, so the handlers in place before are put back.
class KeptSignalHandlers {
 public:
  KeptSignalHandlers();
  ~KeptSignalHandlers();
  KeptSignalHandlers(const KeptSignalHandlers&) = delete;
  KeptSignalHandlers& operator=(const KeptSignalHandlers&) = delete;

 private:
  struct Saved;
  Saved* saved_;
};

}  // namespace db::detail
