#pragma once

#include <QString>

#include <optional>

namespace inkvale {

// 6 to 8 upper-case letters and digits, without I, O, 0 and 1.
inline constexpr QLatin1StringView inviteCodePattern{"^[A-HJ-NP-Z2-9]{6,8}\\z"};
// Clipboard texts longer than this are not looked at.
inline constexpr qsizetype inviteClipboardTextLimit = 2048;

enum class InviteAttributionSource { clipboard, fingerprint };
// "clipboard" or "fingerprint": the source sent with the binding.
QString inviteAttributionSourceName(InviteAttributionSource source);

struct InviteAttributionCandidate {
    QString code;
    InviteAttributionSource source = InviteAttributionSource::clipboard;
    bool operator==(const InviteAttributionCandidate &) const = default;
};

// The trimmed, upper-cased code when it matches inviteCodePattern.
std::optional<QString> normalizeInviteCode(const std::optional<QString> &raw);
// A valid invite code held by the clipboard text, alone or as a link's "invite" parameter.
// Only the code ever leaves: the text itself is never kept, logged or sent.
std::optional<QString> extractInviteCodeFromClipboard(const std::optional<QString> &text);
// The clipboard's code first, else the fingerprint code when valid.
std::optional<InviteAttributionCandidate> resolveInviteAttributionCandidate(const std::optional<QString> &clipboardText,
                                                                            const std::optional<QString> &fingerprintCode);

} // namespace inkvale
