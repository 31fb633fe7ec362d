#pragma once

#include "features/ai/data/ai_service.h"
#include "features/ai/domain/cover_image_candidate.h"
#include "features/ai/domain/cover_prompt_inputs.h"

#include <QStringList>

namespace inkvale {

// Writes one Chinese cover prompt per variant and asks the gateway for up to three variants
// at once. Built for one cover sheet.
class DirectCoverImageGenerator {
public:
    explicit DirectCoverImageGenerator(AiImageService &service) : _service(service) {}

    // The candidates of every variant that produced some, in variant order with ids
    // "v<i+1>-<id>"; when none did, the failure of variant 0. `retryOperationIds` repeats an
    // earlier generation under the keys of its variants.
    QCoro::Task<QList<CoverImageCandidate>> generate(int count, bool drawAuthor, bool excludePeople,
                                                     CoverPromptInputs inputs, QString qualityTier, QString notes,
                                                     QStringList retryOperationIds = {});

    // The operation ids of the variants of the last generate that timed out: the gateway may
    // still finish (and charge) them, so the caller asks the task query for each.
    const QStringList &pendingOperationIds() const { return _pendingOperationIds; }
    // The keys of every variant of the last generate, in variant order: passed again as
    // `retryOperationIds`, the gateway answers those operations instead of charging new ones.
    const QStringList &lastOperationIds() const { return _lastOperationIds; }

    static QString buildPrompt(bool drawAuthor, bool excludePeople, const CoverPromptInputs &inputs,
                               const QString &notes, int variantIndex);

private:
    AiImageService &_service;
    QStringList _pendingOperationIds;
    QStringList _lastOperationIds;
};

} // namespace inkvale
