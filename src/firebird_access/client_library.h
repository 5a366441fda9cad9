#pragma once

#include "firebird_access/handle.h"

#include <firebird/Interface.h>

#include <QString>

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

  ClientLibrary(QString path, void* handle, Firebird::IMaster* master);
  ~ClientLibrary();
  ClientLibrary(const ClientLibrary&) = delete;
  ClientLibrary& operator=(const ClientLibrary&) = delete;

 private:
  QString path_;
  void* handle_;
  Firebird::IMaster* master_;
  Firebird::IUtil* util_;
  Handle<Firebird::IProvider> dispatcher_;
};

QString defaultClientLibrary();

}  // namespace db::detail
