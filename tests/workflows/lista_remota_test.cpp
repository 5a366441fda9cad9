// The list workflows as they write in blocks and in one transaction per
// step: the rows they leave are those of one statement per row, a link cut
// at any exchange leaves nothing beyond them and the next run finishes, and a
// client row refused keeps the rows before it.

#include "core/EstadoTrabalho.h"
#include "db/ModuloListaEntregas.h"
#include "db/ModuloVendas.h"
#include "firebird_access/error.h"
#include "firebird_access/query.h"
#include "sample_data/sales_generator.h"
#include "support/sql_helpers.h"
#include "support/tcp_proxy.h"
#include "workflows/CarregamentoCompleto.h"
#include "workflows/GerarLista.h"
#include "workflows/SelecaoVendedor.h"
#include "workflows/lists_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSet>
#include <algorithm>

namespace {

constexpr int kVendedor = 2;

class ListaRemotaTest : public FixtureListas {
 protected:
  void SetUp() override {
    FixtureListas::SetUp();
    estado.codVendedor = kVendedor;
    estado.vendedorBras = "False";
    horaInicio = QTime(8, 0);
  }

  // A generated day of 30 sales, and clients whose texts hold quotes,
  // accents, semicolons and fill their list columns to the last character.
  void GerarDia(std::uint32_t semente) {
    sampledata::OpcoesDiaVendas opcoes;
    opcoes.dataSaida = estado.dataSaida;
    opcoes.vendas = 30;
    opcoes.semente = semente;
    opcoes.pctVendasSemVendedor = 10;
    sampledata::gerarDiaVendas(vendas, opcoes);
    Executar(vendas,
             "UPDATE CadClientes SET Nome = :Par0, Fantasia = '' WHERE MOD(CodCliente, 3) = 0",
             {QString("D'Ávila \"Çá\"; --") + QString(54 - 16, QChar(0x00E9))});
    Executar(vendas, "UPDATE CadClientesEnt SET Endereco = :Par0 WHERE MOD(CodCliente, 4) = 0",
             {QString(54, QChar('\''))});
    Executar(vendas,
             "UPDATE CadClientesDetNuviTerra SET Observacoes = :Par0 WHERE MOD(CodCliente, 2) = 0",
             {QString(300, QChar(0x00F5))});
  }

  // The salesperson's tables and an open status row in the list database
  // the module works on.
  void PrepararLista() {
    modulos.lista->CriarTabelas(estado.codVendedor);
    modulos.lista->CriarCamposTabelas(estado.codVendedor);
    Executar(modulos.lista->conexao,
             "INSERT INTO StatusLista (IDVENDEDOR, DATASAIDA, HORAINICIO, LISTAFINALIZADA) "
             "VALUES (:Par0, :Par1, :Par2, 'N')",
             {kVendedor, estado.dataSaida, horaInicio});
  }

  // A second list database for the module, and its connections with
  // `parametros` (and a port) in their settings.
  void NovaLista(const QStringList& parametros, int portaLista = 0, int portaVendas = 0) {
    modulos.vendas->conexao.disconnect();
    modulos.lista->conexao.disconnect();
    modulos.lista->conexaoDaTrava.disconnect();
    outraLista = std::make_unique<testsupport::ScratchDatabase>(QStringList{"lista_entregas.sql"});
    lista.settings() = outraLista->settings();
    modulos.lista->conexao.settings() = outraLista->settings();
    modulos.lista->conexao.settings().parameters << parametros;
    if (portaLista) modulos.lista->conexao.settings().port = portaLista;
    modulos.vendas->conexao.settings() = bancoVendas->deskSettings();
    modulos.vendas->conexao.settings().parameters << parametros;
    if (portaVendas) modulos.vendas->conexao.settings().port = portaVendas;
    Executar(vendas, "DELETE FROM GerarPDPend");
  }

  // The rows a run left in the list and the queue; with `chaves`, the list
  // rows' keys too.
  QStringList Estado(bool chaves = true) {
    QStringList linhas;
    const QString id = chaves ? "id, " : "";
    const QString n = QString::number(kVendedor);
    for (const QString& sql :
         {"SELECT " + id +
              "numerocli, numerovenda, datasaida, dataemissao, contato, observacoes, " +
              "formapagto, liberado FROM ListaLancamentos" + n + " ORDER BY numerovenda",
          "SELECT " + id + "numerovenda, numerolanc, emissao, codgrupo, codproduto, descricao, " +
              "quantidade, valorunititem, valortotalitem FROM ListaItens" + n +
              " ORDER BY numerovenda, numerolanc",
          "SELECT " + id + "numerocli, nome, cpf_cnpj, uf, cep, endereco, numero, complemento, " +
              "bairro, cidade, ddd1, fone1, ddd2, fone2 FROM CadClientesEnt" + n +
              " ORDER BY numerocli",
          "SELECT " + id + "numerocli, numlancamento, quantidade, produto, marca, voltagem FROM " +
              "CadClientesComod" + n + " ORDER BY numerocli, numlancamento",
          "SELECT " + id + "numerovenda, numerocli, dataemissao, qtdeitens, valorfat, " +
              "valorpagto, saldo, numerofat FROM PendenciasCli" + n + " ORDER BY numerovenda",
          QString("SELECT listafinalizada, horafim FROM StatusLista")}) {
      linhas << Linhas(lista, sql);
    }
    linhas << Linhas(vendas, "SELECT numerovenda, idvendedor FROM GerarPDPend ORDER BY id");
    return linhas;
  }

  static QStringList Linhas(db::Connection& banco, const QString& sql) {
    QStringList linhas;
    for (const QStringList& celulas : testsupport::rowsOf(banco, sql)) linhas << celulas.join('|');
    banco.disconnect();
    return linhas;
  }

  // The keys of the rows in the salesperson's tables, one line per row.
  QStringList Chaves() {
    const QString n = QString::number(kVendedor);
    QStringList chaves;
    for (const QString& sql : {"SELECT 'E', numerovenda FROM ListaLancamentos" + n,
                               "SELECT 'I', numerovenda, numerolanc FROM ListaItens" + n,
                               "SELECT 'C', numerocli FROM CadClientesEnt" + n,
                               "SELECT 'L', numerocli, numlancamento FROM CadClientesComod" + n,
                               "SELECT 'P', numerovenda FROM PendenciasCli" + n})
      chaves << Linhas(lista, sql);
    chaves.sort();
    return chaves;
  }

  void Completar() { PublicarPendencias(bancos(), estado); }

  static std::string Texto(const QStringList& linhas) { return linhas.join('\n').toStdString(); }

  std::unique_ptr<testsupport::ScratchDatabase> outraLista;
};

// ---------------------------------------------------------------------------

class SementesTest : public ListaRemotaTest, public ::testing::WithParamInterface<int> {};

TEST_P(SementesTest, BlocksLeaveTheRowsOfOneStatementPerRow) {
  GerarDia(GetParam());
  QStringList porLinha;
  for (const bool emBlocos : {false, true}) {
    SCOPED_TRACE(emBlocos ? "blocks" : "row by row");
    NovaLista(emBlocos ? QStringList{} : QStringList{"batch_writes=off"});
    PrepararLista();
    GerarLista(bancos(), estado, horaInicio);
    Completar();
    const QStringList estado = Estado();
    ASSERT_GT(estado.size(), 40);
    if (!emBlocos) porLinha = estado;
    if (emBlocos) {
      EXPECT_EQ(Texto(estado), Texto(porLinha));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Dias, SementesTest, ::testing::Values(1, 7, 42));

// ---------------------------------------------------------------------------

// Either link cut before the answer to each of a spread of its exchanges of
// a selection, from its first statement to its last: the failure, nothing
// beyond the rows of a whole run, and the next selection builds the full
// list.
TEST_F(ListaRemotaTest, ASelectionCutAnywhereLeavesNoMoreAndTheNextOneFinishes) {
  GerarDia(3);
  TcpProxy proxy("127.0.0.1", testsupport::server().port);
  TcpProxy proxyVendas("127.0.0.1", testsupport::server().port);
  NovaLista({}, proxy.port(), proxyVendas.port());
  modulos.lista->CriarTabelas(estado.codVendedor);
  modulos.lista->CriarCamposTabelas(estado.codVendedor);
  proxy.resetExchanges();
  proxyVendas.resetExchanges();
  const ListaPreparada completa = PrepararListaVendedor(bancos(), estado, kVendedor, "False");
  const long trocas = proxy.exchanges(), trocasVendas = proxyVendas.exchanges();
  const QStringList esperado = Estado(false);
  const QStringList chavesEsperadas = Chaves();
  ASSERT_GT(trocas, 10);
  ASSERT_GT(trocasVendas, 4);
  QStringList clientesEsperados;
  for (const ItemCliente& c : completa.clientes) clientesEsperados << c.texto;
  // The entries come in the order the server returns them, which after a cut
  // run's deletes depends on when the server collected their garbage: the
  // clients are the same, in whatever order.
  clientesEsperados.sort();

  struct Corte {
    TcpProxy* proxy;
    long troca;
  };
  QList<Corte> cortes;
  for (long t = 1; t < trocas; t += std::max(1L, trocas / 8)) cortes.append({&proxy, t});
  for (long t = 1; t < trocasVendas; t += std::max(1L, trocasVendas / 6))
    cortes.append({&proxyVendas, t});

  for (const Corte& corte : cortes) {
    SCOPED_TRACE(QString("%1 link, exchange %2")
                     .arg(corte.proxy == &proxy ? "list" : "sales")
                     .arg(corte.troca)
                     .toStdString());
    corte.proxy->cutAtExchange(corte.troca);
    // A cut in the client data or the status row is told beside the list,
    // one of the lock's own connection only in the log; any other fails.
    try {
      PrepararListaVendedor(bancos(), estado, kVendedor, "False");
    } catch (const db::Error& e) {
      EXPECT_EQ(e.category(), db::ErrorCategory::ConnectionLost) << e.what();
    }
    corte.proxy->cutAtExchange(0);
    if (corte.proxy == &proxyVendas) modulos.vendas->conexao.disconnect();

    // No row that a whole run does not leave, and none twice.
    const QStringList deixadas = Chaves();
    EXPECT_EQ(QSet<QString>(deixadas.begin(), deixadas.end()).size(), deixadas.size());
    for (const QString& chave : deixadas)
      EXPECT_TRUE(chavesEsperadas.contains(chave)) << chave.toStdString();

    const ListaPreparada depois = PrepararListaVendedor(bancos(), estado, kVendedor, "False");
    EXPECT_EQ(Texto(Estado(false)), Texto(esperado));
    QStringList clientes;
    for (const ItemCliente& c : depois.clientes) clientes << c.texto;
    clientes.sort();
    EXPECT_EQ(clientes, clientesEsperados);
  }
}

// A completion cut before the answer to each exchange of the list link, and
// to a spread of those of the sales link: the list is released and recorded
// wholly or not at all, every recorded sale is queued, and the next run
// finishes with no pending row doubled or missing; a third run adds nothing.
TEST_F(ListaRemotaTest, ACompletionCutAnywhereIsFinishedByTheNextRun) {
  GerarDia(5);
  TcpProxy proxyLista("127.0.0.1", testsupport::server().port);
  TcpProxy proxyVendas("127.0.0.1", testsupport::server().port);
  NovaLista({}, proxyLista.port(), proxyVendas.port());
  PrepararLista();
  GerarLista(bancos(), estado, horaInicio);
  const QString n = QString::number(kVendedor);
  auto recomecar = [&] {
    Executar(lista, "UPDATE ListaLancamentos" + n + " SET liberado = 'N'");
    Executar(lista, "DELETE FROM PendenciasCli" + n);
    Executar(vendas, "DELETE FROM GerarPDPend");
    modulos.vendas->conexao.disconnect();
    modulos.lista->conexao.disconnect();
  };
  auto pendencias = [&] {
    return Linhas(lista,
                  "SELECT numerovenda, numerofat FROM PendenciasCli" + n + " ORDER BY numerovenda");
  };
  auto fila = [&] {
    QStringList vendasNaFila = Linhas(vendas, "SELECT numerovenda FROM GerarPDPend");
    vendasNaFila.sort();
    vendasNaFila.removeDuplicates();
    return vendasNaFila;
  };
  auto liberados = [&] {
    return Contar(lista, "SELECT COUNT(*) FROM ListaLancamentos" + n + " WHERE liberado = 'S'");
  };

  recomecar();
  proxyLista.resetExchanges();
  proxyVendas.resetExchanges();
  Completar();
  const long trocasLista = proxyLista.exchanges(), trocasVendas = proxyVendas.exchanges();
  const QStringList pendenciasEsperadas = pendencias();
  const int lancamentos = Contar(lista, "SELECT COUNT(*) FROM ListaLancamentos" + n);
  ASSERT_GT(pendenciasEsperadas.size(), 3);
  QStringList vendasEsperadas;
  for (const QString& p : pendenciasEsperadas) vendasEsperadas << p.section('|', 0, 0);
  vendasEsperadas.sort();
  ASSERT_EQ(fila(), vendasEsperadas);

  struct Corte {
    TcpProxy* proxy;
    long troca;
  };
  QList<Corte> cortes;
  for (long t = 1; t < trocasLista; ++t) cortes.append({&proxyLista, t});
  for (long t = 1; t < trocasVendas; t += std::max(1L, trocasVendas / 8))
    cortes.append({&proxyVendas, t});
  cortes.append({&proxyVendas, trocasVendas - 1});  // the queue's commit

  for (const Corte& corte : cortes) {
    SCOPED_TRACE(QString("%1 link, exchange %2")
                     .arg(corte.proxy == &proxyLista ? "list" : "sales")
                     .arg(corte.troca)
                     .toStdString());
    recomecar();
    corte.proxy->cutAtExchange(corte.troca);
    EXPECT_THROW(Completar(), db::Error);
    corte.proxy->cutAtExchange(0);

    const QStringList gravadas = pendencias();
    EXPECT_TRUE(gravadas.isEmpty() || gravadas == pendenciasEsperadas);
    EXPECT_EQ(liberados(), gravadas.isEmpty() ? 0 : lancamentos);
    if (!gravadas.isEmpty()) {
      EXPECT_EQ(fila(), vendasEsperadas);
    }

    Completar();
    EXPECT_EQ(pendencias(), pendenciasEsperadas);
    EXPECT_EQ(liberados(), lancamentos);
    EXPECT_EQ(fila(), vendasEsperadas);
    const int naFila = Contar(vendas, "SELECT COUNT(*) FROM GerarPDPend");
    Completar();
    EXPECT_EQ(pendencias(), pendenciasEsperadas);
    EXPECT_EQ(Contar(vendas, "SELECT COUNT(*) FROM GerarPDPend"), naFila);
  }
}

// ---------------------------------------------------------------------------

// A client row the list refuses in the middle of the client data: the rows
// before it stay, none after it is written, the failure is told beside the
// list, exactly as with one statement per row.
TEST_F(ListaRemotaTest, AClientRowRefusedKeepsTheRowsBeforeIt) {
  GerarDia(9);
  QStringList porLinha;
  for (const bool emBlocos : {false, true}) {
    SCOPED_TRACE(emBlocos ? "blocks" : "row by row");
    NovaLista(emBlocos ? QStringList{} : QStringList{"batch_writes=off"});
    PrepararLista();
    const QString recusado =
        Valor(vendas,
              "SELECT FIRST 1 SKIP 5 v.NumeroCli FROM Vendas v JOIN VendasVendedor vv ON "
              "vv.NumeroVenda = v.NumeroVenda JOIN CadVendedoresNuviTerra s ON s.Vendedor = "
              "vv.Vendedor WHERE s.CodVendedor = :Par0 ORDER BY v.NumeroVenda",
              {kVendedor});
    ASSERT_FALSE(recusado.isEmpty());
    Executar(lista, "ALTER TABLE CadClientesEnt" + QString::number(kVendedor) +
                        " ADD CONSTRAINT CLIENTE_RECUSADO CHECK (NumeroCli <> " + recusado + ")");

    const AvisosDaLista avisos = GerarLista(bancos(), estado, horaInicio);

    ASSERT_TRUE(avisos.falhaDadosClientes.has_value());
    EXPECT_THAT(avisos.falhaDadosClientes->toStdString(), ::testing::HasSubstr("CLIENTE_RECUSADO"));
    // The keys may differ: the block's rows took numbers of the generator
    // before it was undone.
    const QStringList estado = Estado(false);
    EXPECT_GT(Contar(lista, "SELECT COUNT(*) FROM CadClientesEnt" + QString::number(kVendedor)), 0);
    if (!emBlocos) porLinha = estado;
    if (emBlocos) {
      EXPECT_EQ(Texto(estado), Texto(porLinha));
    }
  }
}

}  // namespace
