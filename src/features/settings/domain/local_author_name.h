#pragma once

#include <QLocale>
#include <QString>

namespace inkvale {

// Who the author of a locally created work is.
struct LocalAuthorName {
    // The account display name, trimmed, when not empty; else the pen name, trimmed, when
    // not empty; else the anonymous name of the device language.
    static QString resolve(const QString &accountDisplayName = {}, const QString &penName = {},
                           const QLocale &device = QLocale::system());
    // "匿名" for a Chinese device, else "anonymous".
    static QString anonymousName(const QLocale &device = QLocale::system());
};

} // namespace inkvale
