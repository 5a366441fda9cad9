/*
 * Presses the sheet button on the lists screen and follows the work through to the PDF, the print
 * dialog, the caption and the state of the controls. The fixture fills both databases, sends files
 * to a temporary root and replaces the print dialog with a test one. A test selects JOAO, clicks,
 * waits for the background action to end and then compares the PDF's text with the screen or with
 * sums taken by the database server. One test looks at the screen before that wait, while another
 * connection holds the salesperson's lock.
 */
#include "core/background_action.h"
#include "db/ModuloListaEntregas.h"
#include "db/salesperson_lock.h"
#include "firebird_access/query.h"
#include "lists_screen.h"
#include "pdf_text.h"
#include "platform/fixed_paths.h"
#include "ui/hit_test.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Salesperson 7, the dispatch date and the time of issue, so tests looking for this name rely on
// the test clock giving 10:15:30.
const QString kArquivo = QStringLiteral("romaneio-7-2024-01-04-101530.pdf");

// JOAO's list of the day (lists_screen.h) grown to several pages: clients with
// accents, a client the sales database has no delivery data of, fractional
// quantities. The installation root is the test's own.
class RomaneioUiTest : public TelaListasTest {
 protected:
  void SetUp() override {
    TelaListasTest::SetUp();
    ASSERT_TRUE(raiz.isValid());
    platform::services().root = raiz.path();
    // The services keep a pointer to this member, so it has to stay at the same address for the
    // whole test.
    platform::services().printDialog = &impressao;
    // Sales 700 to 713 for clients 30 to 43. The first product's quantity grows by a quarter each
    // time, from 0.25 to 3.5, so its total has decimals.
    for (int i = 0; i < 14; ++i) {
      const int cliente = 30 + i;
      Cliente(cliente, QString("JOSÉ DA CONCEIÇÃO %1").arg(i));
      Venda(700 + i, cliente, relogio.hoje, "JOAO");
      ItemVenda(700 + i, 1, "AÇÚCAR CRISTAL", 0.25 * (i + 1), 10.5, 2.625 * (i + 1));
      ItemVenda(700 + i, 2, "ÓLEO DE SOJA 900ML", 1.5, 7.99, 11.99);
    }
    Venda(800, 99, relogio.hoje, "JOAO");  // client 99 has no delivery data
    ItemVenda(800, 1, "AÇÚCAR CRISTAL", 0.1, 10, 1);
  }

  void AbrirListaDoJoao() {
    AbrirTela();
    Selecionar("JOAO");
    // The two entries JOAO already has, the 14 of the loop and sale 800. A failure here ends only
    // this helper, not the test that called it.
    ASSERT_EQ(tela->listaClientes->count(), 17) << mensagens.textos.join("|").toStdString();
  }

  QString Salvo() const { return platform::romaneioDirectoryPath() + "/" + kArquivo; }

  // Each product's total over the unreleased entries of the day, added up by
  // the server in decimals, as the sheet should show it.
  QStringList TotaisDaLista() {
    // EXISTS rather than a join keeps an item from being counted once for each matching entry of
    // its sale. Each quantity is cast to four decimals before the sum, so binary remainders such
    // as that of 0.1 do not pile up.
    db::Query q(lista);
    q.setSql({"SELECT TRIM(i.codproduto), TRIM(i.descricao),",
              "SUM(CAST(i.quantidade AS NUMERIC(18, 4)))", "FROM ListaItens7 i",
              "WHERE EXISTS (SELECT 1 FROM ListaLancamentos7 l WHERE l.numerovenda = "
              "i.numerovenda AND l.datasaida = :Par0 AND l.liberado = 'N')",
              "GROUP BY i.codgrupo, 1, 2"});
    q.param(0).setDate(relogio.hoje);
    q.open();
    QStringList linhas;
    for (; !q.eof(); q.next()) {
      QString total = q.field(2).asText();
      // Drops the zeros after the decimals, and the separator if nothing is left behind it:
      // 21.0000 becomes 21 and 26.3500 becomes 26.35.
      total.remove(QRegularExpression("[,.]?0+$"));
      // The description is escaped because it is free text. The total is not: a dot in it matches
      // any character, and so also the decimal comma printed on the sheet.
      linhas << q.field(0).asText() + " +" + QRegularExpression::escape(q.field(1).asText()) +
                    " +" + total + "\\n";
    }
    lista.disconnect();
    return linhas;
  }

  QTemporaryDir raiz;
  ImpressaoDeTeste impressao;
};

TEST_F(RomaneioUiTest, TheSheetIsKeptWhateverThePrintDialogAnswers) {
  // The cancelled round has to come first: the printed file is not deleted between rounds, and its
  // absence is checked when nothing was printed.
  for (const bool imprimir : {false, true}) {
    SCOPED_TRACE(imprimir ? "printed to a PDF printer" : "cancelled");
    // Assigned in place, so the services' pointer stays valid while the count of openings starts
    // again from zero.
    impressao = ImpressaoDeTeste();
    const QString impresso = raiz.path() + "/impresso.pdf";
    if (imprimir) impressao.arquivoPdf = impresso;
    // Without this the second round would find the first sheet under the same name and save its
    // own with a suffix.
    QDir(platform::romaneioDirectoryPath()).removeRecursively();
    // The screen opened in the first round is used again in the second, which also shows that the
    // button works twice.
    if (!tela) AbrirListaDoJoao();

    Clicar(tela->botaoRomaneio);
    BackgroundAction::waitUntilIdle();

    EXPECT_TRUE(mensagens.textos.isEmpty()) << mensagens.textos.join("|").toStdString();
    EXPECT_EQ(impressao.aberturas, 1);
    EXPECT_EQ(tela->legenda->text(), "Gravado: " + kArquivo);
    const QString texto = TextoDoPdf(Salvo());
    ASSERT_FALSE(texto.isEmpty()) << "no sheet at " << Salvo().toStdString();
    EXPECT_EQ(QFileInfo::exists(impresso), imprimir);
    if (imprimir) {
      // The printer's resolution is not the file's: the words, not the
      // blanks between them, are the same.
      EXPECT_EQ(TextoDoPdf(impresso).simplified(), texto.simplified());
    }

    for (const char* parte :
         {"Romaneio de carga", "Vendedor: JOAO (código 7)", "Saída: quinta-feira, 04/01/2024",
          "Clientes: 17", "Vendas: 17", "99 - (sem dados de cadastro na lista)"})
      EXPECT_TRUE(Contem(texto, QString(parte)));
    for (int i = 0; i < tela->listaClientes->count(); ++i) {
      const ui::ListViewItem cliente = tela->listaClientes->entry(i);
      // The client without delivery data shows just a dash on the screen; its title on the sheet
      // is among the fixed texts checked above.
      if (cliente.text1.trimmed() != "-") {
        EXPECT_TRUE(Contem(texto, cliente.text1.trimmed()));
      }
      // An entry's tag is its sale number.
      EXPECT_TRUE(Contem(texto, QString("Venda %1").arg(cliente.tag)));
    }
    const QStringList totais = TotaisDaLista();
    EXPECT_EQ(totais.size(), 5);
    for (const QString& total : totais) EXPECT_TRUE(Contem(texto, QRegularExpression(total)));
    QStringList paginas = texto.split('\f');
    if (paginas.last().trimmed().isEmpty()) paginas.removeLast();
    EXPECT_GE(paginas.size(), 2);
    for (int i = 0; i < paginas.size(); ++i)
      EXPECT_TRUE(Contem(paginas[i], QString("Página %1 de %2").arg(i + 1).arg(paginas.size())));
  }
}

// What a driver and a loader work from, read back from the sheet against
// both databases: the client's payment form, contact and notes; a sale's
// lines whose product the drivers' list does not show, listed apart and
// added to the products to load; the invoices published for the client; the
// grand total, which is the sales database's total of the listed sales.
TEST_F(RomaneioUiTest, TheSheetHoldsWhatTheDriverAndTheLoaderNeed) {
  Executar(vendas,
           "INSERT INTO CadClientesDetNuviTerra (CodCliente, Contato, Observacoes, FormaPagto) "
           "VALUES (1, 'MARIA (GERENTE)', 'Receber o pagamento em dinheiro na entrega.', "
           "'DINHEIRO')");
  // A third line on a sale JOAO already has: 18 x 25.50 = 459.00. This and the product's flag
  // below must be stored before the list is opened, since opening it decides which lines the
  // drivers get.
  Executar(vendas,
           "INSERT INTO VendasItens (NumeroVenda, NumeroLanc, CodGrupo, CodProduto, Descricao, "
           "Quantidade, ValorUnitItem, ValorTotalItem) "
           "VALUES (16777217, 3, '1', 'C9', 'CAFÉ EM GRÃOS 1KG', 18, 25.5, 459)");
  Executar(vendas,
           "INSERT INTO CadProdutosSomaEnt (CodGrupo, CodProduto, ExibirNoApp) "
           "VALUES ('1', 'C9', 'N')");
  AbrirListaDoJoao();
  ASSERT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaItens7 WHERE codproduto = 'C9'"), 0)
      << "the drivers' list leaves the line out";
  // As a completion published them for the client.
  Executar(lista,
           "INSERT INTO PendenciasCli7 (NumeroVenda, NumeroCli, DataEmissao, QtdeItens, ValorFat, "
           "ValorPagto, Saldo, NumeroFat) VALUES (501, 1, '2023-12-08', 3, 16500, 256.04, "
           "16243.96, '501/2')");

  Clicar(tela->botaoRomaneio);
  BackgroundAction::waitUntilIdle();
  ASSERT_TRUE(mensagens.textos.isEmpty()) << mensagens.textos.join("|").toStdString();
  const QString texto = TextoDoPdf(Salvo());
  ASSERT_FALSE(texto.isEmpty());

  for (const char* parte :
       {"Pagamento: DINHEIRO", "Contato: MARIA (GERENTE)",
        "Observações: Receber o pagamento em dinheiro na entrega.",
        "Fora da lista dos motoristas (carregar e entregar também):", "Títulos a receber"})
    EXPECT_TRUE(Contem(texto, QString(parte)));
  EXPECT_TRUE(Contem(texto, QRegularExpression("18 +C9 +CAFÉ EM GRÃOS 1KG +25,50 +459,00")));
  EXPECT_TRUE(Contem(texto, QRegularExpression("Fora da lista +459,00\\n")));
  // The 459,00 of the added line is part of this total, which leaves 2.484,00 for the lines on the
  // drivers' list.
  EXPECT_TRUE(Contem(texto, QRegularExpression("Total da venda 16777217 +2.943,00\\n")));
  EXPECT_TRUE(Contem(
      texto,
      QRegularExpression("C9 +CAFÉ EM GRÃOS 1KG \\(fora da lista dos motoristas\\) +18\\n")));
  EXPECT_TRUE(
      Contem(texto, QRegularExpression("501 +501/2 +08/12/2023 +16.500,00 +256,04 +16.243,96\\n")));
  // One client has one open invoice, so the client's total and the day's total are both its
  // balance, 16.500,00 - 256,04.
  EXPECT_TRUE(Contem(texto, QRegularExpression("Total a receber +16.243,96\\n")));
  EXPECT_TRUE(Contem(texto, QRegularExpression("Total a receber dos clientes +16.243,96\\n")));
  EXPECT_TRUE(Contem(texto, QString("Motorista (recebeu a carga)")));

  // The sales to add up are taken from the screen, so the sum covers exactly those listed. It
  // includes the line the drivers do not see, and is turned into whole cents only after adding, so
  // rounding happens once.
  QStringList vendasDaLista;
  for (const qint64 venda : Tags(tela->listaClientes)) vendasDaLista << QString::number(venda);
  const Centavos totalDasVendas =
      Valor(vendas,
            "SELECT CAST(SUM(ValorTotalItem) * 100 AS BIGINT) FROM VendasItens WHERE "
            "NumeroVenda IN (" +
                vendasDaLista.join(',') + ")")
          .toLongLong();
  // A sum that came back empty would convert to 0, and the comparison below would then prove
  // little.
  EXPECT_GT(totalDasVendas, 0);
  EXPECT_TRUE(Contem(
      texto, QRegularExpression("Total geral das vendas \\(17\\) +" +
                                QRegularExpression::escape(TextoValor(totalDasVendas)) + "\\n")));
}

TEST_F(RomaneioUiTest, TheButtonStandsUnderTheLoadingButtonOnlyBesideEntries) {
  // Salesperson 9 is PEDRO; his tables are made, but the test gives him no entries.
  CriarTabelasDoVendedor(9);
  AbrirListaDoJoao();
  ASSERT_TRUE(tela->botaoRomaneio->isVisibleTo(tela.get()));
  EXPECT_EQ(tela->botaoRomaneio->text(), "Imprimir Romaneio");
  // Both panels are mapped to the window's coordinates, so they can be compared whatever widgets
  // they stand in.
  const QRect carregamento(tela->painelCarregamento->mapTo(tela.get(), QPoint()),
                           tela->painelCarregamento->size());
  const QRect romaneio(tela->painelRomaneio->mapTo(tela.get(), QPoint()),
                       tela->painelRomaneio->size());
  EXPECT_EQ(romaneio.size(), carregamento.size());
  EXPECT_EQ(romaneio.left(), carregamento.left());
  // QRect::bottom() is the last row inside the rectangle, hence the 1; the 10 is the gap. A panel
  // with top 100 and height 40 has its bottom at 139, and the next one starts at 150.
  EXPECT_EQ(romaneio.top(), carregamento.bottom() + 1 + 10);

  Clicar(tela->setaVoltar);
  Selecionar("PEDRO");
  EXPECT_FALSE(tela->avisoSemEntregas->isHidden()) << "the no-deliveries view";
  EXPECT_FALSE(tela->botaoRomaneio->isVisibleTo(tela.get()));
  EXPECT_FALSE(tela->botaoCarregamento->isVisibleTo(tela.get()));
}

// Another desk holding the salesperson keeps the sheet waiting: meanwhile no
// other action starts, and once it lets go the sheet is made.
TEST_F(RomaneioUiTest, WhileTheSheetIsMadeTheOtherActionsAreBlocked) {
  AbrirListaDoJoao();
  // Declared before the lock that uses it, so it is destroyed after the lock even if the test ends
  // early.
  ModuloListaEntregas outraMesa;
  outraMesa.conexao.settings() = bancoLista->deskSettings();
  auto trava = std::make_unique<SalespersonLock>(7, outraMesa);

  Clicar(tela->botaoRomaneio);
  // There is no wait after the click: the action is still held up by the other desk's lock, and
  // the busy state can be looked at.
  EXPECT_EQ(tela->legenda->text(), "Montando romaneio...");
  EXPECT_FALSE(tela->indicadorOcupado->isHidden());
  // The casts give the list a single element type, as the buttons and the arrow need not share
  // one.
  for (QWidget* inerte :
       {static_cast<QWidget*>(tela->botaoFechar), static_cast<QWidget*>(tela->setaVoltar),
        static_cast<QWidget*>(tela->botaoCarregamento), static_cast<QWidget*>(tela->botaoRomaneio)})
    EXPECT_FALSE(ui::hitTest(inerte)) << inerte->objectName().toStdString();
  EXPECT_FALSE(tela->listaClientes->isEnabled());
  EXPECT_FALSE(tela->listaVendedores->isEnabled());
  // Neither click may take effect, not even later: once the sheet is done, the checks for released
  // entries and for an open products area show whether one did.
  Clicar(tela->botaoCarregamento);
  EXPECT_FALSE(tela->listaClientes->clickItem(0));

  // The lock has to go before the wait, because the action cannot finish while it is held.
  trava.reset();
  BackgroundAction::waitUntilIdle();
  EXPECT_TRUE(mensagens.textos.isEmpty()) << mensagens.textos.join("|").toStdString();
  EXPECT_TRUE(QFileInfo::exists(Salvo()));
  EXPECT_EQ(Contar(lista, "SELECT COUNT(*) FROM ListaLancamentos7 WHERE liberado = 'S'"), 0)
      << "the loading was not completed meanwhile";
  EXPECT_TRUE(tela->areaProdutos->isHidden()) << "no client was opened meanwhile";
  for (QWidget* ativo :
       {static_cast<QWidget*>(tela->botaoFechar), static_cast<QWidget*>(tela->setaVoltar),
        static_cast<QWidget*>(tela->botaoCarregamento), static_cast<QWidget*>(tela->botaoRomaneio)})
    EXPECT_TRUE(ui::hitTest(ativo)) << ativo->objectName().toStdString();
  EXPECT_TRUE(tela->listaClientes->isEnabled());
  EXPECT_FALSE(tela->listaVendedores->isEnabled()) << "as the clients view has it";
  EXPECT_TRUE(tela->indicadorOcupado->isHidden());
}

TEST_F(RomaneioUiTest, AFailureIsToldAndGivesTheClientsViewBack) {
  AbrirListaDoJoao();
  ASSERT_TRUE(QDir().mkpath(QFileInfo(platform::romaneioDirectoryPath()).path()));
  // A file in the folder's place makes the save fail after the list itself has opened normally.
  QFile ocupando(platform::romaneioDirectoryPath());
  ASSERT_TRUE(ocupando.open(QIODevice::WriteOnly));
  ocupando.close();

  Clicar(tela->botaoRomaneio);
  BackgroundAction::waitUntilIdle();

  ASSERT_EQ(mensagens.textos.size(), 1);
  // The action's own sentence comes first, then three carriage returns and the text of the error
  // raised by the save.
  EXPECT_EQ(mensagens.textos[0], "Não foi possível montar o romaneio!\r\r\rA pasta " +
                                     QDir::toNativeSeparators(platform::romaneioDirectoryPath()) +
                                     " não pôde ser criada.");
  // The file is saved before the dialog is opened, so a failed save never gets as far as printing.
  EXPECT_EQ(impressao.aberturas, 0);
  // The progress caption must not be left standing, and the controls blocked during the work
  // answer again.
  EXPECT_TRUE(tela->legenda->text().isEmpty());
  EXPECT_TRUE(ui::hitTest(tela->botaoRomaneio));
  EXPECT_TRUE(ui::hitTest(tela->botaoCarregamento));
  EXPECT_TRUE(tela->listaClientes->isEnabled());
}

}  // namespace
