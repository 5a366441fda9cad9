/*
  The rights of the dispatch desk's account EXPEDICAO in the company's sales
  database: exactly what the program reads and writes there. It creates,
  alters and drops nothing in this database. Run by SYSDBA (or the database's
  owner) once the account exists on the server:

    isql-fb -ch UTF8 -i vendas_acesso.sql servidor:/caminho/DADOS.FDB
*/

/* Salespeople, sales and their items, product settings, clients with their
   delivery data, details and loaned equipment. */
GRANT SELECT ON CadVendedoresNuviTerra TO USER EXPEDICAO;
GRANT SELECT ON Vendas TO USER EXPEDICAO;
GRANT SELECT ON VendasItens TO USER EXPEDICAO;
GRANT SELECT ON CadProdutosSomaEnt TO USER EXPEDICAO;
GRANT SELECT ON CadClientes TO USER EXPEDICAO;
GRANT SELECT ON CadClientesEnt TO USER EXPEDICAO;
GRANT SELECT ON CadClientesDetNuviTerra TO USER EXPEDICAO;
GRANT SELECT ON CadClientesComodNuviTerra TO USER EXPEDICAO;

/* A sale's salesperson is read, and changed when a sale is handed over. */
GRANT SELECT, UPDATE ON VendasVendedor TO USER EXPEDICAO;

/* The open invoices of a client; the procedure reads the receivables. */
GRANT EXECUTE ON PROCEDURE SP_TITULOS_PENDENTES_CLIENTE TO USER EXPEDICAO;
GRANT SELECT ON ContasReceber TO PROCEDURE SP_TITULOS_PENDENTES_CLIENTE;

/* The queue of sales whose invoices were published; its trigger numbers the
   row from the queue's generator on behalf of the inserting account. */
GRANT INSERT ON GerarPDPend TO USER EXPEDICAO;
GRANT USAGE ON SEQUENCE GEN_GerarPDPend_ID TO USER EXPEDICAO;

COMMIT;
