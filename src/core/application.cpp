#include "core/application.h"

#include "core/background_action.h"
#include "core/failure_explanation.h"
#include "core/termination.h"
#include "platform/log.h"
#include "platform/services.h"

#include <QString>

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

Application::~Application() = default;

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    handleException(error);
    return false;
  }
}

void Application::handleException(const std::exception& error) {
  // Failures caused by the end itself (cancelled calls) wait for nobody.
  if (terminationRequested()) return;
  show(toldOnce(error));
}

// A cause the start-up has explained already is told in one line.
QString Application::toldOnce(const std::exception& error) {
  const auto* explained = dynamic_cast<const ExplainedFailure*>(&error);
  if (explained != nullptr && !startup_causes::firstTime(explained->key()))
    return explained->sequel();
  return explainedMessage(error);
}

void Application::show(const QString& text) {
  qCWarning(lcScreen).noquote()
      << QStringLiteral("Erro mostrado ao operador: %1").arg(platform::singleLine(text));
  platform::services().messageBox->show(text);
}

void runHandler(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    Application::handleException(error);
  }
}

namespace {

// The objects created so far, destroyed when the start-up ends.
class CreatedObjects {
 public:
  explicit CreatedObjects(const std::vector<StartUpObject>& objects) : objects_(objects) {}
  ~CreatedObjects() {
    // The modules go before the screen created ahead of them.
    while (created_ > 0) {
      const StartUpObject& object = objects_[--created_];
      if (object.destroy) object.destroy();
    }
  }

  void createAll() {
    for (const StartUpObject& object : objects_) {
      ++created_;
      runHandler([&] {
        if (object.create) object.create();
      });
    }
  }

 private:
  const std::vector<StartUpObject>& objects_;
  size_t created_ = 0;
};

// Each cause explained once while the start-up runs.
class ExplainedOnce {
 public:
  ExplainedOnce() { startup_causes::begin(); }
  ~ExplainedOnce() { told(); }
  void told() { startup_causes::end(); }
};

// A failure that ends the start-up says so; one whose cause the operator has
// read already is told in one line.
QString endingText(const std::exception& error) {
  const QString kEnds = QStringLiteral("O programa será encerrado.");
  const auto* explained = dynamic_cast<const ExplainedFailure*>(&error);
  if (explained != nullptr && !startup_causes::firstTime(explained->key()))
    return QStringLiteral(
               "Não foi possível mostrar os vendedores, pela mesma causa do aviso "
               "anterior (%1). %2")
        .arg(explained->cause(), kEnds);
  return explainedMessage(error) + QStringLiteral("\r\r") + kEnds;
}

const StartUpObject* mainWindowOf(const std::vector<StartUpObject>& objects) {
  for (const StartUpObject& object : objects)
    if (object.show) return &object;
  return nullptr;
}

}  // namespace

int runStartUp(const std::vector<StartUpObject>& objects) {
  ExplainedOnce startUpCauses;
  CreatedObjects created(objects);
  created.createAll();
  // Asked to end during the start-up: the loop would not see the request.
  if (terminationRequested()) return 0;

  if (const StartUpObject* mainWindow = mainWindowOf(objects)) {
    try {
      mainWindow->show();
    } catch (const std::exception& error) {
      if (terminationRequested()) return 0;
      Application::show(endingText(error));
      return 1;
    }
  }
  startUpCauses.told();
  if (terminationRequested()) return 0;

  const int exitCode = QCoreApplication::exec();
  // What a running action's worker uses (the modules) must outlive it
  // (core/background_action.h), and no thread of the program may still be
  // ending when the process does; the procedure it hands over is dropped if
  // its form is gone. So the order the objects go in below is free.
  BackgroundAction::waitUntilIdle();
  return exitCode;
}
