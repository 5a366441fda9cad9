#pragma once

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
