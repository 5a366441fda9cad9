#pragma once

#include "core/EstadoTrabalho.h"
#include "db/Bancos.h"
#include "workflows/Centavos.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <optional>

// A quantity of the list as its single-precision column holds it. The list
// shows it as the shortest decimal that reads back as that value (a FLOAT 0.1
// is "0,1"), and a sum of quantities is the sum of those decimals, so that a
// total reads as the quantities it adds up.
class Quantidade {
 public:
  Quantidade() = default;  // zero
  explicit Quantidade(float valor);
  static Quantidade Nula();  // an empty column: shown empty, added as zero

  bool nula() const { return nula_; }
  Quantidade& operator+=(const Quantidade& outra);

  // Decimal separator of `regional`, no thousands separator, no trailing
  // zeros; "" when null.
  QString texto(const QLocale& regional = QLocale()) const;

 private:
  double valor_ = 0;
  int casas_ = 0;  // decimals of the shortest form
  bool nula_ = false;
};

struct ItemRomaneio {
  qint64 numeroLanc = 0;  // the sale's line
  QString grupo;          // codgrupo
  QString codigo;         // codproduto
  QString descricao;
  Quantidade quantidade;
  Centavos unitario = 0;
  Centavos valor = 0;
};

struct VendaRomaneio {
  qint64 numeroVenda = 0;
  QList<ItemRomaneio> itens;  // in the order the products view shows them
  Centavos total = 0;         // of `itens`
  // The sale's lines in the sales database that the drivers' list leaves out
  // (their product is not shown there), in line order: they go on the truck
  // all the same.
  QList<ItemRomaneio> itensForaDaLista;
  Centavos totalForaDaLista = 0;
};

// An open invoice of the client as the loading completion published it.
struct PendenciaRomaneio {
  qint64 numeroVenda = 0;
  QString numeroFat;
  QDate emissao;
  Centavos valor = 0;
  Centavos pago = 0;
  Centavos saldo = 0;
};

struct ComodatoRomaneio {
  QString produto;
  QString marca;
  Quantidade quantidade;
};

// A client on the list, with the address as it was copied into the list.
// Texts come without the blanks that fill the columns.
struct ClienteRomaneio {
  QString texto;                 // as the clients list shows it: numerocli " - " nome, or " - "
  std::optional<qint64> numero;  // the entries' numerocli
  bool semDados = false;         // no row in the salesperson's client table
  QString nomeNasVendas;         // then: the name the sales database knows, if any
  QString endereco, numeroEndereco, complemento, bairro, cidade, uf;
  QString telefone;             // the first phone: ddd1, fone1, ramal1
  QList<VendaRomaneio> vendas;  // its entries, in list order
  QList<ComodatoRomaneio> comodatos;
  // From the client's details as its first entry carries them.
  QString formaPagto, contato, observacoes;
  QList<PendenciaRomaneio> pendencias;  // published for the client, by sale
  Centavos totalPendencias = 0;         // their balances
};

// One product to load: the items of the list with its group, code and
// description added up. The description is part of it: a code that the sales
// system gave two descriptions would otherwise put one product's load under
// the other's name.
struct ProdutoParaCarregar {
  QString codigo;
  QString descricao;
  Quantidade total;
  bool foraDaLista = false;  // lines the drivers' list leaves out
};

// What the loading sheet of a salesperson's list holds: the entries of the
// dispatch date not yet released, by client in the clients list's order.
struct Romaneio {
  int codVendedor = 0;
  QString nomeVendedor;
  QDate dataSaida;
  QDateTime emitidoEm;
  QList<ClienteRomaneio> clientes;
  QList<ProdutoParaCarregar> produtos;  // by description
  Quantidade totalUnidades;
  QString arquivo;  // the file the sheet is kept in, once known

  int quantidadeVendas() const;
  // Every sale's lines, those the list leaves out included.
  Centavos totalGeral() const;
  Centavos totalPendencias() const;
};

// The worker of the loading sheet: holding the salesperson's lock, reads the
// list of the state's salesperson for its dispatch date from the salesperson's
// tables, and what the sheet adds to it (CompletarRomaneio.h). Writes no list
// data. Runs off the UI thread.
Romaneio MontarRomaneio(const Bancos& bancos, const EstadoTrabalho& estado,
                        const QString& nomeVendedor);
