#include "workflows/Romaneio.h"

#include "core/EstadoTrabalho.h"
#include "core/action_log.h"
#include "db/Bancos.h"
#include "db/salesperson_lock.h"
#include "firebird_access/transaction.h"
#include "platform/services.h"
#include "workflows/CompletarRomaneio.h"
#include "workflows/statements.h"
#include "workflows/textos_lidos.h"

#include <QCollator>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <charconv>

// ---------------------------------------------------------------------------
// Quantities and amounts.

Quantidade::Quantidade(float valor) {
  // Without a precision, to_chars writes the shortest digits that read back as the same float.
  // Even the largest and the smallest finite floats need about 50 characters in fixed form, so the
  // buffer is long enough.
  char texto[64];
  const auto fim = std::to_chars(texto, texto + sizeof texto, valor, std::chars_format::fixed).ptr;
  const std::string_view curto(texto, std::size_t(fim - texto));
  const std::size_t ponto = curto.find('.');
  // For 2.25 the text has 4 characters and the point is at index 1, which gives 2 decimals; a text
  // without a point, such as 12, has none.
  casas_ = ponto == std::string_view::npos ? 0 : int(curto.size() - ponto - 1);
  // Parsing the short text instead of widening the float drops the single-precision error: 0.1f
  // widened is about 0.10000000149, but the text "0.1" gives the double closest to 0.1. The
  // conversion ignores the system locale, so the point written by to_chars is understood.
  valor_ = QByteArray(texto, qsizetype(curto.size())).toDouble();
}

Quantidade Quantidade::Nula() {
  Quantidade q;
  q.nula_ = true;
  return q;
}

Quantidade& Quantidade::operator+=(const Quantidade& outra) {
  // Returning before any change means that adding nulls to a zero total leaves it at zero, shown
  // as "0", and adding null to null stays null.
  if (outra.nula_) return *this;
  // A sum of decimals has no more decimals than they have: rounding to them
  // takes away what the binary sum adds.
  valor_ += outra.valor_;
  casas_ = std::max(casas_, outra.casas_);
  // The first real quantity turns a null left side into a number: null plus 2.5 is 2.5.
  nula_ = false;
  return *this;
}

QString Quantidade::texto(const QLocale& regional) const {
  if (nula_) return QString();
  QString t = QString::number(valor_, 'f', casas_);
  // Zeros are cut only after a decimal point, otherwise 10 would become 1. A sum of 1.5 and 0.5 is
  // written as "2.0" and ends as "2".
  if (casas_ > 0) {
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
  }
  // A tiny negative remainder, such as that of 0.3 - 0.1 - 0.2, can round to a zero that still
  // carries its sign.
  if (t == QLatin1String("-0")) t = QStringLiteral("0");
  // The separator is swapped last because the trimming above looks for a point.
  return t.replace(QLatin1Char('.'), regional.decimalPoint());
}

int Romaneio::quantidadeVendas() const {
  int vendas = 0;
  for (const ClienteRomaneio& cliente : clientes) vendas += int(cliente.vendas.size());
  return vendas;
}

Centavos Romaneio::totalGeral() const {
  Centavos total = 0;
  for (const ClienteRomaneio& cliente : clientes)
    for (const VendaRomaneio& venda : cliente.vendas) total += venda.total + venda.totalForaDaLista;
  return total;
}

Centavos Romaneio::totalPendencias() const {
  Centavos total = 0;
  for (const ClienteRomaneio& cliente : clientes) total += cliente.totalPendencias;
  return total;
}

namespace {

// ---------------------------------------------------------------------------
// The reads. Each statement reads one of the salesperson's tables whole, in
// the order the server keeps it: one request per table, whatever the size of
// the list. What does not belong to the list's entries is left out here.

Quantidade QuantidadeDe(db::Query& q, const char* coluna) {
  const db::Field campo = q.field(QString::fromLatin1(coluna));
  if (campo.isNull()) return Quantidade::Nula();
  // The narrowing to float is needed: the constructor finds the short decimal only from the
  // single-precision value, and the widened double would bring the extra digits with it.
  return Quantidade(float(campo.asDouble()));
}

struct Lancamento {
  std::optional<qint64> numeroCli;
  qint64 numeroVenda = 0;
  QString formaPagto, contato, observacoes;
};

// The entries the clients list shows, in its order: the same table read the
// same way, the released ones left out.
QList<Lancamento> LancamentosAServir(const Bancos& bancos, const EstadoTrabalho& estado) {
  db::Query q(bancos.lista.conexao);
  prepareStatement(
      q,
      {"SELECT l.numerocli, l.numerovenda, l.liberado, l.formapagto, l.contato,", "l.observacoes",
       "FROM " + TabelaDoVendedor(kListaLancamentos, estado.codVendedor) + " l", "WHERE",
       "l.datasaida = :Par0"},
      {estado.dataSaida});
  q.open();
  QList<Lancamento> lancamentos;
  for (q.first(); !q.eof(); q.next()) {
    if (q.field("liberado").asText() == "S") continue;
    Lancamento l;
    if (!q.field("numerocli").isNull()) l.numeroCli = q.field("numerocli").asInt64();
    l.numeroVenda = q.field("numerovenda").asInt64();
    l.formaPagto = Texto(q, "formapagto");
    l.contato = Texto(q, "contato");
    l.observacoes = Texto(q, "observacoes");
    lancamentos.append(l);
  }
  return lancamentos;
}

QString Telefone(const QString& ddd, const QString& fone, const QString& ramal) {
  // Without a phone number the area code and extension are dropped too. With "11", "1234" and "5"
  // the result is "(11) 1234 ramal 5".
  if (fone.isEmpty()) return QString();
  QString texto = ddd.isEmpty() ? fone : "(" + ddd + ") " + fone;
  if (!ramal.isEmpty()) texto += " ramal " + ramal;
  return texto;
}

// The client's data as the clients list finds it: the first row the table
// holds for the client.
void LerDadosClientes(const Bancos& bancos, const EstadoTrabalho& estado,
                      QHash<qint64, ClienteRomaneio*>& porNumero) {
  db::Query q(bancos.lista.conexao);
  prepareStatement(
      q, {"SELECT numerocli, nome, endereco, numero, complemento, bairro, cidade, uf,",
          "ddd1, fone1, ramal1", "FROM " + TabelaDoVendedor(kCadClientesEnt, estado.codVendedor)});
  q.open();
  QSet<qint64> lidos;
  for (q.first(); !q.eof(); q.next()) {
    if (q.field("numerocli").isNull()) continue;
    const qint64 numero = q.field("numerocli").asInt64();
    ClienteRomaneio* cliente = porNumero.value(numero);
    if (cliente == nullptr || lidos.contains(numero)) continue;
    lidos.insert(numero);
    cliente->semDados = false;
    cliente->texto = q.field("numerocli").asText() + " - " + Texto(q, "nome");
    cliente->endereco = Texto(q, "endereco");
    cliente->numeroEndereco = Texto(q, "numero");
    cliente->complemento = Texto(q, "complemento");
    cliente->bairro = Texto(q, "bairro");
    cliente->cidade = Texto(q, "cidade");
    cliente->uf = Texto(q, "uf");
    cliente->telefone = Telefone(Texto(q, "ddd1"), Texto(q, "fone1"), Texto(q, "ramal1"));
  }
}

// Every item of every listed sale, as the products view lists a sale's.
void LerItens(const Bancos& bancos, const EstadoTrabalho& estado,
              QHash<qint64, VendaRomaneio*>& porVenda) {
  db::Query q(bancos.lista.conexao);
  prepareStatement(q,
                   {"SELECT numerovenda, numerolanc, codgrupo, codproduto, descricao, quantidade, "
                    "valorunititem, valortotalitem",
                    "FROM " + TabelaDoVendedor(kListaItens, estado.codVendedor)});
  q.open();
  for (q.first(); !q.eof(); q.next()) {
    VendaRomaneio* venda = porVenda.value(q.field("numerovenda").asInt64());
    if (venda == nullptr) continue;
    ItemRomaneio item;
    item.numeroLanc = q.field("numerolanc").asInt64();
    item.grupo = Texto(q, "codgrupo");
    item.codigo = Texto(q, "codproduto");
    item.descricao = Texto(q, "descricao");
    item.quantidade = QuantidadeDe(q, "quantidade");
    item.unitario = CentavosDe(q.field("valorunititem").asDouble());
    item.valor = CentavosDe(q.field("valortotalitem").asDouble());
    venda->total += item.valor;
    venda->itens.append(item);
  }
}

void LerComodatos(const Bancos& bancos, const EstadoTrabalho& estado,
                  QHash<qint64, ClienteRomaneio*>& porNumero) {
  db::Query q(bancos.lista.conexao);
  prepareStatement(q, {"SELECT numerocli, produto, marca, quantidade",
                       "FROM " + TabelaDoVendedor(kCadClientesComod, estado.codVendedor)});
  q.open();
  for (q.first(); !q.eof(); q.next()) {
    if (q.field("numerocli").isNull()) continue;
    ClienteRomaneio* cliente = porNumero.value(q.field("numerocli").asInt64());
    if (cliente == nullptr) continue;
    cliente->comodatos.append(
        {Texto(q, "produto"), Texto(q, "marca"), QuantidadeDe(q, "quantidade")});
  }
}

// The client's details go on every entry of its sales alike: the first
// entry that has any gives them.
void DetalhesDoLancamento(ClienteRomaneio& cliente, const Lancamento& l) {
  const bool temDetalhes =
      !cliente.formaPagto.isEmpty() || !cliente.contato.isEmpty() || !cliente.observacoes.isEmpty();
  if (temDetalhes || (l.formaPagto.isEmpty() && l.contato.isEmpty() && l.observacoes.isEmpty()))
    return;
  cliente.formaPagto = l.formaPagto;
  cliente.contato = l.contato;
  cliente.observacoes = l.observacoes;
}

// A client's entries go together, where its first entry is on the list.
QList<ClienteRomaneio> ClientesDosLancamentos(const QList<Lancamento>& lancamentos) {
  QList<ClienteRomaneio> clientes;
  QHash<qint64, qsizetype> posicao;
  for (const Lancamento& l : lancamentos) {
    VendaRomaneio venda;
    venda.numeroVenda = l.numeroVenda;
    if (l.numeroCli && posicao.contains(*l.numeroCli)) {
      ClienteRomaneio& cliente = clientes[posicao.value(*l.numeroCli)];
      cliente.vendas.append(venda);
      DetalhesDoLancamento(cliente, l);
      continue;
    }
    ClienteRomaneio cliente;
    cliente.texto = QStringLiteral(" - ");
    cliente.numero = l.numeroCli;
    cliente.semDados = true;
    cliente.vendas.append(venda);
    DetalhesDoLancamento(cliente, l);
    if (l.numeroCli) posicao.insert(*l.numeroCli, clientes.size());
    clientes.append(cliente);
  }
  return clientes;
}

// "Produtos para carregar": every product of the sheet's sales added up, the
// lines the drivers' list leaves out apart from the list's own, so that the
// loader sees which they are.
void SomarProdutos(Romaneio& romaneio) {
  QHash<QString, qsizetype> posicao;
  auto somar = [&](const ItemRomaneio& item, bool foraDaLista) {
    const QString chave = item.grupo + QChar(0) + item.codigo + QChar(0) + item.descricao +
                          QChar(0) + QChar(foraDaLista ? '1' : '0');
    if (!posicao.contains(chave)) {
      posicao.insert(chave, romaneio.produtos.size());
      romaneio.produtos.append({item.codigo, item.descricao, Quantidade(), foraDaLista});
    }
    romaneio.produtos[posicao.value(chave)].total += item.quantidade;
    romaneio.totalUnidades += item.quantidade;
  };
  for (const ClienteRomaneio& cliente : romaneio.clientes)
    for (const VendaRomaneio& venda : cliente.vendas)
      for (const ItemRomaneio& item : venda.itens) somar(item, false);
  for (const ClienteRomaneio& cliente : romaneio.clientes)
    for (const VendaRomaneio& venda : cliente.vendas)
      for (const ItemRomaneio& item : venda.itensForaDaLista) somar(item, true);
  QCollator ordem{QLocale()};
  ordem.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(romaneio.produtos.begin(), romaneio.produtos.end(),
                   [&ordem](const ProdutoParaCarregar& a, const ProdutoParaCarregar& b) {
                     const int porDescricao = ordem.compare(a.descricao, b.descricao);
                     if (porDescricao != 0) return porDescricao < 0;
                     if (a.codigo != b.codigo) return a.codigo < b.codigo;
                     return a.foraDaLista < b.foraDaLista;
                   });
}

Romaneio LerRomaneio(const Bancos& bancos, const EstadoTrabalho& estado) {
  Romaneio romaneio;
  // One snapshot of the four tables, and no transaction per statement.
  db::Transaction leitura(bancos.lista.conexao);
  romaneio.clientes = ClientesDosLancamentos(LancamentosAServir(bancos, estado));

  QHash<qint64, ClienteRomaneio*> porNumero;
  QHash<qint64, VendaRomaneio*> porVenda;
  for (ClienteRomaneio& cliente : romaneio.clientes) {
    if (cliente.numero) porNumero.insert(*cliente.numero, &cliente);
    for (VendaRomaneio& venda : cliente.vendas) porVenda.insert(venda.numeroVenda, &venda);
  }
  LerDadosClientes(bancos, estado, porNumero);
  LerItens(bancos, estado, porVenda);
  LerComodatos(bancos, estado, porNumero);
  leitura.commit();
  return romaneio;
}

}  // namespace

Romaneio MontarRomaneio(const Bancos& bancos, const EstadoTrabalho& estado,
                        const QString& nomeVendedor) {
  // Another desk's preparation or rebuild of this salesperson's list deletes
  // and writes its rows again: the sheet waits for it, or tells the operator.
  action_log::state(estado.codVendedor, estado.dataSaida);
  action_log::step("trava do vendedor");
  SalespersonLock trava(estado.codVendedor, bancos.lista);
  action_log::step("leitura da lista");
  Romaneio romaneio;
  {
    // The sheet and what it adds read one snapshot of the list.
    db::Transaction leitura(bancos.lista.conexao);
    romaneio = LerRomaneio(bancos, estado);
    action_log::step("detalhes do romaneio");
    CompletarRomaneio(bancos, estado, romaneio);
    leitura.commit();
  }
  SomarProdutos(romaneio);
  trava.release();
  romaneio.codVendedor = estado.codVendedor;
  romaneio.nomeVendedor = nomeVendedor;
  romaneio.dataSaida = estado.dataSaida;
  const platform::Clock& relogio = *platform::services().clock;
  romaneio.emitidoEm = QDateTime(relogio.today(), relogio.timeOfDay());
  return romaneio;
}
