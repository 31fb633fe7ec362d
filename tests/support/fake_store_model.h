#pragma once

#include "shared/data/json_support.h"

#include <QList>
#include <QString>

namespace inkvale::test {

class FakeAccountModel;

// The back end's online store: its items as the server keeps them (the item's own keys with
// its "work" object; the "viewer" object is added per answer).
struct FakeStoreModel {
    QList<Json> items;

    // The item as that viewer sees it (empty id: signed out).
    Json viewJson(const Json &item, const QString &viewerId) const;

    // For the program: eight works in 青灯书院 "c-qingdeng" (two featured, one of them pinned,
    // one delisted; three of the seven listed completed), five in 夜航书院 "c-night" and four
    // in 松风书院 "c-pine"; and two of no academy whose titles hold "雾港".
    void seedDemo(FakeAccountModel &accounts, qint64 nowMs);
};

} // namespace inkvale::test
