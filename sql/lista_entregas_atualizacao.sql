-- A delivery-list database made before this program: the shared StatusLista
-- and each salesperson's five tables (ListaLancamentos<N>, ListaItens<N>,
-- CadClientesEnt<N>, CadClientesComod<N>, PendenciasCli<N>, with their
-- generators gen_<table>_id, triggers <table>_BI and indexes), created by
-- another account, which the drivers' programs read. Run by SYSDBA (or the
-- database's owner), followed by lista_entregas_acesso.sql in the same run:
--
--   INPUT lista_entregas_atualizacao.sql;
--   INPUT lista_entregas_acesso.sql;
--
-- It keeps every row and drops nothing. Safe to run again, and on a database
-- made by lista_entregas.sql, where it finds nothing to do.
--
-- What lista_entregas.sql makes and an old database may lack is made here:
-- StatusLista itself, the index of its salesperson and date, and its
-- numbering (the generator starts past the rows already there; the trigger
-- only when no trigger of the table already numbers it from a generator).
--
-- The desks' account owns only what it creates. Firebird 3 lets only an
-- object's owner alter or drop it, and has no right to alter or drop one
-- given object: on tables of another owner the account needs the rights to
-- alter and drop any table and any generator of the database (adding the
-- columns of a new version, making a table's trigger again, the Wednesday
-- rebuild that drops the tables and their indexes, the clean-up that drops
-- the generators of the tables gone). They are given only while such
-- objects are there; the first rebuild of each salesperson replaces them
-- with tables the account owns, and a run that finds none left takes these
-- rights back. The tables and generators themselves are granted each one:
-- the list is read, written and emptied, and its triggers draw their IDs.
--
-- Each row printed (NOTE) tells something found that was left as it was.

-- StatusLista, its index and its generator, when missing.
SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'STATUSLISTA')) THEN
    EXECUTE STATEMENT 'CREATE TABLE StatusLista
      (ID               INTEGER NOT NULL PRIMARY KEY
      ,IDVENDEDOR       INTEGER
      ,DATASAIDA        DATE
      ,HORAINICIO       TIME
      ,HORAFIM          TIME
      ,LISTAFINALIZADA  CHAR(1)
      ,ENTREGACONCLUIDA CHAR(1)
      )';
  IF (NOT EXISTS (SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_STATUSLISTA_ID')) THEN
    EXECUTE STATEMENT 'CREATE GENERATOR gen_StatusLista_id';
END^
SET TERM ; ^
COMMIT;

SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'STATUSLISTA_IDX1')) THEN
    EXECUTE STATEMENT 'CREATE INDEX StatusLista_IDX1 ON StatusLista (IDVENDEDOR, DATASAIDA)';
END^
SET TERM ; ^
COMMIT;

-- The numbering. A generator made here for rows already numbered starts past
-- them, or the next list would take an ID that is there.
SET TERM ^ ;
EXECUTE BLOCK RETURNS (NOTE VARCHAR(200)) AS
  DECLARE conta VARCHAR(80) = 'USER EXPEDICAO';
  DECLARE gatilho VARCHAR(63);
  DECLARE gerador VARCHAR(63);
  DECLARE maior BIGINT;
  DECLARE atual BIGINT;
BEGIN
  FOR SELECT DISTINCT TRIM(t.RDB$TRIGGER_NAME), TRIM(d.RDB$DEPENDED_ON_NAME)
        FROM RDB$TRIGGERS t
        JOIN RDB$DEPENDENCIES d ON d.RDB$DEPENDENT_NAME = t.RDB$TRIGGER_NAME
         AND d.RDB$DEPENDENT_TYPE = 2 AND d.RDB$DEPENDED_ON_TYPE = 14
       WHERE t.RDB$RELATION_NAME = 'STATUSLISTA' AND t.RDB$TRIGGER_NAME <> 'STATUSLISTA_BI'
        INTO :gatilho, :gerador DO
  BEGIN
    -- The desk's status rows are numbered by that trigger then.
    EXECUTE STATEMENT 'GRANT USAGE ON SEQUENCE "' || gerador || '" TO ' || conta;
    NOTE = 'StatusLista is numbered by its trigger ' || gatilho || ' from ' || gerador
           || ': left as it is';
    SUSPEND;
  END
  IF (NOTE IS NULL AND NOT EXISTS (SELECT 1 FROM RDB$TRIGGERS
                                   WHERE RDB$TRIGGER_NAME = 'STATUSLISTA_BI')) THEN
  BEGIN
    EXECUTE STATEMENT 'SELECT COALESCE(MAX(ID), 0) FROM StatusLista' INTO :maior;
    EXECUTE STATEMENT 'SELECT GEN_ID(gen_StatusLista_id, 0) FROM RDB$DATABASE' INTO :atual;
    IF (maior > atual) THEN
      EXECUTE STATEMENT 'SELECT GEN_ID(gen_StatusLista_id, ' || (maior - atual)
                        || ') FROM RDB$DATABASE' INTO :atual;
    -- The generator must stay named in this trigger's source: the weekly
    -- clean-up drops every generator that no trigger names.
    EXECUTE STATEMENT 'CREATE TRIGGER StatusLista_BI FOR StatusLista
      ACTIVE BEFORE INSERT POSITION 0
      as
      begin
        if (new.id is null) then
          new.id = gen_id(gen_StatusLista_id,1);
      end';
  END
END^
SET TERM ; ^
COMMIT;

-- The salesperson tables and generators of another owner, and the rights to
-- alter and drop them while there are any.
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE conta VARCHAR(80) = 'USER EXPEDICAO';
  DECLARE dono VARCHAR(63);
  DECLARE nome VARCHAR(63);
  DECLARE alheios INTEGER = 0;
  DECLARE direito VARCHAR(40);
  DECLARE letra CHAR(1);
  DECLARE catalogo VARCHAR(20);
BEGIN
  dono = TRIM(SUBSTRING(conta FROM 6));
  FOR SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS
       WHERE RDB$VIEW_BLR IS NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0
         AND TRIM(RDB$OWNER_NAME) <> :dono
         AND TRIM(RDB$RELATION_NAME) SIMILAR TO
             '(LISTALANCAMENTOS|LISTAITENS|CADCLIENTESENT|CADCLIENTESCOMOD|PENDENCIASCLI)[0-9]+'
        INTO :nome DO
  BEGIN
    EXECUTE STATEMENT 'GRANT SELECT, INSERT, UPDATE, DELETE ON "' || nome || '" TO ' || conta;
    alheios = alheios + 1;
  END
  -- Those of tables already gone too: the clean-up drops them.
  FOR SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS
       WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND TRIM(RDB$OWNER_NAME) <> :dono
         AND TRIM(RDB$GENERATOR_NAME) SIMILAR TO
             'GEN\_(LISTALANCAMENTOS|LISTAITENS|CADCLIENTESENT|CADCLIENTESCOMOD|PENDENCIASCLI)[0-9]+\_ID'
             ESCAPE '\'
        INTO :nome DO
  BEGIN
    EXECUTE STATEMENT 'GRANT USAGE ON SEQUENCE "' || nome || '" TO ' || conta;
    alheios = alheios + 1;
  END
  FOR SELECT d, l, c FROM (
        SELECT 'ALTER ANY TABLE' d, 'L' l, 'SQL$TABLES' c FROM RDB$DATABASE
        UNION ALL SELECT 'DROP ANY TABLE', 'O', 'SQL$TABLES' FROM RDB$DATABASE
        UNION ALL SELECT 'DROP ANY SEQUENCE', 'O', 'SQL$GENERATORS' FROM RDB$DATABASE)
      INTO :direito, :letra, :catalogo DO
  BEGIN
    IF (alheios > 0) THEN
      EXECUTE STATEMENT 'GRANT ' || TRIM(direito) || ' TO ' || conta;
    ELSE IF (EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES
                     WHERE RDB$USER = :dono AND RDB$PRIVILEGE = :letra
                       AND RDB$RELATION_NAME = TRIM(:catalogo))) THEN
      EXECUTE STATEMENT 'REVOKE ' || TRIM(direito) || ' FROM ' || conta;
  END
END^
SET TERM ; ^
COMMIT;
