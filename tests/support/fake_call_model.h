#pragma once

#include "shared/data/json_support.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale::test {

class FakeAccountModel;
struct FakeUser;

// One call for works as the server stores it. Dates are kept as the text sent.
struct FakeCall {
    QString id;
    // "platform" or "aggregated".
    QString source = QStringLiteral("platform");
    QString status = QStringLiteral("open");
    QString title;
    QString summary;
    std::optional<QString> content;
    // The publisher of a platform call; its name and organization come from the account.
    QString ownerId;
    // The publisher's name when there is no such account (an outside site's own publisher).
    QString publisherName;
    std::optional<QString> externalSiteName;
    QStringList genres;
    std::optional<qint64> minWordCount;
    std::optional<qint64> maxWordCount;
    std::optional<QString> compensationKind;
    std::optional<QString> contractKind;
    std::optional<QString> extraNote;
    std::optional<QString> deadline;
    std::optional<QString> sourceUrl;
    std::optional<QString> fetchedAt;
    QSet<QString> favoritedBy;
};

struct FakeCallReport {
    QString callId;
    QString userId;
    std::optional<QString> reasonCode;
};

// A user's publisher organization: the organization and draft objects (or null) and the
// review requests, newest first.
struct FakePublisherOrganization {
    Json organization = nullptr;
    Json draft = nullptr;
    QList<Json> requests;
};

// The server's calls for works, publisher organizations and calls administration. Queue items,
// sources and runs are kept in their wire form.
struct FakeCallModel {
    // Newest first.
    QList<FakeCall> calls;
    Json dictionary = Json::object();
    // The "data" of "/term" for the organization categories (tid 18).
    Json publisherCategories = Json::array();
    QHash<QString, FakePublisherOrganization> organizations;
    QList<Json> queue;
    // Queue items rejected, with the note sent as "rejectionNote".
    QList<Json> rejected;
    QList<Json> sources;
    // Newest first; each names its "sourceId".
    QList<Json> runs;
    QList<FakeCallReport> reports;
    // Reports are refused with 429 and this wait while it is set.
    std::optional<int> reportRetryAfterSec;
    // Where uploaded files are served, for the seeded logos (set by installFakeCallEndpoints).
    QString filesBaseUrl;

    FakeCall *call(const QString &id);
    // The call as the viewer sees it (nobody when signed out): interaction and favourite are
    // the viewer's; a platform call's publisher is its account, verified with its organization
    // when that is verified.
    Json callJson(const FakeCall &call, const FakeUser *viewer, FakeAccountModel &accounts) const;
    // A fresh id with that prefix ("call-7").
    QString nextId(const QString &prefix);

    // Seven aggregated calls from two sites and six platform calls (two of the writer's, one of
    // them archived; one of the reader's, whose organization is verified with a served logo; one
    // closing soon), the dictionary, the organization categories, the writer's pending
    // organization after a rejected request, and for the administrator staff@example.org /
    // inkvale-demo (u-1003, added when missing) five queue items and three sources with runs.
    void seedDemo(FakeAccountModel &accounts);

private:
    int _issued = 0;
};

} // namespace inkvale::test
