#include "firebird_access/client_library.h"

#include "firebird_access/call_watchdog.h"
#include "firebird_access/error.h"

#include <ibase.h>
#include <signal.h>

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace db::detail {

namespace {

using GetMasterInterface = Firebird::IMaster* (*)();

// Libraries are never unloaded, and the registry is never destroyed:
// interfaces handed out by a library may live in objects destroyed late, and
// unloading fbclient while its threads run crashes. At exit the dispatchers
// are shut down by a handler registered after the first load, so it runs
// before the library's own static objects are destroyed.
// One attach on a thread of its own; shared by the thread and its caller.
struct PendingAttach {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool abandoned = false;  // the caller stopped waiting
  Firebird::IAttachment* attachment = nullptr;
  std::exception_ptr failure;
};

struct Registry {
  std::mutex mutex;
  std::map<QString, std::unique_ptr<ClientLibrary>> libraries;
  bool exitHandlerRegistered = false;
  // Attaches whose callers stopped waiting, until their threads end.
  std::list<std::pair<std::shared_ptr<PendingAttach>, std::thread>> abandoned;
};

Registry& registry() {
  static Registry* instance = new Registry;
  return *instance;
}

// Under the registry's mutex.
void joinFinishedAttaches(Registry& reg) {
  for (auto it = reg.abandoned.begin(); it != reg.abandoned.end();) {
    bool finished = false;
    {
      std::lock_guard lock(it->first->mutex);
      finished = it->first->finished;
    }
    if (!finished) {
      ++it;
      continue;
    }
    it->second.join();
    it = reg.abandoned.erase(it);
  }
}

void shutDownAtExit() {
  Registry& reg = registry();
  std::lock_guard lock(reg.mutex);
  for (auto& [path, library] : reg.libraries) library->shutDown();
  // The shutdown closed the links the abandoned attaches wait on; one that
  // still does not end is left to the end of the process.
  for (auto& [pending, thread] : reg.abandoned) {
    std::unique_lock lock(pending->mutex);
    const bool ended =
        pending->done.wait_for(lock, std::chrono::seconds(2), [&] { return pending->finished; });
    lock.unlock();
    if (ended)
      thread.join();
    else
      thread.detach();
  }
  reg.abandoned.clear();
}

// Windows looks for the libraries a DLL imports (fbclient.dll's C++ run-time
// and the rest of Firebird's kit) beside the program, not beside the DLL,
// unless it is loaded with the altered search path. Loading it so first makes
// QLibrary's load below find it in the process. Without this a desk would
// need Firebird's DLLs in C:\Program Files\Expedicao or on PATH.
void loadWithItsOwnFolderFirst(const QString& path) {
#ifdef _WIN32
  if (!QFileInfo(path).isAbsolute()) return;
  const QString native = QDir::toNativeSeparators(path);
  // A failure is reported by QLibrary, with its own wording.
  LoadLibraryExW(reinterpret_cast<const wchar_t*>(native.utf16()), nullptr,
                 LOAD_WITH_ALTERED_SEARCH_PATH);
#else
  (void)path;
#endif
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

  // A path that names a file is looked for there alone; the loader would try
  // other names and folders and report the last one it tried.
  if (QFileInfo(path).isAbsolute() && !QFileInfo::exists(path)) {
    throw Error(QStringLiteral("The Firebird client library \"%1\" does not exist").arg(path),
                ErrorCategory::ClientLibraryMissing);
  }
  // QLibrary is the loader on every platform (dlopen, LoadLibrary); the
  // library is never unloaded, so the object only keeps the handle.
  loadWithItsOwnFolderFirst(path);
  auto loaded = std::make_unique<QLibrary>(path);
  loaded->setLoadHints(QLibrary::ResolveAllSymbolsHint);  // fail here, not on first use
  if (!loaded->load()) {
    throw Error(QStringLiteral("Cannot load the Firebird client library \"%1\": %2")
                    .arg(path, loaded->errorString()),
                ErrorCategory::ClientLibraryMissing);
  }
  auto getMaster = reinterpret_cast<GetMasterInterface>(loaded->resolve("fb_get_master_interface"));
  if (!getMaster) {
    // Windows' QLibrary gives no reason for a missing symbol ("Unknown error").
    throw Error(QStringLiteral("Cannot load the Firebird client library \"%1\": it has no "
                               "fb_get_master_interface, so it is not the client of Firebird 3 "
                               "or later")
                    .arg(path),
                ErrorCategory::ClientLibraryMissing);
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

Firebird::IAttachment* attachWithin(ClientLibrary& library, const QByteArray& name,
                                    const std::vector<unsigned char>& dpb,
                                    std::chrono::milliseconds limit) {
  auto pending = std::make_shared<PendingAttach>();
  std::thread worker([pending, &library, name, dpb] {
    Handle<Firebird::IStatus> statusObject(library.master()->getStatus());
    Status status(statusObject.get());
    Firebird::IAttachment* attachment = nullptr;
    std::exception_ptr failure;
    try {
      attachment = library.dispatcher()->attachDatabase(
          &status, name.constData(), static_cast<unsigned>(dpb.size()), dpb.data());
    } catch (...) {
      failure = std::current_exception();
    }
    std::lock_guard lock(pending->mutex);
    if (pending->abandoned && attachment) {
      // Nobody uses it: let it go at once.
      Handle<Firebird::IStatus> closing(library.master()->getStatus());
      Firebird::CheckStatusWrapper quiet(closing.get());
      attachment->detach(&quiet);
      // A detach that succeeded has let go of the interface itself.
      if (quiet.getState() & Firebird::IStatus::STATE_ERRORS) attachment->release();
      attachment = nullptr;
    }
    pending->attachment = attachment;
    pending->failure = failure;
    pending->finished = true;
    pending->done.notify_all();
  });

  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + limit;
  std::unique_lock lock(pending->mutex);
  // In short steps, so that the end of the program is seen.
  while (!pending->finished && Clock::now() < deadline && !callsEnded())
    pending->done.wait_for(
        lock, std::min<Clock::duration>(deadline - Clock::now(), std::chrono::milliseconds(100)));
  if (pending->finished) {
    lock.unlock();
    worker.join();
    if (pending->failure) std::rethrow_exception(pending->failure);
    return pending->attachment;
  }
  pending->abandoned = true;
  lock.unlock();
  {
    Registry& reg = registry();
    std::lock_guard registryLock(reg.mutex);
    joinFinishedAttaches(reg);
    reg.abandoned.emplace_back(pending, std::move(worker));
  }
  const QString why = callsEnded() ? QStringLiteral("the program is ending")
                                   : QStringLiteral("the server did not answer within %1 s")
                                         .arg(static_cast<double>(limit.count()) / 1000.0);
  throw Error(QStringLiteral("operation was cancelled: %1 (connecting)").arg(why),
              std::vector<Error::Code>{isc_cancelled, isc_network_error});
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
