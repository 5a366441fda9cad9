/*
 * Prepares a statement, keeps one input and one output buffer for it, and runs it with values
 * bound beforehand. Construction reads the metadata, from which come both the column descriptions
 * and the buffer sizes. The call operator then writes values into the input buffer, and execute()
 * or rows() sends that buffer, so binding comes before running. The overloads without a
 * transaction wrap the others in one of their own.
 */
#include "shared/raw_statement.h"

#include <ibase.h>

#include <stdexcept>
#include <utility>

namespace bench {

using namespace Firebird;

namespace {

IStatement* prepareIn(RawDatabase& database, ITransaction* transaction, const std::string& sql) {
  return database.attachment()->prepare(&database.status(), transaction, 0, sql.c_str(),
                                        SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
}

}  // namespace

RawStatement::RawStatement(RawDatabase& database, ITransaction* transaction, const std::string& sql)
    : database_(database) {
  ThrowStatusWrapper& status = database.status();
  // A null transaction, as the shorter constructor passes, leaves it to the database to prepare in
  // a transaction of its own.
  statement_ = transaction ? prepareIn(database, transaction, sql) : database.prepare(sql.c_str());
  input_ = statement_->getInputMetadata(&status);
  output_ = statement_->getOutputMetadata(&status);
  parameters_ = columnsOf(status, input_);
  results_ = columnsOf(status, output_);
  inputBuffer_.resize(input_->getMessageLength(&status));
  outputBuffer_.resize(output_->getMessageLength(&status));
}

RawStatement::RawStatement(RawDatabase& database, const std::string& sql)
    : RawStatement(database, nullptr, sql) {}

RawStatement::~RawStatement() {
  // The statement is freed through the database's status, so the RawDatabase must outlive this
  // object.
  input_->release();
  output_->release();
  statement_->free(&database_.status());
}

int RawStatement::column(const char* name) const {
  // The comparison is exact and columnsOf() has upper-cased the names, so a lower-case name is not
  // found. Of two columns with the same name the first wins.
  for (std::size_t i = 0; i < results_.size(); ++i)
    if (results_[i].name == name) return int(i);
  throw std::runtime_error(std::string("no column ") + name);
}

template <typename Values>
void RawStatement::bind(const Values& values) {
  unsigned i = 0;
  // More values than parameters make at() throw std::out_of_range. Fewer leave the rest as they
  // were: with three parameters and two values, the third keeps what the last binding gave it, or
  // zero bytes at first.
  for (const RawValue& v : values) writeValue(parameters_.at(i++), inputBuffer_.data(), v);
}

RawStatement& RawStatement::operator()(std::initializer_list<RawValue> values) {
  bind(values);
  return *this;
}

RawStatement& RawStatement::operator()(const std::vector<RawValue>& values) {
  bind(values);
  return *this;
}

void RawStatement::execute(ITransaction* transaction) {
  statement_->execute(&database_.status(), transaction, input_, inputBuffer_.data(), nullptr,
                      nullptr);
}

void RawStatement::execute() {
  database_.inTransaction([&](ITransaction* transaction) { execute(transaction); });
}

std::vector<RawRow> RawStatement::rows(ITransaction* transaction) {
  ThrowStatusWrapper& status = database_.status();
  std::vector<RawRow> rows;
  IResultSet* cursor =
      statement_->openCursor(&status, transaction, input_, inputBuffer_.data(), output_, 0);
  // Each fetch overwrites the same buffer, so the values are copied into a row before the next
  // one. The end of the data ends the loop; an error throws.
  while (cursor->fetchNext(&status, outputBuffer_.data()) == IStatus::RESULT_OK) {
    RawRow row;
    row.reserve(results_.size());
    for (const RawColumn& c : results_) row.push_back(readValue(c, outputBuffer_.data()));
    rows.push_back(std::move(row));
  }
  cursor->close(&status);
  return rows;
}

std::vector<RawRow> RawStatement::rows() {
  std::vector<RawRow> result;
  // The commit comes before inTransaction() returns, so when it fails the exception leaves here
  // and the caller gets no rows.
  database_.inTransaction([&](ITransaction* transaction) { result = rows(transaction); });
  return result;
}

}  // namespace bench
