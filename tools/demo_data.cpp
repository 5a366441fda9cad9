// Creates the demo's two databases: a sales database filled with a few
// realistic days and an empty delivery-list database.
//
//   demo_data <sales database> <delivery-list database> [host]
//
// The host as the settings files write it ("host" or "host/port"); without
// one both are opened by Firebird's embedded engine.

#include "core/EstadoTrabalho.h"
#include "db/ModuloListaEntregas.h"
#include "firebird_access/connection.h"
#include "firebird_access/query.h"
#include "firebird_access/server_address.h"
#include "sample_data/sales_generator.h"
#include "sample_data/sql_files.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <cstdio>

namespace {

struct Vendedor {
  int codigo;
  const char* nome;
  const char* bras;
  const char* exibir;
};

// The generator names salespeople "VENDEDOR <n>"; the demo gives them names
// an operator would recognise, and the variety the screen has to handle.
constexpr Vendedor kVendedores[] = {
    {1, "ANA PAULA FERREIRA", "False", "S"},   {2, "CARLOS EDUARDO LIMA", "False", "S"},
    {3, "JOSÉ ANTÔNIO SOUZA", "True", "S"},    {4, "MARIA DAS GRAÇAS ROCHA", "False", "S"},
    {5, "PEDRO HENRIQUE ALVES", "False", "N"},
};

db::ConnectionSettings settingsFor(const QString& database, const QString& host,
                                   const QString& user, const QString& password) {
  db::ConnectionSettings s;
  const db::ServerAddress server = db::parseServerAddress(host, s.port);
  s.host = server.host;
  s.port = server.port;
  s.database = database;
  s.user = user;
  s.password = password;
  return s;
}

void recreate(db::Connection& connection) {
  if (QFile::exists(connection.settings().database)) {
    connection.connect();
    connection.dropDatabase();
  }
  connection.createDatabase();
}

void run(db::Connection& connection, const QString& sql) {
  db::Query query(connection);
  query.setSql({sql});
  query.execute();
}

void nameSalespeople(db::Connection& vendas) {
  for (const Vendedor& v : kVendedores) {
    db::Query q(vendas);
    q.setSql({"UPDATE CadVendedoresNuviTerra SET Vendedor = :Par0, VendedorBras = :Par1,",
              "ExibirExpedicao = :Par2 WHERE CodVendedor = :Par3"});
    q.param(0).setText(QString::fromUtf8(v.nome));
    q.param(1).setText(v.bras);
    q.param(2).setText(v.exibir);
    q.param(3).setInt(v.codigo);
    q.execute();
    db::Query s(vendas);
    s.setSql({"UPDATE VendasVendedor SET VENDEDOR = :Par0 WHERE VENDEDOR = :Par1"});
    s.param(0).setText(QString::fromUtf8(v.nome));
    s.param(1).setText(QStringLiteral("VENDEDOR %1").arg(v.codigo));
    s.execute();
  }
}

// A desk's salespeople have their tables from the weekly rebuild; the demo
// creates them the same way, so that any day of the week can be shown.
void criarTabelasDosVendedores(const db::ConnectionSettings& lista) {
  ModuloListaEntregas modulo;
  modulo.conexao.settings() = lista;
  for (const Vendedor& v : kVendedores) modulo.CriarTabelas(v.codigo);
  modulo.conexao.disconnect();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: demo_data <sales database> <delivery-list database> [host]\n");
    return 2;
  }
  const QString host = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
  const QString user = qEnvironmentVariable("ISC_USER", "SYSDBA");
  const QString password = qEnvironmentVariable("ISC_PASSWORD");
  try {
    db::Connection vendas(settingsFor(QString::fromLocal8Bit(argv[1]), host, user, password));
    recreate(vendas);
    vendas.executeScript(sampledata::sqlFile("vendas.sql"));

    const QDate hoje = QDate::currentDate();
    sampledata::OpcoesDiaVendas opcoes;
    opcoes.dataSaida = hoje;
    opcoes.vendedores = 5;
    opcoes.vendas = 45;
    opcoes.itensPorVenda = 5;
    opcoes.vendasOutrasDatas = 30;
    sampledata::gerarDiaVendas(vendas, opcoes);

    // The next two days get copies of today's sales, so that the date dialog
    // has something to show.
    for (int dia = 1; dia <= 2; ++dia) {
      const QString deslocamento = QString::number(100000 * dia);
      run(vendas,
          "INSERT INTO Vendas (NumeroVenda, NumeroCli, Nome, DataEmissao, DataSaida, "
          "Situacao, ValorTotal) SELECT NumeroVenda + " +
              deslocamento + ", NumeroCli, Nome, DataEmissao, DataSaida + " + QString::number(dia) +
              ", Situacao, ValorTotal FROM Vendas WHERE DataSaida = CURRENT_DATE");
      run(vendas,
          "INSERT INTO VendasVendedor (NUMEROVENDA, VENDEDOR, CONTATO, CODEMPRESA) "
          "SELECT vv.NUMEROVENDA + " +
              deslocamento +
              ", vv.VENDEDOR, vv.CONTATO, vv.CODEMPRESA FROM VendasVendedor vv "
              "JOIN Vendas v ON v.NumeroVenda = vv.NUMEROVENDA WHERE v.DataSaida = "
              "CURRENT_DATE");
      run(vendas,
          "INSERT INTO VendasItens (NumeroVenda, NumeroLanc, Emissao, CodGrupo, "
          "CodProduto, Descricao, Quantidade, ValorUnitItem, ValorTotalItem) SELECT "
          "i.NumeroVenda + " +
              deslocamento +
              ", i.NumeroLanc, i.Emissao, i.CodGrupo, i.CodProduto, i.Descricao, "
              "i.Quantidade, i.ValorUnitItem, i.ValorTotalItem FROM VendasItens i JOIN "
              "Vendas v ON v.NumeroVenda = i.NumeroVenda WHERE v.DataSaida = "
              "CURRENT_DATE");
    }
    nameSalespeople(vendas);
    vendas.disconnect();

    db::Connection lista(settingsFor(QString::fromLocal8Bit(argv[2]), host, user, password));
    recreate(lista);
    lista.executeScript(sampledata::sqlFile("lista_entregas.sql"));
    lista.disconnect();
    criarTabelasDosVendedores(lista.settings());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "demo_data: %s\n", e.what());
    return 1;
  }
  return 0;
}
