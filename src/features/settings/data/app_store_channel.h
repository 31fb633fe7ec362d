#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

// The store an Android installer stands for: its id, its deep-link templates (tried in
// order) and its web page's template. Templates hold "{pkg}" for the package name.
struct AppStoreChannel {
    QString id;
    QStringList schemes;
    std::optional<QString> webUrl;

    // Read trimmed and lower-cased; an absent or unknown installer is "unknown".
    static AppStoreChannel fromInstallerStore(const std::optional<QString> &installerStore);

    // The deep links for that package, repeats dropped, order kept.
    QStringList resolveSchemes(const QString &packageName) const;
    // The web page for that package; nothing without a template.
    std::optional<QString> resolveWebUrl(const QString &packageName) const;

    bool operator==(const AppStoreChannel &) const = default;
};

} // namespace inkvale
