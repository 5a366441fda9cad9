#pragma once

#include <QString>

namespace db {

// A server as Firebird writes it before the database in a connection string:
// "host", or "host/port", or "host/service". An IPv6 address goes in
// brackets ("[::1]/3051").
struct ServerAddress {
  QString host;
  int port = 0;  // 0: the host text names the port or service itself
};

// "host/3051" gives host and 3051; "host" gives host and `defaultPort`; a part
// after the slash that is not a port number (a service name, or a typing
// error) stays in the host text for the client library to resolve or refuse.
ServerAddress parseServerAddress(const QString& text, int defaultPort);

}  // namespace db
