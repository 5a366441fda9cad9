/*
 * Checks that choosing another salesperson while a client's products are open leaves a screen the
 * back arrow can still close. SetUp walks the screen into that state step by step, and the test
 * runs once for a salesperson with a sale and once for one without.
 */
#include "core/background_action.h"
#include "lists_screen.h"
#include "support/test_name.h"

#include <gtest/gtest.h>

namespace {

struct Escolha {
  const char* vendedor;
  int clientes;
};

// A failed loading completion leaves both lists usable; the operator opens a
// client's products, which disables the clients list, and chooses another
// salesperson from there. LUIS has one sale of the day, RITA none.
class VendedorEscolhidoNosProdutosTest : public TelaListasTest,
                                         public ::testing::WithParamInterface<Escolha> {
 protected:
  void SetUp() override {
    TelaListasTest::SetUp();
    if (HasFatalFailure()) return;
    Vendedor(8, "LUIS");
    Vendedor(10, "RITA");
    CriarTabelasDoVendedor(8);
    CriarTabelasDoVendedor(10);
    Venda(500, 1, relogio.hoje, "LUIS");

    AbrirTela();
    Selecionar("JOAO");
    ASSERT_EQ(tela->listaClientes->count(), 2) << mensagens.textos.join("|").toStdString();
    // Without this procedure the loading completion fails, which is what leaves the salespeople
    // list enabled; the failure accounts for the one message expected below.
    Executar(vendas, "DROP PROCEDURE SP_TITULOS_PENDENTES_CLIENTE");
    Clicar(tela->botaoCarregamento);
    BackgroundAction::waitUntilIdle();
    ASSERT_EQ(mensagens.textos.size(), 1);
    AbrirCliente("1 - ANA");
    ASSERT_FALSE(tela->areaProdutos->isHidden());
    ASSERT_TRUE(tela->listaVendedores->isEnabled());
  }
};

TEST_P(VendedorEscolhidoNosProdutosTest, LeavesAListTheBackArrowCanClose) {
  Selecionar(GetParam().vendedor);
  EXPECT_EQ(tela->listaClientes->count(), GetParam().clientes);
  EXPECT_TRUE(tela->areaProdutos->isHidden());
  // The notice belongs to the empty list only: hidden for LUIS with 1 client, shown for RITA with
  // 0.
  EXPECT_EQ(tela->avisoSemEntregas->isHidden(), GetParam().clientes > 0);
  EXPECT_TRUE(tela->listaClientes->isEnabled());

  Clicar(tela->setaVoltar);
  EXPECT_TRUE(tela->painelClientes->isHidden());
  EXPECT_EQ(tela->listaClientes->count(), 0);
  EXPECT_TRUE(tela->listaVendedores->isEnabled());
  // Still the message from SetUp; neither the choice nor the arrow added one.
  EXPECT_EQ(mensagens.textos.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Vistas, VendedorEscolhidoNosProdutosTest,
                         ::testing::Values(Escolha{"LUIS", 1}, Escolha{"RITA", 0}),
                         testsupport::NameFrom<&Escolha::vendedor>());

}  // namespace
