#include "db/lock_heartbeat.h"

#include "db/salesperson_lock.h"
#include "firebird_access/error.h"
#include "firebird_access/query.h"
#include "platform/log.h"

#include <algorithm>

namespace {

using Clock = std::chrono::steady_clock;

// A beat is one short UPDATE: a server that has not answered it by then will
// not answer the next either, and the beat is tried again a period later.
constexpr std::chrono::milliseconds kBeatCallLimit{5000};

db::ConnectionSettings beatSettings(db::ConnectionSettings settings) {
  if (settings.callTimeout <= std::chrono::milliseconds::zero() ||
      settings.callTimeout > kBeatCallLimit)
    settings.callTimeout = kBeatCallLimit;
  // A beat that meets another desk's take on the row gives way at once.
  settings.parameters << QStringLiteral("lock_timeout=1");
  return settings;
}

}  // namespace

LockHeartbeat::~LockHeartbeat() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void LockHeartbeat::start(const db::ConnectionSettings& settings, int codVendedor,
                          const QString& dono) {
  {
    std::lock_guard lock(mutex_);
    current_ = Beat{codVendedor, dono};
    settings_ = beatSettings(settings);
    changed_ = true;
    if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
  }
  wake_.notify_all();
}

void LockHeartbeat::stop() {
  std::unique_lock lock(mutex_);
  current_.reset();
  changed_ = true;
  wake_.notify_all();
  beaten_.wait(lock, [this] { return !beating_; });
}

void LockHeartbeat::loop() {
  std::unique_lock lock(mutex_);
  while (!quit_) {
    if (!current_) {
      wake_.wait(lock, [this] { return quit_ || changed_; });
      changed_ = false;
      continue;
    }
    changed_ = false;
    const Clock::time_point next = Clock::now() + salespersonLockTiming().heartbeat;
    if (wake_.wait_until(lock, next, [this] { return quit_ || changed_; })) continue;
    const Beat beating = *current_;
    if (settings_) {
      // A new lock may come from a module whose settings changed.
      const db::ConnectionSettings& now = connection_.settings();
      if (connection_.connected() && (now.host != settings_->host || now.port != settings_->port ||
                                      now.database != settings_->database))
        disconnectQuietly();
      connection_.settings() = *settings_;
    }
    beating_ = true;
    lock.unlock();
    const bool held = beat(beating);
    lock.lock();
    beating_ = false;
    beaten_.notify_all();
    if (!held && current_ && current_->dono == beating.dono) current_.reset();
  }
  lock.unlock();
  disconnectQuietly();
}

void LockHeartbeat::disconnectQuietly() {
  try {
    connection_.disconnect();
  } catch (const db::Error& e) {
    // The server lets the attachment go with its link.
    platform::logSwallowed(QStringLiteral("fechamento da conexão da batida da trava"), e);
  }
}

bool LockHeartbeat::beat(const Beat& beat) {
  try {
    db::Query q(connection_);
    q.setSql({"EXECUTE BLOCK (vendedor INTEGER = :Par0, dono VARCHAR(38) = :Par1)",
              "RETURNS (batida INTEGER)", "AS", "BEGIN",
              "  UPDATE TravaVendedor SET BATIDAS = COALESCE(BATIDAS, 0) + 1,",
              "  VIVOEM = CURRENT_TIMESTAMP, ANEXOBATIDA = CURRENT_CONNECTION",
              "  WHERE IDVENDEDOR = :vendedor AND DONO = :dono;", "  batida = ROW_COUNT;",
              "  SUSPEND;", "END"});
    q.param(0).setInt(beat.codVendedor);
    q.param(1).setText(beat.dono);
    q.open();
    const bool held = !q.eof() && q.field(0).asInt() > 0;
    q.close();
    if (!held) {
      qCWarning(lcAction).noquote()
          << QStringLiteral(
                 "Vendedor %1: a trava já não é desta mesa (outra mesa a tomou); as "
                 "batidas param")
                 .arg(beat.codVendedor);
    }
    return held;
  } catch (const db::Error& e) {
    // The next beat tries again; the other desks watch the count for the
    // liveness period before they count this desk as gone.
    platform::logSwallowed(QStringLiteral("batida da trava do vendedor %1").arg(beat.codVendedor),
                           e);
    return true;
  }
}
