#include "core/EstadoTrabalho.h"
#include "sample_data/sales_generator.h"
#include "workflows/SelecaoVendedor.h"
#include "workflows/lists_fixture.h"

#include <QProcess>
#include <iostream>
#include <memory>

namespace {

// Two desks as two programs on one heavy day of salesperson 1 (300 sales of
// 8 items): each runs its action in a process of its own.
class DuasMesasEmProcessosTest : public FixtureListas {
 protected:
  void SetUp() override {
    FixtureListas::SetUp();
    dia = sampledata::gerarDiaVendas(vendas, sampledata::diaPesado(estado.dataSaida));
    CriarTabelasDoVendedor(1);
    for (const sampledata::VendaGerada& venda : dia.vendasDoVendedor(1, estado.dataSaida)) {
      ++vendasDoVendedor;
      itensDoVendedor += venda.itensListados;
    }
  }

  // Starts the action on another desk; Saida() waits for its line.
  std::unique_ptr<QProcess> Mesa(const QString& acao) {
    auto mesa = std::make_unique<QProcess>();
    mesa->start(TEST_DESK, {bancoVendas->path(), bancoLista->path(), acao, "1",
                            estado.dataSaida.toString(Qt::ISODate)});
    return mesa;
  }

  static QString Saida(QProcess& mesa) {
    EXPECT_TRUE(mesa.waitForFinished(180000));
    const QString saida = QString::fromUtf8(mesa.readAllStandardOutput()).trimmed();
    EXPECT_EQ(mesa.exitCode(), 0) << saida.toStdString()
                                  << QString::fromUtf8(mesa.readAllStandardError()).toStdString();
    return saida;
  }

  // No entry, item, pending row or queued sale is there twice.
  void SemDuplicatas() {
    EXPECT_EQ(Contar(lista, "SELECT COUNT(*) - COUNT(DISTINCT numerovenda) FROM ListaLancamentos1"),
              0);
    EXPECT_EQ(Contar(lista,
                     "SELECT COUNT(*) FROM (SELECT numerovenda, numerolanc FROM ListaItens1 "
                     "GROUP BY 1, 2 HAVING COUNT(*) > 1)"),
              0);
    EXPECT_EQ(Contar(lista, "SELECT COUNT(*) - COUNT(DISTINCT numerovenda) FROM PendenciasCli1"),
              0);
    EXPECT_EQ(Contar(vendas, "SELECT COUNT(*) - COUNT(DISTINCT numerovenda) FROM GerarPDPend"), 0);
  }

  sampledata::DiaVendasGerado dia;
  int vendasDoVendedor = 0;
  int itensDoVendedor = 0;
};

// Whichever desk gets the salesperson first builds the list; the other is
// told, or builds it after the first has finished. The rows are one run's.
TEST_F(DuasMesasEmProcessosTest, TwoDesksSelectingTogetherLeaveOneRunsRows) {
  auto a = Mesa("selecionar");
  auto b = Mesa("selecionar");
  const QStringList saidas = {Saida(*a), Saida(*b)};

  const QString listou = QStringLiteral("LISTOU %1").arg(vendasDoVendedor);
  for (const QString& saida : saidas)
    EXPECT_TRUE(saida == listou || saida == "OUTRA MESA") << saida.toStdString();
  EXPECT_TRUE(saidas.contains(listou));
  std::cout << "desks: " << saidas.join(" / ").toStdString() << std::endl;

  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaLancamentos1"), vendasDoVendedor);
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaItens1"), itensDoVendedor);
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM StatusLista WHERE IDVENDEDOR = 1"), 1);
  SemDuplicatas();
}

// A completion on one desk and a new selection of the same salesperson on
// another run one after the other: the list is released whole or not at all,
// and what the completion published is either all there or wiped whole by
// the generation that followed it.
TEST_F(DuasMesasEmProcessosTest, ACompletionAndASelectionOnTwoDesksRunOneAfterTheOther) {
  ASSERT_EQ(PrepararListaVendedor(bancos(), estado, 1, "False").clientes.size(), vendasDoVendedor);

  auto completa = Mesa("completar");
  auto seleciona = Mesa("selecionar");
  const QString conclusao = Saida(*completa);
  const QString selecao = Saida(*seleciona);
  std::cout << "desks: " << conclusao.toStdString() << " / " << selecao.toStdString() << std::endl;
  ASSERT_TRUE(conclusao == "COMPLETOU" || conclusao == "OUTRA MESA") << conclusao.toStdString();
  ASSERT_TRUE(selecao.startsWith("LISTOU ") || selecao == "OUTRA MESA") << selecao.toStdString();

  const int naoLiberadas =
      Contar(lista, "SELECT COUNT(*) FROM ListaLancamentos1 WHERE liberado = 'N'");
  const int pendentes = Contar(lista, "SELECT COUNT(*) FROM PendenciasCli1");
  const int naFila = Contar(vendas, "SELECT COUNT(*) FROM GerarPDPend");
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaLancamentos1"), vendasDoVendedor);
  if (conclusao == "COMPLETOU") {
    EXPECT_EQ(naoLiberadas, 0);
    EXPECT_GT(naFila, 0);
    EXPECT_TRUE(pendentes == naFila || (pendentes == 0 && selecao.startsWith("LISTOU ")))
        << pendentes << " pending rows, " << naFila << " queued";
    if (selecao.startsWith("LISTOU ")) {
      EXPECT_TRUE(selecao == "LISTOU 0" || pendentes == naFila) << selecao.toStdString();
    }
  } else {
    EXPECT_EQ(naoLiberadas, vendasDoVendedor);
    EXPECT_EQ(pendentes, 0);
    EXPECT_EQ(naFila, 0);
  }
  SemDuplicatas();
}

}  // namespace
