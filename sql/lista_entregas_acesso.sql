-- The rights of the dispatch desk's account EXPEDICAO in the delivery-list
-- database. Run by SYSDBA (or the database's owner) after lista_entregas.sql,
-- once the account exists on the server:
--
--   isql-fb -ch UTF8 -i lista_entregas_acesso.sql servidor:ListaEntregas.FDB
--
-- The desk creates each salesperson's five tables itself, with their
-- indices, generators and triggers, and so owns them: it may alter, empty and
-- drop them. It needs only the right to create tables and generators.
GRANT CREATE TABLE TO USER EXPEDICAO;
GRANT CREATE SEQUENCE TO USER EXPEDICAO;

-- The shared status table: every list preparation deletes, reads, inserts
-- and closes its salesperson's row.
GRANT SELECT, INSERT, UPDATE, DELETE ON StatusLista TO USER EXPEDICAO;
-- The trigger that numbers an inserted row draws from this generator on
-- behalf of the inserting account.
GRANT USAGE ON SEQUENCE gen_StatusLista_id TO USER EXPEDICAO;

-- One desk at a time per salesperson: the desk adds the salesperson's row of
-- the lock table, names itself in it while it works and records the weekly
-- rebuild. A database of an earlier version lacks the lock table, some of
-- its columns, or the commit check that keeps a desk that was taken over
-- from writing: they are made here, so that running this script again is
-- the upgrade and the account needs no right to alter what it does not own.
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE coluna VARCHAR(31);
  DECLARE tipo VARCHAR(31);
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TRAVAVENDEDOR')) THEN
    EXECUTE STATEMENT 'CREATE TABLE TravaVendedor (IDVENDEDOR INTEGER NOT NULL PRIMARY KEY, RECRIADAEM DATE)';
  FOR SELECT c, t FROM (
        SELECT 'DONO' c, 'VARCHAR(38)' t FROM RDB$DATABASE
        UNION ALL SELECT 'ANEXO', 'BIGINT' FROM RDB$DATABASE
        UNION ALL SELECT 'ANEXOBATIDA', 'BIGINT' FROM RDB$DATABASE
        UNION ALL SELECT 'MESA', 'VARCHAR(255)' FROM RDB$DATABASE
        UNION ALL SELECT 'PROCESSO', 'INTEGER' FROM RDB$DATABASE
        UNION ALL SELECT 'DESDE', 'TIMESTAMP' FROM RDB$DATABASE
        UNION ALL SELECT 'VIVOEM', 'TIMESTAMP' FROM RDB$DATABASE
        UNION ALL SELECT 'BATIDAS', 'BIGINT' FROM RDB$DATABASE)
      INTO :coluna, :tipo DO
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                    WHERE RDB$RELATION_NAME = 'TRAVAVENDEDOR'
                      AND RDB$FIELD_NAME = :coluna)) THEN
      EXECUTE STATEMENT 'ALTER TABLE TravaVendedor ADD ' || coluna || ' ' || tipo;
  IF (NOT EXISTS (SELECT 1 FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = 'TRAVAPERDIDA')) THEN
    EXECUTE STATEMENT 'CREATE EXCEPTION TravaPerdida ''Outra mesa tomou este vendedor enquanto esta mesa estava sem ligação; nada desta etapa foi gravado. Escolha o vendedor de novo.''';
END^
SET TERM ; ^
COMMIT;

-- Whatever a desk's attachment commits, it commits only while the lock row
-- still names the holder token the attachment works under (its context
-- variable EXPEDICAO_TRAVA): a desk that was cut off and taken over writes
-- nothing more. Other programs' attachments name no token.
SET TERM ^ ;
CREATE OR ALTER TRIGGER TravaVendedor_Commit
ACTIVE ON TRANSACTION COMMIT POSITION 0
AS
  DECLARE dono VARCHAR(38);
BEGIN
  dono = RDB$GET_CONTEXT('USER_SESSION', 'EXPEDICAO_TRAVA');
  IF (dono IS NOT NULL AND NOT EXISTS (SELECT 1 FROM TravaVendedor WHERE DONO = :dono)) THEN
    EXCEPTION TravaPerdida;
END^
SET TERM ; ^
COMMIT;
GRANT SELECT, INSERT, UPDATE ON TravaVendedor TO USER EXPEDICAO;
GRANT USAGE ON EXCEPTION TravaPerdida TO USER EXPEDICAO;

-- A desk ends the attachments of a holder that has gone silent, and those it
-- lost itself, by deleting their rows of MON$ATTACHMENTS. Firebird lets a
-- plain account see only its own attachments, and end them only with this
-- right; the desks share the account, so each may end the others' and no
-- other account's.
GRANT DELETE ON MON$ATTACHMENTS TO USER EXPEDICAO;

COMMIT;
