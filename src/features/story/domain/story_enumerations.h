#pragma once

#include <QString>

namespace inkvale {

// The design workspace a genre offers on its work page.
enum class PlumetDesignSurface { none, rhythmOnly, full };

// A work's kind as the online store and submissions know it; the wire text is the name.
enum class PlumetRemoteWorkKind { novel, mediumShort, ebook, article };

// A chapter's analysis state; screens pick their badge by position, so the order matters.
enum class ChapterAnalysisState { unanalyzed, analyzed, stale, insufficient, analyzing };

// How an AI-written draft goes into a chapter.
enum class ChapterDraftWriteMode { replace, append };

enum class StoryEvidenceKind { chapterRange };

QString toWire(PlumetRemoteWorkKind kind);
// Unknown texts read as `novel`.
PlumetRemoteWorkKind plumetRemoteWorkKindFromWire(const QString &text);

QString toWire(StoryEvidenceKind kind);
// Unknown texts read as `chapterRange`, the only kind.
StoryEvidenceKind storyEvidenceKindFromWire(const QString &text);

// Log text forms: the type name, a point and the member name.
QString enumText(PlumetDesignSurface value);
QString enumText(PlumetRemoteWorkKind value);
QString enumText(ChapterAnalysisState value);
QString enumText(ChapterDraftWriteMode value);
QString enumText(StoryEvidenceKind value);

} // namespace inkvale
