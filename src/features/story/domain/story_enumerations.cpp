/*
 * Translates the story enums to text and, for the two with a wire form, back again. Wire texts are
 * bare member names and log texts put the type name in front. Reading compares against the
 * writer's own output, so each wire spelling stands in one place.
 */
#include "features/story/domain/story_enumerations.h"

namespace inkvale {

QString toWire(PlumetRemoteWorkKind kind) {
    switch (kind) {
    case PlumetRemoteWorkKind::novel: return QStringLiteral("novel");
    case PlumetRemoteWorkKind::mediumShort: return QStringLiteral("mediumShort");
    case PlumetRemoteWorkKind::ebook: return QStringLiteral("ebook");
    case PlumetRemoteWorkKind::article: return QStringLiteral("article");
    }
    // Reached only by a value outside the enumerators; it agrees with the fallback of the reader
    // below.
    return QStringLiteral("novel");
}

PlumetRemoteWorkKind plumetRemoteWorkKindFromWire(const QString &text) {
    // The list is kept by hand: a kind added to the enum but not here would be written under its
    // own name and read back as `novel`. The match is exact, so "Ebook" also reads as `novel`.
    for (const auto kind : {PlumetRemoteWorkKind::novel, PlumetRemoteWorkKind::mediumShort,
                            PlumetRemoteWorkKind::ebook, PlumetRemoteWorkKind::article}) {
        if (toWire(kind) == text) return kind;
    }
    return PlumetRemoteWorkKind::novel;
}

QString toWire(StoryEvidenceKind) { return QStringLiteral("chapterRange"); }

StoryEvidenceKind storyEvidenceKindFromWire(const QString &) { return StoryEvidenceKind::chapterRange; }

QString enumText(PlumetDesignSurface value) {
    switch (value) {
    case PlumetDesignSurface::none: return QStringLiteral("PlumetDesignSurface.none");
    case PlumetDesignSurface::rhythmOnly: return QStringLiteral("PlumetDesignSurface.rhythmOnly");
    case PlumetDesignSurface::full: return QStringLiteral("PlumetDesignSurface.full");
    }
    // A value outside the enumerators gives an empty log text here, whereas the remote work kind
    // falls back to its `novel` text.
    return {};
}

QString enumText(PlumetRemoteWorkKind value) { return QStringLiteral("PlumetRemoteWorkKind.") + toWire(value); }

QString enumText(ChapterAnalysisState value) {
    switch (value) {
    case ChapterAnalysisState::unanalyzed: return QStringLiteral("ChapterAnalysisState.unanalyzed");
    case ChapterAnalysisState::analyzed: return QStringLiteral("ChapterAnalysisState.analyzed");
    case ChapterAnalysisState::stale: return QStringLiteral("ChapterAnalysisState.stale");
    case ChapterAnalysisState::insufficient: return QStringLiteral("ChapterAnalysisState.insufficient");
    case ChapterAnalysisState::analyzing: return QStringLiteral("ChapterAnalysisState.analyzing");
    }
    return {};
}

QString enumText(ChapterDraftWriteMode value) {
    // There is no third outcome: whatever is not `replace` is logged as append.
    return value == ChapterDraftWriteMode::replace ? QStringLiteral("ChapterDraftWriteMode.replace")
                                                   : QStringLiteral("ChapterDraftWriteMode.append");
}

QString enumText(StoryEvidenceKind) { return QStringLiteral("StoryEvidenceKind.chapterRange"); }

} // namespace inkvale
