#pragma once

#include "shared/raw_firebird.h"
#include "shared/raw_value.h"

#include <firebird/Interface.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace bench {

// One statement of a floor, prepared once and run many times with new
// parameters, its results read into values. Runs in the transaction given,
// or, without one, in a transaction of its own, committed as the component
// layer's auto-commit commits a statement.
class RawStatement {
 public:
  RawStatement(RawDatabase& database, Firebird::ITransaction* transaction, const std::string& sql);
  RawStatement(RawDatabase& database, const std::string& sql);
  ~RawStatement();
  RawStatement(const RawStatement&) = delete;
  RawStatement& operator=(const RawStatement&) = delete;

  // The position of a result column, by its upper-case name.
  int column(const char* name) const;

  // Sets the first parameters, in order.
  RawStatement& operator()(std::initializer_list<RawValue> values);
  RawStatement& operator()(const std::vector<RawValue>& values);

  void execute(Firebird::ITransaction* transaction);
  void execute();
  std::vector<RawRow> rows(Firebird::ITransaction* transaction);
  std::vector<RawRow> rows();

 private:
  template <typename Values>
  void bind(const Values& values);

  RawDatabase& database_;
  Firebird::IStatement* statement_ = nullptr;
  Firebird::IMessageMetadata* input_ = nullptr;
  Firebird::IMessageMetadata* output_ = nullptr;
  std::vector<RawColumn> parameters_, results_;
  std::vector<unsigned char> inputBuffer_, outputBuffer_;
};

}  // namespace bench
