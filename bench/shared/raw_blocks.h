#pragma once

#include "shared/raw_firebird.h"
#include "shared/raw_value.h"

#include <firebird/Interface.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// The floor's INSERTs and UPDATEs (by ID) in the fewest exchanges Firebird 3
// allows. The rows of one kind (table, columns, insert or update) travel
// packed by content, each value its length and its text, in the text
// parameters of one EXECUTE BLOCK per kind, whose loop cuts each row's
// values out and writes the row. The block's text is the same for every
// pack of its kind, so it is prepared once per attachment; parameters typed
// as the columns, always null, describe the columns in the same prepare.
// Values are converted as writeValue converts them. Kinds are sent in the
// order they first came; the floor writes in one transaction, so nothing
// depends on that order.
class Blocos {
 public:
  Blocos(RawDatabase& banco, Firebird::ITransaction* tra);
  ~Blocos() noexcept(false);  // sends what is left
  Blocos(const Blocos&) = delete;
  Blocos& operator=(const Blocos&) = delete;

  void inserir(const std::string& tabela, const std::vector<std::string>& cols,
               const std::vector<RawValue>& valores);
  void atualizar(const std::string& tabela, const std::vector<std::string>& cols,
                 std::vector<RawValue> valores, const RawValue& id);
  void enviar();

  // Before the attachment goes.
  static void liberar(RawDatabase& banco);

 private:
  struct Tipo;
  Tipo& tipo(const std::string& tabela, const std::vector<std::string>& cols, bool atualiza);
  void adicionar(Tipo& tipo, const std::vector<RawValue>& valores);
  void enviar(Tipo& tipo);

  RawDatabase& banco_;
  Firebird::ITransaction* tra_;
  std::vector<std::pair<std::string, std::unique_ptr<Tipo>>> tipos_;
};

}  // namespace bench
