/*
 * Runs the start-up sequence over three objects that record their calls and compares the order of
 * the entries. Creation follows the list, the main window is shown, the event loop runs, and
 * destruction goes in reverse. A failed creation is reported and passed over, while a failed show
 * ends the run with exit code 1; both ways the three objects are still destroyed. Error texts are
 * collected by a message box installed as a platform service.
 */
#include "core/application.h"
#include "platform/services.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <stdexcept>

namespace {

class Mensagens : public platform::MessageBox {
 public:
  QStringList textos;
  void show(const QString& text) override { textos.append(text); }
};

// Three objects that write down what happens to them; the first is the main
// window. Once the event loop runs, it notes it and ends the program.
class StartUpTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::services().messageBox = &mensagens; }
  void TearDown() override { platform::resetServices(); }

  StartUpObject objeto(const QString& nome, bool janela = false) {
    StartUpObject o;
    // The name is captured by value because the callbacks run after this function has returned.
    o.create = [this, nome] {
      registro << "cria " + nome;
      // Thrown between the two entries, so a failed creation of "vendas" leaves "cria vendas"
      // without "vendas pronto".
      if (nome == falhaAoCriar) throw std::runtime_error(("falhou " + nome).toStdString());
      registro << nome + " pronto";
    };
    o.destroy = [this, nome] { registro << "destrói " + nome; };
    if (janela)
      o.show = [this, nome] {
        registro << "mostra " + nome;
        if (falhaAoMostrar) throw std::runtime_error("consulta falhou");
      };
    return o;
  }

  // The timer is armed before the start-up but can fire only once an event loop runs, so "laço" in
  // the record proves that the loop was reached. Without its quit the loop would not end.
  int executar() {
    QTimer laco;
    laco.setSingleShot(true);
    QObject::connect(&laco, &QTimer::timeout, [this] {
      registro << "laço";
      QCoreApplication::quit();
    });
    laco.start(0);
    return runStartUp({objeto("tela", true), objeto("vendas"), objeto("lista")});
  }

  Mensagens mensagens;
  QStringList registro;
  QString falhaAoCriar;
  bool falhaAoMostrar = false;
};

TEST_F(StartUpTest, CreatesInOrderShowsTheMainWindowRunsAndDestroys) {
  EXPECT_EQ(executar(), 0);
  EXPECT_EQ(registro, QStringList({"cria tela", "tela pronto", "cria vendas", "vendas pronto",
                                   "cria lista", "lista pronto", "mostra tela", "laço",
                                   "destrói lista", "destrói vendas", "destrói tela"}));
  EXPECT_TRUE(mensagens.textos.isEmpty());
}

TEST_F(StartUpTest, ACreationThatFailsIsShownAndStartUpGoesOn) {
  falhaAoCriar = "vendas";
  EXPECT_EQ(executar(), 0);
  EXPECT_EQ(mensagens.textos, QStringList({"falhou vendas"}));
  EXPECT_EQ(registro, QStringList({"cria tela", "tela pronto", "cria vendas", "cria lista",
                                   "lista pronto", "mostra tela", "laço", "destrói lista",
                                   "destrói vendas", "destrói tela"}));
}

TEST_F(StartUpTest, AFailureWhileShowingEndsWithExitCode1BeforeTheEventLoop) {
  falhaAoMostrar = true;
  EXPECT_EQ(executar(), 1);
  EXPECT_EQ(mensagens.textos, QStringList({"consulta falhou\r\rO programa será encerrado."}));
  EXPECT_FALSE(registro.contains("laço"));
  EXPECT_EQ(registro.mid(registro.indexOf("mostra tela") + 1),
            QStringList({"destrói lista", "destrói vendas", "destrói tela"}));
}

TEST_F(StartUpTest, WhatEscapesAHandlerGoesToTheErrorHandler) {
  runHandler([] { throw std::runtime_error("Erro de conexão com o banco de dados! X - y"); });
  runHandler([] {});
  EXPECT_EQ(mensagens.textos, QStringList({"Erro de conexão com o banco de dados! X - y"}));
}

}  // namespace
