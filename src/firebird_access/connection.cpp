#include "firebird_access/connection.h"

#include "firebird_access/connection_impl.h"
#include "firebird_access/query.h"
#include "firebird_access/query_impl.h"

#include <ibase.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

namespace db {

using detail::Status;

namespace {

constexpr int kDefaultLockTimeoutSeconds = 10;

// The value of the first "name=value" parameter of that name, or a null
// string.
QString parameterValue(const QStringList& parameters, QLatin1String name) {
  for (const QString& p : parameters) {
    const qsizetype eq = p.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    if (p.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
      return p.mid(eq + 1).trimmed();
  }
  return {};
}

int boundedBy(int seconds, std::chrono::milliseconds bound, bool roundUp) {
  const auto whole = roundUp ? std::chrono::ceil<std::chrono::seconds>(bound).count()
                             : std::chrono::floor<std::chrono::seconds>(bound).count();
  const int limit = static_cast<int>(std::clamp<decltype(whole)>(whole, 1, INT_MAX));
  return seconds > 0 ? std::min(seconds, limit) : limit;
}

// In seconds; zero leaves the library's own. A call time-out bounds it: an
// attachment cannot be cancelled before it exists. So does what is left of a
// failing action's budget (detail::ActionCalls).
int connectTimeout(const ConnectionSettings& s) {
  bool ok = false;
  int seconds = parameterValue(s.parameters, QLatin1String("timeout")).toInt(&ok);
  if (!ok || seconds < 0) seconds = 0;
  if (s.callTimeout > std::chrono::milliseconds::zero())
    seconds = boundedBy(seconds, s.callTimeout, true);
  if (const std::optional<std::chrono::milliseconds> left = failureBudgetLeft())
    seconds = boundedBy(seconds, *left, false);
  return seconds;
}

// How long an attach may take: the handshake's own time-out answers first
// when the server never answers at all; this one also ends a handshake that
// stopped half-way (detail::attachWithin). Zero: as long as it takes.
std::chrono::milliseconds attachLimit(const ConnectionSettings& s) {
  const int seconds = connectTimeout(s);
  if (seconds <= 0) return std::chrono::milliseconds::zero();
  std::chrono::milliseconds limit = std::chrono::seconds(seconds) + std::chrono::seconds(2);
  if (const std::optional<std::chrono::milliseconds> left = failureBudgetLeft())
    limit = std::min(limit, *left);
  return limit;
}

int lockTimeout(const QStringList& parameters) {
  bool ok = false;
  const int seconds = parameterValue(parameters, QLatin1String("lock_timeout")).toInt(&ok);
  return ok && seconds > 0 ? seconds : kDefaultLockTimeoutSeconds;
}

bool forcedWritesOff(const QStringList& parameters) {
  return parameterValue(parameters, QLatin1String("forced_writes"))
             .compare(QLatin1String("off"), Qt::CaseInsensitive) == 0;
}

bool embeddedOnly(const ConnectionSettings& s) {
  return s.host.isEmpty() && parameterValue(s.parameters, QLatin1String("embedded"))
                                     .compare(QLatin1String("only"), Qt::CaseInsensitive) == 0;
}

QString databaseString(const ConnectionSettings& s) {
  if (s.host.isEmpty()) return s.database;
  if (s.port <= 0) return s.host + QLatin1Char(':') + s.database;
  return QStringLiteral("%1/%2:%3").arg(s.host).arg(s.port).arg(s.database);
}

}  // namespace

int connectTimeoutSeconds(const ConnectionSettings& settings) {
  return connectTimeout(settings);
}

Connection::Impl::~Impl() {
  for (Query::Impl* q : queries) q->connection = nullptr;
  if (library && library->isShutDown()) {
    // Destroyed during process exit after the library was shut down: its
    // handles are gone with it and must not be touched.
    statements.abandon();
    transaction.giveUp();
    attachment.giveUp();
    statusObject.giveUp();
    return;
  }
  try {
    disconnect();
  } catch (...) {
    // The attachment goes away with the process or the server anyway.
  }
}

QString Connection::Impl::format(Firebird::IStatus* failure) const {
  char buffer[4096] = {};
  library->util()->formatStatus(buffer, sizeof buffer - 1, failure);
  const std::string_view bytes(buffer, strnlen(buffer, sizeof buffer - 1));
  // Names and texts the server quotes in its messages come in the
  // connection's character set.
  QString text =
      charset ? charset->decode(bytes) : QString::fromLocal8Bit(bytes.data(), bytes.size());
  while (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  return text;
}

namespace {

// A 64-bit argument (a transaction number, say) travels as its decimal
// text, since a status vector's numbers may be 32 bits wide.
std::optional<std::int64_t> numberArgument(intptr_t kind, const intptr_t* value) {
  if (kind == isc_arg_number) return static_cast<std::int64_t>(*value);
  if (kind != isc_arg_string) return std::nullopt;
  const char* text = reinterpret_cast<const char*>(*value);
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  const long long number = std::strtoll(text, &end, 10);
  if (*end != '\0') return std::nullopt;
  return number;
}

}  // namespace

// The error codes of a status vector, outermost first, and the first
// number argument after each code (the concurrent transaction of a lock
// conflict, say); the other arguments (names, texts) are skipped.
Error Connection::Impl::error(Firebird::IStatus* failure) const {
  std::vector<Error::Code> codes;
  std::vector<std::pair<Error::Code, std::int64_t>> numbers;
  const intptr_t* v = failure->getErrors();
  bool numbered = true;
  while (v && *v != isc_arg_end) {
    const intptr_t kind = *v++;
    if (kind == isc_arg_gds) {
      codes.push_back(*v);
      numbered = false;
    } else if (!numbered && !codes.empty()) {
      if (const std::optional<std::int64_t> number = numberArgument(kind, v)) {
        numbers.emplace_back(codes.back(), *number);
        numbered = true;
      }
    }
    v += kind == isc_arg_cstring ? 2 : 1;
  }
  Error e(format(failure), std::move(codes));
  e.setNumbers(std::move(numbers));
  return e;
}

void Connection::Impl::fail(const Firebird::FbException& e) {
  Error failure = error(e.getStatus());
  if (failure.category() == ErrorCategory::ConnectionLost) dropBroken();
  throw failure;
}

void Connection::Impl::fail(const Firebird::FbException& e, const detail::WatchedCall& watched) {
  try {
    fail(e);
  } catch (const Error& failure) {
    if (watched.cancelled()) watched.throwCancelled(failure);
    throw;
  }
}

void Connection::Impl::dropBroken() {
  if (held) lostWhileHeld = true;
  if (attachmentId) lost.push_back(*attachmentId);
  attachmentId.reset();
  statements.clear(nullptr);
  catalog.forget();
  if (transaction) {
    transaction.abandon();
    transactionLost = true;
  }
  attachment.reset();
}

// Read committed, waiting for locks, but not for ever: background garbage
// collection holds a table for moments after rows changed, and DROP TABLE
// must wait that out; an attachment that keeps a table in use, or a row lock
// held by another program, ends in the server's error instead of a hang.
void Connection::Impl::buildTpb() {
  tpb = transactionParameters(lockTimeout(settings.parameters));
}

std::vector<unsigned char> Connection::Impl::transactionParameters(int lockTimeoutSeconds) {
  Status& st = *status;
  detail::Handle<Firebird::IXpbBuilder> builder(
      library->util()->getXpbBuilder(&st, Firebird::IXpbBuilder::TPB, nullptr, 0));
  builder->insertTag(&st, isc_tpb_write);
  builder->insertTag(&st, isc_tpb_read_committed);
  builder->insertTag(&st, isc_tpb_rec_version);
  builder->insertTag(&st, isc_tpb_wait);
  builder->insertInt(&st, isc_tpb_lock_timeout, lockTimeoutSeconds);
  const unsigned char* bytes = builder->getBuffer(&st);
  return std::vector<unsigned char>(bytes, bytes + builder->getBufferLength(&st));
}

std::vector<unsigned char> Connection::Impl::parameterBlock(bool forCreate, Firebird::IUtil* util) {
  Status& st = *status;
  detail::Handle<Firebird::IXpbBuilder> dpb(
      util->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0));
  dpb->insertTag(&st, isc_dpb_utf8_filename);
  dpb->insertString(&st, isc_dpb_user_name, settings.user.toUtf8().constData());
  dpb->insertString(&st, isc_dpb_password, settings.password.toUtf8().constData());
  dpb->insertString(&st, isc_dpb_lc_ctype, charset->name().toUtf8().constData());
  dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
  const int timeout = connectTimeout(settings);
  if (timeout > 0) dpb->insertInt(&st, isc_dpb_connect_timeout, timeout);
  // Without it the client tries the local server next, which would open the
  // name relative to its own folder: another file than the one meant.
  if (embeddedOnly(settings)) dpb->insertString(&st, isc_dpb_config, "Providers=Engine12");
  if (forCreate) {
    dpb->insertInt(&st, isc_dpb_set_db_sql_dialect, 3);
    dpb->insertString(&st, isc_dpb_set_db_charset, charset->name().toUtf8().constData());
    if (forcedWritesOff(settings.parameters)) dpb->insertInt(&st, isc_dpb_force_write, 0);
  }
  const unsigned char* buffer = dpb->getBuffer(&st);
  return std::vector<unsigned char>(buffer, buffer + dpb->getBufferLength(&st));
}

void Connection::Impl::attach(bool createNew) {
  library = &detail::ClientLibrary::load(settings.clientLibrary);
  if (!statusObject) {
    statusObject.reset(library->master()->getStatus());
    status = std::make_unique<Status>(statusObject.get());
  }
  charset = std::make_unique<detail::Charset>(settings.characterSet);
  locale = chosenLocale ? *chosenLocale : QLocale();
  try {
    buildTpb();
    const std::vector<unsigned char> dpb = parameterBlock(createNew, library->util());
    const QByteArray name = databaseString(settings).toUtf8();
    Firebird::IProvider* dispatcher = library->dispatcher();
    const detail::KeptSignalHandlers programsOwn;
    const std::chrono::milliseconds limit = attachLimit(settings);
    if (createNew) {
      attachment.reset(dispatcher->createDatabase(status.get(), name.constData(),
                                                  static_cast<unsigned>(dpb.size()), dpb.data()));
    } else if (limit > std::chrono::milliseconds::zero()) {
      attachment.reset(detail::attachWithin(*library, name, dpb, limit));
    } else {
      attachment.reset(dispatcher->attachDatabase(status.get(), name.constData(),
                                                  static_cast<unsigned>(dpb.size()), dpb.data()));
    }
  } catch (const Firebird::FbException& e) {
    throw error(e.getStatus());
  }
  transactionLost = false;
}

void Connection::Impl::connect() {
  if (attachment) return;
  if (lostWhileHeld) {
    throw Error(QStringLiteral("The connection to the database was lost during this action; it "
                               "is opened again for the next one, not inside this one"),
                ErrorCategory::ConnectionLost);
  }
  if (connectCheck) connectCheck();
  const detail::WatchedCall refusedOnceTheProgramEnds(nullptr, nullptr, {});
  // The connect time-out counts in whole seconds: a failing action with less
  // than one left does not try.
  if (const std::optional<std::chrono::milliseconds> left = failureBudgetLeft();
      left && *left < std::chrono::seconds(1)) {
    throw Error(QStringLiteral("operation was cancelled: the server did not answer earlier in "
                               "this action, and the time left for it is over"),
                std::vector<Error::Code>{isc_cancelled});
  }
  const auto start = std::chrono::steady_clock::now();
  try {
    attach(false);
  } catch (const Error& failure) {
    if (connectFailureExplainer)
      connectFailureExplainer(failure, std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - start));
    throw;
  }
  learnAttachmentId();
}

// An attachment whose number is not known could not be told apart from the
// others once lost: without it the connection is not opened.
void Connection::Impl::learnAttachmentId() {
  attachmentId.reset();
  if (!trackLost || !attachment) return;
  const unsigned char items[] = {isc_info_attachment_id, isc_info_end};
  unsigned char answer[32] = {};
  {
    const detail::WatchedCall watched = watch();
    try {
      attachment->getInfo(status.get(), sizeof items, items, sizeof answer, answer);
    } catch (const Firebird::FbException& e) {
      // Nothing was started on it yet: it is let go unnumbered.
      try {
        fail(e, watched);
      } catch (const Error&) {
        attachment.reset();
        throw;
      }
    }
  }
  const unsigned length = answer[1] | (answer[2] << 8);
  if (answer[0] != isc_info_attachment_id || length == 0 || length > 8) {
    attachment.reset();
    throw Error(QStringLiteral("The server did not tell the number of the attachment"));
  }
  qint64 id = 0;
  for (unsigned i = 0; i < length; ++i) id |= static_cast<qint64>(answer[3 + i]) << (8 * i);
  attachmentId = id;
}

void Connection::Impl::create() {
  if (attachment) disconnect();
  attach(true);
}

void Connection::Impl::closeQueries() {
  for (Query::Impl* q : queries) q->closeResult();
}

void Connection::Impl::disconnect() {
  closeQueries();
  if (!attachment) {
    transactionLost = false;
    return;
  }
  const detail::WatchedCall watched = watch(true);
  forgetSchema();
  attachmentId.reset();
  transaction.reset();
  transactionLost = false;
  try {
    attachment->detach(status.get());
    attachment.giveUp();
  } catch (const Firebird::FbException& e) {
    attachment.reset();
    // A connection that is already gone counts as closed.
    Error failure = error(e.getStatus());
    if (failure.category() != ErrorCategory::ConnectionLost) throw failure;
  }
}

void Connection::Impl::ensureUsable() {
  if (transactionLost) {
    throw Error(QStringLiteral("The connection to the database was lost during a transaction; the "
                               "transaction was rolled back by the server"),
                ErrorCategory::ConnectionLost);
  }
  connect();
}

void Connection::Impl::run(const std::function<void(Firebird::ITransaction*)>& work) {
  ensureUsable();
  const detail::WatchedCall watched = watch();
  try {
    runWatched(work);
  } catch (const Error& failure) {
    if (watched.cancelled()) watched.throwCancelled(failure);
    throw;
  }
}

void Connection::Impl::runWatched(const std::function<void(Firebird::ITransaction*)>& work) {
  if (transaction) {
    try {
      work(transaction.get());
    } catch (const Firebird::FbException& e) {
      fail(e);
    }
    return;
  }
  try {
    // Rolled back on the way out of this block when `work` or the commit
    // fails.
    detail::TransactionHandle own = startTransaction();
    work(own.get());
    own.commit(*status);
  } catch (const Firebird::FbException& e) {
    fail(e);
  }
}

detail::TransactionHandle Connection::Impl::startTransaction(
    std::optional<int> lockTimeoutSeconds) {
  const std::vector<unsigned char> own = lockTimeoutSeconds
                                             ? transactionParameters(*lockTimeoutSeconds)
                                             : std::vector<unsigned char>{};
  const std::vector<unsigned char>& parameters = lockTimeoutSeconds ? own : tpb;
  return detail::TransactionHandle(
      library->master(),
      attachment->startTransaction(status.get(), static_cast<unsigned>(parameters.size()),
                                   parameters.data()));
}

detail::PreparedStatement& Connection::Impl::prepare(
    const QString& text, Firebird::ITransaction* tra,
    std::shared_ptr<const detail::ParameterizedSql> parsed) {
  return statements.find(
      text,
      [&] {
        if (!parsed) {
          parsed = std::make_shared<const detail::ParameterizedSql>(detail::parseParameters(text));
        }
        return detail::prepareStatement(attachment.get(), tra, *status, *charset, text,
                                        std::move(parsed));
      },
      *status);
}

void Connection::Impl::forgetSchema() {
  statements.clear(attachment ? status.get() : nullptr);
  catalog.forget();
}

// ---------------------------------------------------------------------------

Connection::Connection() : Connection(ConnectionSettings{}) {}
Connection::Connection(ConnectionSettings settings)
    : d(std::make_unique<Impl>(std::move(settings))) {}
Connection::~Connection() = default;

ConnectionSettings& Connection::settings() {
  return d->settings;
}
const ConnectionSettings& Connection::settings() const {
  return d->settings;
}
Connection::Impl& Connection::impl() {
  return *d;
}

void Connection::connect() {
  d->connect();
}
void Connection::setConnectCheck(std::function<void()> check) {
  d->connectCheck = std::move(check);
}
void Connection::setConnectFailureExplainer(
    std::function<void(const Error&, std::chrono::milliseconds)> explainer) {
  d->connectFailureExplainer = std::move(explainer);
}

QString Connection::clientLibraryPath() const {
  return d->library != nullptr ? d->library->path() : QString();
}

QString Connection::clientLibraryVersion() const {
  if (d->library == nullptr || d->library->isShutDown()) return {};
  const unsigned version = d->library->util()->getClientVersion();
  return QStringLiteral("%1.%2").arg(version >> 8).arg(version & 0xFF);
}
void Connection::disconnect() {
  d->disconnect();
}
bool Connection::connected() const {
  return d->connected();
}

void Connection::freeStatementsNaming(const QStringList& names, bool sendNow) {
  if (!d->connected() || !d->statements.freeNaming(names, *d->status) || !sendNow) return;
  // A client may defer a statement's release until its next packet to the
  // server (lazy packets); the ping makes it reach the server now, so that
  // the tables are free once this returns, not at the connection's next use.
  try {
    const detail::WatchedCall watched = d->watch(true);
    d->attachment->ping(d->status.get());
  } catch (const Firebird::FbException& e) {
    // A broken attachment holds nothing either. It is let go, so that the
    // next statement reconnects instead of using it.
    try {
      d->fail(e);
    } catch (const Error&) {
    }
  } catch (const Error&) {
    // The program is ending: its attachments close.
  }
}

void Connection::trackLostAttachments() {
  d->trackLost = true;
  if (!d->attachment) return;
  try {
    d->learnAttachmentId();
  } catch (const Error& e) {
    // Broken while idle, so nothing of it is on its way: it is let go, and
    // the next statement reconnects.
    if (e.category() != ErrorCategory::ConnectionLost) throw;
  }
}

void Connection::holdAttachment(bool hold) {
  d->held = hold;
  if (!hold) d->lostWhileHeld = false;
}

bool Connection::lostWhileHeld() const {
  return d->lostWhileHeld;
}

std::vector<qint64> Connection::lostAttachments() const {
  return d->lost;
}

void Connection::forgetLostAttachment(qint64 attachment) {
  std::erase(d->lost, attachment);
}

void Connection::startTransaction(std::optional<int> lockTimeoutSeconds) {
  if (d->transaction || d->transactionLost) {
    throw Error(QStringLiteral("A transaction is already active on this connection"));
  }
  d->ensureUsable();
  const detail::WatchedCall watched = d->watch();
  try {
    d->transaction = d->startTransaction(lockTimeoutSeconds);
  } catch (const Firebird::FbException& e) {
    d->fail(e, watched);
  }
}

void Connection::commit() {
  if (d->transactionLost) {
    d->transactionLost = false;
    throw Error(QStringLiteral("The connection to the database was lost during the transaction; "
                               "nothing was committed"),
                ErrorCategory::ConnectionLost);
  }
  if (!d->transaction) throw Error(QStringLiteral("No transaction is active on this connection"));
  const detail::WatchedCall watched = d->watch();
  try {
    d->transaction.commit(*d->status);
  } catch (const Firebird::FbException& e) {
    d->fail(e, watched);
  }
}

void Connection::rollback() {
  d->transactionLost = false;
  if (!d->transaction) return;
  const detail::WatchedCall watched = d->watch(true);
  try {
    d->transaction.rollback(*d->status);
  } catch (const Firebird::FbException& e) {
    d->fail(e, watched);
  }
}

bool Connection::inTransaction() const {
  return static_cast<bool>(d->transaction) || d->transactionLost;
}

QLocale Connection::locale() const {
  if (d->attachment) return d->locale;
  return d->chosenLocale ? *d->chosenLocale : QLocale();
}

void Connection::setLocale(const QLocale& locale) {
  d->chosenLocale = locale;
  d->locale = locale;
}

void Connection::createDatabase() {
  d->create();
}

void Connection::dropDatabase() {
  d->connect();
  d->closeQueries();
  d->forgetSchema();
  if (d->transaction) rollback();
  try {
    d->attachment->dropDatabase(d->status.get());
    d->attachment.giveUp();
  } catch (const Firebird::FbException& e) {
    d->fail(e);
  }
}

}  // namespace db
