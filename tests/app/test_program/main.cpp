// The program as the operator runs it, for tests that need a process of its
// own (signals, exit codes): on an installation root given as the first
// argument, with the delivery-list database given as the second (the
// designed alias and client library do not exist on a test machine), and the
// message boxes
// written to standard output instead of waiting for a click. It prints
// "JANELA" once its event loop runs; a line "selecionar NOME" on standard input
// clicks that salesperson, prints "SELECIONANDO", and once the action has
// ended prints "CLIENTES n" and ends the program; "listar NOME" does the same
// but keeps the program running.
#include "app/framework.h"
#include "app/program.h"
#include "app/termination_signals.h"
#include "core/application.h"
#include "core/background_action.h"
#include "core/termination.h"
#include "db/ModuloListaEntregas.h"
#include "db/salesperson_lock.h"
#include "platform/services.h"
#include "ui/MenuPrincipal.h"

#include <unistd.h>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>

namespace {

void imprimir(const QString& linha) {
  std::printf("%s\n", linha.toUtf8().constData());
  std::fflush(stdout);
}

class MensagensImpressas : public platform::MessageBox {
 public:
  void show(const QString& text) override {
    imprimir(QStringLiteral("MENSAGEM ") + QString(text).replace(QLatin1Char('\r'), ' '));
  }
};

bool ficarAposAcao = false;

void aoTerminarAcao() {
  // Ended by a signal: what the list shows is not the action's result.
  if (terminationRequested()) return;
  if (BackgroundAction::running()) {
    QTimer::singleShot(50, aoTerminarAcao);
    return;
  }
  imprimir(QStringLiteral("CLIENTES %1").arg(menuPrincipal->listaClientes->count()));
  if (!ficarAposAcao) QCoreApplication::quit();
}

void selecionar(const QString& nome) {
  ui::ListView* lista = menuPrincipal->listaVendedores;
  for (int i = 0; i < lista->count(); ++i) {
    if (lista->entry(i).text1.trimmed() != nome) continue;
    lista->clickItem(i);
    imprimir(QStringLiteral("SELECIONANDO"));
    aoTerminarAcao();
    return;
  }
  imprimir(QStringLiteral("SEM VENDEDOR ") + nome);
}

}  // namespace

int main(int argc, char** argv) {
  blockTerminationSignals();
  if (argc < 3) return 2;
  // A desk killed in one run holds its salesperson until its beats have been
  // seen to stop: seconds here, so that the next run lists.
  setSalespersonLockTiming({std::chrono::milliseconds(300), std::chrono::milliseconds(2000),
                            std::chrono::milliseconds(500)});
  const std::unique_ptr<Application> aplicacao = startFramework(argv[0]);
  platform::services().root = QString::fromLocal8Bit(argv[1]);
  MensagensImpressas mensagens;
  platform::services().messageBox = &mensagens;

  const auto modulos = std::make_shared<ModulosDoPrograma>();
  std::vector<StartUpObject> objetos = programObjects(modulos);
  const QString bancoLista = QString::fromLocal8Bit(argv[2]);
  objetos[2].create = [modulos, bancoLista] {
    modulos->lista = std::make_unique<ModuloListaEntregas>();
    modulos->lista->conexao.settings().database = bancoLista;
    modulos->lista->conexao.settings().clientLibrary.clear();  // the system's own
    modulos->lista->Conectar();
  };

  QSocketNotifier entrada(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&entrada, &QSocketNotifier::activated, [&entrada] {
    char linha[256] = {};
    const ssize_t n = read(STDIN_FILENO, linha, sizeof linha - 1);
    if (n <= 0) {
      entrada.setEnabled(false);
      return;
    }
    const QString comando = QString::fromUtf8(linha, n).trimmed();
    if (comando.startsWith(QLatin1String("selecionar ")))
      selecionar(comando.mid(QStringLiteral("selecionar ").size()));
    if (comando.startsWith(QLatin1String("listar "))) {
      ficarAposAcao = true;
      selecionar(comando.mid(QStringLiteral("listar ").size()));
    }
  });
  QTimer::singleShot(0, [] { imprimir(QStringLiteral("JANELA")); });

  const int codigo = runProgram(objetos);
  imprimir(QStringLiteral("FIM %1").arg(codigo));
  return codigo;
}
