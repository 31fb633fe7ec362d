#pragma once

namespace inkvale {

// Submissions of works to academies and their review.
class SubmissionRepository {
public:
    virtual ~SubmissionRepository() = default;
};

} // namespace inkvale
