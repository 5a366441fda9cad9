// A second desk in a process of its own, for the tests of two desks working
// on one salesperson: runs one action on the databases given and prints how
// it ended.
//
//   test_desk VENDAS LISTA selecionar|completar|segurar CODIGO AAAA-MM-DD
//             [PORTA BATIDA_MS [VIDA_MS [TEMPO_LIMITE_MS]]]
//
// VENDAS and LISTA are database paths on the tests' local server; the date is
// the dispatch date and, for the weekly rebuild, today. PORTA reaches the
// delivery-list database through another port of the local host (a proxy),
// BATIDA_MS is the lock's heartbeat period, VIDA_MS the liveness period after
// which it takes over a holder whose beats stood still (0: derived), and
// TEMPO_LIMITE_MS the list connection's call time-out. Prints "LISTOU n" (n clients to
// serve) or "COMPLETOU", "OUTRA MESA" when the other desk held the
// salesperson, "ERRO message" (exit code 1) on any other failure.
//
// "segurar" takes the salesperson's lock, prints "SEGURANDO" and holds it,
// reading commands from standard input: "escrever" inserts a status row
// through the module's connection ("ESCREVEU", or "ERRO message"), "soltar"
// lets the lock go ("SOLTOU"); the end of the input ends the program.
#include "core/EstadoTrabalho.h"
#include "db/ModuloListaEntregas.h"
#include "db/ModuloVendas.h"
#include "db/salesperson_lock.h"
#include "firebird_access/query.h"
#include "platform/services.h"
#include "support/test_server.h"
#include "workflows/CarregamentoCompleto.h"
#include "workflows/SelecaoVendedor.h"

#include <QCoreApplication>
#include <QLocale>
#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

namespace {

class RelogioDoDia : public platform::Clock {
 public:
  explicit RelogioDoDia(QDate dia) : dia_(dia) {}
  QDate today() const override { return dia_; }
  QTime timeOfDay() const override { return QTime::currentTime(); }

 private:
  QDate dia_;
};

void imprimir(const QString& linha) {
  std::printf("%s\n", linha.toUtf8().constData());
  std::fflush(stdout);
}

void segurar(ModuloListaEntregas& lista, int codigo) {
  auto trava = std::make_unique<SalespersonLock>(codigo, lista);
  imprimir("SEGURANDO");
  for (std::string comando; std::getline(std::cin, comando);) {
    if (comando == "escrever") {
      try {
        db::Query q(lista.conexao);
        q.setSql({"INSERT INTO StatusLista (IDVENDEDOR, LISTAFINALIZADA) VALUES (:Par0, 'N')"});
        q.param(0).setInt(codigo);
        q.execute();
        imprimir("ESCREVEU");
      } catch (const std::exception& erro) {
        imprimir("ERRO " + QString::fromUtf8(erro.what()).replace('\n', ' '));
      }
    } else if (comando == "soltar") {
      trava.reset();
      imprimir("SOLTOU");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 6 && (args.size() < 8 || args.size() > 10)) {
    imprimir(
        "ERRO uso: test_desk VENDAS LISTA selecionar|completar|segurar CODIGO AAAA-MM-DD "
        "[PORTA BATIDA_MS [VIDA_MS [TEMPO_LIMITE_MS]]]");
    return 1;
  }
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  const int codigo = args[4].toInt();
  const QDate dia = QDate::fromString(args[5], Qt::ISODate);
  RelogioDoDia relogio(dia);
  platform::services().clock = &relogio;

  ModulosDoPrograma modulos;
  modulos.vendas = std::make_unique<ModuloVendas>();
  modulos.vendas->conexao.settings() = testsupport::deskSettings(args[1]);
  modulos.lista = std::make_unique<ModuloListaEntregas>();
  modulos.lista->conexao.settings() = testsupport::deskSettings(args[2]);
  if (args.size() >= 8) {
    modulos.lista->conexao.settings().port = args[6].toInt();
    SalespersonLockTiming tempo = salespersonLockTiming();
    tempo.heartbeat = std::chrono::milliseconds(args[7].toInt());
    if (args.size() >= 9) tempo.liveness = std::chrono::milliseconds(args[8].toInt());
    setSalespersonLockTiming(tempo);
  }
  if (args.size() == 10)
    modulos.lista->conexao.settings().callTimeout = std::chrono::milliseconds(args[9].toInt());
  EstadoTrabalho estado;
  estado.dataSaida = dia;

  int codigoSaida = 0;
  try {
    if (args[3] == "selecionar") {
      imprimir(QStringLiteral("LISTOU %1")
                   .arg(PrepararListaVendedor(modulos.bancos(), estado, codigo, "False")
                            .clientes.size()));
    } else if (args[3] == "segurar") {
      segurar(*modulos.lista, codigo);
    } else {
      estado.codVendedor = codigo;
      CompletarCarregamento(modulos.bancos(), estado);
      imprimir("COMPLETOU");
    }
  } catch (const OutraMesaTrabalhando&) {
    imprimir("OUTRA MESA");
  } catch (const std::exception& erro) {
    imprimir("ERRO " + QString::fromUtf8(erro.what()).replace('\n', ' '));
    codigoSaida = 1;
  }
  modulos.lista.reset();
  modulos.vendas.reset();
  platform::resetServices();
  return codigoSaida;
}
