/*
 * Picks the name shown for an author by trying the trimmed account name, then the trimmed pen
 * name; a name of blanks counts as empty.
 */
#include "features/settings/domain/local_author_name.h"

#include "shared/domain/text_rules.h"

namespace inkvale {

QString LocalAuthorName::resolve(const QString &accountDisplayName, const QString &penName, const QLocale &device) {
    const QString account = TextRules::trim(accountDisplayName);
    if (!account.isEmpty()) {
        return account;
    }
    const QString pen = TextRules::trim(penName);
    if (!pen.isEmpty()) {
        return pen;
    }
    return anonymousName(device);
}

QString LocalAuthorName::anonymousName(const QLocale &device) {
    // Only the language is compared, so zh_CN and zh_TW give the same name.
    return device.language() == QLocale::Chinese ? QStringLiteral("匿名") : QStringLiteral("anonymous");
}

} // namespace inkvale
