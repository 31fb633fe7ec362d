#pragma once

#include "features/social_core/data/plain_api_client.h"
#include "shared/data/json_support.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace inkvale {

// The text of a failure whose answer was 401: the token was refused.
inline constexpr QLatin1StringView walletUnauthorizedMessage{"UNAUTHORIZED"};

// The JSON of a wallet-side answer's body: an empty body is {}, a value that is not an object
// is {"raw": value}. A body that is not JSON raises MalformedResponseError, and so does one
// past the JSON reader's nesting limit.
Json walletAnswerBody(const PlainApiClient::Answer &answer);

// The body of a 2xx answer. Any other answer fails with an AppException carrying the HTTP
// status: 401 reads "UNAUTHORIZED", else the body's "message", else its "error", else
// "HTTP <status>".
Json decodeWalletAnswer(const PlainApiClient::Answer &answer);

// A GET with the session's token, its answer through decodeWalletAnswer.
QCoro::Task<Json> walletGetJson(PlainApiClient &client, QUrl url, QString token);

} // namespace inkvale
