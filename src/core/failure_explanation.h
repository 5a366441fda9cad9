#pragma once

#include "firebird_access/error.h"

#include <QString>
#include <exception>

// What the operator reads about a failure. The server's own message is in
// English and names codes; the common cases get a short Portuguese
// explanation, chosen by the Firebird error codes the error carries (never by
// its English text), put before the message.

// The explanation of a failure, empty when there is none for its codes.
QString failureExplanation(const std::exception& error);

// The explanation, a blank line and the error's own message unchanged; the
// message alone when there is no explanation or the message holds it already.
QString explainedMessage(const std::exception& error);

// The Firebird error codes of a failure as the log writes them: "335544721,
// 335544726", or "nenhum" when it carries none.
QString firebirdCodes(const std::exception& error);

// A failure the program explained where it happened, in the operator's words:
// its message is the whole text of the box (what failed, in Portuguese, then
// where and what to fix, then the server's own words), and it keeps the
// codes and category of the failure it explains. `cause()` names the cause in
// one phrase ("o servidor vendas (porta 3050) não respondeu dentro do tempo
// limite de 60 s") and `key()` identifies it, so that a later failure of the
// same cause can say so in one line (`sequel()`) instead of explaining it
// again.
class ExplainedFailure : public db::Error {
 public:
  ExplainedFailure(const QString& message, const std::exception& original, QString cause,
                   QString key, QString sequel = {});

  const QString& cause() const { return cause_; }
  const QString& key() const { return key_; }
  // "mesma causa do aviso anterior: <cause>." unless given another.
  QString sequel() const;

 private:
  QString cause_;
  QString key_;
  QString sequel_;
};

// While the start-up runs (core/application.h), the causes already shown to
// the operator, so that each is explained once.
namespace startup_causes {
void begin();
void end();
bool active();
// True the first time `key` is told while the start-up runs.
bool firstTime(const QString& key);
}  // namespace startup_causes
