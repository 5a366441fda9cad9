#include "db/salesperson_lock.h"

#include "db/ModuloDados_LEntr.h"
#include "db/lock_heartbeat.h"
#include "firebird_access/error.h"
#include "firebird_access/query.h"
#include "platform/log.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QSysInfo>
#include <QUuid>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// Long enough to wait out another desk's short action (a products read, a
// swap), short enough for the operator to be told at once that the desk is
// busy with a long one.
constexpr qint64 kEsperaMs = 3000;
constexpr std::chrono::milliseconds kIntervaloEspera{200};

// A lock row is changed only by short statements: one that another desk is
// changing at the same moment is looked at again at once.
constexpr int kEsperaBloqueioSegundos = 1;

const QString kTabelaTrava = QStringLiteral("TravaVendedor");

// The holder's columns, added to lock tables made before they existed.
struct Coluna {
  const char* nome;
  const char* tipo;
};
const Coluna kColunasDono[] = {
    {"DONO", "VARCHAR(38)"},  {"ANEXO", "BIGINT"},     {"ANEXOBATIDA", "BIGINT"},
    {"MESA", "VARCHAR(255)"}, {"PROCESSO", "INTEGER"}, {"DESDE", "TIMESTAMP"},
    {"VIVOEM", "TIMESTAMP"},
};

// The lock connection reaches the same database with the same account as the
// module's own; only its lock wait is shorter. The module's connection is
// opened first so that a refused settings file is reported as such, and
// asked its attachment's number, which also finds a link of it that broke
// after the last action, so the action does not fail on it.
void prepararConexao(TMD_LEntr& modulo) {
  modulo.ZConnection1.trackLostAttachments();
  modulo.ZConnection1.connect();
  db::Connection& trava = modulo.ZConnectionTrava;
  if (trava.connected()) return;
  trava.settings() = modulo.ZConnection1.settings();
  trava.settings().parameters << QStringLiteral("lock_timeout=%1").arg(kEsperaBloqueioSegundos);
}

bool tabelaExiste(db::Connection& conexao) {
  return conexao.tableNames().contains(kTabelaTrava, Qt::CaseInsensitive);
}

QStringList colunasQueFaltam(db::Connection& conexao) {
  const QStringList existentes = conexao.columnNames(kTabelaTrava.toUpper());
  QStringList faltam;
  for (const Coluna& coluna : kColunasDono)
    if (!existentes.contains(QLatin1String(coluna.nome), Qt::CaseInsensitive))
      faltam << QLatin1String(coluna.nome);
  return faltam;
}

// Databases made before the lock table existed get it on first use; those
// made before the holder was recorded get its columns. Two desks may try at
// once: the one that loses finds the work done.
void garantirEstrutura(db::Connection& trava) {
  if (!tabelaExiste(trava)) {
    try {
      QStringList linhas = {"CREATE TABLE TravaVendedor",
                            "(IDVENDEDOR INTEGER NOT NULL PRIMARY KEY", ",RECRIADAEM DATE"};
      for (const Coluna& coluna : kColunasDono)
        linhas << QStringLiteral(",%1 %2").arg(QLatin1String(coluna.nome),
                                               QLatin1String(coluna.tipo));
      linhas << ");";
      db::Query q(trava);
      q.setSql(linhas);
      q.execute();
    } catch (const db::Error&) {
      if (!tabelaExiste(trava)) throw;
    }
    return;
  }
  const QStringList faltam = colunasQueFaltam(trava);
  if (faltam.isEmpty()) return;
  QStringList acrescimos;
  for (const Coluna& coluna : kColunasDono)
    if (faltam.contains(QLatin1String(coluna.nome)))
      acrescimos << QStringLiteral("ADD %1 %2")
                        .arg(QLatin1String(coluna.nome), QLatin1String(coluna.tipo));
  try {
    db::Query q(trava);
    q.setSql({"ALTER TABLE TravaVendedor " + acrescimos.join(", ")});
    q.execute();
  } catch (const db::Error&) {
    if (!colunasQueFaltam(trava).isEmpty()) throw;
  }
}

struct Dono {
  QString dono;  // null: the row is free
  QString mesa;
  QTime desde;
  bool proprio = false;  // held under this lock connection: an earlier release never arrived
  bool vivo = false;
  qint64 silencioMs = -1;
};

struct Tomada {
  bool tomada = false;
  QDate recriadaEm;
  bool linhaExiste = false;
  Dono dono;  // who holds the row, when it was not taken
};

// Takes the row when it is free (`donoAnterior` null) or still held under
// `donoAnterior`, in one request: the row is made first when it is missing,
// and when it is not taken the answer names its holder and whether the holder
// is alive. Of two desks that try at once, one changes the row and the other
// is refused by the server or finds it taken; of two that make the row at
// once, the one that loses finds it made. The host and process are the
// server's view of this attachment; a desk on the embedded engine has none,
// and gives its host name.
Tomada tomar(db::Connection& trava, int codVendedor, const QString& dono,
             const QString& donoAnterior) {
  const QString deQuem =
      donoAnterior.isNull() ? QStringLiteral("DONO IS NULL") : QStringLiteral("DONO = :anterior");
  const QString desteAnexo =
      QStringLiteral("FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION)");
  db::Query q(trava);
  q.setSql({"EXECUTE BLOCK (dono VARCHAR(38) = :Par0, mesa VARCHAR(255) = :Par1,",
            "vendedor INTEGER = :Par2, anterior VARCHAR(38) = :Par3)",
            "RETURNS (tomada SMALLINT, existe SMALLINT, recriadaem DATE, holder VARCHAR(38),",
            "holdermesa VARCHAR(255), desde TIMESTAMP, silencio BIGINT, anexovivo INTEGER,",
            "proprio SMALLINT)",
            "AS",
            "BEGIN",
            "  tomada = 0;",
            "  existe = 1;",
            "  IF (NOT EXISTS (SELECT 1 FROM TravaVendedor WHERE IDVENDEDOR = :vendedor)) THEN",
            "  BEGIN",
            "    INSERT INTO TravaVendedor (IDVENDEDOR) VALUES (:vendedor);",
            "    WHEN GDSCODE unique_key_violation, GDSCODE no_dup, GDSCODE lock_conflict,",
            "         GDSCODE deadlock, GDSCODE update_conflict DO existe = 0;",
            "  END",
            "  UPDATE TravaVendedor",
            "  SET DONO = :dono, ANEXO = CURRENT_CONNECTION, ANEXOBATIDA = NULL,",
            "  MESA = COALESCE((SELECT MON$REMOTE_HOST " + desteAnexo + ", :mesa),",
            "  PROCESSO = (SELECT MON$REMOTE_PID " + desteAnexo + ",",
            "  DESDE = CURRENT_TIMESTAMP, VIVOEM = CURRENT_TIMESTAMP",
            "  WHERE IDVENDEDOR = :vendedor AND " + deQuem,
            "  RETURNING RECRIADAEM INTO :recriadaem;",
            "  IF (ROW_COUNT > 0) THEN",
            "    tomada = 1;",
            "  ELSE IF (existe = 1) THEN",
            "  BEGIN",
            "    existe = 0;",
            "    SELECT 1, t.DONO, t.MESA, t.DESDE,",
            "    DATEDIFF(MILLISECOND FROM t.VIVOEM TO CURRENT_TIMESTAMP),",
            "    (SELECT COUNT(*) FROM MON$ATTACHMENTS a WHERE a.MON$ATTACHMENT_ID = t.ANEXO),",
            "    IIF(t.ANEXO = CURRENT_CONNECTION, 1, 0)",
            "    FROM TravaVendedor t WHERE t.IDVENDEDOR = :vendedor",
            "    INTO :existe, :holder, :holdermesa, :desde, :silencio, :anexovivo, :proprio;",
            "  END",
            "  SUSPEND;",
            "END"});
  q.param(0).setText(dono);
  q.param(1).setText(QSysInfo::machineHostName());
  q.param(2).setInt(codVendedor);
  if (donoAnterior.isNull())
    q.param(3).setNull();
  else
    q.param(3).setText(donoAnterior);
  q.open();
  Tomada tomada;
  if (q.eof()) return tomada;
  tomada.tomada = q.field("TOMADA").asInt() == 1;
  if (tomada.tomada) {
    tomada.linhaExiste = true;
    tomada.recriadaEm = q.field("RECRIADAEM").asDate();
    return tomada;
  }
  tomada.linhaExiste = q.field("EXISTE").asInt() == 1;
  if (!tomada.linhaExiste || q.field("HOLDER").isNull()) return tomada;
  Dono& holder = tomada.dono;
  holder.dono = q.field("HOLDER").asText();
  holder.mesa = q.field("HOLDERMESA").asText().trimmed();
  holder.desde = q.field("DESDE").asDateTime().time();
  holder.proprio = q.field("PROPRIO").asInt() == 1;
  const bool silencioConhecido = !q.field("SILENCIO").isNull();
  holder.silencioMs = silencioConhecido ? q.field("SILENCIO").asInt64() : -1;
  holder.vivo = q.field("ANEXOVIVO").asInt() > 0 && silencioConhecido &&
                holder.silencioMs <= salespersonLockTiming().liveness.count();
  return tomada;
}

// Every attachment of the gone holder: the two it recorded, and every other
// of its process on its host (its module's connection reconnects as it
// works). Never this desk's own: two module sets of one process (tests) are
// told apart by the recorded attachments only.
void encerrarAnexos(db::Connection& trava, int codVendedor, const QString& dono) {
  db::Query q(trava);
  q.setSql({"DELETE FROM MON$ATTACHMENTS a",
            "WHERE a.MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND EXISTS (",
            "SELECT 1 FROM TravaVendedor t WHERE t.IDVENDEDOR = :Par0 AND t.DONO = :Par1 AND (",
            "a.MON$ATTACHMENT_ID = t.ANEXO OR a.MON$ATTACHMENT_ID = t.ANEXOBATIDA OR (",
            "a.MON$REMOTE_PID = t.PROCESSO AND a.MON$REMOTE_HOST = t.MESA AND NOT EXISTS (",
            "SELECT 1 FROM MON$ATTACHMENTS m WHERE m.MON$ATTACHMENT_ID = CURRENT_CONNECTION",
            "AND m.MON$REMOTE_PID = t.PROCESSO AND m.MON$REMOTE_HOST = t.MESA))))"});
  q.param(0).setInt(codVendedor);
  q.param(1).setText(dono);
  q.execute();
}

// How long the server may take to end an attachment of this desk that lost
// its link: one waiting for its next request goes at once, one still running
// a statement once that statement has stopped.
constexpr qint64 kEsperaFimAnexoMs = 5000;
constexpr std::chrono::milliseconds kIntervaloFimAnexo{50};

bool anexoExiste(db::Connection& trava, qint64 anexo) {
  db::Query q(trava);
  q.setSql({"SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :Par0"});
  q.param(0).setInt64(anexo);
  q.open();
  return q.field(0).asInt() > 0;
}

// Ends one attachment of this desk on the server and waits until the server
// no longer holds it: what it had not committed is rolled back by then, and
// whatever its link still carries finds no attachment.
void encerrarAnexoPerdido(db::Connection& trava, qint64 anexo) {
  db::Query q(trava);
  q.setSql({"DELETE FROM MON$ATTACHMENTS",
            "WHERE MON$ATTACHMENT_ID = :Par0 AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION"});
  q.param(0).setInt64(anexo);
  q.execute();
  QElapsedTimer espera;
  espera.start();
  while (anexoExiste(trava, anexo)) {
    if (espera.elapsed() >= kEsperaFimAnexoMs) {
      throw db::Error(
          QStringLiteral("O servidor ainda mantém a conexão %1, que perdeu a ligação").arg(anexo));
    }
    std::this_thread::sleep_for(kIntervaloFimAnexo);
  }
}

// A call of the list connection that got no answer (cancelled for its time,
// or its link broke) may still take effect: a step's commit held up on the
// way reaches the server when the link comes back, after another desk has
// read the list and written it anew, and every row is there twice. So every
// attachment the list connection lost that way is ended on the server,
// through the lock connection, and seen gone before this desk takes or lets
// go a salesperson.
// One more try covers a lock connection that broke while idle: the failed
// statement lets it go, the next reconnects.
void encerrarAnexosPerdidos(TMD_LEntr& modulo) {
  db::Connection& lista = modulo.ZConnection1;
  for (const qint64 anexo : lista.lostAttachments()) {
    try {
      encerrarAnexoPerdido(modulo.ZConnectionTrava, anexo);
    } catch (const db::Error& e) {
      if (e.category() != db::ErrorCategory::ConnectionLost) throw;
      encerrarAnexoPerdido(modulo.ZConnectionTrava, anexo);
    }
    lista.forgetLostAttachment(anexo);
  }
}

// The lock's wait, with the row's last holder seen and what was tried. It
// counts from the first moment another desk held the row up, so a slow link
// spends none of it on the lock's own statements.
class Espera {
 public:
  explicit Espera(int codVendedor) : codVendedor_(codVendedor) {}
  void holderSeen(const Dono& dono) { ultimo_ = dono; }
  // A short step (a row made, a holder that let go) is tried again at once,
  // a few times.
  void atOnce() {
    if (++seguidas_ > kMaximoSeguidas) pause();
  }
  // Waits a moment, or raises once the wait is over.
  void pause() {
    seguidas_ = 0;
    if (!tempo_.isValid()) tempo_.start();
    if (tempo_.elapsed() >= kEsperaMs) {
      qCInfo(lcAction) << "Vendedor" << codVendedor_ << "ocupado pela mesa"
                       << (ultimo_ ? ultimo_->mesa : QString());
      if (ultimo_) throw OutraMesaTrabalhando(ultimo_->mesa, ultimo_->desde);
      throw OutraMesaTrabalhando(QStringLiteral("?"), QTime());
    }
    std::this_thread::sleep_for(kIntervaloEspera);
  }

  bool estruturaVista = false;
  bool outraFalha = false;

 private:
  static constexpr int kMaximoSeguidas = 5;
  int codVendedor_;
  int seguidas_ = 0;
  QElapsedTimer tempo_;
  std::optional<Dono> ultimo_;
};

// One look at the row: the rebuild day once the row is held under `dono`.
std::optional<QDate> tentar(db::Connection& trava, int codVendedor, const QString& dono,
                            Espera& espera) {
  try {
    Tomada tomada = tomar(trava, codVendedor, dono, QString());
    if (!tomada.tomada) {
      if (!tomada.linhaExiste) {  // made by another desk, not yet committed
        espera.atOnce();
        return std::nullopt;
      }
      if (tomada.dono.dono.isNull()) {  // let go meanwhile
        espera.atOnce();
        return std::nullopt;
      }
      const Dono holder = tomada.dono;
      espera.holderSeen(holder);
      if (holder.proprio || !holder.vivo) {
        if (!holder.proprio) {
          qCWarning(lcAction).noquote()
              << QStringLiteral(
                     "Vendedor %1: a mesa %2 não dá sinal há %3 ms; suas conexões são "
                     "encerradas e o vendedor, tomado")
                     .arg(codVendedor)
                     .arg(holder.mesa)
                     .arg(holder.silencioMs);
          encerrarAnexos(trava, codVendedor, holder.dono);
        }
        tomada = tomar(trava, codVendedor, dono, holder.dono);
      }
    }
    if (tomada.tomada) return tomada.recriadaEm;
  } catch (const db::Error& e) {
    if (e.category() == db::ErrorCategory::ObjectMissing && !espera.estruturaVista) {
      // A database of an earlier version: its lock table, or the holder's
      // columns, are missing.
      espera.estruturaVista = true;
      garantirEstrutura(trava);
      return std::nullopt;
    }
    if (e.category() != db::ErrorCategory::LockConflict) {
      // One more try covers a lock connection that broke while idle: the
      // failed statement lets it go, the next reconnects.
      if (espera.outraFalha) throw;
      espera.outraFalha = true;
      return std::nullopt;
    }
  }
  espera.pause();
  return std::nullopt;
}

}  // namespace

QString outraMesaTrabalhando(const QString& mesa, const QTime& desde) {
  return QStringLiteral(
             "Outra mesa (%1, desde %2) está trabalhando com este vendedor. Tente novamente em "
             "instantes.")
      .arg(mesa, desde.toString(QStringLiteral("HH:mm")));
}

namespace {
std::mutex tempoMutex;
SalespersonLockTiming tempo;
}  // namespace

SalespersonLockTiming salespersonLockTiming() {
  std::lock_guard lock(tempoMutex);
  return tempo;
}

void setSalespersonLockTiming(const SalespersonLockTiming& timing) {
  std::lock_guard lock(tempoMutex);
  tempo = timing;
}

SalespersonLock::SalespersonLock(int codVendedor, TMD_LEntr& modulo)
    : codVendedor_(codVendedor),
      modulo_(modulo),
      conexao_(modulo.ZConnectionTrava),
      dono_(QUuid::createUuid().toString(QUuid::WithoutBraces)) {
  prepararConexao(modulo);
  encerrarAnexosPerdidos(modulo);
  Espera espera(codVendedor_);
  std::optional<QDate> recriadaEm;
  while (!(recriadaEm = tentar(conexao_, codVendedor_, dono_, espera))) {
  }
  recriadaEm_ = *recriadaEm;
  held_ = true;
  modulo_.heartbeat.start(conexao_.settings(), codVendedor_, dono_);
}

SalespersonLock::~SalespersonLock() {
  release();
}

void SalespersonLock::registrarRecriacao(const QDate& dia) {
  db::Query q(conexao_);
  q.setSql({"UPDATE TravaVendedor", "SET RECRIADAEM = :Par0", "WHERE IDVENDEDOR = :Par1"});
  q.param(0).setDate(dia);
  q.param(1).setInt(codVendedor_);
  q.execute();
  recriadaEm_ = dia;
}

namespace {

void liberarLinha(db::Connection& conexao, int codVendedor, const QString& dono) {
  db::Query q(conexao);
  q.setSql({"UPDATE TravaVendedor", "SET DONO = NULL, ANEXO = NULL, ANEXOBATIDA = NULL,",
            "VIVOEM = NULL", "WHERE IDVENDEDOR = :Par0 AND DONO = :Par1"});
  q.param(0).setInt(codVendedor);
  q.param(1).setText(dono);
  q.execute();
}

}  // namespace

// The action's own work is committed by then, or ended with the attachments
// it lost: a release that cannot reach the server is not the action's
// failure. Nor is an attachment that could not be seen ended: the row is then
// kept, for another desk's takeover ends every attachment of this process. The row then keeps
// naming this desk, which stops beating: the others take it over once it has been silent for the
// liveness period, and this desk at once on its next action.
//
// The row is let go through the module's connection when it lost nothing
// during the action: the releases of its statements travel ahead of that
// request, so the tables are free once the row is, without a round trip of
// their own. Otherwise, or when that fails, through the lock connection.
void SalespersonLock::release() {
  if (!held_) return;
  held_ = false;
  modulo_.heartbeat.stop();
  db::Connection& dados = modulo_.ZConnection1;
  const bool pelosDados = dados.connected() && dados.lostAttachments().empty();
  modulo_.LiberarComandosDoVendedor(codVendedor_, !pelosDados);
  if (pelosDados) {
    try {
      liberarLinha(dados, codVendedor_, dono_);
      return;
    } catch (const db::Error& e) {
      platform::logSwallowed(
          QStringLiteral("liberação da trava do vendedor %1 pela conexão dos dados; tentada pela "
                         "conexão da trava")
              .arg(codVendedor_),
          e);
    }
  }
  try {
    encerrarAnexosPerdidos(modulo_);
  } catch (const db::Error& e) {
    platform::logSwallowed(
        QStringLiteral(
            "encerramento das conexões perdidas antes de liberar o vendedor %1; ele fica "
            "com esta mesa até as outras o tomarem")
            .arg(codVendedor_),
        e);
    return;
  }
  try {
    liberarLinha(conexao_, codVendedor_, dono_);
  } catch (const db::Error& e) {
    platform::logSwallowed(QStringLiteral("liberação da trava do vendedor %1").arg(codVendedor_),
                           e);
  }
}
