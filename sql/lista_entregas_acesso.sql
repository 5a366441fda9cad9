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
-- columns, which the desk adds on first use: that needs the right to alter
-- tables (Firebird grants it only for every table at once). A desk ends the
-- attachments of a holder that has gone silent through MON$ATTACHMENTS,
-- which every account may do for its own attachments; the desks share this
-- one, so no right is needed for that.
GRANT SELECT, INSERT, UPDATE ON TravaVendedor TO USER EXPEDICAO;
GRANT ALTER ANY TABLE TO USER EXPEDICAO;

COMMIT;
