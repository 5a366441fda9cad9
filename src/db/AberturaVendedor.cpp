#include "db/ModuloListaEntregas.h"

#include "firebird_access/query.h"

// The first request of a selection: the old status rows deleted and
// everything the schema checks ask read, in one request to a server that may
// be far away; what it read answers those checks until the schema changes.

namespace {

// `valores` as the block's parameters `prefixo`0, `prefixo`1, ... (declared
// with the `tipo` given), their values appended to `parametros`.
QString parametrosDoBloco(const QString& prefixo, const QStringList& valores, const QString& tipo,
                          QVariantList& parametros, QStringList& lista) {
  QStringList nomes;
  for (qsizetype i = 0; i < valores.size(); ++i) {
    const QString nome = prefixo + QString::number(i);
    lista << nome + " " + tipo + " = :Par" + QString::number(parametros.size());
    parametros << valores[i];
    nomes << ":" + nome;
  }
  return nomes.join(", ");
}

}  // namespace

const ModuloListaEntregas::EsquemaLido* ModuloListaEntregas::esquemaDoVendedor(
    qint64 vendedor) const {
  if (!esquemaLido_ || esquemaLido_->vendedor != vendedor) return nullptr;
  return &*esquemaLido_;
}

// One request, so that a far server costs one round trip for what took a
// statement per check. The names are the program's own (the code is an
// integer), passed as parameters so that the statement names no salesperson
// table and stays prepared from one selection to the next.
std::optional<QTime> ModuloListaEntregas::AbrirVendedor(qint64 vendedor, const QDateTime& dataSaida,
                                                        const QTime& horaInicio, bool abrirStatus) {
  db::Query consulta(conexao);
  esquemaLido_.reset();
  QStringList tabelas, geradores, gatilhos;
  for (const TabelaVendedor& tabela : tabelasVendedor()) {
    const QString nome = TabelaDoVendedor(tabela.base, vendedor);
    tabelas << nome.toUpper();
    geradores << nomeDoGerador(nome).toUpper();
    gatilhos << nomeDoGatilho(nome).toUpper();
  }
  QVariantList valores = {vendedor, dataSaida, horaInicio, abrirStatus ? 1 : 0};
  QStringList declaracoes = {"vendedor INTEGER = :Par0", "saida DATE = :Par1", "hora TIME = :Par2",
                             "abrir SMALLINT = :Par3"};
  const QString nomeTipo = QStringLiteral("VARCHAR(63)");
  const QString t = parametrosDoBloco("t", tabelas, nomeTipo, valores, declaracoes);
  const QString g = parametrosDoBloco("g", geradores, nomeTipo, valores, declaracoes);
  const QString b = parametrosDoBloco("b", gatilhos, nomeTipo, valores, declaracoes);
  // The columns of the tables some of whose columns are added later: the
  // name as written first, then as unquoted names are stored.
  QStringList leituraDasColunas;
  const QList<const TabelaVendedor*> comAcrescimos = tabelasComAcrescimos();
  for (qsizetype i = 0; i < comAcrescimos.size(); ++i) {
    const QString a = "a" + QString::number(i);
    declaracoes << a + " VARCHAR(63) = :Par" + QString::number(valores.size());
    valores << TabelaDoVendedor(comAcrescimos[i]->base, vendedor);
    QStringList acrescidas;
    for (const ColunaLista& c : comAcrescimos[i]->colunas) {
      if (c.acrescida()) acrescidas << "'" + c.nome.toUpper() + "'";
    }
    leituraDasColunas
        << "  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :" + a +
               ")) THEN " + a + " = UPPER(" + a + ");"
        << "  largura = " + QString::number(i) + ";"
        << "  FOR SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = "
           ":" +
               a + " ORDER BY RDB$FIELD_POSITION INTO :nome DO"
        << "  BEGIN"
        << "    IF (UPPER(nome) IN (" + acrescidas.join(", ") + ")) THEN campos = campos + 1;"
        << "    SUSPEND;"
        << "  END";
  }
  // The tables the list generation copies texts into.
  QStringList copiadas, copiadasNoBloco;
  for (qsizetype i = 0; i < tabelasVendedor().size(); ++i) {
    if (!tabelasVendedor()[i].recebeCopia) continue;
    copiadas << TabelaDoVendedor(tabelasVendedor()[i].base, vendedor);
    copiadasNoBloco << ":t" + QString::number(i);
  }
  const QString todas = QString::number(tabelasVendedor().size());
  const QString tabelasDoVendedor =
      "FROM RDB$RELATIONS WHERE RDB$VIEW_BLR IS NULL AND UPPER(TRIM(RDB$RELATION_NAME)) IN (" + t +
      ")";
  QStringList linhas = {
      "EXECUTE BLOCK (" + declaracoes.join(", ") + ")",
      "RETURNS (tipo CHAR(1), nome VARCHAR(130), largura INTEGER, inicio TIME)", "AS",
      "DECLARE campos INTEGER = 0;", "DECLARE outra INTEGER = -1;", "BEGIN",
      "  DELETE FROM StatusLista WHERE IdVendedor = :vendedor AND DataSaida = :saida;",
      // Tables in any letter case, as the table list compares them; views
      // are no tables.
      "  tipo = 'T';",
      "  FOR SELECT UPPER(TRIM(RDB$RELATION_NAME)) " + tabelasDoVendedor +
          " INTO :nome DO SUSPEND;",
      "  tipo = 'G';",
      "  FOR SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME IN (" +
          g + ") INTO :nome DO SUSPEND;",
      "  tipo = 'B';",
      "  FOR SELECT UPPER(TRIM(RDB$RELATION_NAME)) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME IN (" +
          b + ") INTO :nome DO SUSPEND;",
      "  tipo = 'C';"};
  linhas << leituraDasColunas;
  linhas << QStringList{
      "  tipo = 'W';",
      "  FOR SELECT TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME), "
      "F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON "
      "F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE F.RDB$FIELD_TYPE IN (14, 37) AND "
      "RF.RDB$RELATION_NAME IN (" +
          copiadasNoBloco.join(", ") + ") INTO :nome, :largura DO SUSPEND;",
      "  nome = NULL;",
      // The entries' table by the name the statements give it (unquoted);
      // when it is not there the question is left to the check itself.
      "  IF (EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :t0)) THEN", "  BEGIN",
      "    EXECUTE STATEMENT ('SELECT COUNT(*) FROM (SELECT FIRST 1 1 AS X FROM \"' || "
      "REPLACE(:t0, '\"', '\"\"') || '\" WHERE datasaida <> ?)') (:saida) INTO :outra;",
      "    tipo = 'O';", "    largura = outra;", "    SUSPEND;", "  END",
      // Nothing of the schema to do: the steps between the deletion and the
      // new row have nothing to run, and the row is opened at once.
      "  IF (abrir = 1 AND outra = 0 AND campos = " +
          QString::number(quantidadeDeColunasAcrescidas()),
      "      AND (SELECT COUNT(DISTINCT UPPER(TRIM(RDB$RELATION_NAME))) " + tabelasDoVendedor +
          ") = " + todas,
      "      AND (SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME IN (" + g +
          ")) = " + todas,
      "      AND (SELECT COUNT(DISTINCT UPPER(TRIM(RDB$RELATION_NAME))) FROM RDB$TRIGGERS WHERE "
      "RDB$TRIGGER_NAME IN (" +
          b + ") AND UPPER(TRIM(RDB$RELATION_NAME)) IN (" + t + ")) = " + todas + ") THEN",
      "  BEGIN", "    INSERT INTO StatusLista (IdVendedor, DataSaida, HoraInicio, ListaFinalizada)",
      "    VALUES (:vendedor, :saida, :hora, 'N') RETURNING HoraInicio INTO :inicio;",
      "    tipo = 'S';", "    largura = NULL;", "    SUSPEND;", "  END", "END"};
  consulta.setSql(linhas);
  for (int i = 0; i < valores.size(); ++i) consulta.param(i).setValue(valores[i]);
  consulta.param(2).setTime(horaInicio);
  consulta.open();

  EsquemaLido lido;
  lido.vendedor = vendedor;
  QHash<QString, int> larguras;
  std::optional<QTime> inicio;
  for (; !consulta.eof(); consulta.next()) {
    const QString tipo = consulta.field(0).asText();
    const QString nome = consulta.field(1).asText();
    AnotarObjeto(lido.objetos, tipo, nome, vendedor);
    if (tipo == "C") lido.colunas[comAcrescimos[consulta.field(2).asInt()]->base] << nome;
    if (tipo == "W") larguras.insert(nome, consulta.field(2).asInt());
    if (tipo == "O") lido.outraData = consulta.field(2).asInt() > 0;
    if (tipo == "S") inicio = consulta.field(3).asTime();
  }
  consulta.close();
  conexao.rememberTextColumnWidths(copiadas, larguras);
  esquemaLido_ = std::move(lido);
  return inicio;
}

bool ModuloListaEntregas::HaListaDeOutraData(qint64 vendedor, const QDateTime& dataSaida) {
  if (const EsquemaLido* lido = esquemaDoVendedor(vendedor); lido && lido->outraData)
    return *lido->outraData;
  db::Query q(conexao);
  q.setSql({"SELECT *", "FROM " + TabelaDoVendedor(kListaLancamentos, vendedor), "WHERE",
            "datasaida <> :Par0"});
  q.param(0).setDateTime(dataSaida);
  q.open();
  const bool outra = !q.eof();
  q.close();
  return outra;
}
