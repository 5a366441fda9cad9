#pragma once

#include "firebird_access/handle.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <QString>
#include <chrono>
#include <memory>
#include <vector>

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

// Attaches to `name` with `dpb`, waiting at most `limit`. The handshake's own
// time-out covers only the server's first answer: a link that freezes after
// it would hold an attach for as long as TCP lives, and an attachment that
// does not exist yet cannot be cancelled. So the attach runs on a thread of
// its own; when it is not done in time the caller gets an Error of a
// cancelled call (isc_cancelled, isc_network_error) and the thread finishes
// in the background, detaching what it attached then. The library's shutdown
// at exit closes the links such a thread still waits on. A failure of the
// attach itself is rethrown as the library's FbException. The end of the
// program (endAllCalls) ends the wait too.
Firebird::IAttachment* attachWithin(ClientLibrary& library, const QByteArray& name,
                                    const std::vector<unsigned char>& dpb,
                                    std::chrono::milliseconds limit);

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
