// A second desk in a process of its own, for the tests of two desks working
// on one salesperson: runs one action on the databases given and prints how
// it ended.
//
//   test_desk VENDAS LISTA selecionar|completar CODIGO AAAA-MM-DD
//
// VENDAS and LISTA are database paths on the tests' local server; the date is
// the dispatch date and, for the weekly rebuild, today. Prints "LISTOU n"
// (n clients to serve) or "COMPLETOU", "OUTRA MESA" when the other desk held
// the salesperson, "ERRO message" (exit code 1) on any other failure.
#include "core/EstadoTrabalho.h"
#include "db/ModuloDados.h"
#include "db/ModuloDados_LEntr.h"
#include "db/salesperson_lock.h"
#include "platform/services.h"
#include "support/test_server.h"
#include "workflows/CarregamentoCompleto.h"
#include "workflows/SelecaoVendedor.h"

#include <QCoreApplication>
#include <QLocale>
#include <cstdio>
#include <exception>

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

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 6) {
    imprimir("ERRO uso: test_desk VENDAS LISTA selecionar|completar CODIGO AAAA-MM-DD");
    return 1;
  }
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  const int codigo = args[4].toInt();
  const QDate dia = QDate::fromString(args[5], Qt::ISODate);
  RelogioDoDia relogio(dia);
  platform::services().clock = &relogio;

  MD = new TMD;
  MD->ZConnection1.settings() = testsupport::serverSettings(args[1]);
  MD_LEntr = new TMD_LEntr;
  MD_LEntr->ZConnection1.settings() = testsupport::serverSettings(args[2]);
  ReiniciarEstadoTrabalho();
  DataSaidaAtual = dia;

  int codigoSaida = 0;
  try {
    if (args[3] == "selecionar") {
      imprimir(
          QStringLiteral("LISTOU %1").arg(PrepararListaVendedor(codigo, "False").clientes.size()));
    } else {
      CodVendedorAtual = codigo;
      CompletarCarregamento();
      imprimir("COMPLETOU");
    }
  } catch (const OutraMesaTrabalhando&) {
    imprimir("OUTRA MESA");
  } catch (const std::exception& erro) {
    imprimir("ERRO " + QString::fromUtf8(erro.what()).replace('\n', ' '));
    codigoSaida = 1;
  }
  delete MD_LEntr;
  MD_LEntr = nullptr;
  delete MD;
  MD = nullptr;
  platform::resetServices();
  return codigoSaida;
}
