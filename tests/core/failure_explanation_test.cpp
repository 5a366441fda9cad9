#include "core/failure_explanation.h"
#include "firebird_access/connection.h"
#include "firebird_access/error.h"
#include "firebird_access/query.h"
#include "support/test_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::EndsWith;
using ::testing::StartsWith;

// An exception the database's own code raises carries its text for the
// operator: the box says it first, then the server's whole message as it
// came (the exception's number and name, where it was raised).
TEST(FalhaExplicada, ADatabaseExceptionIsToldInItsOwnWords) {
  testsupport::ScratchDatabase banco;
  db::Connection conexao(banco.settings());
  conexao.executeScript(
      "CREATE EXCEPTION Recusada 'Outra mesa tomou este vendedor; escolha-o de novo.';\n"
      "COMMIT;\n");
  try {
    db::Query q(conexao);
    q.setSql({"EXECUTE BLOCK AS BEGIN EXCEPTION Recusada; END"});
    q.execute();
    FAIL() << "the exception was not raised";
  } catch (const db::Error& e) {
    const std::string texto = explainedMessage(e).toStdString();
    EXPECT_THAT(texto, StartsWith("Outra mesa tomou este vendedor; escolha-o de novo.\r\r"));
    EXPECT_THAT(texto, EndsWith(e.message().toStdString()));
  }
}

}  // namespace
