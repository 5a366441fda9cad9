-- A new delivery-list database: the status table that every salesperson
-- shares. Each salesperson's own five tables are created by the program the
-- first time that salesperson's list is prepared.
--
-- Run on an empty database (isql-fb -i, or the program's installation); the
-- database should be created with DEFAULT CHARACTER SET WIN1252.

-- One row per salesperson and dispatch date whose list was started.
CREATE TABLE StatusLista
(ID               INTEGER NOT NULL PRIMARY KEY
,IDVENDEDOR       INTEGER
,DATASAIDA        DATE
,HORAINICIO       TIME
,HORAFIM          TIME
,LISTAFINALIZADA  CHAR(1)
,ENTREGACONCLUIDA CHAR(1)
);

-- Every list preparation deletes and inserts the row of one salesperson and
-- date.
CREATE INDEX StatusLista_IDX1 ON StatusLista (IDVENDEDOR, DATASAIDA);

-- One row per salesperson that a desk has worked on. A desk that prepares,
-- completes, swaps or reads that salesperson's list names itself in the row
-- for as long as it works, committed at once, so a second desk waits or is
-- told who holds the salesperson: DONO is the holder's token (empty: free),
-- ANEXO the attachment its work runs on and ANEXOBATIDA the one that beats,
-- MESA and PROCESSO its host and process as the server sees them, DESDE since
-- when it holds the row. Every few seconds while it works the holder adds one
-- to BATIDAS (and writes the time in VIVOEM): a holder whose count has not
-- moved for longer than the longest call a live desk may be in is gone, and
-- the next desk ends those two attachments and takes the row over.
-- RECRIADAEM is the day of the last weekly rebuild of the salesperson's
-- tables.
CREATE TABLE TravaVendedor
(IDVENDEDOR  INTEGER NOT NULL PRIMARY KEY
,RECRIADAEM  DATE
,DONO        VARCHAR(38)
,ANEXO       BIGINT
,ANEXOBATIDA BIGINT
,MESA        VARCHAR(255)
,PROCESSO    INTEGER
,DESDE       TIMESTAMP
,VIVOEM      TIMESTAMP
,BATIDAS     BIGINT
);

-- A desk's attachment names in the context variable EXPEDICAO_TRAVA the
-- holder token it works under. Whatever that attachment commits, it commits
-- only while the lock row still names that token: a desk that was cut off
-- and taken over writes nothing more, whichever statement it was in. Other
-- programs' attachments name no token and are not looked at.
CREATE EXCEPTION TravaPerdida
  'Outra mesa tomou este vendedor enquanto esta mesa estava sem ligação; nada desta etapa foi gravado. Escolha o vendedor de novo.';

-- The program never sets ID. The generator must stay named in this trigger's
-- source: the weekly clean-up drops every generator that no trigger names.
CREATE GENERATOR gen_StatusLista_id;

SET TERM ^ ;

CREATE OR ALTER TRIGGER StatusLista_BI FOR StatusLista
ACTIVE BEFORE INSERT POSITION 0
as
begin
  if (new.id is null) then
    new.id = gen_id(gen_StatusLista_id,1);
end^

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
