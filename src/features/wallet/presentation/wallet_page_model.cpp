/*
 * Turns wallet records into the texts and decisions the wallet pages show, without touching
 * widgets or keeping state between calls. Texts are looked up in the catalogue on each call, so a
 * caller that redraws after a language change gets the new wording. Values the catalogue has no
 * words for fall back to what the server sent or to a general text.
 */
#include "features/wallet/presentation/wallet_page_model.h"

#include "shared/domain/credit_format.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/ledger_timestamp.h"

namespace inkvale::wallet_view {

// The trimmed, lower-case copy serves only for comparing: " Credits " becomes "credits" and gets
// the catalogue's word, while "Gems " matches nothing and is returned with its space.
QString displayCurrencyName(const QString &currencyName) {
    const QString normalized = currencyName.trimmed().toLower();
    if (normalized.isEmpty() || normalized == QStringLiteral("积分") || normalized == QStringLiteral("砚点") ||
        normalized == QLatin1String("credits") || normalized == QLatin1String("points")) {
        return appText(MessageKeys::walletCurrencyName);
    }
    return currencyName;
}

// The overdraft is tested first, so a balance of -5 with the overdraft in use reads as overdraft
// and not as low. Without it, 0 is low and 1 is healthy.
QString balanceStatus(const WalletBalance &balance) {
    if (balance.overdraftUsed) return appText(MessageKeys::walletStatusOverdraft);
    if (balance.balance <= 0) return appText(MessageKeys::walletStatusLow);
    return appText(MessageKeys::walletStatusHealthy);
}

// The result can be empty even when the input is not; WalletPage then leaves the whole card out.
QList<CreditCapability> listedCapabilities(const QList<CreditCapability> &capabilities) {
    QList<CreditCapability> listed;
    for (const CreditCapability &capability : capabilities) {
        if (capability.id != QLatin1String("inkvale.parser.chapter")) listed << capability;
    }
    return listed;
}

QString capabilityTitle(const CreditCapability &capability) {
    if (!capability.labelKey || capability.labelKey->isEmpty()) return capability.label;
    // A key the catalogue does not know comes back as itself.
    const QString text = appText(*capability.labelKey);
    return text == *capability.labelKey ? capability.label : text;
}

// A disabled capability is described as paused whatever its mode, so no price appears for it. The
// modes are matched exactly, and an unknown one gets the server-managed text.
QString capabilityDescription(const CreditCapability &capability) {
    if (!capability.enabled) return appText(MessageKeys::walletCreditRulePaused);
    if (capability.mode == QLatin1String("per_success")) {
        return appText(MessageKeys::walletCreditRulePerSuccess, {{QStringLiteral("points"), QString::number(capability.unitPrice)}});
    }
    if (capability.mode == QLatin1String("metered_cost")) {
        // A reserve limit of 200 fills "limit" with "200". Only an absent limit gives the
        // unlimited wording; a limit of 0 is still a limit.
        const QString text =
            capability.maxReserveUnits
                ? appText(MessageKeys::walletCreditRuleMetered, {{QStringLiteral("limit"), QString::number(*capability.maxReserveUnits)}})
                : appText(MessageKeys::walletCreditRuleMeteredUnlimited);
        // Image generation adds a second sentence about the price per sheet. The two are joined
        // through a catalogue entry, which leaves order and punctuation to each language.
        if (capability.id != QLatin1String("inkvale.ai.image")) return text;
        return appText(MessageKeys::walletCreditRuleSentences,
                       {{QStringLiteral("first"), text}, {QStringLiteral("second"), appText(MessageKeys::walletCreditRuleImagePerSheet)}});
    }
    return appText(MessageKeys::walletCreditRuleServerManaged);
}

bool ledgerHasMore(const WalletLedgerPage &page) {
    const qint64 received = page.items.size();
    // Without a total, a full page is taken as a sign of more: 20 entries of 20 give true, 19 give
    // false. If the last page happens to be full, the next one comes back empty.
    if (!page.total) return received >= page.pageSize;
    // Counts the entries up to the end of this page. With 20 a page and a total of 45, page 2
    // gives 20 + 20 = 40, so more follow; page 3 with 5 entries gives 45 and ends the list. The
    // cast comes before the multiplication to keep it in 64 bits.
    return qint64(page.page - 1) * page.pageSize + received < *page.total;
}

std::optional<QString> ledgerSourceLabel(const QString &source) {
    // Built once and shared by later calls. It holds message keys and not texts, so the language
    // can change afterwards.
    static const QList<std::pair<QLatin1StringView, QLatin1StringView>> labels = {
        {QLatin1StringView("admin_award"), MessageKeys::walletSourceAdminAward},
        {QLatin1StringView("invite_reward"), MessageKeys::walletSourceInviteReward},
        {QLatin1StringView("activation_reward"), MessageKeys::walletSourceActivation},
        {QLatin1StringView("ai_consume"), MessageKeys::walletSourceAiConsume},
        {QLatin1StringView("ai_reserve"), MessageKeys::walletSourceAiReserve},
        {QLatin1StringView("ai_release"), MessageKeys::walletSourceAiRelease},
        {QLatin1StringView("ai_expire"), MessageKeys::walletSourceAiExpire},
        {QLatin1StringView("checkin_reward"), MessageKeys::walletSourceCheckinReward},
        {QLatin1StringView("refund"), MessageKeys::walletSourceRefund},
    };
    for (const auto &[code, key] : labels) {
        if (source == code) return appText(key);
    }
    return std::nullopt;
}

QString ledgerTitle(const WalletLedgerItem &item) {
    const QString direction = appText(item.isCredit() ? MessageKeys::walletDirectionCredit : MessageKeys::walletDirectionDebit);
    return appText(MessageKeys::walletLedgerEntryTitle,
                   {{QStringLiteral("source"), ledgerSourceLabel(item.source).value_or(item.source)}, {QStringLiteral("direction"), direction}});
}

// The first match wins. The note is dereferenced on the word of showServerWalletNote(), which
// therefore may return true only when a note is present. A known source without a note gives no
// line, as ledgerTitle() already names it.
std::optional<QString> ledgerNoteLine(const WalletLedgerItem &item, const QString &languageCode) {
    if (const std::optional<WalletNoteTemplate> note = walletNoteTemplate(item.noteCode, item.noteParams)) {
        return appText(note->messageKey, note->params);
    }
    if (showServerWalletNote(item.note, languageCode)) return item.note->trimmed();
    if (!ledgerSourceLabel(item.source)) {
        return appText(MessageKeys::walletUnknownSource) + QStringLiteral(": ") + item.source;
    }
    return std::nullopt;
}

// The sign comes from the direction and not from the number, so a debit of 30 is "-" followed by
// the formatted 30.
QString ledgerAmount(const WalletLedgerItem &item) {
    return (item.isCredit() ? QStringLiteral("+") : QStringLiteral("-")) + formatCredits(item.amount);
}

} // namespace inkvale::wallet_view
