#pragma once

#include "firebird_access/field.h"

#include <QString>

namespace db::detail {

// One column of a message (a result row or the parameters of a statement),
// as the server describes it.
struct Column {
  QString name;      // as the result names it (the alias)
  QString field;     // the table column it comes from; empty for expressions
  QString relation;  // the table it comes from; empty for expressions
  FieldType type = FieldType::Text;
  unsigned sqlType = 0;  // without the nullable bit
  int subType = 0;
  int scale = 0;
  unsigned length = 0;  // bytes in the message
  unsigned charSet = 0;
  int charLength = 0;  // characters, for text
  unsigned offset = 0;
  unsigned nullOffset = 0;

  bool holdsBytes() const {
    return type == FieldType::FixedText || type == FieldType::Text || type == FieldType::Blob;
  }
  bool isTextBlob() const { return type == FieldType::Blob && subType == 1; }
};

}  // namespace db::detail
