#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>

namespace inkvale {

// True when `marker` is one character and stands in `text` at `offset`.
bool matchesDesktopTypingMarker(const QString &marker, int offset, const QString &text);

// The blanks a candidate inserted behind the trigger at `offset` needs: one before the
// trigger when the character before it is not blank, one after the text when the trigger
// ends the text or is followed by a character that is not blank.
std::pair<QString, QString> buildDesktopTypingMentionSpacing(int offset, const QString &text);

// What the typing dialog offers: distinct, non-blank entries in code-unit order, and the
// label shown under an entry ("#" only).
struct DesktopTypingCandidates {
    QStringList candidates;
    QHash<QString, QString> labels;

    // Drops blank entries (kept untrimmed otherwise) and duplicates, then sorts.
    void finish();
};

// "@": the work's formal characters and the names mentioned in the chapter.
DesktopTypingCandidates buildDesktopMentionCandidates(const QStringList &profileNames,
                                                      const QStringList &mentionNames);

// "#": world places and factions (with their labels), then the chapter's tags labelled
// "Current chapter" where they have no label yet, then the time presets labelled "Time"
// whatever they had, in the interface language.
DesktopTypingCandidates buildDesktopSceneTagCandidates(const QHash<QString, QString> &worldCategories,
                                                       const QStringList &chapterTags, const QStringList &timePresets);

} // namespace inkvale
