#pragma once

#include "features/submission/domain/publication_package.h"
#include "shared/data/json_support.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale::test {

class FakeAccountModel;

// A real package of these chapters (title, Markdown body) for a work's revision; the units'
// and chapters' ids start with `idPrefix`.
PublicationPackage fakePublicationPackage(const QString &idPrefix, const QString &workId, const QString &revisionId,
                                          int revisionNo, const QString &title, const QString &summary,
                                          const QList<std::pair<QString, QString>> &chapters);

// A store item's publication package: the gzip file and its descriptor's read metadata.
struct FakeStorePackage {
    QByteArray bytes;
    QString revisionId;
    QString contentHash;
    Json readMeta = Json::object();
};

// The back end's online store: its items as the server keeps them (the item's own keys with
// its "work" object; the "viewer" object is added per answer), packages, favourites and
// follows per user.
struct FakeStoreModel {
    QList<Json> items;
    // By store item id; an item without one is a legacy work (its read surface only).
    QHash<QString, FakeStorePackage> packages;
    // Per user: the store items they favour, the authors they follow (in the order followed).
    QHash<QString, QStringList> favorites;
    QHash<QString, QStringList> follows;
    // Authors' bios and profile covers, by author id.
    QHash<QString, QString> authorBios;
    // The feed of followed authors answers 404 while this is false.
    bool feedSupported = true;
    // Every package-descriptor request answers this status while it is set.
    std::optional<int> descriptorStatus;

    // The item as that viewer sees it (empty id: signed out).
    Json viewJson(const Json &item, const QString &viewerId) const;
    Json *find(const QString &storeItemId);
    // The descriptor the store serves for a package of that item.
    Json descriptorJson(const QString &storeItemId, const FakeStorePackage &package) const;
    // Adds a package built from these chapters (title, Markdown body) for the item.
    void addPackage(const QString &storeItemId, const QList<std::pair<QString, QString>> &chapters, int revisionNo = 1);
    // Adds a package file made elsewhere (an approved submission's) for the item.
    void addBuiltPackage(const QString &storeItemId, const QByteArray &bytes, const QString &revisionId,
                         const QString &contentHash, int revisionNo = 1);

    // For the program: eight works in 青灯书院 "c-qingdeng" (two featured, one of them pinned,
    // one delisted; three of the seven listed completed), five in 夜航书院 "c-night", four in
    // 松风书院 "c-pine" (顾长风) and eight in "c-harbor" of 顾长风 (u-2001), 苏晚 (u-2002) and
    // Mara Quill (u-2003), added as accounts without password; packages for all but one legacy work; five daily
    // picks; the writer follows u-1002 and u-2001 and favours two works; and two works of no academy
    // whose titles hold "雾港", for the store's search.
    void seedDemo(FakeAccountModel &accounts, qint64 nowMs);
    // The notification that opens the first packaged work of the writer's follows in the reader.
    Json readerNotification(qint64 nowMs) const;
};

} // namespace inkvale::test
