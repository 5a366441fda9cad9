#pragma once

#include "firebird_access/charset.h"
#include "firebird_access/column.h"
#include "firebird_access/handle.h"
#include "firebird_access/row.h"

#include <firebird/Interface.h>

#include <vector>

namespace db::detail {

// The columns of a message as the metadata describes them.
std::vector<Column> describeMessage(Firebird::IMessageMetadata* meta, Status& status,
                                    const Charset& charset);

// What reading and writing blobs needs.
struct BlobAccess {
  Firebird::IAttachment* attachment;
  Firebird::ITransaction* transaction;
  Status& status;
};

// Moves one column between a message buffer and storage form.
void readCell(const Column& column, const unsigned char* message, RowBuilder& row, int index,
              BlobAccess& blobs);
void writeCell(const Column& column, const CellRef& cell, unsigned char* message,
               BlobAccess& blobs);

// The bytes a cell needs in a text column of the message; to see whether it
// fits.
bool fitsMessage(const Column& column, const CellRef& cell);

}  // namespace db::detail
