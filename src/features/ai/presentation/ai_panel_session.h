#pragma once

#include "features/ai/data/ai_quality_review_service.h"
#include "features/ai/domain/chat_message.h"
#include "features/ai/domain/ai_context_manifest.h"
#include "features/ai/domain/context_block.h"
#include "features/ai/presentation/ai_result_candidate_parser.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

// Where one AI panel session stands, in the order it passes through.
enum class AiSessionPhase { idle, loadingContext, ready, generating, reviewing, applying, applied };

// "AiSessionPhase." followed by the value's name.
QString enumText(AiSessionPhase phase);

// What one start sent.
struct AiSessionInvocationDraft {
    AiContextManifest manifest;
    // The system and the user message.
    QList<ChatMessage> messages;
    double temperature = 0.8;

    bool operator==(const AiSessionInvocationDraft &) const = default;
};

struct AiPanelSessionSnapshotChanges;

// What the panel draws; the controller replaces it whole.
struct AiPanelSessionSnapshot {
    AiSessionPhase phase = AiSessionPhase::idle;
    // Kept under the token budget when the context was loaded.
    QList<ContextBlock> blocks;
    // So far; once reviewing, the whole reply.
    QString streamingText;
    // The whole reply; for an analysis the JSON data indented by two spaces.
    QString completedText;
    QList<AiGeneratedCandidate> candidates;
    int selectedCandidateIndex = 0;
    // A gateway error code or a failure message.
    std::optional<QString> error;
    double temperature = 0.8;
    std::optional<AiContextManifest> contextManifest;
    std::optional<AiSessionInvocationDraft> invocationDraft;
    std::optional<AiQualityReview> qualityReview;

    // At least one enabled block with content.
    bool hasUsableContext() const;
    // The first candidate when the index lies outside the list; none without candidates.
    std::optional<AiGeneratedCandidate> selectedCandidate() const;

    AiPanelSessionSnapshot copyWith(const AiPanelSessionSnapshotChanges &changes) const;

    bool operator==(const AiPanelSessionSnapshot &) const = default;
};

// A field of copyWith that keeps its value, is cleared, or is set.
template <typename T> struct AiSnapshotField {
    enum class Op { keep, clear, set } op = Op::keep;
    std::optional<T> value;

    static AiSnapshotField keep() { return {}; }
    static AiSnapshotField clear() { return {Op::clear, std::nullopt}; }
    static AiSnapshotField set(T v) { return {Op::set, std::move(v)}; }
    std::optional<T> applyTo(const std::optional<T> &current) const {
        if (op == Op::keep) return current;
        if (op == Op::clear) return std::nullopt;
        return value;
    }
};

// Arguments of copyWith; a field left out keeps its value.
struct AiPanelSessionSnapshotChanges {
    std::optional<AiSessionPhase> phase{};
    std::optional<QList<ContextBlock>> blocks{};
    std::optional<QString> streamingText{};
    std::optional<QString> completedText{};
    std::optional<QList<AiGeneratedCandidate>> candidates{};
    std::optional<int> selectedCandidateIndex{};
    std::optional<double> temperature{};
    AiSnapshotField<QString> error{};
    AiSnapshotField<AiContextManifest> contextManifest{};
    AiSnapshotField<AiSessionInvocationDraft> invocationDraft{};
    AiSnapshotField<AiQualityReview> qualityReview{};
};

// What an accepted result hands back to the panel.
struct AiPanelAcceptResult {
    // The proposed suggestions created, in creation order.
    QStringList suggestionIds;
    // What the editor inserts; none for a chapter analysis.
    std::optional<QString> acceptedText;
    // The caller opens the chapter-analysis review for these suggestions.
    bool requiresReview = false;

    bool operator==(const AiPanelAcceptResult &) const = default;
};

} // namespace inkvale
