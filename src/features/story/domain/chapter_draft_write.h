#pragma once

#include "features/story/domain/story_enumerations.h"

#include <QString>

namespace inkvale {

// Cleans an AI-written chapter draft: trims it, strips a surrounding code fence (with its
// language tag) and folds runs of three or more line feeds into one blank line.
QString normalizeChapterDraftText(const QString &text);

// The chapter text to save: the cleaned draft alone, or after the existing text and a
// blank line when appending to a chapter that has text.
QString mergeChapterDraft(const QString &draft, const QString &existing, ChapterDraftWriteMode mode);

} // namespace inkvale
