#pragma once

#include <QString>
#include <stdexcept>

namespace db {

// Every failure of the database layer. what() is the message as the client
// library formats the status vector (or the layer's own text), in UTF-8.
class Error : public std::runtime_error {
 public:
  explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString message() const { return QString::fromUtf8(what()); }
};

}  // namespace db
