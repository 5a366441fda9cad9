#include "db/firebird/client_library.h"

#include "db/firebird/error.h"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>

namespace db::detail {

namespace {

using GetMasterInterface = Firebird::IMaster* (*)();

// Libraries are never unloaded: interfaces handed out by them may live in
// objects destroyed late, and unloading fbclient while its threads run crashes.
// The registry's destructor only shuts the dispatchers down.
struct Registry {
  std::mutex mutex;
  std::map<QString, std::unique_ptr<ClientLibrary>> libraries;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

QString loaderError() {
  const char* reason = dlerror();
  return reason ? QString::fromLocal8Bit(reason) : QStringLiteral("unknown reason");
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

  void* handle = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    throw Error(QStringLiteral("Cannot load the Firebird client library \"%1\": %2")
                    .arg(path, loaderError()));
  }
  auto getMaster = reinterpret_cast<GetMasterInterface>(dlsym(handle, "fb_get_master_interface"));
  if (!getMaster) {
    QString reason = loaderError();
    dlclose(handle);
    throw Error(
        QStringLiteral("Cannot load the Firebird client library \"%1\": %2").arg(path, reason));
  }
  auto library = std::make_unique<ClientLibrary>(path, handle, getMaster());
  ClientLibrary& result = *library;
  reg.libraries.emplace(path, std::move(library));
  return result;
}

ClientLibrary::ClientLibrary(QString path, void* handle, Firebird::IMaster* master)
    : path_(std::move(path)),
      handle_(handle),
      master_(master),
      util_(master->getUtilInterface()),
      dispatcher_(master->getDispatcher()) {}

ClientLibrary::~ClientLibrary() {
  // Stops the library's worker threads and closes what is still attached, so
  // the process exits cleanly even when a connection was never closed.
  Firebird::IStatus* status = master_->getStatus();
  Firebird::CheckStatusWrapper wrapper(status);
  dispatcher_->shutdown(&wrapper, 0, fb_shutrsn_app_stopped);
  dispatcher_->release();
  status->dispose();
  (void)handle_;
}

}  // namespace db::detail
