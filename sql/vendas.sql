/*
  The sales system's objects that the dispatch desk reads and writes.

  The sales system owns and fills these objects; the dispatch program never
  creates, alters or drops anything in this database. This script sets up a
  database of that shape for tests and demonstrations. The database itself is
  created by the caller, with WIN1252 as its default character set.

  Loadable with: isql-fb -ch UTF8 -user U -password P -i vendas.sql host/3050:path
*/

/* Salespeople. vendedorbras holds the text "True" or "False". */
CREATE TABLE CadVendedoresNuviTerra (
  CodVendedor      INTEGER NOT NULL,
  Vendedor         VARCHAR(54) NOT NULL,
  VendedorBras     VARCHAR(5) DEFAULT 'False',
  ExibirExpedicao  CHAR(1) DEFAULT 'S',
  CONSTRAINT PK_CadVendedoresNuviTerra PRIMARY KEY (CodVendedor)
);

CREATE INDEX CadVendedoresNuviTerra_Vendedor ON CadVendedoresNuviTerra (Vendedor);

/* Clients. */
CREATE TABLE CadClientes (
  CodCliente  INTEGER NOT NULL,
  Nome        VARCHAR(54) NOT NULL,
  Fantasia    VARCHAR(54),
  CPF_CNPJ    VARCHAR(18),
  DataCadastro DATE,
  CONSTRAINT PK_CadClientes PRIMARY KEY (CodCliente)
);

/* Delivery address and telephones of a client (at most one row). */
CREATE TABLE CadClientesEnt (
  CodCliente   INTEGER NOT NULL,
  UF           CHAR(2),
  CEP          VARCHAR(8),
  Endereco     VARCHAR(54),
  Numero       VARCHAR(8),
  Complemento  VARCHAR(24),
  Bairro       VARCHAR(24),
  Cidade       VARCHAR(24),
  CodMunicipio INTEGER,
  DDD1         VARCHAR(5),
  Fone1        VARCHAR(10),
  DDD2         VARCHAR(5),
  Fone2        VARCHAR(10),
  CONSTRAINT PK_CadClientesEnt PRIMARY KEY (CodCliente)
);

/* Contact, notes and payment method of a client (at most one row). */
CREATE TABLE CadClientesDetNuviTerra (
  CodCliente   INTEGER NOT NULL,
  Contato      VARCHAR(54),
  Observacoes  VARCHAR(1000),
  FormaPagto   VARCHAR(36),
  CONSTRAINT PK_CadClientesDetNuviTerra PRIMARY KEY (CodCliente)
);

/* Equipment on loan at a client, one row per loan. */
CREATE TABLE CadClientesComodNuviTerra (
  CodCliente     INTEGER NOT NULL,
  NumLancamento  INTEGER NOT NULL,
  Quantidade     NUMERIC(15,3),
  Produto        VARCHAR(54),
  Marca          VARCHAR(24),
  Voltagem       VARCHAR(8),
  DataLancamento DATE,
  CONSTRAINT PK_CadClientesComodNuviTerra PRIMARY KEY (CodCliente, NumLancamento)
);

/* Per-product settings; a product without a row here has the defaults. */
CREATE TABLE CadProdutosSomaEnt (
  CodGrupo     VARCHAR(16) NOT NULL,
  CodProduto   VARCHAR(30) NOT NULL,
  ExibirNoApp  CHAR(1),
  SomaEntrega  CHAR(1),
  CONSTRAINT PK_CadProdutosSomaEnt PRIMARY KEY (CodGrupo, CodProduto)
);

/* Sales. */
CREATE TABLE Vendas (
  NumeroVenda  INTEGER NOT NULL,
  NumeroCli    INTEGER NOT NULL,
  Nome         VARCHAR(54),
  DataEmissao  DATE NOT NULL,
  DataSaida    DATE,
  Situacao     VARCHAR(20),
  ValorTotal   NUMERIC(15,2),
  CONSTRAINT PK_Vendas PRIMARY KEY (NumeroVenda)
);

CREATE INDEX Vendas_DataSaida ON Vendas (DataSaida);
CREATE INDEX Vendas_NumeroCli ON Vendas (NumeroCli);

/* The salesperson of a sale, by name. */
CREATE TABLE VendasVendedor (
  IDPK         INTEGER NOT NULL,
  NUMEROVENDA  INTEGER NOT NULL,
  VENDEDOR     CHAR(54),
  CONTATO      CHAR(54),
  CODEMPRESA   INTEGER,
  CONSTRAINT PK_VendasVendedor PRIMARY KEY (IDPK)
);

CREATE INDEX VendasVendedor_NumeroVenda ON VendasVendedor (NUMEROVENDA);

CREATE GENERATOR GEN_VendasVendedor_IDPK;

SET TERM ^ ;

CREATE OR ALTER TRIGGER VendasVendedor_BI FOR VendasVendedor
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.IDPK IS NULL) THEN
    NEW.IDPK = GEN_ID(GEN_VendasVendedor_IDPK, 1);
END^

SET TERM ; ^

/* Sale items; the key's first column serves the lookups by sale. */
CREATE TABLE VendasItens (
  NumeroVenda     INTEGER NOT NULL,
  NumeroLanc      INTEGER NOT NULL,
  Emissao         DATE,
  CodGrupo        VARCHAR(16),
  CodProduto      VARCHAR(30),
  Descricao       VARCHAR(120),
  Quantidade      NUMERIC(15,3),
  ValorUnitItem   NUMERIC(15,2),
  ValorTotalItem  NUMERIC(15,2),
  CONSTRAINT PK_VendasItens PRIMARY KEY (NumeroVenda, NumeroLanc)
);

CREATE INDEX VendasItens_Produto ON VendasItens (CodGrupo, CodProduto);

/* Receivables: one row per invoice of a sale. */
CREATE TABLE ContasReceber (
  IDPK           INTEGER NOT NULL,
  NumeroVenda    INTEGER NOT NULL,
  NumeroCli      INTEGER NOT NULL,
  NumeroFat      VARCHAR(24) NOT NULL,
  Emissao        DATE NOT NULL,
  VencimentoFat  DATE NOT NULL,
  ValorFat       NUMERIC(15,2) NOT NULL,
  ValorPagto     NUMERIC(15,2) DEFAULT 0 NOT NULL,
  Pago           CHAR(1) DEFAULT 'N' NOT NULL,
  Historico      VARCHAR(200),
  CONSTRAINT PK_ContasReceber PRIMARY KEY (IDPK)
);

CREATE INDEX ContasReceber_NumeroCli ON ContasReceber (NumeroCli, Pago);
CREATE INDEX ContasReceber_NumeroVenda ON ContasReceber (NumeroVenda);

CREATE GENERATOR GEN_ContasReceber_IDPK;

/* Sales whose open invoices were published for a salesperson. */
CREATE TABLE GerarPDPend (
  ID           INTEGER NOT NULL,
  NUMEROVENDA  INTEGER,
  IDVENDEDOR   INTEGER,
  CONSTRAINT PK_GerarPDPend PRIMARY KEY (ID)
);

CREATE GENERATOR GEN_GerarPDPend_ID;

SET TERM ^ ;

CREATE OR ALTER TRIGGER ContasReceber_BI FOR ContasReceber
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.IDPK IS NULL) THEN
    NEW.IDPK = GEN_ID(GEN_ContasReceber_IDPK, 1);
END^

CREATE OR ALTER TRIGGER GerarPDPend_BI FOR GerarPDPend
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.ID IS NULL) THEN
    NEW.ID = GEN_ID(GEN_GerarPDPend_ID, 1);
END^

/* The open invoices of a client: those not marked paid. */
CREATE OR ALTER PROCEDURE SP_TITULOS_PENDENTES_CLIENTE (CodCliente INTEGER)
RETURNS (
  NumeroVenda    INTEGER,
  NumeroCli      INTEGER,
  Emissao        DATE,
  NumeroFat      VARCHAR(24),
  VencimentoFat  DATE,
  ValorFat       NUMERIC(15,2),
  ValorPagto     NUMERIC(15,2),
  Pago           CHAR(1),
  Historico      VARCHAR(200)
)
AS
BEGIN
  FOR SELECT r.NumeroVenda, r.NumeroCli, r.Emissao, r.NumeroFat,
             r.VencimentoFat, r.ValorFat, r.ValorPagto, r.Pago, r.Historico
        FROM ContasReceber r
       WHERE r.NumeroCli = :CodCliente
         AND r.Pago <> 'S'
        INTO :NumeroVenda, :NumeroCli, :Emissao, :NumeroFat,
             :VencimentoFat, :ValorFat, :ValorPagto, :Pago, :Historico
  DO
    SUSPEND;
END^

SET TERM ; ^

COMMIT;
