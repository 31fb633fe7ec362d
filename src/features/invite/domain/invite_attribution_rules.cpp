/*
 * Finds the invite code for attribution from two sources and remembers which one supplied it. Each
 * candidate passes through normalizeInviteCode, so both obey the same pattern.
 */
#include "features/invite/domain/invite_attribution_rules.h"

#include "shared/domain/text_rules.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace inkvale {

QString inviteAttributionSourceName(InviteAttributionSource source) {
    return source == InviteAttributionSource::clipboard ? QStringLiteral("clipboard") : QStringLiteral("fingerprint");
}

// " ab2cd3 " gives "AB2CD3", while "ABC123" is refused because the pattern excludes 1.
std::optional<QString> normalizeInviteCode(const std::optional<QString> &raw) {
    if (!raw) return std::nullopt;
    const QString code = TextRules::trim(*raw).toUpper();
    static const QRegularExpression pattern{QString(inviteCodePattern)};
    if (code.isEmpty() || !pattern.match(code).hasMatch()) return std::nullopt;
    return code;
}

std::optional<QString> extractInviteCodeFromClipboard(const std::optional<QString> &text) {
    // The length is measured before trimming, so surrounding blanks count towards the limit.
    if (!text || text->size() > inviteClipboardTextLimit) return std::nullopt;
    const QString trimmed = TextRules::trim(*text);
    if (trimmed.isEmpty()) return std::nullopt;
    // Text with "invite=" must be a strictly valid URL as a whole; a link inside a sentence is not
    // searched for. If the parameter holds no valid code, the last line finds none either, since
    // "=" never fits the pattern.
    if (trimmed.contains(QStringLiteral("invite="))) {
        const QUrl url(trimmed, QUrl::StrictMode);
        if (!url.isValid()) return std::nullopt;
        const QUrlQuery query(url);
        if (auto code = normalizeInviteCode(query.queryItemValue(QStringLiteral("invite"), QUrl::FullyDecoded))) {
            return code;
        }
    }
    return normalizeInviteCode(trimmed);
}

std::optional<InviteAttributionCandidate> resolveInviteAttributionCandidate(const std::optional<QString> &clipboardText,
                                                                            const std::optional<QString> &fingerprintCode) {
    if (const auto code = extractInviteCodeFromClipboard(clipboardText)) {
        return InviteAttributionCandidate{*code, InviteAttributionSource::clipboard};
    }
    // Reached also when the clipboard holds text without a valid code.
    if (const auto code = normalizeInviteCode(fingerprintCode)) {
        return InviteAttributionCandidate{*code, InviteAttributionSource::fingerprint};
    }
    return std::nullopt;
}

} // namespace inkvale
