#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

const QString kSeeHelp = QStringLiteral("Use --help para ver as opções.");

// The parser's help in the program's language. Its first line is the usage
// line, which before the application object exists does not know the
// program's name either.
QString helpText(const QCommandLineParser& parser) {
  QString text = parser.helpText();
  text.replace(0, text.indexOf(QLatin1Char('\n')),
               QStringLiteral("Uso: %1 [opções]").arg(QCoreApplication::applicationName()));
  text.replace(QStringLiteral("Options:"), QStringLiteral("Opções:"));
  return text;
}

// The argument as the operator typed it ("--banco=x" gives "--banco=x"), of
// the option the parser names without its dashes and value.
QString asTyped(const QStringList& arguments, const QString& name) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (!argument.startsWith(QLatin1Char('-'))) continue;
    QString bare = argument;
    while (bare.startsWith(QLatin1Char('-'))) bare.remove(0, 1);
    if (bare.section(QLatin1Char('='), 0, 0) == name) return argument;
    // Short options given together ("-xv") are named one letter at a time.
    if (!argument.startsWith(QStringLiteral("--")) && bare.contains(name)) return argument;
  }
  return name;
}

}  // namespace

void describeProgram() {
  QCoreApplication::setApplicationName(QStringLiteral("expedicao"));
  QCoreApplication::setApplicationVersion(QStringLiteral(EXPEDICAO_VERSAO));
  QCoreApplication::setOrganizationName(QStringLiteral("ZER_OZ"));
}

std::optional<int> handleCommandLine(const QStringList& arguments, QTextStream& output,
                                     QTextStream& errors) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Expedição: monta a lista de entregas de um vendedor para a data de saída.\n"
                     "Roda sem argumentos; a configuração fica na raiz fixa da instalação."));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Mostra esta ajuda e termina."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Mostra a versão e termina."));
  parser.addOption(help);
  parser.addOption(version);

  if (!parser.parse(arguments)) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
      errors << QStringLiteral("Opção desconhecida: %1").arg(asTyped(arguments, unknown.first()))
             << "\n";
    else
      errors << parser.errorText() << "\n";
    errors << kSeeHelp << "\n";
    return 2;
  }
  if (parser.isSet(help)) {
    output << helpText(parser);
    return 0;
  }
  if (parser.isSet(version)) {
    output << QCoreApplication::applicationName() << " " << QCoreApplication::applicationVersion()
           << "\n";
    return 0;
  }
  if (!parser.positionalArguments().isEmpty()) {
    errors << QStringLiteral("Argumento inesperado: %1").arg(parser.positionalArguments().first())
           << "\n"
           << kSeeHelp << "\n";
    return 2;
  }
  return std::nullopt;
}
