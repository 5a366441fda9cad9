#include "firebird_access/client_library.h"

#include "firebird_access/error.h"

#include <ibase.h>
#include <signal.h>

#include <QLibrary>

#include <cstdlib>

#include <map>
#include <memory>
#include <mutex>

namespace db::detail {

namespace {

using GetMasterInterface = Firebird::IMaster* (*)();

// Libraries are never unloaded, and the registry is never destroyed:
// interfaces handed out by a library may live in objects destroyed late, and
// unloading fbclient while its threads run crashes. At exit the dispatchers
// are shut down by a handler registered after the first load, so it runs
// before the library's own static objects are destroyed.
struct Registry {
  std::mutex mutex;
  std::map<QString, std::unique_ptr<ClientLibrary>> libraries;
  bool exitHandlerRegistered = false;
};

Registry& registry() {
  static Registry* instance = new Registry;
  return *instance;
}

void shutDownAtExit() {
  Registry& reg = registry();
  std::lock_guard lock(reg.mutex);
  for (auto& [path, library] : reg.libraries) library->shutDown();
}

}  // namespace

QString defaultClientLibrary() {
#ifdef _WIN32
  return QStringLiteral("fbclient.dll");
#else
  return QStringLiteral("libfbclient.so.2");
#endif
}

ClientLibrary& ClientLibrary::load(const QString& requested) {
  const QString path = requested.isEmpty() ? defaultClientLibrary() : requested;
  Registry& reg = registry();
  std::lock_guard lock(reg.mutex);
  auto found = reg.libraries.find(path);
  if (found != reg.libraries.end()) return *found->second;

  // QLibrary is the loader on every platform (dlopen, LoadLibrary); the
  // library is never unloaded, so the object only keeps the handle.
  auto loaded = std::make_unique<QLibrary>(path);
  loaded->setLoadHints(QLibrary::ResolveAllSymbolsHint);  // fail here, not on first use
  if (!loaded->load()) {
    throw Error(QStringLiteral("Cannot load the Firebird client library \"%1\": %2")
                    .arg(path, loaded->errorString()));
  }
  auto getMaster = reinterpret_cast<GetMasterInterface>(loaded->resolve("fb_get_master_interface"));
  if (!getMaster) {
    throw Error(QStringLiteral("Cannot load the Firebird client library \"%1\": %2")
                    .arg(path, loaded->errorString()));
  }
  auto library = std::make_unique<ClientLibrary>(path, std::move(loaded), getMaster());
  ClientLibrary& result = *library;
  reg.libraries.emplace(path, std::move(library));
  if (!reg.exitHandlerRegistered) {
    reg.exitHandlerRegistered = true;
    std::atexit(shutDownAtExit);
  }
  return result;
}

ClientLibrary::ClientLibrary(QString path, std::unique_ptr<QLibrary> library,
                             Firebird::IMaster* master)
    : path_(std::move(path)),
      library_(std::move(library)),
      master_(master),
      util_(master->getUtilInterface()),
      dispatcher_(master->getDispatcher()) {}

ClientLibrary::~ClientLibrary() = default;

void ClientLibrary::shutDown() {
  if (!dispatcher_) return;
  // Stops the library's worker threads and closes what is still attached, so
  // the process exits cleanly even when a connection was never closed.
  Handle<Firebird::IStatus> status(master_->getStatus());
  Firebird::CheckStatusWrapper wrapper(status.get());
  dispatcher_->shutdown(&wrapper, 0, fb_shutrsn_app_stopped);
  dispatcher_.reset();
}

#ifdef _WIN32

// Only the POSIX client library is known to install such handlers.
struct KeptSignalHandlers::Saved {};
KeptSignalHandlers::KeptSignalHandlers() : saved_(nullptr) {}
KeptSignalHandlers::~KeptSignalHandlers() = default;

#else

struct KeptSignalHandlers::Saved {
  struct sigaction interrupt {};
  struct sigaction terminate {};
};

KeptSignalHandlers::KeptSignalHandlers() : saved_(new Saved) {
  sigaction(SIGINT, nullptr, &saved_->interrupt);
  sigaction(SIGTERM, nullptr, &saved_->terminate);
}

KeptSignalHandlers::~KeptSignalHandlers() {
  sigaction(SIGINT, &saved_->interrupt, nullptr);
  sigaction(SIGTERM, &saved_->terminate, nullptr);
  delete saved_;
}

#endif

}  // namespace db::detail
