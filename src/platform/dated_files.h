#pragma once

#include <QDate>
#include <QRegularExpression>
#include <QString>

namespace platform {

// Removes the files of `directory` whose name `name` matches and whose date,
// the match's "day" group written yyyy-MM-dd, is before `oldestKept`. Files
// whose name does not match, or holds no valid date, stay.
void removeDatedFilesBefore(const QString& directory, const QRegularExpression& name,
                            const QDate& oldestKept);

}  // namespace platform
