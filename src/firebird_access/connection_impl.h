#pragma once

#include "firebird_access/call_watchdog.h"
#include "firebird_access/catalog.h"
#include "firebird_access/charset.h"
#include "firebird_access/client_library.h"
#include "firebird_access/connection.h"
#include "firebird_access/error.h"
#include "firebird_access/handle.h"
#include "firebird_access/query.h"
#include "firebird_access/statement.h"
#include "firebird_access/statement_cache.h"

#include <firebird/Interface.h>

#include <QLocale>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace db {

struct Connection::Impl {
  ConnectionSettings settings;
  std::function<void()> connectCheck;
  std::function<void(const Error&, std::chrono::milliseconds)> connectFailureExplainer;
  std::optional<QLocale> chosenLocale;
  QLocale locale;

  detail::ClientLibrary* library = nullptr;
  detail::Handle<Firebird::IStatus> statusObject;
  std::unique_ptr<detail::Status> status;
  detail::Handle<Firebird::IAttachment> attachment;
  detail::TransactionHandle transaction;  // the explicit one
  bool transactionLost = false;
  // The server's number of the open attachment, while lost ones are kept.
  bool trackLost = false;
  std::optional<qint64> attachmentId;
  std::vector<qint64> lost;
  // While held, an attachment that breaks is not replaced: the work that
  // began on it fails rather than go on over a new one.
  bool held = false;
  bool lostWhileHeld = false;
  std::unique_ptr<detail::Charset> charset;
  std::vector<unsigned char> tpb;

  detail::StatementCache statements;
  detail::Catalog catalog;

  std::vector<Query::Impl*> queries;

  explicit Impl(ConnectionSettings s) : settings(std::move(s)) {}
  ~Impl();

  void connect();
  void create();
  void disconnect();
  bool connected() const { return static_cast<bool>(attachment); }
  // A transaction of the attachment with the connection's parameters.
  detail::TransactionHandle startTransaction(std::optional<int> lockTimeoutSeconds = std::nullopt);
  std::vector<unsigned char> transactionParameters(int lockTimeoutSeconds);

  // Connects when closed; fails while a broken explicit transaction waits
  // for its rollback.
  void ensureUsable();

  // Runs `work` in the explicit transaction, or else in a transaction of its
  // own that is committed when `work` returns and rolled back when it throws.
  void run(const std::function<void(Firebird::ITransaction*)>& work);

  detail::PreparedStatement& prepare(const QString& text, Firebird::ITransaction* transaction,
                                     std::shared_ptr<const detail::ParameterizedSql> parsed = {});
  // Frees the cached statements and forgets what was read of the schema: it
  // changes, or the attachment closes.
  void forgetSchema();

  // Watches one call on the open attachment.
  detail::WatchedCall watch(bool closing = false) const {
    return {library->master(), attachment.get(), settings.callTimeout, closing};
  }

  detail::ValueContext valueContext() const { return {*charset, locale}; }

  // Turns a failure of the client library into an Error with its formatted
  // message; a connection the server or the network broke is let go so the
  // next statement reconnects.
  [[noreturn]] void fail(const Firebird::FbException& e);
  // The same for a watched call: one the watchdog cancelled says so.
  [[noreturn]] void fail(const Firebird::FbException& e, const detail::WatchedCall& watched);
  Error error(Firebird::IStatus* failure) const;
  QString format(Firebird::IStatus* failure) const;

  void closeQueries();
  // Asks the server the open attachment's number, when lost ones are kept.
  void learnAttachmentId();

 private:
  void attach(bool createNew);
  void runWatched(const std::function<void(Firebird::ITransaction*)>& work);
  std::vector<unsigned char> parameterBlock(bool forCreate, Firebird::IUtil* util);
  void dropBroken();
  void buildTpb();
};

}  // namespace db
