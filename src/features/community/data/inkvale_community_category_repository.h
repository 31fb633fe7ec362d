#pragma once

#include "features/community/data/community_category_repository.h"

#include <memory>

namespace inkvale {

class InkvaleSocialClient;

// The categories are the terms of two taxonomies of the back end, one for novels and one for
// e-books, found by their titles in "/taxonomy"; the two term lists are fetched in parallel.
// No sign-in needed.
class InkvaleCommunityCategoryRepository final : public CommunityCategoryRepository {
public:
    explicit InkvaleCommunityCategoryRepository(std::shared_ptr<InkvaleSocialClient> client);

    // Novel options first; terms without a name are dropped. No taxonomy of either title gives
    // no options; a failed request or a malformed answer fails the fetch.
    QCoro::Task<QList<CommunityCategoryOption>> fetchCategories() override;

private:
    const std::shared_ptr<InkvaleSocialClient> _client;
};

} // namespace inkvale
