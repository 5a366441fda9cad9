#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace db::detail {

// A statement text with its ":Name" parameters replaced by "?" markers, as
// the server takes it.
struct ParameterizedSql {
  QString serverText;
  // Distinct parameter names in order of first appearance, as written. A bare
  // "?" in the text is a parameter of its own with an empty name.
  QStringList names;
  // For each "?" of serverText in order, the index into names.
  std::vector<int> markers;

  int indexOf(const QString& name) const;  // case-insensitive; -1 when absent
};

// Finds the parameters outside string literals, quoted identifiers and
// comments. In the body of PSQL (CREATE TRIGGER/PROCEDURE/FUNCTION/PACKAGE and
// EXECUTE BLOCK after its AS) ":x" is a variable and stays as written.
ParameterizedSql parseParameters(const QString& sql);

}  // namespace db::detail
