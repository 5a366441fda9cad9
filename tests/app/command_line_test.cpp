/*
 * Runs handleCommandLine over a table of argument lists and compares the exit code, the start of
 * the output and a fragment of the errors with what each row expects. A plain start gives no exit
 * code, help and version give 0, and an unknown option or stray argument gives 2.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

TEST(CommandLine, AnswersHelpAndVersionAndRefusesTheRest) {
  describeProgram();
  struct Case {
    QStringList arguments;
    std::optional<int> exitCode;
    const char* output;  // what the output starts with
    const char* errors;  // what the errors contain
  };
  const Case cases[] = {
      {{"expedicao"}, std::nullopt, "", ""},
      {{"expedicao", "--version"}, 0, "expedicao " EXPEDICAO_VERSAO "\n", ""},
      {{"expedicao", "-v"}, 0, "expedicao " EXPEDICAO_VERSAO "\n", ""},
      {{"expedicao", "--help"}, 0, "Uso: expedicao [opções]", ""},
      // The option as typed, dashes included.
      {{"expedicao", "--banco=x"}, 2, "", "Opção desconhecida: --banco=x\n"},
      {{"expedicao", "--bogus"}, 2, "", "Opção desconhecida: --bogus\n"},
      {{"expedicao", "-x"}, 2, "", "Opção desconhecida: -x\n"},
      {{"expedicao", "DADOS.FDB"}, 2, "", "Argumento inesperado: DADOS.FDB"},
  };
  for (const Case& c : cases) {
    QString output;
    QString errors;
    QTextStream out(&output);
    QTextStream err(&errors);
    EXPECT_EQ(handleCommandLine(c.arguments, out, err), c.exitCode)
        << c.arguments.join(' ').toStdString();
    // The streams buffer what they write, so the strings may lack text until flushed.
    out.flush();
    err.flush();
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(output.toStdString().rfind(c.output, 0), 0u) << output.toStdString();
    EXPECT_TRUE(errors.contains(c.errors)) << errors.toStdString();
    // A refusal must also point the operator to --help.
    if (c.exitCode == 2) {
      EXPECT_TRUE(errors.contains("--help")) << errors.toStdString();
    }
  }
}

}  // namespace
