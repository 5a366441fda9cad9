/*
 * Cuts the trimmed text at its last slash and accepts the right side as a port only from 1 to
 * 65535.
 */
#include "firebird_access/server_address.h"

#include <algorithm>

namespace db {

ServerAddress parseServerAddress(const QString& text, int defaultPort) {
  const QString server = text.trimmed();
  const qsizetype slash = server.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) return {server, defaultPort};
  const QString port = server.mid(slash + 1).trimmed();
  bool ok = false;
  const int number = port.toInt(&ok);
  // toInt also accepts a sign, so without this check "host/+3051" would count as a port.
  const bool digitsOnly = !port.isEmpty() && std::all_of(port.begin(), port.end(), [](QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
  });
  if (ok && digitsOnly && number > 0 && number <= 65535)
    return {server.left(slash).trimmed(), number};
  return {server, 0};
}

}  // namespace db
