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
-- rebuild. A lock table made by an earlier version lacks the holder's
-- columns: they are added here, so that running this script again is the
-- upgrade and the account needs no right to alter tables it does not own.
-- A desk ends the attachments of a holder that has gone silent through
-- MON$ATTACHMENTS, which every account may do for its own attachments; the
-- desks share this one, so no right is needed for that.
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE coluna VARCHAR(31);
  DECLARE tipo VARCHAR(31);
BEGIN
  FOR SELECT c, t FROM (
        SELECT 'DONO' c, 'VARCHAR(38)' t FROM RDB$DATABASE
        UNION ALL SELECT 'ANEXO', 'BIGINT' FROM RDB$DATABASE
        UNION ALL SELECT 'ANEXOBATIDA', 'BIGINT' FROM RDB$DATABASE
        UNION ALL SELECT 'MESA', 'VARCHAR(255)' FROM RDB$DATABASE
        UNION ALL SELECT 'PROCESSO', 'INTEGER' FROM RDB$DATABASE
        UNION ALL SELECT 'DESDE', 'TIMESTAMP' FROM RDB$DATABASE
        UNION ALL SELECT 'VIVOEM', 'TIMESTAMP' FROM RDB$DATABASE)
      INTO :coluna, :tipo DO
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                    WHERE RDB$RELATION_NAME = 'TRAVAVENDEDOR'
                      AND RDB$FIELD_NAME = :coluna)) THEN
      EXECUTE STATEMENT 'ALTER TABLE TravaVendedor ADD ' || coluna || ' ' || tipo;
END^
SET TERM ; ^
COMMIT;
GRANT SELECT, INSERT, UPDATE ON TravaVendedor TO USER EXPEDICAO;

COMMIT;
