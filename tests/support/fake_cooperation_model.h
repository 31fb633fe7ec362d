#pragma once

#include "shared/data/json_support.h"

#include <QList>
#include <QString>

namespace inkvale::test {

class FakeAccountModel;
struct FakeCommunityModel;

// One academy's cooperation page as the server keeps it: the page's "item" and the base of its
// promotion summary, to which the events recorded since are added.
struct FakeCooperationRecord {
    QString inviteCode;
    QString communityId;
    Json item = Json::object();
    Json summary = Json::object();
    qint64 pageViews = 0;
    qint64 inviteClicks = 0;
};

// The cooperation pages by invite code. Anyone may read a page and send its events; only the
// academy's owner and platform staff (administrators, elders) read its promotion summary.
struct FakeCooperationModel {
    QList<FakeCooperationRecord> records;

    FakeCooperationRecord *byCode(const QString &inviteCode);
    FakeCooperationRecord *byCommunity(const QString &communityId);
    // The summary with the recorded page views and invite clicks counted in.
    Json summaryJson(const FakeCooperationRecord &record) const;

    // For the program, after the academies: 青灯书院's page under "QDSY2345" (copy version
    // "academy-cooperation-v1", four benefits and "early_access", seven materials and
    // "poster_kit", rates 0.3 / 0.5 / 0.1 / 0.07, three mentors, 15 days, ¥100.00 minimum, the
    // writer as owner, three works, one without id; a summary with every figure set, a refund
    // adjustment of -150 fen, "business_truth") and 夜航书院's under its code (copy version "v0",
    // no owner, no works).
    void seedDemo(FakeAccountModel &accounts, FakeCommunityModel &communities);
};

} // namespace inkvale::test
