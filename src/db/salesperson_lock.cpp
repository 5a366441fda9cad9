#include "db/salesperson_lock.h"

#include "db/ModuloListaEntregas.h"
#include "db/lock_heartbeat.h"
#include "firebird_access/call_watchdog.h"
#include "firebird_access/error.h"
#include "firebird_access/query.h"
#include "firebird_access/transaction.h"
#include "platform/log.h"

#include <ibase.h>

#include <QElapsedTimer>
#include <QStringList>
#include <QSysInfo>
#include <QUuid>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using std::chrono::milliseconds;

// Long enough to wait out another desk's short action (a products read, a
// swap), short enough for the operator to be told at once that the desk is
// busy with a long one.
constexpr qint64 kEsperaMs = 3000;
constexpr milliseconds kIntervaloEspera{200};
// While a silent holder's death is being confirmed, the row is looked at
// less often.
constexpr milliseconds kIntervaloConfirmacao{1000};

// A lock row is changed only by short statements: a take that meets another
// desk's change waits this long, then looks at who holds the row.
constexpr int kEsperaBloqueioSegundos = 1;

// The context variable that names, on a desk's list attachment, the holder
// token it works under; the database's commit trigger reads it.
const QString kContextoDaTrava = QStringLiteral("EXPEDICAO_TRAVA");

const char* const kSemVerificacao =
    "O banco da lista de entregas é de uma versão anterior: falta a trava dos vendedores "
    "(a tabela TravaVendedor, suas colunas ou o gatilho TravaVendedor_Commit). Rode nele, como "
    "SYSDBA, o script lista_entregas_acesso.sql.";

// The lock connection reaches the same database with the same account as the
// module's own; only its lock wait is shorter. It ends attachments: the ones
// the list connection lost, and a gone holder's.
db::Connection& conexaoDaTrava(ModuloListaEntregas& modulo) {
  db::Connection& trava = modulo.conexaoDaTrava;
  if (!trava.connected()) {
    trava.settings() = modulo.conexao.settings();
    trava.settings().parameters << QStringLiteral("lock_timeout=%1").arg(kEsperaBloqueioSegundos);
  }
  return trava;
}

// The list connection is opened first so that a refused settings file is
// reported as such, and asked its attachment's number, which also finds a
// link of it that broke after the last action, so the action does not fail
// on it.
void prepararConexao(ModuloListaEntregas& modulo) {
  db::Connection& dados = modulo.conexao;
  dados.holdAttachment(false);
  dados.trackLostAttachments();
  dados.connect();
}

struct Dono {
  QString dono;  // null: the row is free
  QString mesa;
  QTime desde;
  qint64 batidas = 0;
  qint64 anexo = 0;
  qint64 anexoBatida = 0;
  bool proprio = false;    // held under this list attachment: an earlier release never arrived
  qint64 silencioMs = -1;  // by the server's clock, since the last beat
  // A take not yet committed, known by its transaction only.
  std::optional<qint64> transacao;

  // What must stay the same for the holder to count as silent.
  QString sinal() const {
    if (transacao) return QStringLiteral("transação %1").arg(*transacao);
    return dono + QLatin1Char('/') + QString::number(batidas);
  }
};

struct Tomada {
  bool tomada = false;
  bool verificacao = false;  // the commit trigger is there
  QDate recriadaEm;
  QDate hoje;
  bool linhaExiste = false;
  Dono dono;  // who holds the row, when it was not taken
};

// Takes the row when it is free (`anterior` null) or still held under
// `anterior` with the beat count `batidasAnteriores`, in one request of the
// list connection: the row is made first when it is missing, and when it is
// not taken the answer names its holder. A take names the token in the
// attachment's context, in the same transaction; one that is not taken
// clears it. Of two desks that try at once, one changes the row and the other
// waits a moment and is refused by the server or finds it taken; of two that
// make the row at once, the one that loses finds it made. The host and
// process are the server's view of this attachment; a desk on the embedded
// engine has none, and gives its host name.
Tomada tomar(db::Connection& dados, int codVendedor, const QString& dono, const QString& anterior,
             qint64 batidasAnteriores) {
  const QString deQuem = anterior.isNull() ? QStringLiteral("DONO IS NULL")
                                           : QStringLiteral(
                                                 "DONO = :anterior AND "
                                                 "COALESCE(BATIDAS, 0) = :batidas");
  const QString desteAnexo =
      QStringLiteral("FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION)");
  db::Transaction transacao(dados, kEsperaBloqueioSegundos);
  db::Query q(dados);
  q.setSql({"EXECUTE BLOCK (dono VARCHAR(38) = :Par0, mesa VARCHAR(255) = :Par1,",
            "vendedor INTEGER = :Par2, anterior VARCHAR(38) = :Par3, batidas BIGINT = :Par4)",
            "RETURNS (tomada SMALLINT, existe SMALLINT, recriadaem DATE, hoje DATE, verificacao "
            "SMALLINT,",
            "holder VARCHAR(38), holdermesa VARCHAR(255), desde TIMESTAMP, silencio BIGINT,",
            "contagem BIGINT, anexo BIGINT, anexobatida BIGINT, proprio SMALLINT)",
            "AS",
            "  DECLARE contexto INTEGER;",
            "BEGIN",
            "  tomada = 0;",
            "  existe = 1;",
            "  hoje = CURRENT_DATE;",
            "  verificacao = IIF(EXISTS (SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = "
            "'TRAVAVENDEDOR_COMMIT' AND RDB$TRIGGER_INACTIVE = 0), 1, 0);",
            "  contexto = RDB$SET_CONTEXT('USER_SESSION', '" + kContextoDaTrava + "', NULL);",
            "  IF (NOT EXISTS (SELECT 1 FROM TravaVendedor WHERE IDVENDEDOR = :vendedor)) THEN",
            "  BEGIN",
            "    INSERT INTO TravaVendedor (IDVENDEDOR) VALUES (:vendedor);",
            "    WHEN GDSCODE unique_key_violation, GDSCODE no_dup, GDSCODE lock_conflict,",
            "         GDSCODE deadlock, GDSCODE update_conflict DO existe = 0;",
            "  END",
            "  IF (verificacao = 1) THEN",
            "  BEGIN",
            "    UPDATE TravaVendedor",
            "    SET DONO = :dono, ANEXO = CURRENT_CONNECTION, ANEXOBATIDA = NULL, BATIDAS = 0,",
            "    MESA = COALESCE((SELECT MON$REMOTE_HOST " + desteAnexo + ", :mesa),",
            "    PROCESSO = (SELECT MON$REMOTE_PID " + desteAnexo + ",",
            "    DESDE = CURRENT_TIMESTAMP, VIVOEM = CURRENT_TIMESTAMP",
            "    WHERE IDVENDEDOR = :vendedor AND " + deQuem,
            "    RETURNING RECRIADAEM INTO :recriadaem;",
            "    IF (ROW_COUNT > 0) THEN",
            "    BEGIN",
            "      tomada = 1;",
            "      contexto = RDB$SET_CONTEXT('USER_SESSION', '" + kContextoDaTrava + "', :dono);",
            "    END",
            "  END",
            "  IF (tomada = 0 AND existe = 1) THEN",
            "  BEGIN",
            "    existe = 0;",
            "    SELECT 1, t.DONO, t.MESA, t.DESDE,",
            "    DATEDIFF(MILLISECOND FROM t.VIVOEM TO CURRENT_TIMESTAMP), COALESCE(t.BATIDAS, 0),",
            "    t.ANEXO, t.ANEXOBATIDA, IIF(t.ANEXO = CURRENT_CONNECTION, 1, 0)",
            "    FROM TravaVendedor t WHERE t.IDVENDEDOR = :vendedor",
            "    INTO :existe, :holder, :holdermesa, :desde, :silencio, :contagem, :anexo, "
            ":anexobatida, :proprio;",
            "  END",
            "  SUSPEND;",
            "END"});
  q.param(0).setText(dono);
  q.param(1).setText(QSysInfo::machineHostName());
  q.param(2).setInt(codVendedor);
  if (anterior.isNull())
    q.param(3).setNull();
  else
    q.param(3).setText(anterior);
  q.param(4).setInt64(batidasAnteriores);
  q.open();
  Tomada tomada;
  if (!q.eof()) {
    tomada.tomada = q.field("TOMADA").asInt() == 1;
    tomada.verificacao = q.field("VERIFICACAO").asInt() == 1;
    tomada.hoje = q.field("HOJE").asDate();
    tomada.linhaExiste = tomada.tomada || q.field("EXISTE").asInt() == 1;
    if (tomada.tomada) tomada.recriadaEm = q.field("RECRIADAEM").asDate();
    if (!tomada.tomada && tomada.linhaExiste && !q.field("HOLDER").isNull()) {
      Dono& holder = tomada.dono;
      holder.dono = q.field("HOLDER").asText();
      holder.mesa = q.field("HOLDERMESA").asText().trimmed();
      holder.desde = q.field("DESDE").asDateTime().time();
      holder.batidas = q.field("CONTAGEM").asInt64();
      holder.anexo = q.field("ANEXO").isNull() ? 0 : q.field("ANEXO").asInt64();
      holder.anexoBatida = q.field("ANEXOBATIDA").isNull() ? 0 : q.field("ANEXOBATIDA").asInt64();
      holder.proprio = q.field("PROPRIO").asInt() == 1;
      holder.silencioMs = q.field("SILENCIO").isNull() ? -1 : q.field("SILENCIO").asInt64();
    }
  }
  q.close();
  transacao.commit();
  return tomada;
}

// The desk whose take of the row is not committed: its transaction, named by
// the server's lock conflict, and its attachment as the server sees it.
std::optional<Dono> donoDaTransacao(db::Connection& trava, qint64 transacao) {
  db::Query q(trava);
  q.setSql({"SELECT a.MON$ATTACHMENT_ID, TRIM(a.MON$REMOTE_HOST), t.MON$TIMESTAMP,",
            "DATEDIFF(MILLISECOND FROM t.MON$TIMESTAMP TO CURRENT_TIMESTAMP)",
            "FROM MON$TRANSACTIONS t JOIN MON$ATTACHMENTS a",
            "ON a.MON$ATTACHMENT_ID = t.MON$ATTACHMENT_ID",
            "WHERE t.MON$TRANSACTION_ID = :Par0 AND a.MON$ATTACHMENT_ID <> CURRENT_CONNECTION"});
  q.param(0).setInt64(transacao);
  q.open();
  if (q.eof()) return std::nullopt;
  Dono dono;
  dono.transacao = transacao;
  dono.anexo = q.field(0).asInt64();
  dono.mesa = q.field(1).asText();
  dono.desde = q.field(2).asDateTime().time();
  dono.silencioMs = q.field(3).asInt64();
  q.close();
  return dono;
}

// How long the server may take to end an attachment: one waiting for its
// next request goes at once, one still running a statement once that
// statement has stopped.
constexpr qint64 kEsperaFimAnexoMs = 5000;
constexpr milliseconds kIntervaloFimAnexo{50};

bool anexoExiste(db::Connection& trava, qint64 anexo) {
  db::Query q(trava);
  q.setSql({"SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :Par0"});
  q.param(0).setInt64(anexo);
  q.open();
  return q.field(0).asInt() > 0;
}

// Ends one attachment on the server and waits until the server no longer
// holds it: what it had not committed is rolled back by then, and whatever
// its link still carries finds no attachment.
void encerrarAnexo(db::Connection& trava, qint64 anexo) {
  db::Query q(trava);
  q.setSql({"DELETE FROM MON$ATTACHMENTS",
            "WHERE MON$ATTACHMENT_ID = :Par0 AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION"});
  q.param(0).setInt64(anexo);
  q.execute();
  QElapsedTimer espera;
  espera.start();
  while (anexoExiste(trava, anexo)) {
    if (espera.elapsed() >= kEsperaFimAnexoMs) {
      throw db::Error(QStringLiteral("O servidor ainda mantém a conexão %1, que devia ter sido "
                                     "encerrada")
                          .arg(anexo));
    }
    std::this_thread::sleep_for(kIntervaloFimAnexo);
  }
}

// One more try covers a lock connection that broke while idle: the failed
// statement lets it go, the next reconnects.
template <class Trabalho>
void pelaConexaoDaTrava(ModuloListaEntregas& modulo, Trabalho trabalho) {
  try {
    trabalho(conexaoDaTrava(modulo));
  } catch (const db::Error& e) {
    if (e.category() != db::ErrorCategory::ConnectionLost) throw;
    trabalho(conexaoDaTrava(modulo));
  }
}

// A call of the list connection that got no answer (cancelled for its time,
// or its link broke) may still take effect: a step's commit held up on the
// way reaches the server when the link comes back, after another desk has
// read the list and written it anew, and every row is there twice. So every
// attachment the list connection lost that way is ended on the server,
// through the lock connection, and seen gone before this desk takes or lets
// go a salesperson.
void encerrarAnexosPerdidos(ModuloListaEntregas& modulo) {
  db::Connection& lista = modulo.conexao;
  for (const qint64 anexo : lista.lostAttachments()) {
    pelaConexaoDaTrava(modulo, [anexo](db::Connection& trava) { encerrarAnexo(trava, anexo); });
    lista.forgetLostAttachment(anexo);
  }
}

// The lock's wait, with the row's last holder seen. It counts from the first
// moment another desk held the row up, so a slow link spends none of it on
// the lock's own statements.
class Espera {
 public:
  explicit Espera(int codVendedor) : codVendedor_(codVendedor) {}
  void holderSeen(const Dono& dono, bool confirmando) {
    ultimo_ = dono;
    confirmando_ = confirmando;
  }
  // A short step (a row made, a holder that let go) is tried again at once,
  // a few times.
  void atOnce() {
    if (++seguidas_ > kMaximoSeguidas) pause();
  }
  // Waits a moment, or raises once the wait is over. While a holder that
  // the server's clock says is silent is being confirmed dead, the wait
  // lasts the confirmation.
  void pause() {
    seguidas_ = 0;
    if (!tempo_.isValid()) tempo_.start();
    const qint64 limite =
        confirmando_ ? kEsperaMs + salespersonLockTiming().confirmation.count() : kEsperaMs;
    if (tempo_.elapsed() >= limite) {
      qCInfo(lcAction) << "Vendedor" << codVendedor_ << "ocupado pela mesa"
                       << (ultimo_ ? ultimo_->mesa : QString());
      if (ultimo_) throw OutraMesaTrabalhando(ultimo_->mesa, ultimo_->desde);
      throw OutraMesaTrabalhando(QStringLiteral("?"), QTime());
    }
    std::this_thread::sleep_for(confirmando_ ? kIntervaloConfirmacao : kIntervaloEspera);
  }

  bool outraFalha = false;

 private:
  static constexpr int kMaximoSeguidas = 5;
  int codVendedor_;
  int seguidas_ = 0;
  bool confirmando_ = false;
  QElapsedTimer tempo_;
  std::optional<Dono> ultimo_;
};

enum class Juizo { Vivo, Confirmando, Morto };

// The holder is gone when this desk has watched the same signal (its beat
// count, or its uncommitted take) for the liveness period, or for the
// confirmation while the server's clock says it has been silent that long.
// The server's clock alone decides nothing: it may step.
Juizo julgar(HolderWatch& vigia, int codVendedor, const Dono& holder,
             const SalespersonLockTiming& tempo) {
  const milliseconds visto = vigia.unchangedFor(codVendedor, holder.sinal());
  if (visto >= tempo.liveness) return Juizo::Morto;
  const bool silencioso = holder.silencioMs >= tempo.liveness.count();
  if (!silencioso) return Juizo::Vivo;
  return visto >= tempo.confirmation ? Juizo::Morto : Juizo::Confirmando;
}

// Ends the attachments of a holder judged gone (its work's and its beat's;
// a take not committed names only the first) and sees them gone.
void encerrarDono(ModuloListaEntregas& modulo, int codVendedor, const Dono& holder,
                  const SalespersonLockTiming& tempo) {
  qCWarning(lcAction).noquote()
      << QStringLiteral(
             "Vendedor %1: a mesa %2 (%3) não dá sinal há mais de %4 s; suas conexões são "
             "encerradas e o vendedor, tomado")
             .arg(codVendedor)
             .arg(holder.mesa, holder.sinal())
             .arg(tempo.liveness.count() / 1000);
  pelaConexaoDaTrava(modulo, [&holder](db::Connection& trava) {
    for (const qint64 anexo : {holder.anexo, holder.anexoBatida})
      if (anexo != 0) encerrarAnexo(trava, anexo);
  });
}

struct Resultado {
  QDate recriadaEm;
  QDate hoje;
};

// One look at the row: the rebuild day and the server's date once the row is
// held under `dono`.
std::optional<Resultado> tentar(ModuloListaEntregas& modulo, int codVendedor, const QString& dono,
                                Espera& espera) {
  db::Connection& dados = modulo.conexao;
  const SalespersonLockTiming tempo = salespersonLockTimingFor(dados.settings().callTimeout);
  try {
    Tomada tomada = tomar(dados, codVendedor, dono, QString(), 0);
    if (!tomada.verificacao) throw db::Error(QString::fromUtf8(kSemVerificacao));
    if (!tomada.tomada) {
      if (!tomada.linhaExiste || tomada.dono.dono.isNull()) {
        // Made by another desk and not yet committed, or let go meanwhile.
        espera.atOnce();
        return std::nullopt;
      }
      const Dono holder = tomada.dono;
      const Juizo juizo =
          holder.proprio ? Juizo::Morto : julgar(modulo.vigiaDaTrava, codVendedor, holder, tempo);
      espera.holderSeen(holder, juizo == Juizo::Confirmando);
      if (juizo == Juizo::Morto) {
        if (!holder.proprio) encerrarDono(modulo, codVendedor, holder, tempo);
        tomada = tomar(dados, codVendedor, dono, holder.dono, holder.batidas);
      }
    }
    if (tomada.tomada) {
      modulo.vigiaDaTrava.forget(codVendedor);
      return Resultado{tomada.recriadaEm, tomada.hoje};
    }
  } catch (const db::Error& e) {
    if (e.category() == db::ErrorCategory::ObjectMissing) {
      throw db::Error::withContext(QString::fromUtf8(kSemVerificacao) + "\r\r" + e.message(), e);
    }
    if (e.category() != db::ErrorCategory::LockConflict) {
      // One more try covers a list connection that broke while idle: the
      // failed statement lets it go, the next reconnects.
      if (espera.outraFalha || e.category() != db::ErrorCategory::ConnectionLost) throw;
      espera.outraFalha = true;
      return std::nullopt;
    }
    // Another desk changes the row: a take, a beat, a release on its way, or
    // a take whose desk died before committing it.
    if (const std::optional<qint64> transacao = e.numberOf(isc_concurrent_transaction)) {
      std::optional<Dono> holder;
      pelaConexaoDaTrava(
          modulo, [&](db::Connection& trava) { holder = donoDaTransacao(trava, *transacao); });
      if (holder) {
        const Juizo juizo = julgar(modulo.vigiaDaTrava, codVendedor, *holder, tempo);
        espera.holderSeen(*holder, juizo == Juizo::Confirmando);
        if (juizo == Juizo::Morto) {
          encerrarDono(modulo, codVendedor, *holder, tempo);
          return std::nullopt;
        }
      }
    }
  }
  espera.pause();
  return std::nullopt;
}

}  // namespace

bool interrompeAAcao(const std::exception& falha) {
  const auto* erro = dynamic_cast<const db::Error*>(&falha);
  if (erro == nullptr) return false;
  if (erro->category() == db::ErrorCategory::ConnectionLost) return true;
  return erro->hasCode(isc_except) && erro->message().contains(QLatin1String("TRAVAPERDIDA"));
}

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

SalespersonLockTiming salespersonLockTimingFor(milliseconds callTimeout) {
  SalespersonLockTiming t = salespersonLockTiming();
  const milliseconds chamada =
      callTimeout > milliseconds::zero() ? callTimeout : milliseconds(60000);
  if (t.liveness <= milliseconds::zero()) t.liveness = chamada + db::kFailureBudget + t.heartbeat;
  if (t.confirmation <= milliseconds::zero()) t.confirmation = 2 * t.heartbeat + milliseconds(1000);
  return t;
}

SalespersonLock::SalespersonLock(int codVendedor, ModuloListaEntregas& modulo)
    : codVendedor_(codVendedor),
      modulo_(modulo),
      dono_(QUuid::createUuid().toString(QUuid::WithoutBraces)) {
  prepararConexao(modulo);
  encerrarAnexosPerdidos(modulo);
  Espera espera(codVendedor_);
  std::optional<Resultado> resultado;
  while (!(resultado = tentar(modulo_, codVendedor_, dono_, espera))) {
  }
  recriadaEm_ = resultado->recriadaEm;
  hojeNoServidor_ = resultado->hoje;
  if (modulo_.ajusteDoDiaDoServidor)
    hojeNoServidor_ = modulo_.ajusteDoDiaDoServidor(hojeNoServidor_);
  held_ = true;
  modulo_.conexao.holdAttachment(true);
  modulo_.aoReconectar = [this] { marcarConexaoDosDados(); };
  modulo_.heartbeat.start(modulo_.conexao.settings(), codVendedor_, dono_);
}

SalespersonLock::~SalespersonLock() {
  release();
}

// A list attachment opened again by the schema work names the token and
// takes the place of the one it replaces, or learns that the row is gone.
void SalespersonLock::marcarConexaoDosDados() {
  db::Query q(modulo_.conexao);
  q.setSql({"EXECUTE BLOCK (vendedor INTEGER = :Par0, dono VARCHAR(38) = :Par1)", "AS",
            "  DECLARE contexto INTEGER;", "BEGIN",
            "  UPDATE TravaVendedor SET ANEXO = CURRENT_CONNECTION",
            "  WHERE IDVENDEDOR = :vendedor AND DONO = :dono;",
            "  IF (ROW_COUNT = 0) THEN EXCEPTION TravaPerdida;",
            "  contexto = RDB$SET_CONTEXT('USER_SESSION', '" + kContextoDaTrava + "', :dono);",
            "END"});
  q.param(0).setInt(codVendedor_);
  q.param(1).setText(dono_);
  q.execute();
}

void SalespersonLock::registrarRecriacao(const QDate& dia) {
  db::Query q(modulo_.conexao);
  q.setSql({"UPDATE TravaVendedor", "SET RECRIADAEM = :Par0",
            "WHERE IDVENDEDOR = :Par1 AND DONO = :Par2"});
  q.param(0).setDate(dia);
  q.param(1).setInt(codVendedor_);
  q.param(2).setText(dono_);
  // A beat of this desk's heartbeat may change the row at the same moment.
  for (int tentativa = 1;; ++tentativa) {
    try {
      q.execute();
      break;
    } catch (const db::Error& e) {
      if (e.category() != db::ErrorCategory::LockConflict || tentativa == 3) throw;
    }
  }
  recriadaEm_ = dia;
}

namespace {

// Lets go of the row held under `dono`, and clears the token from the
// attachment's context in the same transaction; false when the row no
// longer named this desk.
bool liberarLinha(db::Connection& conexao, int codVendedor, const QString& dono) {
  db::Query q(conexao);
  q.setSql({"EXECUTE BLOCK (vendedor INTEGER = :Par0, dono VARCHAR(38) = :Par1)",
            "RETURNS (liberada INTEGER)", "AS", "  DECLARE contexto INTEGER;", "BEGIN",
            "  UPDATE TravaVendedor SET DONO = NULL, ANEXO = NULL, ANEXOBATIDA = NULL,",
            "  VIVOEM = NULL WHERE IDVENDEDOR = :vendedor AND DONO = :dono;",
            "  liberada = ROW_COUNT;",
            "  contexto = RDB$SET_CONTEXT('USER_SESSION', '" + kContextoDaTrava + "', NULL);",
            "  SUSPEND;", "END"});
  q.param(0).setInt(codVendedor);
  q.param(1).setText(dono);
  q.open();
  const bool liberada = !q.eof() && q.field(0).asInt() > 0;
  q.close();
  return liberada;
}

void avisarSeNaoEraDestaMesa(bool liberada, int codVendedor) {
  if (liberada) return;
  qCWarning(lcAction).noquote()
      << QStringLiteral(
             "Vendedor %1: ao liberar, a trava já não era desta mesa (outra mesa a tomou)")
             .arg(codVendedor);
}

}  // namespace

// The action's own work is committed by then, or ended with the attachments
// it lost: a release that cannot reach the server is not the action's
// failure. Nor is an attachment that could not be seen ended: the row is then
// kept, naming this desk, whose beats have stopped: the others take it over
// once they have seen the count stand still, and end that attachment first.
//
// The row is let go through the module's connection when it lost nothing
// during the action: the releases of its statements travel ahead of that
// request, so the tables are free once the row is, without a round trip of
// their own. Otherwise, or when that fails, through the lock connection.
void SalespersonLock::release() {
  if (!held_) return;
  held_ = false;
  modulo_.aoReconectar = nullptr;
  modulo_.heartbeat.stop();
  db::Connection& dados = modulo_.conexao;
  const bool pelosDados =
      dados.connected() && !dados.lostWhileHeld() && dados.lostAttachments().empty();
  dados.holdAttachment(false);
  modulo_.LiberarComandosDoVendedor(codVendedor_, !pelosDados);
  if (pelosDados) {
    try {
      avisarSeNaoEraDestaMesa(liberarLinha(dados, codVendedor_, dono_), codVendedor_);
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
    bool liberada = false;
    pelaConexaoDaTrava(modulo_, [&](db::Connection& trava) {
      liberada = liberarLinha(trava, codVendedor_, dono_);
    });
    avisarSeNaoEraDestaMesa(liberada, codVendedor_);
  } catch (const db::Error& e) {
    platform::logSwallowed(QStringLiteral("liberação da trava do vendedor %1").arg(codVendedor_),
                           e);
  }
}
