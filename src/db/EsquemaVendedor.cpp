#include "db/ModuloListaEntregas.h"

#include "db/salesperson_lock.h"
#include "firebird_access/error.h"
#include "firebird_access/query.h"
#include "firebird_access/transaction.h"
#include "platform/log.h"

#include <ibase.h>

#include <QRandomGenerator>
#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <thread>

// The schema work on a salesperson's tables: made whole, columns added, dropped,
// emptied, and the orphans of dropped tables cleaned up.

namespace {

// The text of each schema statement, line by line as it is sent; `nome` is
// the table's name with the salesperson's code.
QStringList criarIndice(const QString& indice, const QString& nome) {
  return {"CREATE INDEX " + indice + " ON " + nome + " (numerovenda)"};
}

QStringList criarGerador(const QString& nome) {
  return {"CREATE GENERATOR " + nomeDoGerador(nome)};
}

QStringList criarGatilho(const QString& nome) {
  return {"CREATE OR ALTER TRIGGER " + nomeDoGatilho(nome) + " FOR " + nome,
          "ACTIVE BEFORE INSERT POSITION 0",
          "as",
          "begin",
          "  if (new.id is null) then",
          "    new.id = gen_id(" + nomeDoGerador(nome) + ",1);",
          "end;"};
}

// Every object name the schema work gives a salesperson's tables.
QStringList nomesDosObjetos(qint64 codigo) {
  QStringList nomes;
  for (const TabelaVendedor& tabela : tabelasVendedor()) {
    const QString nome = TabelaDoVendedor(tabela.base, codigo);
    nomes << nome << nomeDoGerador(nome) << nomeDoGatilho(nome);
    if (tabela.temIndice) nomes << TabelaDoVendedor(tabela.prefixoIndice, codigo);
  }
  return nomes;
}

// Firebird 3 names hold at most 31 characters.
constexpr qsizetype kTamanhoMaximoDeNome = 31;

// A name read back from the database, sent so that whatever it holds stays one
// identifier.
QString identificadorEntreAspas(const QString& nome) {
  QString dobrado = nome;
  dobrado.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + dobrado + QLatin1Char('"');
}

// True when the one-parameter COUNT(*) statement finds something.
bool existe(db::Query& consulta, const QString& sql, const QString& nome) {
  consulta.setSql({sql});
  consulta.param(0).setText(nome);
  consulta.open();
  return consulta.field(0).asInt() > 0;
}

// Another desk's schema work on the same system tables at the same moment:
// the server refuses one of the two, and the same work a moment later goes
// through. A table in use (a statement of another program holds it) is not
// one of these: it stays in use.
bool conflitoComOutraMesa(const db::Error& erro) {
  if (erro.hasCode(isc_obj_in_use)) return false;
  return erro.hasCode(isc_deadlock) || erro.hasCode(isc_update_conflict) ||
         erro.hasCode(isc_lock_conflict);
}

constexpr int kTentativasDeEsquema = 6;

// Runs `trabalho` again, after a short and growing wait, while it fails on
// another desk's concurrent schema work; the last failure propagates.
template <class Trabalho>
void repetirNoConflito(const QString& etapa, Trabalho trabalho) {
  for (int tentativa = 1;; ++tentativa) {
    try {
      trabalho();
      return;
    } catch (const db::Error& erro) {
      if (!conflitoComOutraMesa(erro) || tentativa == kTentativasDeEsquema) throw;
      qCInfo(lcDatabase).noquote()
          << "Repetindo" << etapa
          << "após conflito com outra mesa:" << platform::singleLine(erro.message());
      // Spread out, so that two desks that met do not meet again.
      const int espera = 150 * tentativa + QRandomGenerator::global()->bounded(150);
      std::this_thread::sleep_for(std::chrono::milliseconds(espera));
    }
  }
}

// The salesperson's tables, generators and triggers that exist, in one
// request, by their names in upper case (as Firebird stores unquoted names).
QHash<QString, ObjetosDaTabela> objetosDoVendedor(db::Query& consulta, qint64 vendedor) {
  QVariantList nomes;
  const auto marcadores = [&nomes](const QStringList& valores) {
    QStringList lista;
    for (const QString& valor : valores) {
      lista << ":Par" + QString::number(nomes.size());
      nomes << valor.toUpper();
    }
    return lista.join(',');
  };
  QStringList tabelas, geradores, gatilhos;
  for (const TabelaVendedor& tabela : tabelasVendedor()) {
    const QString nome = TabelaDoVendedor(tabela.base, vendedor);
    tabelas << nome;
    geradores << nomeDoGerador(nome);
    gatilhos << nomeDoGatilho(nome);
  }
  // Tables in any letter case, as the table list compares them; views are
  // no tables.
  consulta.setSql(
      {"SELECT 'T', UPPER(TRIM(RDB$RELATION_NAME)) FROM RDB$RELATIONS WHERE "
       "RDB$VIEW_BLR IS NULL AND UPPER(TRIM(RDB$RELATION_NAME)) IN (" +
           marcadores(tabelas) + ")",
       "UNION ALL SELECT 'G', TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE "
       "RDB$GENERATOR_NAME IN (" +
           marcadores(geradores) + ")",
       "UNION ALL SELECT 'B', UPPER(TRIM(RDB$RELATION_NAME)) FROM RDB$TRIGGERS WHERE "
       "RDB$TRIGGER_NAME IN (" +
           marcadores(gatilhos) + ")"});
  for (int i = 0; i < nomes.size(); ++i) consulta.param(i).setValue(nomes[i]);
  consulta.open();
  QHash<QString, ObjetosDaTabela> objetos;
  for (; !consulta.eof(); consulta.next())
    AnotarObjeto(objetos, consulta.field(0).asText(), consulta.field(1).asText(), vendedor);
  consulta.close();
  return objetos;
}

// A generator made for a table that already holds rows starts past them, or
// the next insert would take an ID that is there.
void alcancarLinhas(db::Query& consulta, const QString& nome) {
  consulta.setSql({"SELECT GEN_ID(" + nomeDoGerador(nome) + ", COALESCE((SELECT MAX(id) FROM " +
                   nome + "), 0) - GEN_ID(" + nomeDoGerador(nome) + ", 0)) FROM RDB$DATABASE"});
  consulta.open();
  consulta.close();
}

// Firebird refuses to drop a generator that a procedure, a function or another
// object still uses, and says so only at the commit, which would undo every
// drop of the run. Such a generator is left in place, as a refused drop would
// leave it. Uses by triggers do not count: a trigger that still exists names
// its generator, which keeps it off the list, and the triggers dropped in this
// run stay among the dependencies until the commit.
bool geradorEmUsoForaDeGatilhos(db::Query& consulta, const QString& nome) {
  return existe(consulta,
                "SELECT COUNT(*) FROM RDB$DEPENDENCIES WHERE RDB$DEPENDED_ON_NAME = :Par0 "
                "AND RDB$DEPENDED_ON_TYPE = 14 AND RDB$DEPENDENT_TYPE <> 2",
                nome);
}

// The table is on the database: Firebird's names compared without case, the
// base without punctuation.
bool existeTabela(const QStringList& tabelas, const TabelaVendedor& tabela, qint64 vendedor) {
  return contemNome(tabelas, TabelaDoVendedor(SemPontuacao(tabela.base), vendedor));
}

}  // namespace

QString SemPontuacao(const QString& texto) {
  static const QList<QChar> pontuacao = {
      QLatin1Char(','), QLatin1Char(';'), QLatin1Char('^'),  QLatin1Char('~'), QChar(0x00B4),
      QLatin1Char('`'), QLatin1Char('_'), QLatin1Char('\\'), QLatin1Char('.'), QLatin1Char('-'),
      QLatin1Char('/'), QLatin1Char(':'), QLatin1Char(' ')};
  QString resultado = texto;
  for (QChar c : pontuacao) resultado.remove(c);
  return resultado;
}

void VerificarCodigoVendedor(qint64 codigo) {
  if (codigo < 0) {
    throw std::runtime_error(
        QStringLiteral("O código de vendedor %1 não pode ser usado: as tabelas da lista de "
                       "entregas levam o código no nome, e um código negativo não forma um nome "
                       "válido.")
            .arg(codigo)
            .toStdString());
  }
  const QStringList nomes = nomesDosObjetos(codigo);
  const QString nome =
      *std::max_element(nomes.begin(), nomes.end(),
                        [](const QString& a, const QString& b) { return a.size() < b.size(); });
  if (nome.size() > kTamanhoMaximoDeNome) {
    throw std::runtime_error(
        QStringLiteral("O código de vendedor %1 não pode ser usado: com ele o nome %2 teria %3 "
                       "caracteres, e o Firebird aceita no máximo %4.")
            .arg(codigo)
            .arg(nome)
            .arg(nome.size())
            .arg(kTamanhoMaximoDeNome)
            .toStdString());
  }
}

// One table's block: what is missing of the table, its index, generator and
// trigger is made in one transaction, so that no desk ever sees a table
// without its trigger, or a fresh generator that no trigger names yet (which
// another desk's orphan clean-up would drop).
void ModuloListaEntregas::CompletarTabela(const QString& base, qint64 vendedor) {
  db::Query consulta(conexao);
  const auto definicao = std::find_if(tabelasVendedor().begin(), tabelasVendedor().end(),
                                      [&base](const TabelaVendedor& t) { return t.base == base; });
  const QString nome = TabelaDoVendedor(base, vendedor);
  const ObjetosDaTabela existentes = objetosDoVendedor(consulta, vendedor).value(nome.toUpper());
  if (existentes.completa()) return;
  const auto etapa = [this](const QString& texto) {
    if (schemaStepHook) schemaStepHook(texto);
  };
  {
    db::Transaction transacao(conexao);
    if (!existentes.tabela) {
      etapa("criação da tabela " + nome);
      consulta.setSql(criarTabela(*definicao, nome));
      consulta.execute();
      if (definicao->temIndice) {
        const QString indice = TabelaDoVendedor(definicao->prefixoIndice, vendedor);
        etapa("criação do índice " + indice);
        consulta.setSql(criarIndice(indice, nome));
        consulta.execute();
      }
    }
    if (!existentes.gerador) {
      etapa("criação do gerador " + nomeDoGerador(nome));
      consulta.setSql(criarGerador(nome));
      consulta.execute();
    }
    etapa("criação do gatilho " + nomeDoGatilho(nome));
    consulta.setSql(criarGatilho(nome));
    consulta.execute();
    etapa("confirmação da tabela " + nome);
    transacao.commit();
  }
  if (existentes.tabela && !existentes.gerador) alcancarLinhas(consulta, nome);
}

void ModuloListaEntregas::CriarTabelas(qint64 vendedor) {
  esquemaLido_.reset();
  Reconectar();
  for (const TabelaVendedor& tabela : tabelasVendedor()) {
    const QString etapa = "criação da tabela " + TabelaDoVendedor(tabela.base, vendedor);
    // A failing block leaves nothing of itself, and the next table is still
    // created. Another desk's concurrent schema work is waited out instead:
    // the list cannot be built on a table that is not there.
    try {
      repetirNoConflito(etapa, [&] { CompletarTabela(tabela.base, vendedor); });
    } catch (const db::Error& erro) {
      if (conflitoComOutraMesa(erro) || interrompeAAcao(erro)) throw;
      platform::logSwallowed(etapa, erro);
    }
  }
  Reconectar();
}

bool ModuloListaEntregas::FaltaTabelaDoVendedor(qint64 vendedor) {
  QHash<QString, ObjetosDaTabela> objetos;
  if (const EsquemaLido* lido = esquemaDoVendedor(vendedor)) {
    objetos = lido->objetos;
  } else {
    db::Query consulta(conexao);
    objetos = objetosDoVendedor(consulta, vendedor);
  }
  return !std::all_of(
      tabelasVendedor().begin(), tabelasVendedor().end(),
      [&objetos, vendedor](const TabelaVendedor& t) {
        return objetos.value(TabelaDoVendedor(t.base, vendedor).toUpper()).completa();
      });
}

// The columns come from AbrirVendedor's request when it ran; the connection
// is not opened again: the statement cache and the catalog are forgotten by
// the schema statements themselves.
void ModuloListaEntregas::CriarCamposTabelas(qint64 vendedor) {
  db::Query consulta(conexao);
  const EsquemaLido* lido = esquemaDoVendedor(vendedor);
  const QHash<QString, QStringList> lidas = lido ? lido->colunas : QHash<QString, QStringList>();
  const bool houveLeitura = lido != nullptr;
  for (const TabelaVendedor* tabela : tabelasComAcrescimos()) {
    const QString nome = TabelaDoVendedor(tabela->base, vendedor);
    const QStringList campos = houveLeitura ? lidas.value(tabela->base) : conexao.columnNames(nome);
    QList<ColunaLista> faltam;
    for (const ColunaLista& c : tabela->colunas) {
      if (c.acrescida() && !contemNome(campos, c.nome)) faltam << c;
    }
    if (!faltam.isEmpty()) esquemaLido_.reset();
    for (const ColunaLista& c : faltam) {
      consulta.setSql({"Alter Table " + nome + " ADD " + c.nome + " " + c.tipo});
      consulta.execute();
    }
  }
}

bool ModuloListaEntregas::DeletarTabelas(qint64 vendedor) {
  db::Query consulta(conexao);
  esquemaLido_.reset();
  Reconectar();
  bool todasRemovidas = true;
  const QStringList tabelas = conexao.tableNames();
  for (const TabelaVendedor& definicao : tabelasVendedor()) {
    if (!existeTabela(tabelas, definicao, vendedor)) continue;
    const QString indice = TabelaDoVendedor(definicao.prefixoIndice, vendedor);
    try {
      repetirNoConflito("remoção do índice " + indice, [&] {
        if (existe(consulta, "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = :Par0",
                   indice.toUpper())) {
          consulta.setSql({"DROP INDEX " + indice});
          consulta.execute();
        }
      });
    } catch (const db::Error& erro) {
      if (interrompeAAcao(erro)) throw;
      platform::logSwallowed("remoção do índice " + indice, erro);
    }
    const QString tabela = TabelaDoVendedor(definicao.base, vendedor);
    try {
      repetirNoConflito("remoção da tabela " + tabela, [&] {
        if (existe(consulta, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :Par0",
                   tabela.toUpper())) {
          consulta.setSql({"DROP TABLE " + tabela});
          consulta.execute();
        }
      });
    } catch (const db::Error& erro) {
      if (interrompeAAcao(erro)) throw;
      todasRemovidas = false;
      platform::logSwallowed("remoção da tabela " + tabela, erro);
    }
  }
  return todasRemovidas;
}

void ModuloListaEntregas::LimparObjetosOrfaos() {
  esquemaLido_.reset();
  try {
    repetirNoConflito(QStringLiteral("limpeza dos objetos órfãos"), [this] {
      db::Transaction transacao(conexao);
      RemoverObjetosOrfaos();
      transacao.commit();
    });
  } catch (const db::Error& erro) {
    // Nothing of a half-done run is kept (the transaction rolled back on the
    // way here), and the caller goes on as if there had been nothing to
    // clean.
    if (interrompeAAcao(erro)) throw;
    platform::logSwallowed(QStringLiteral("limpeza dos objetos órfãos"), erro);
  }
}

// The two listings and their drops, in the clean-up's transaction.
void ModuloListaEntregas::RemoverObjetosOrfaos() {
  db::Query listagem(conexao);
  db::Query consulta(conexao);
  // Only triggers of a table that is gone: database-level triggers (on
  // connect, transaction or DDL) belong to no table and are other programs'.
  listagem.setSql(
      {"SELECT TRIM(T.RDB$TRIGGER_NAME) AS NOME FROM RDB$TRIGGERS T LEFT JOIN RDB$RELATIONS R "
       "ON T.RDB$RELATION_NAME = R.RDB$RELATION_NAME WHERE T.RDB$SYSTEM_FLAG = 0 AND "
       "T.RDB$RELATION_NAME IS NOT NULL AND R.RDB$RELATION_NAME IS NULL"});
  listagem.open();
  while (!listagem.eof()) {
    const QString nome = listagem.field(QStringLiteral("NOME")).asText();
    try {
      consulta.setSql({"DROP TRIGGER " + identificadorEntreAspas(nome)});
      consulta.execute();
    } catch (const db::Error& erro) {
      if (interrompeAAcao(erro)) throw;
      platform::logSwallowed("remoção do gatilho órfão " + nome, erro);
    }
    listagem.next();
  }
  listagem.close();
  // Runs after the trigger drops, so a generator named only by a dropped
  // trigger goes in the same run. The generator of a table that exists is
  // kept even when no trigger names it: the table's trigger is made again
  // over it, and its IDs go on past the table's rows.
  listagem.setSql(
      {"SELECT TRIM(G.RDB$GENERATOR_NAME) AS NOME FROM RDB$GENERATORS G WHERE "
       "G.RDB$SYSTEM_FLAG = 0 AND NOT EXISTS (  SELECT 1 FROM RDB$TRIGGERS T   WHERE "
       "T.RDB$TRIGGER_SOURCE CONTAINING TRIM(G.RDB$GENERATOR_NAME))",
       "AND NOT EXISTS (SELECT 1 FROM RDB$RELATIONS R WHERE 'GEN_' || TRIM(R.RDB$RELATION_NAME) "
       "|| '_ID' = TRIM(G.RDB$GENERATOR_NAME))"});
  listagem.open();
  while (!listagem.eof()) {
    const QString nome = listagem.field(QStringLiteral("NOME")).asText();
    try {
      if (!geradorEmUsoForaDeGatilhos(consulta, nome)) {
        consulta.setSql({"DROP SEQUENCE " + identificadorEntreAspas(nome)});
        consulta.execute();
      }
    } catch (const db::Error& erro) {
      if (interrompeAAcao(erro)) throw;
      platform::logSwallowed("remoção do gerador órfão " + nome, erro);
    }
    listagem.next();
  }
}

void ModuloListaEntregas::LimparTabelas(qint64 vendedor) {
  db::Query consulta(conexao);
  esquemaLido_.reset();
  const QStringList tabelas = conexao.tableNames();
  for (const TabelaVendedor& tabela : tabelasVendedor()) {
    if (!tabela.esvaziadaNaLimpeza || !existeTabela(tabelas, tabela, vendedor)) continue;
    const QString nome = TabelaDoVendedor(tabela.base, vendedor);
    try {
      consulta.setSql({"DELETE FROM " + nome});
      consulta.execute();
    } catch (const db::Error& erro) {
      if (interrompeAAcao(erro)) throw;
      platform::logSwallowed("esvaziamento da tabela " + nome, erro);
    }
  }
}
