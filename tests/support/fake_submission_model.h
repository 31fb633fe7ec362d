#pragma once

#include "shared/data/json_support.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace inkvale::test {

class FakeAccountModel;
struct FakeCommunityModel;
struct FakeStoreModel;

// A package the server holds, by its object id.
struct FakeSubmissionPackage {
    QString objectId;
    QByteArray bytes;
    QString workId;
    QString revisionId;
    QString contentHash;
    QString sha256;
    // The package's own title, summary and units, for the store listing of an approval.
    Json content = Json::object();
};

// The back end's submissions, kept as the server's JSON items. The submitter is the token's
// user; only the submitter withdraws, only the academy's owners and editors and platform staff
// list, decide and download.
struct FakeSubmissionModel {
    QList<Json> items;
    QHash<QString, FakeSubmissionPackage> packages;
    // Idempotency key to the item it created.
    QHash<QString, QString> idempotency;
    // Patched over the next upload echoes (an echo table row).
    std::optional<Json> echoOverride;
    // The next create answers 409 "publication_package_expired", as a server that dropped the package does.
    int expireNext = 0;
    // A package that answers the reviewer's download instead of the stored one (hostile files).
    QHash<QString, QByteArray> downloadOverride;

    Json *byId(const QString &id);
    // Stores a package as an upload would; its object id.
    QString addPackage(const QByteArray &bytes);
    // Stores an item, giving it an id when it has none; the stored copy.
    Json &add(Json item);

    // For the program: the writer's three submissions to 松风书院 "c-pine" (revision required
    // with a note, approved, submitted) and 沈砚's four to 青灯书院 "c-qingdeng" (submitted
    // with its chapters in the snapshot, reviewing with only title and summary, resubmitted in
    // round 2, withdrawn). Makes the writer a member of 松风书院.
    void seedDemo(FakeAccountModel &accounts, FakeCommunityModel &community, qint64 nowMs);

private:
    int _nextPackage = 1;
    int _nextItem = 1;
};

} // namespace inkvale::test
