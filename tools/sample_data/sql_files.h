#pragma once

#include <QString>

namespace sampledata {

// The text of a file of the repository's sql/, read as UTF-8. Throws
// std::runtime_error naming the file when it cannot be read.
QString sqlFile(const QString& name);

}  // namespace sampledata
