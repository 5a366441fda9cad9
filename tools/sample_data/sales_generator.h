#pragma once

#include "firebird_access/connection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <cstdint>

// A generator of realistic sales days in a sales database made from
// sql/vendas.sql: salespeople, clients with and without their delivery rows,
// details and loans, products with and without settings rows, the sales of a
// date spread over the salespeople, their items and the clients' invoices.
// The same options and seed always give the same rows.
namespace sampledata {

struct OpcoesDiaVendas {
  QDate dataSaida;
  int vendedores = 4;  // codes 1..n, named "VENDEDOR <n>"
  int vendas = 40;     // sales of the date, of all salespeople together
  int itensPorVenda = 4;
  int clientes = 0;  // 0: one client per sale of the date
  int comodatosPorCliente = 2;
  int produtos = 60;
  int titulosPorCliente = 2;  // invoices per client; a share of them is paid
  int vendasOutrasDatas = 0;  // sales of the days before, of the same clients
  int primeiraVenda = 1000;   // sale numbers follow from here
  int primeiroCliente = 1;    // client codes follow from here

  // Shares, in percent.
  int pctProdutosComAjuste = 60;      // products with a CadProdutosSomaEnt row
  int pctAjustesOcultos = 30;         // of those, ExibirNoApp "N", "s" or empty
  int pctClientesComEntrega = 90;     // clients with a CadClientesEnt row
  int pctClientesComDetalhes = 80;    // clients with a CadClientesDetNuviTerra row
  int pctClientesComComodato = 50;    // clients holding equipment on loan
  int pctClientesFantasiaVazia = 15;  // clients whose Fantasia is blank
  int pctVendasSemVendedor = 0;       // sales without a vendasvendedor row

  std::uint32_t semente = 1;
};

// The "every client has everything" day of the speed goals: 300 sales of
// salesperson 1 among 1,200 of the date, 8 items each, every client with its
// delivery row, details and two loans.
OpcoesDiaVendas diaPesado(const QDate& dataSaida, int escala = 1);

struct VendaGerada {
  int numero = 0;
  int cliente = 0;
  int vendedor = 0;  // code; 0 when the sale has no salesperson row
  QDate dataSaida;
  int itens = 0;
  int itensListados = 0;  // items whose product has no settings row or ExibirNoApp "S"
};

struct ClienteGerado {
  int codigo = 0;
  bool entrega = false;   // has a CadClientesEnt row
  bool detalhes = false;  // has a CadClientesDetNuviTerra row
  int comodatos = 0;
};

struct DiaVendasGerado {
  QList<QString> vendedores;  // names; the code of vendedores[i] is i + 1
  QList<VendaGerada> vendas;  // the date's first, then those of other days
  QList<ClienteGerado> clientes;

  QList<VendaGerada> vendasDoVendedor(int codigo, const QDate& data) const;
};

// Fills the database through the connection, in one transaction.
DiaVendasGerado gerarDiaVendas(db::Connection& conexao, const OpcoesDiaVendas& opcoes);

}  // namespace sampledata
