/*
 * Answers share requests with fixed results, without presenting anything, and joins a link's text
 * and address.
 */
#include "app/shell/app_share_service.h"

#include "shared/domain/text_rules.h"

namespace inkvale {

QCoro::Task<std::optional<ShareResult>> AppShareService::shareToWeChatSession(SharePayload) {
    co_return std::nullopt;
}

// Missing and blank parts count alike; with both absent the result is empty.
QString SystemShareService::composeLinkText(const std::optional<QString> &text, const std::optional<QString> &url) {
    const QString t = TextRules::trim(text.value_or(QString()));
    const QString u = TextRules::trim(url.value_or(QString()));
    if (t.isEmpty()) return u;
    if (u.isEmpty()) return t;
    // Compared after trimming, so " x " and "x" give one line.
    if (t == u) return u;
    return t + QLatin1Char('\n') + u;
}

QCoro::Task<ShareResult> SystemShareService::share(SharePayload payload) {
    // Checked first: text or url in the payload doesn't change this answer.
    if (payload.type == SharePayloadType::file && payload.filePaths.isEmpty()) {
        co_return ShareResult::dismissed;
    }
    co_return ShareResult::unavailable;
}

} // namespace inkvale
