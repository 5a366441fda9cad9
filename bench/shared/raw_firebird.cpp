/*
 * Opens one Firebird attachment through the client library's object interfaces, starts
 * transactions and prepares statements on it, and reads and writes single fields of message
 * buffers. Calls on the attachment report into the status wrapper the database object owns, which
 * turns an error into an exception, so results need no checking after a call. The interfaces are
 * not freed by C++ itself: each is disposed, released, detached or freed by hand, on the failing
 * paths too. A message takes its layout from metadata once, at construction, and finds its fields
 * by those offsets afterwards.
 */
#include "shared/raw_firebird.h"

#include "firebird_access/client_library.h"

#include <ibase.h>

#include <QString>

namespace bench {

using namespace Firebird;

namespace {

// What the layer's connection asks for every transaction.
constexpr unsigned char kTpb[] = {isc_tpb_version3,
                                  isc_tpb_write,
                                  isc_tpb_read_committed,
                                  isc_tpb_rec_version,
                                  isc_tpb_wait,
                                  isc_tpb_lock_timeout,
                                  4,
                                  10,
                                  0,
                                  0,
                                  0};

// Host "srv", port 3050 and database "/d/x.fdb" give "srv/3050:/d/x.fdb"; without a host the
// database stands alone and the port is ignored.
QByteArray attachName(const db::ConnectionSettings& s) {
  if (s.host.isEmpty()) return s.database.toUtf8();
  return QStringLiteral("%1/%2:%3").arg(s.host).arg(s.port).arg(s.database).toUtf8();
}

db::detail::ClientLibrary& library(const QString& path = QString()) {
  return db::detail::ClientLibrary::load(path);
}

}  // namespace

// master_ is declared before status_ in the class, so it is already set when getStatus() is called
// on it.
RawDatabase::RawDatabase(const db::ConnectionSettings& settings)
    : master_(library(settings.clientLibrary).master()), status_(master_->getStatus()) {
  db::detail::ClientLibrary& client = library(settings.clientLibrary);
  IXpbBuilder* dpb = client.util()->getXpbBuilder(&status_, IXpbBuilder::DPB, nullptr, 0);
  try {
    dpb->insertString(&status_, isc_dpb_user_name, settings.user.toUtf8().constData());
    dpb->insertString(&status_, isc_dpb_password, settings.password.toUtf8().constData());
    dpb->insertString(&status_, isc_dpb_lc_ctype, "WIN1252");
    dpb->insertInt(&status_, isc_dpb_sql_dialect, 3);
    attachment_ = client.dispatcher()->attachDatabase(&status_, attachName(settings).constData(),
                                                      dpb->getBufferLength(&status_),
                                                      dpb->getBuffer(&status_));
  } catch (...) {
    // A constructor that throws never reaches the destructor, so the status has to be disposed
    // here along with the parameter block.
    dpb->dispose();
    status_.dispose();
    throw;
  }
  dpb->dispose();
}

RawDatabase::~RawDatabase() {
  try {
    // A successful detach gives up the interface as well; only after a failed one is the reference
    // still held and needs release(). The exception must not leave a destructor.
    attachment_->detach(&status_);
  } catch (const FbException&) {
    attachment_->release();
  }
  status_.dispose();
}

ITransaction* RawDatabase::startTransaction() {
  // sizeof counts bytes because the array holds unsigned char. Its last five are the length 4 of
  // the timeout and its value 10, lowest byte first.
  return attachment_->startTransaction(&status_, sizeof kTpb, kTpb);
}

IStatement* RawDatabase::prepare(const char* sql) {
  IStatement* statement = nullptr;
  // The statement belongs to the attachment, so it stays usable after inTransaction() has
  // committed the transaction it was prepared in. The length 0 makes the client take the SQL up to
  // its terminating null.
  inTransaction([&](ITransaction* transaction) {
    statement = attachment_->prepare(&status_, transaction, 0, sql, SQL_DIALECT_V6,
                                     IStatement::PREPARE_PREFETCH_METADATA);
  });
  return statement;
}

RawMessage::RawMessage(ThrowStatusWrapper& status, IMessageMetadata* metadata)
    : metadata_(metadata), data_(metadata->getMessageLength(&status)) {
  // The buffer starts zero-filled, so a field nobody has written counts as not null and holds zero
  // bytes.
  for (unsigned i = 0, n = metadata->getCount(&status); i < n; ++i) {
    offsets_.push_back(metadata->getOffset(&status, i));
    nullOffsets_.push_back(metadata->getNullOffset(&status, i));
  }
}

RawMessage::~RawMessage() {
  metadata_->release();
}

bool RawMessage::isNull(unsigned i) const {
  // The flag is a two-byte integer inside the message; copying it out makes no demand on the
  // alignment of the buffer.
  short flag;
  std::memcpy(&flag, data_.data() + nullOffsets_[i], sizeof flag);
  return flag != 0;
}

void RawMessage::setNotNull(unsigned i) {
  const short flag = 0;
  std::memcpy(data_.data() + nullOffsets_[i], &flag, sizeof flag);
}

// The null flag is not looked at, so ask isNull() first where the column may be null.
std::string RawMessage::readText(unsigned i) const {
  const unsigned char* p = data_.data() + offsets_[i];
  unsigned short length;
  std::memcpy(&length, p, sizeof length);
  return std::string(reinterpret_cast<const char*>(p + sizeof length), length);
}

// `length` must not exceed the declared length of the field, since the copy does not compare them
// and would run on into the bytes behind it.
void RawMessage::writeText(unsigned i, const char* text, unsigned short length) {
  unsigned char* p = data_.data() + offsets_[i];
  std::memcpy(p, &length, sizeof length);
  std::memcpy(p + sizeof length, text, length);
  setNotNull(i);
}

std::string errorText(const FbException& error) {
  char text[1024];
  library().util()->formatStatus(text, sizeof text, error.getStatus());
  return text;
}

}  // namespace bench
