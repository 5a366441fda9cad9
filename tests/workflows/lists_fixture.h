#pragma once

#include "core/EstadoTrabalho.h"
#include "db/Bancos.h"
#include "firebird_access/connection.h"
#include "platform/services.h"
#include "support/test_server.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>
#include <QVariant>
#include <memory>

// A clock that says what the test sets.
class RelogioFixo : public platform::Clock {
 public:
  QDate hoje{2024, 1, 4};  // a Thursday
  // The delivery-list server's date as the program reads it; invalid: the
  // same as the desk's.
  QDate hojeNoServidor;
  QTime agora{10, 15, 30, 123};
  QDate today() const override { return hoje; }
  QTime timeOfDay() const override { return agora; }
};

// A throwaway sales database (sql/vendas.sql) and delivery-list database
// (sql/lista_entregas.sql), set up as a site installs them, with their access
// scripts; the modules created on them under the desks' plain account,
// which owns nothing but what the program creates; the working state
// reset with estado.dataSaida = the clock's today, the clock fixed, and
// Brazilian Portuguese as the regional settings. The test's own connections
// (vendas, lista) put data in and read it back beside the modules.
class FixtureListas : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs one statement; its parameters (:Par0, :Par1, ...) take the values in
  // order (an invalid QVariant is null). Each call attaches, runs and detaches
  // again, so the test holds no table that the program may drop.
  static void Executar(db::Connection& banco, const QString& sql, const QVariantList& valores = {});
  // The first column of the first row as text ("" when there is no row).
  static QString Valor(db::Connection& banco, const QString& sql, const QVariantList& valores = {});
  static int Contar(db::Connection& banco, const QString& sql, const QVariantList& valores = {});

  // Sales-side rows. A client gets its CadClientes and CadClientesEnt rows; a
  // sale gets its vendas row and, when vendedor is not empty, its
  // vendasvendedor row.
  void Vendedor(int codigo, const QString& nome, const QString& vendedorBras = "False");
  void Cliente(int codigo, const QString& nome);
  void Venda(qint64 numero, int cliente, const QDate& saida, const QString& vendedor);
  void ItemVenda(qint64 venda, int lanc, const QString& descricao, double quantidade,
                 double unitario, double total);

  // The client's loan names its product in a character that the connections'
  // WIN1252 cannot carry: the sales table is made again with that column in
  // UTF8, as a sales system may have it, so reading the loan fails.
  void ComodatoForaDoWin1252(int cliente);

  // Gives the desks' account `direito` ("SELECT ON Tabela"), as a site does
  // for a table it adds.
  static void ConcederAMesa(db::Connection& banco, const QString& direito);

  // What a desk is told while the salesperson's lock row names its holder.
  QString MensagemOutraMesa(int codigo);

  // The five tables of a salesperson, as the weekly rebuild creates them.
  void CriarTabelasDoVendedor(int codigo);

  Bancos bancos() const { return modulos.bancos(); }

  RelogioFixo relogio;
  // The program's modules, under the desks' account, and the working state
  // the test's actions are started with (its dispatch date the clock's
  // today), with the start time of the list a generation closes.
  ModulosDoPrograma modulos;
  EstadoTrabalho estado;
  QTime horaInicio{0, 0};
  std::unique_ptr<testsupport::ScratchDatabase> bancoVendas;
  std::unique_ptr<testsupport::ScratchDatabase> bancoLista;
  db::Connection vendas;
  db::Connection lista;

 private:
  QLocale localeAnterior_;
};
