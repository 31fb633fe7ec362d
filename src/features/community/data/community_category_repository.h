#pragma once

#include "features/community/domain/community_category.h"

#include <QList>

#include <qcoro/qcorotask.h>

namespace inkvale {

// The source of the community categories, registered by the community module.
class CommunityCategoryRepository {
public:
    virtual ~CommunityCategoryRepository() = default;

    // The options of both groups, novel options first.
    virtual QCoro::Task<QList<CommunityCategoryOption>> fetchCategories() = 0;
};

} // namespace inkvale
