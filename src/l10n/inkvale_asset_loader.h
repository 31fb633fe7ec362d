#pragma once

#include "app/platform/app_asset_bundle.h"

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace inkvale {

// A decoded message table: top-level texts and the texts of nested objects under their
// dotted path. A top-level member wins over a nested one of the same dotted name. The table
// stays for the whole run, so it is kept compact: every key and text as UTF-8 in one buffer,
// found through an index sorted by key.
class MessageTable {
public:
    // The key's text, or nothing when the table has no such key.
    std::optional<QString> find(QStringView key) const;
    qsizetype size() const { return qsizetype(_entries.size()); }
    // Every key with its text.
    QHash<QString, QString> toHash() const;

private:
    friend class MessageTableReader;

    // The key's bytes start at `at`; its text follows them.
    struct Entry {
        quint32 at;
        quint32 keyLength;
        quint32 textLength;
    };
    std::string_view _keyOf(const Entry &entry) const { return {_data.constData() + entry.at, entry.keyLength}; }
    QString _textOf(const Entry &entry) const {
        return QString::fromUtf8(_data.constData() + entry.at + entry.keyLength, qsizetype(entry.textLength));
    }

    QByteArray _data;
    std::vector<Entry> _entries;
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
