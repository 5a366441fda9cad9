/*
 * Builds a loading sheet in memory, saves it as a PDF and reads the text back to check contents,
 * sums, file names and the clearing of old files. RomaneioDeTeste supplies the same data to each
 * test, and the expected figures are worked out from its quantities and prices. SalvarRomaneio
 * takes its folder from the platform services, whose root the fixture points at a temporary
 * directory before each test and resets afterwards. No database or screen takes part.
 */
#include "ui/romaneio_sheet.h"
#include "pdf_text.h"
#include "platform/fixed_paths.h"
#include "platform/services.h"
#include "ui/romaneio_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

const QDate kSaida{2024, 1, 4};  // a Thursday

// The unit price is in cents and the line value is rounded to a cent: 1.5 x 1025 / 100 = 15.375,
// which the sheet shows as 15,38, and 0.25 x 123450 / 100 = 308.625, shown as 308,63.
ItemRomaneio Item(const QString& codigo, const QString& descricao, float quantidade,
                  Centavos unitario) {
  ItemRomaneio item;
  item.codigo = codigo;
  item.descricao = descricao;
  item.quantidade = Quantidade(quantidade);
  item.unitario = unitario;
  item.valor = CentavosDe(quantidade * double(unitario) / 100.0);
  return item;
}

// A long day's sheet: 24 clients of two sales each, accents, a description
// as long as its column, fractional quantities, a client without data, loans.
Romaneio RomaneioDeTeste() {
  Romaneio r;
  r.codVendedor = 7;
  r.nomeVendedor = QStringLiteral("JOÃO DA SILVA");
  r.dataSaida = kSaida;
  r.emitidoEm = QDateTime(kSaida, QTime(10, 15, 30));
  // 239 characters, closed by a word that occurs nowhere else, so finding that word in the PDF
  // proves the text was printed to its end.
  const QString longa = QStringLiteral("CAFÉ TORRADO E MOÍDO ") +
                        QStringLiteral("EXTRA FORTE ").repeated(17) +
                        QStringLiteral("FIMDADESCRIÇÃO");
  qint64 venda = 16777216;
  for (int i = 0; i < 24; ++i) {
    ClienteRomaneio c;
    c.numero = 100 + i;
    // Client 103 has neither name nor address; the sheet has to build its title from the number
    // alone.
    if (i == 3) {
      c.texto = QStringLiteral(" - ");
      c.semDados = true;
    } else {
      c.texto = QStringLiteral("%1 - JOSÉ DA CONCEIÇÃO Nº %2").arg(100 + i).arg(i);
      c.endereco = QStringLiteral("RUA SÃO JOÃO");
      c.numeroEndereco = QString::number(10 + i);
      c.complemento = QStringLiteral("FUNDOS");
      c.bairro = QStringLiteral("CENTRO");
      c.cidade = QStringLiteral("LAGES");
      c.uf = QStringLiteral("SC");
      c.telefone = QStringLiteral("(49) 32221234");
    }
    for (int v = 0; v < 2; ++v) {
      VendaRomaneio s;
      // Numbers run on across clients: client i gets 16777216 + 2i and the one after it, so the
      // last of the 48 sales is 16777263.
      s.numeroVenda = venda++;
      s.itens << Item("P1", QStringLiteral("AÇÚCAR CRISTAL 5KG"), 1.5f, 1025)
              << Item("P2", longa, 0.25f, 123450);
      // 1538 + 30863 = 32401 cents, the 324,01 expected for a sale with just these two lines.
      for (const ItemRomaneio& item : s.itens) s.total += item.valor;
      c.vendas << s;
    }
    if (i % 5 == 0)
      c.comodatos << ComodatoRomaneio{"FREEZER HORIZONTAL", "METALFRIO", Quantidade(1)};
    r.clientes << c;
  }
  Quantidade p1, p2;
  // One round for each of the 24 x 2 sales: P1 comes to 48 x 1.5 = 72 and P2 to 48 x 0.25 = 12.
  for (int i = 0; i < 48; ++i) {
    p1 += Quantidade(1.5f);
    p2 += Quantidade(0.25f);
  }
  // What a driver works from: the first client's details and open invoices,
  // and a line of its first sale that the drivers' list leaves out.
  ClienteRomaneio& primeiro = r.clientes.first();
  primeiro.formaPagto = QStringLiteral("DINHEIRO");
  primeiro.contato = QStringLiteral("MARIA (GERENTE)");
  primeiro.observacoes = QStringLiteral("Receber o pagamento em dinheiro na entrega.");
  // Both references point into the lists of r, so no client or sale may be added while they are in
  // use.
  VendaRomaneio& venda0 = primeiro.vendas.first();
  venda0.itensForaDaLista << Item("P3", QStringLiteral("CAFÉ EM GRÃOS 1KG"), 18, 2500);
  // 18 x 25,00 = 450,00, kept apart from the sale's total, which still covers only the listed
  // lines.
  venda0.totalForaDaLista = venda0.itensForaDaLista.first().valor;
  // Number, label, issue date, then value, paid and balance in cents: 1650000 - 25604 = 1624396.
  primeiro.pendencias << PendenciaRomaneio{900, "900/1", QDate(2023, 12, 1), 1000000, 0, 1000000}
                      << PendenciaRomaneio{901,     "901/2", QDate(2023, 12, 8),
                                           1650000, 25604,   1624396};
  primeiro.totalPendencias = 1000000 + 1624396;
  Quantidade p3 = Quantidade(18);
  // The last field, set only for P3, marks a product outside the drivers' list; the sheet adds a
  // remark to its description.
  r.produtos << ProdutoParaCarregar{"P1", "AÇÚCAR CRISTAL 5KG", p1}
             << ProdutoParaCarregar{"P2", longa, p2}
             << ProdutoParaCarregar{"P3", "CAFÉ EM GRÃOS 1KG", p3, true};
  // 72 + 12 + 18 = 102 units.
  r.totalUnidades = p1;
  r.totalUnidades += p2;
  r.totalUnidades += p3;
  return r;
}

class RomaneioSheetTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(raiz.isValid());
    platform::services().root = raiz.path();
  }
  void TearDown() override { platform::resetServices(); }

  // Asks the services on each call, so it is right only once SetUp has set the root.
  QString Pasta() const { return platform::romaneioDirectoryPath(); }

  QTemporaryDir raiz;
  const QLocale brasil{QLocale::Portuguese, QLocale::Brazil};
};

TEST_F(RomaneioSheetTest, TheSavedSheetHoldsHeaderProductsEveryDeliveryAndPageNumbers) {
  // The default locale belongs to the whole process, so it is put back to C right after the save
  // and the checks run without it.
  QLocale::setDefault(brasil);
  Romaneio r = RomaneioDeTeste();
  const QString caminho = SalvarRomaneio(r);
  QLocale::setDefault(QLocale::c());

  // The name is made of the salesperson's code, the dispatch date and the time of issue to the
  // second: 10:15:30 gives 101530. The save also writes the path back into r.
  EXPECT_EQ(caminho, Pasta() + "/romaneio-7-2024-01-04-101530.pdf");
  EXPECT_EQ(r.arquivo, caminho);
  const QString texto = TextoDoPdf(caminho);
  ASSERT_FALSE(texto.isEmpty());

  for (const char* linha : {"Romaneio de carga", "Vendedor: JOÃO DA SILVA (código 7)",
                            "Emitido em: 04/01/2024 10:15", "Saída: quinta-feira, 04/01/2024",
                            "Clientes: 24", "Vendas: 48", "Produtos para carregar", "Entregas"})
    EXPECT_TRUE(Contem(texto, QString(linha)));
  EXPECT_TRUE(Contem(texto, "Arquivo: romaneio-7-2024-01-04-101530.pdf, na pasta " +
                                QDir::toNativeSeparators(Pasta())));
  // The totals of the day, each on its product's line, by description.
  EXPECT_TRUE(Contem(texto, QRegularExpression("P1 +AÇÚCAR CRISTAL 5KG +72\\n")));
  // By default a dot does not match a newline, so the 12 has to stand on the first line of the
  // wrapped description.
  EXPECT_TRUE(Contem(texto, QRegularExpression("P2 +CAFÉ TORRADO E MOÍDO EXTRA.* 12\\n")));
  EXPECT_TRUE(Contem(texto, QRegularExpression("Total de unidades +102\\n")));
  EXPECT_TRUE(Contem(
      texto,
      QRegularExpression("P3 +CAFÉ EM GRÃOS 1KG \\(fora da lista dos motoristas\\) +18\\n")));
  EXPECT_LT(texto.indexOf("AÇÚCAR"), texto.indexOf("CAFÉ"));
  EXPECT_TRUE(Contem(texto, QString("FIMDADESCRIÇÃO"))) << "a long description is wrapped, not cut";

  // Each title is searched for from the place of the one before, which checks the order as well. A
  // missing title gives -1 and fails; the maximum then keeps the position from moving back, so the
  // clients after it are still judged properly.
  qsizetype depois = 0;
  for (const ClienteRomaneio& c : r.clientes) {
    const QString titulo =
        c.semDados ? QString("%1 - (sem dados de cadastro na lista)").arg(*c.numero) : c.texto;
    const qsizetype onde = texto.indexOf(titulo, depois);
    EXPECT_GT(onde, depois) << "in list order: " << titulo.toStdString();
    depois = std::max(depois, onde);
    for (const VendaRomaneio& v : c.vendas) {
      EXPECT_TRUE(Contem(texto, QString(QString("Venda %1").arg(v.numeroVenda))));
      EXPECT_TRUE(Contem(texto, QString(QString("Total da venda %1").arg(v.numeroVenda))));
    }
  }
  EXPECT_TRUE(Contem(texto, QRegularExpression("1,5 +P1 +AÇÚCAR CRISTAL 5KG +10,25 +15,38")));
  EXPECT_TRUE(Contem(texto, QRegularExpression("0,25 +P2 +CAFÉ.* 1.234,50 +308,63")));
  EXPECT_TRUE(Contem(texto, QRegularExpression("Total da venda 16777217 +324,01")));
  // Every table of items has its column headers.
  EXPECT_EQ(texto.count(QRegularExpression("Qtde +Código +Descrição +Unitário +Valor")), 48);
  // The first client: payment, contact, notes; the line left out of the list,
  // loaded and delivered all the same; the invoices to collect.
  for (const char* parte :
       {"Pagamento: DINHEIRO", "Contato: MARIA (GERENTE)",
        "Observações: Receber o pagamento em dinheiro na entrega.",
        "Fora da lista dos motoristas (carregar e entregar também):", "Títulos a receber"})
    EXPECT_TRUE(Contem(texto, QString(parte)));
  EXPECT_TRUE(Contem(texto, QRegularExpression("18 +P3 +CAFÉ EM GRÃOS 1KG +25,00 +450,00")));
  EXPECT_TRUE(Contem(texto, QRegularExpression("Na lista +324,01\\n")));
  EXPECT_TRUE(Contem(texto, QRegularExpression("Fora da lista +450,00\\n")));
  // 324,01 + 450,00 = 774,01. The grand total further down follows from it: 48 x 324,01 =
  // 15.552,48, plus 450,00, is 16.002,48.
  EXPECT_TRUE(Contem(texto, QRegularExpression("Total da venda 16777216 +774,01\\n")));
  EXPECT_TRUE(
      Contem(texto, QRegularExpression("901 +901/2 +08/12/2023 +16.500,00 +256,04 +16.243,96\\n")));
  EXPECT_TRUE(Contem(texto, QRegularExpression("Total a receber +26.243,96\\n")));
  // At the end the totals, and the lines the loader and the driver sign.
  EXPECT_TRUE(Contem(texto, QRegularExpression("Total geral das vendas \\(48\\) +16.002,48\\n")));
  // Only the first client has open invoices, so the total of the day equals that client's
  // 10.000,00 + 16.243,96.
  EXPECT_TRUE(Contem(texto, QRegularExpression("Total a receber dos clientes +26.243,96\\n")));
  EXPECT_TRUE(Contem(texto, QRegularExpression("Carregador \\(conferiu a carga\\).*Motorista "
                                               "\\(recebeu a carga\\)")));
  EXPECT_GT(texto.lastIndexOf("Motorista (recebeu a carga)"), texto.lastIndexOf("Entregue"));
  EXPECT_TRUE(Contem(texto, QString("RUA SÃO JOÃO, 10, FUNDOS - CENTRO - LAGES/SC")));
  EXPECT_TRUE(Contem(texto, QString("Fone: (49) 32221234")));
  EXPECT_TRUE(Contem(texto, QRegularExpression("1 +FREEZER HORIZONTAL +METALFRIO")));
  // The word is printed once for each client and once more wherever a client's block continues on
  // another page.
  EXPECT_EQ(texto.count("Entregue"), 24 + texto.count("(continuação)"));

  // Every page ends with the salesperson, the date and its number.
  QStringList paginas = texto.split('\f');
  // Pages are parted by form feeds; one after the last page leaves an empty piece that is not a
  // page.
  if (paginas.last().trimmed().isEmpty()) paginas.removeLast();
  ASSERT_GE(paginas.size(), 3);
  for (int i = 0; i < paginas.size(); ++i) {
    EXPECT_TRUE(
        Contem(paginas[i], QString(QString("Página %1 de %2").arg(i + 1).arg(paginas.size()))));
    EXPECT_TRUE(Contem(paginas[i], "JOÃO DA SILVA (código 7) - Saída: quinta-feira, 04/01/2024"));
  }
}

TEST_F(RomaneioSheetTest, TheFolderIsMadeAndSheetsOfMoreThanNinetyDaysGo) {
  Romaneio r = RomaneioDeTeste();
  r.clientes.resize(1);
  ASSERT_TRUE(QDir().mkpath(Pasta()));
  // Made that many days before the sheet: its file's time says so, whatever
  // the dispatch date in its name.
  const auto criar = [&](const QString& nome, int dias) {
    QFile f(Pasta() + "/" + nome);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.setFileTime(QDateTime(kSaida.addDays(-dias), QTime(12, 0)),
                              QFileDevice::FileModificationTime));
  };
  const auto nome = [](int dias) {
    return "romaneio-9-" + kSaida.addDays(-dias).toString("yyyy-MM-dd") + "-080000.pdf";
  };
  // Dated 2023-10-06 and 2023-10-07, on either side of the limit. The first was made at noon and
  // the sheet at 10:15, a little short of 90 full days, and yet it goes: calendar days are
  // counted.
  criar(nome(90), 90);
  criar(nome(89), 89);
  criar("romaneio-9-2023-01-01-0800.pdf", 95);  // as earlier versions named them
  // Far older than the limit, but it stays because its name is not that of a sheet.
  criar("outro.pdf", 400);
  SalvarRomaneio(r);
  EXPECT_EQ(QDir(Pasta()).entryList(QDir::Files, QDir::Name),
            QStringList({"outro.pdf", "romaneio-7-2024-01-04-101530.pdf", nome(89)}));

  // Made again within the second, the sheet keeps the first one.
  r.clientes.clear();
  // The same salesperson, date and second give the same name, so this save takes the suffix -2;
  // the client counts, 1 and 0, tell the two files apart.
  SalvarRomaneio(r);
  EXPECT_TRUE(
      Contem(TextoDoPdf(Pasta() + "/romaneio-7-2024-01-04-101530.pdf"), QString("Clientes: 1")));
  EXPECT_TRUE(
      Contem(TextoDoPdf(Pasta() + "/romaneio-7-2024-01-04-101530-2.pdf"), QString("Clientes: 0")));

  // Named by the dispatch date, not by the day it is made; one of a date long
  // past is kept all the same.
  r.dataSaida = kSaida.addDays(1);
  EXPECT_EQ(QFileInfo(SalvarRomaneio(r)).fileName(), "romaneio-7-2024-01-05-101530.pdf");
  // Clearing goes by the file's time, and a sheet just written is new whatever date its name
  // carries.
  r.dataSaida = kSaida.addDays(-200);
  EXPECT_TRUE(QFileInfo::exists(SalvarRomaneio(r)));

  // Takes the sheet folder away along with the root; only the root is made again, so the save has
  // to create the rest of the path.
  QDir(raiz.path()).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(raiz.path()));
  EXPECT_TRUE(QFileInfo::exists(SalvarRomaneio(r)));
}

TEST_F(RomaneioSheetTest, AFolderThatCannotBeMadeIsTold) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(Pasta()).path()));
  // A plain file takes the place of the folder, so the folder cannot be created although its
  // parent exists.
  QFile ocupando(Pasta());
  ASSERT_TRUE(ocupando.open(QIODevice::WriteOnly));
  ocupando.close();
  try {
    Romaneio r = RomaneioDeTeste();
    SalvarRomaneio(r);
    // Reached only if the save did not throw.
    FAIL() << "saved";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(QString::fromStdString(e.what()),
              QString("A pasta %1 não pôde ser criada.").arg(QDir::toNativeSeparators(Pasta())));
  }
}

}  // namespace
