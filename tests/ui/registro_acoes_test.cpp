/*
 * Drives the lists screen as an operator would, then searches the log those actions leave for
 * wording, dates, row counts and the absence of passwords. The first test also writes a settings
 * file and makes both database modules anew, so that they take their accounts from it. The log is
 * installed and removed around each test and lies in a temporary root, so a count of lines covers
 * that test alone.
 */
#include "core/EstadoTrabalho.h"
#include "db/ModuloListaEntregas.h"
#include "db/ModuloVendas.h"
#include "lists_screen.h"
#include "platform/log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The support log of the operator's actions, with both connections taking
// their accounts from the installation's settings file, as at a desk.
class RegistroAcoesTest : public TelaListasTest {
 protected:
  void SetUp() override {
    TelaListasTest::SetUp();
    ASSERT_TRUE(raiz.isValid());
    platform::services().root = raiz.path();
    platform::installLog(raiz.filePath("Log"));
  }
  // The log goes while its folder is still there: raiz deletes the directory only when the fixture
  // is destroyed, after TearDown.
  void TearDown() override {
    platform::uninstallLog();
    TelaListasTest::TearDown();
  }

  // Gives the sales database its real password and the delivery list the one passed in, so a test
  // can have just the second refused. WriteOnly truncates, so a later call replaces the former
  // settings; the modules must be made again after it for the new text to count.
  void EscreverConfiguracao(const QString& senhaLista) {
    const db::ConnectionSettings servidor = bancoVendas->deskSettings();
    QFile arquivo(raiz.filePath("Expedicao.conf"));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write(("[Vendas]\nUsuario=" + servidor.user + "\nSenha=" + servidor.password +
                   "\n[ListaEntregas]\nServidor=" + bancoLista->settings().host +
                   "\nUsuario=" + servidor.user + "\nSenha=" + senhaLista + "\n")
                      .toUtf8());
    arquivo.close();
    QFile::setPermissions(arquivo.fileName(), QFile::ReadOwner | QFile::WriteOwner);
  }

  // Both modules made again: each reads its account from the settings file;
  // only the databases are the test's.
  void RecriarModulos() {
    modulos.lista.reset();
    modulos.vendas = std::make_unique<ModuloVendas>();
    // The file names no host for the sales database, so its host is set by hand here; the delivery
    // list takes its own from Servidor.
    modulos.vendas->conexao.settings().host = bancoVendas->settings().host;
    modulos.vendas->conexao.settings().database = bancoVendas->settings().database;
    modulos.vendas->conexao.settings().clientLibrary = bancoVendas->settings().clientLibrary;
    modulos.lista = std::make_unique<ModuloListaEntregas>();
    modulos.lista->conexao.settings().database = bancoLista->settings().database;
    modulos.lista->conexao.settings().clientLibrary = bancoLista->settings().clientLibrary;
  }

  // Reads the file of the real current day, although its lines speak of the test clock's
  // 2024-01-04. An unreadable file gives an empty string, on which a check for something absent
  // would pass, so such a check needs a positive one on the same text.
  QString Registro() const {
    QFile arquivo(platform::LogFiles(raiz.filePath("Log")).pathFor(QDate::currentDate()));
    if (!arquivo.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(arquivo.readAll());
  }

  QTemporaryDir raiz;
};

TEST_F(RegistroAcoesTest, SelectionAndFailureAreLoggedAndNoPasswordAppears) {
  const QString senhaDoServidor = bancoVendas->deskSettings().password;
  const QString senhaPlantada = QStringLiteral("Plantada-Senha-9731");
  EscreverConfiguracao(senhaDoServidor);
  RecriarModulos();
  AbrirTela();

  Selecionar("JOAO");
  ASSERT_EQ(Textos(tela->listaClientes), QStringList({"1 - ANA", "2 - BETO"}))
      << mensagens.textos.join('|').toStdString();
  // Times and duration differ on each run, so they are matched by shape. The row count must begin
  // with 1 to 9, so a line with "0 linhas gravadas" does not match.
  const QRegularExpression concluida(
      "INFO expedicao.action: Montagem da lista: concluída; vendedor 7, data de saída 2024-01-04, "
      "início \\d\\d:\\d\\d:\\d\\d\\.\\d{3}, fim \\d\\d:\\d\\d:\\d\\d\\.\\d{3}, duração \\d+ ms, "
      "([1-9]\\d*) linhas gravadas\n");
  EXPECT_TRUE(concluida.match(Registro()).hasMatch()) << Registro().toStdString();

  // The delivery-list server refuses the planted password; the line names
  // the salesperson clicked, although the working state still holds JOAO.
  Clicar(tela->setaVoltar);
  EscreverConfiguracao(senhaPlantada);
  RecriarModulos();
  Selecionar("PEDRO");
  ASSERT_EQ(mensagens.textos.size(), 1);
  EXPECT_THAT(mensagens.textos[0].toStdString(),
              HasSubstr("Não foi possível listar as entregas!\r\r\rO servidor " +
                        testsupport::server().host.toStdString() + " (porta " +
                        std::to_string(testsupport::server().port) + ") recusou o usuário " +
                        testsupport::server().deskUser.toStdString() + " ou a senha."));
  const QString registro = Registro();
  EXPECT_THAT(registro.toStdString(),
              HasSubstr("WARNING expedicao.action: Montagem da lista: falhou na etapa \"trava do "
                        "vendedor\"; vendedor 9, data de saída 2024-01-04"));
  EXPECT_THAT(registro.toStdString(), HasSubstr("0 linhas gravadas; códigos Firebird: 335544472"));

  // The text read holds both the successful and the refused run, so each password is looked for in
  // the log and in the messages shown.
  for (const QString& senha : {senhaDoServidor, senhaPlantada}) {
    EXPECT_THAT(registro.toStdString(), Not(HasSubstr(senha.toStdString())));
    EXPECT_THAT(mensagens.textos.join('\n').toStdString(), Not(HasSubstr(senha.toStdString())));
  }
}

// A date changed after the list was built takes that list off the screen;
// the completion of the list built for the new date names the dates of the
// entries it released.
TEST_F(RegistroAcoesTest, TheCompletionLogsTheDatesItReleased) {
  // This sale leaves three days later: the first list has two entries without it, and the list for
  // 2024-01-07 has it alone.
  Venda(900, 1, relogio.hoje.addDays(3), "JOAO");
  AbrirTela();
  Selecionar("JOAO");
  ASSERT_EQ(tela->listaClientes->count(), 2) << mensagens.textos.join('|').toStdString();
  ConfirmarDataSaida(relogio.hoje.addDays(3));
  BackgroundAction::waitUntilIdle();
  ASSERT_TRUE(tela->painelClientes->isHidden());
  Selecionar("JOAO");
  ASSERT_EQ(Tags(tela->listaClientes), QList<qint64>{900});
  Clicar(tela->botaoCarregamento);
  BackgroundAction::waitUntilIdle();
  ASSERT_TRUE(tela->painelClientes->isHidden()) << mensagens.textos.join('|').toStdString();
  const std::string registro = Registro().toStdString();
  EXPECT_THAT(registro, HasSubstr("Data de saída alterada de 2024-01-04 para 2024-01-07"));
  EXPECT_THAT(registro,
              HasSubstr("Carregamento completo: concluída; vendedor 7, datas de saída das "
                        "entradas 2024-01-07, início"));
}

// A swap is one action like the others: one line, naming the sale and the
// salesperson it went to, with the steps' rows.
TEST_F(RegistroAcoesTest, TheSwapWritesOneLine) {
  AbrirTela();
  Selecionar("JOAO");
  ASSERT_TRUE(tela->listaClientes->clickItem(IndiceDe(tela->listaClientes, "1 - ANA")));
  BackgroundAction::waitUntilIdle();
  Clicar(tela->botaoTrocarVendedor);
  ASSERT_TRUE(tela->listaTroca->clickItem(IndiceDe(tela->listaTroca, "PEDRO")));
  Clicar(tela->botaoConfirmaTroca);
  BackgroundAction::waitUntilIdle();
  ASSERT_EQ(Textos(tela->listaClientes), QStringList{"2 - BETO"})
      << mensagens.textos.join('|').toStdString();
  const QString registro = Registro();
  // The count runs over the whole log of the test; the selection's own line says "Montagem da
  // lista" and does not add to it.
  EXPECT_EQ(registro.count(QStringLiteral("Troca de vendedor")), 1) << registro.toStdString();
  // Code 7 is JOAO, who gives the sale up. The sale number would read 16777216 had it passed
  // through a 32-bit float.
  EXPECT_THAT(registro.toStdString(),
              HasSubstr("Troca de vendedor da venda 16777217 para PEDRO: concluída; vendedor 7"));
}

}  // namespace
