#pragma once

#include "app/platform/app_asset_bundle.h"

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

// A decoded message table: top-level texts and the texts of nested objects under their
// dotted path. A top-level member wins over a nested one of the same dotted name.
struct MessageTable {
    QHash<QString, QString> topLevel;
    QHash<QString, QString> nested;

    const QString *find(const QString &key) const;
};

// Loads the message table of a language from "assets/l10n/<tag>.json".
class InkvaleAssetLoader {
public:
    explicit InkvaleAssetLoader(std::shared_ptr<AppAssetBundle> bundle);

    // `path` is ignored: the folder is always "assets/l10n". Fails when the asset is
    // missing, is not JSON, or its top level is not an object.
    QCoro::Task<MessageTable> load(const QString &path, const QString &locale) const;
    // The same, at once on the calling thread; safe on a worker while the bundle is not changed.
    MessageTable read(const QString &locale) const;
    static QString _localePath(const QString &locale);

    static MessageTable decode(const QByteArray &json);

    const std::shared_ptr<AppAssetBundle> &bundle() const { return _bundle; }

private:
    std::shared_ptr<AppAssetBundle> _bundle;
};

} // namespace inkvale
