/*
 * Builds list entries whose fields depend on the work's number alone, so adjoining ranges join up
 * like pages of one list.
 */
#pragma once
// The online store's works as the store benchmarks list them.
#include "features/online_store/domain/online_store_work_item.h"

#include <QList>

namespace inkvale::bench {

// storeWorks(20, 10) gives w-20 to w-29; a count of zero gives an empty list.
inline QList<OnlineStoreWorkItem> storeWorks(int from, int count) {
    QList<OnlineStoreWorkItem> works;
    for (int i = from; i < from + count; ++i) {
        OnlineStoreWorkItem work;
        work.id = QStringLiteral("w-%1").arg(i);
        work.storeItemId = QStringLiteral("s-%1").arg(i);
        work.title = QStringLiteral("第%1部 灯塔与雾中的来信").arg(i + 1);
        work.authorId = QStringLiteral("u-%1").arg(i % 9);
        work.authorName = QStringLiteral("作者%1").arg(i % 9);
        // Work 3 has a community, works 4 and 5 have none.
        work.communityName = i % 3 == 0 ? QStringLiteral("青灯书院") : QString();
        work.summary = QStringLiteral("雪夜里，一封旧信改变了她的去向。");
        work.viewCount = 1280 + i * 97;
        works << work;
    }
    return works;
}

} // namespace inkvale::bench
