/*
 * Holds at most one pending code under a single preferences key: a later save replaces it, and
 * reading leaves it in place.
 */
#include "features/invite/data/pending_personal_invite_store.h"

#include "app/platform/app_preferences.h"
#include "shared/domain/text_rules.h"

#include <QRegularExpression>

namespace inkvale {

std::shared_ptr<AppPreferences> PendingPersonalInviteStore::preferences() { return AppPreferences::shared(); }

QCoro::Task<> PendingPersonalInviteStore::save(QString code) {
    const QString normalized = TextRules::trim(code).toUpper();
    static const QRegularExpression pattern{QString(codePattern)};
    // A refused code leaves an earlier stored one untouched.
    if (!pattern.match(normalized).hasMatch()) co_return;
    const auto store = preferences();
    store->setValue(key, normalized);
    store->sync();
}

QCoro::Task<std::optional<QString>> PendingPersonalInviteStore::read() {
    const auto stored = preferences()->getString(key);
    if (!stored || TextRules::isBlank(*stored)) co_return std::nullopt;
    co_return TextRules::trim(*stored);
}

QCoro::Task<> PendingPersonalInviteStore::clearIfMatches(QString code) {
    const auto store = preferences();
    const QString stored = store->getString(key).value_or(QString()).toUpper();
    // Protects a newer code: clearing AB12 leaves a stored CD34 alone. With nothing stored, the
    // comparison is against empty text.
    if (stored != TextRules::trim(code).toUpper()) co_return;
    store->remove(key);
    store->sync();
}

} // namespace inkvale
