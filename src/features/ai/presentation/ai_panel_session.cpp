/*
 * Provides the operations on the panel's session snapshot: naming a phase, asking what the
 * snapshot holds and deriving a changed one. No existing snapshot is altered here; copyWith edits
 * a copy and returns it, so the caller decides when the new state takes over.
 */
#include "features/ai/presentation/ai_panel_session.h"

namespace inkvale {

QString enumText(AiSessionPhase phase) {
    switch (phase) {
    case AiSessionPhase::idle: return QStringLiteral("AiSessionPhase.idle");
    case AiSessionPhase::loadingContext: return QStringLiteral("AiSessionPhase.loadingContext");
    case AiSessionPhase::ready: return QStringLiteral("AiSessionPhase.ready");
    case AiSessionPhase::generating: return QStringLiteral("AiSessionPhase.generating");
    case AiSessionPhase::reviewing: return QStringLiteral("AiSessionPhase.reviewing");
    case AiSessionPhase::applying: return QStringLiteral("AiSessionPhase.applying");
    case AiSessionPhase::applied: return QStringLiteral("AiSessionPhase.applied");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a phase is added without a text.
    return QStringLiteral("AiSessionPhase.idle");
}

bool AiPanelSessionSnapshot::hasUsableContext() const {
    // Content of nothing but spaces counts as usable here, because the test is for empty and not
    // for blank.
    return std::any_of(blocks.begin(), blocks.end(),
                       [](const ContextBlock &block) { return block.enabled && !block.content.isEmpty(); });
}

std::optional<AiGeneratedCandidate> AiPanelSessionSnapshot::selectedCandidate() const {
    if (candidates.isEmpty()) return std::nullopt;
    // With 2 candidates, an index of 2 or -1 gives the first one.
    if (selectedCandidateIndex < 0 || selectedCandidateIndex >= candidates.size()) return candidates.first();
    return candidates.at(selectedCandidateIndex);
}

AiPanelSessionSnapshot AiPanelSessionSnapshot::copyWith(const AiPanelSessionSnapshotChanges &changes) const {
    AiPanelSessionSnapshot next = *this;
    if (changes.phase) next.phase = *changes.phase;
    if (changes.blocks) next.blocks = *changes.blocks;
    if (changes.streamingText) next.streamingText = *changes.streamingText;
    if (changes.completedText) next.completedText = *changes.completedText;
    if (changes.candidates) next.candidates = *changes.candidates;
    if (changes.selectedCandidateIndex) next.selectedCandidateIndex = *changes.selectedCandidateIndex;
    if (changes.temperature) next.temperature = *changes.temperature;
    // These four fields are optional in the snapshot itself, so a plain optional could not tell
    // "leave it" from "clear it"; AiSnapshotField carries that third state.
    next.error = changes.error.applyTo(error);
    next.contextManifest = changes.contextManifest.applyTo(contextManifest);
    next.invocationDraft = changes.invocationDraft.applyTo(invocationDraft);
    next.qualityReview = changes.qualityReview.applyTo(qualityReview);
    return next;
}

} // namespace inkvale
