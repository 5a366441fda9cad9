/*
  The rights of the dispatch desk's account EXPEDICAO in the company's sales
  database: exactly what the program reads and writes there. It creates,
  alters and drops nothing in this database. Run by SYSDBA (or the database's
  owner) once the account exists on the server:

    isql-fb -ch UTF8 -i vendas_acesso.sql servidor:/caminho/DADOS.FDB

  The sales system owns these objects and may be shaped otherwise than
  vendas.sql: the script grants on what exists and prints one row (SKIPPED)
  for each right it could not give, so that running it never stops half-way
  on a name this database does not have. A row printed means the program
  will fail where it uses that object.

  What the desk does there:
    - reads the salespeople, sales and their items, product settings, clients
      with their delivery data, details and loaned equipment;
    - reads a sale's salesperson and changes it when a sale is handed over
      (VendasVendedor);
    - queues the sales whose invoices were published (GerarPDPend, insert
      only);
    - reads a client's open invoices through SP_TITULOS_PENDENTES_CLIENTE.

  The procedure reads the receivables itself: it is given SELECT on the
  tables it depends on, so the account needs no right on them. The queue's
  key is numbered by the server: a trigger drawing from a generator is given
  USAGE on that generator (the account gets none, so it cannot draw numbers
  of its own); an identity column needs no right of the inserting account.
*/

SET TERM ^ ;

EXECUTE BLOCK RETURNS (SKIPPED VARCHAR(160))
AS
  DECLARE conta VARCHAR(80) = 'USER EXPEDICAO';
  DECLARE objeto VARCHAR(63);
  DECLARE direito VARCHAR(20);
  DECLARE tabela VARCHAR(63);
  DECLARE gatilho VARCHAR(63);
  DECLARE numerada SMALLINT = 0;
BEGIN
  FOR SELECT TRIM(t), TRIM(d) FROM (
        SELECT 'CADVENDEDORESNUVITERRA' t, 'SELECT' d FROM RDB$DATABASE
        UNION ALL SELECT 'VENDAS', 'SELECT' FROM RDB$DATABASE
        UNION ALL SELECT 'VENDASITENS', 'SELECT' FROM RDB$DATABASE
        UNION ALL SELECT 'CADPRODUTOSSOMAENT', 'SELECT' FROM RDB$DATABASE
        UNION ALL SELECT 'CADCLIENTES', 'SELECT' FROM RDB$DATABASE
        UNION ALL SELECT 'CADCLIENTESENT', 'SELECT' FROM RDB$DATABASE
        UNION ALL SELECT 'CADCLIENTESDETNUVITERRA', 'SELECT' FROM RDB$DATABASE
        UNION ALL SELECT 'CADCLIENTESCOMODNUVITERRA', 'SELECT' FROM RDB$DATABASE
        UNION ALL SELECT 'VENDASVENDEDOR', 'SELECT, UPDATE' FROM RDB$DATABASE
        UNION ALL SELECT 'GERARPDPEND', 'INSERT' FROM RDB$DATABASE)
      INTO :objeto, :direito DO
  BEGIN
    IF (EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :objeto)) THEN
      EXECUTE STATEMENT 'GRANT ' || direito || ' ON "' || objeto || '" TO ' || conta;
    ELSE
    BEGIN
      SKIPPED = 'GRANT ' || direito || ' ON ' || objeto || ': no such table or view';
      SUSPEND;
    END
  END

  objeto = 'SP_TITULOS_PENDENTES_CLIENTE';
  IF (EXISTS (SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = :objeto)) THEN
  BEGIN
    EXECUTE STATEMENT 'GRANT EXECUTE ON PROCEDURE "' || objeto || '" TO ' || conta;
    FOR SELECT DISTINCT TRIM(RDB$DEPENDED_ON_NAME) FROM RDB$DEPENDENCIES
         WHERE RDB$DEPENDENT_NAME = :objeto AND RDB$DEPENDENT_TYPE = 5
           AND RDB$DEPENDED_ON_TYPE IN (0, 1)
          INTO :tabela DO
      EXECUTE STATEMENT 'GRANT SELECT ON "' || tabela || '" TO PROCEDURE "' || objeto || '"';
  END
  ELSE
  BEGIN
    SKIPPED = 'GRANT EXECUTE ON PROCEDURE ' || objeto || ': no such procedure';
    SUSPEND;
  END

  -- The generators the queue's triggers draw from, found where the server
  -- records what each trigger uses, whatever they are named.
  FOR SELECT DISTINCT TRIM(d.RDB$DEPENDENT_NAME), TRIM(d.RDB$DEPENDED_ON_NAME)
        FROM RDB$TRIGGERS t
        JOIN RDB$DEPENDENCIES d ON d.RDB$DEPENDENT_NAME = t.RDB$TRIGGER_NAME
       WHERE t.RDB$RELATION_NAME = 'GERARPDPEND'
         AND d.RDB$DEPENDENT_TYPE = 2 AND d.RDB$DEPENDED_ON_TYPE = 14
        INTO :gatilho, :objeto DO
  BEGIN
    EXECUTE STATEMENT 'GRANT USAGE ON SEQUENCE "' || objeto || '" TO TRIGGER "' || gatilho || '"';
    numerada = 1;
  END
  IF (numerada = 0 AND EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'GERARPDPEND')
      AND NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                      WHERE RDB$RELATION_NAME = 'GERARPDPEND'
                        AND RDB$IDENTITY_TYPE IS NOT NULL)) THEN
  BEGIN
    SKIPPED = 'GRANT USAGE for the key of GERARPDPEND: neither an identity column '
              || 'nor a trigger that draws from a generator';
    SUSPEND;
  END
END^

SET TERM ; ^

COMMIT;
