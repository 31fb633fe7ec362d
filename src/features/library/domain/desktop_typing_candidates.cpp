/*
 * Supplies the typing dialog with its trigger test, the blanks around an insertion and the
 * candidate lists. Both list builders collect entries freely, repeats and blanks included, and
 * leave the cleaning and sorting to finish, which must therefore run last.
 */
#include "features/library/domain/desktop_typing_candidates.h"

#include "l10n/localization_runtime.h"
#include "shared/domain/text_rules.h"

#include <QSet>

#include <algorithm>

namespace inkvale {

bool matchesDesktopTypingMarker(const QString &marker, int offset, const QString &text) {
    return marker.size() == 1 && offset >= 0 && offset < text.size() && text.at(offset) == marker.at(0);
}

// For "a@b" with offset 1 both blanks are returned; for "a @" with offset 2 only the one after. An
// offset outside the text gives two empty strings.
std::pair<QString, QString> buildDesktopTypingMentionSpacing(int offset, const QString &text) {
    if (offset < 0 || offset >= text.size()) return {};
    const auto blank = [&](int at) { return TextRules::isBlank(QString(text.at(at))); };
    const QString before = offset > 0 && !blank(offset - 1) ? QStringLiteral(" ") : QString();
    const QString after = offset + 1 >= text.size() || !blank(offset + 1) ? QStringLiteral(" ") : QString();
    return {before, after};
}

// Works on candidates alone. Labels are looked up by entry text, so reordering the list does not
// disturb them.
void DesktopTypingCandidates::finish() {
    QStringList kept;
    QSet<QString> seen;
    for (const QString &entry : std::as_const(candidates)) {
        if (TextRules::isBlank(entry) || seen.contains(entry)) continue;
        seen.insert(entry);
        kept << entry;
    }
    // QString's operator< compares UTF-16 code units.
    std::sort(kept.begin(), kept.end());
    candidates = kept;
}

DesktopTypingCandidates buildDesktopMentionCandidates(const QStringList &profileNames,
                                                      const QStringList &mentionNames) {
    DesktopTypingCandidates result;
    result.candidates << profileNames << mentionNames;
    result.finish();
    return result;
}

DesktopTypingCandidates buildDesktopSceneTagCandidates(const QHash<QString, QString> &worldCategories,
                                                       const QStringList &chapterTags, const QStringList &timePresets) {
    DesktopTypingCandidates result;
    // The hash has no fixed iteration order; the sort in finish makes the result repeatable.
    for (auto it = worldCategories.cbegin(); it != worldCategories.cend(); ++it) {
        result.candidates << it.key();
        result.labels.insert(it.key(), it.value());
    }
    const QString current = appText(QStringLiteral("libraryTypingCurrentChapterTag"));
    for (const QString &tag : chapterTags) {
        result.candidates << tag;
        // The order of the three loops decides the labels: a tag that is also a world place keeps
        // the place's label, while a time preset added later replaces either one. Such an entry is
        // still offered once.
        if (!result.labels.contains(tag)) result.labels.insert(tag, current);
    }
    const QString time = appText(QStringLiteral("libraryTypingTimeTag"));
    for (const QString &preset : timePresets) {
        result.candidates << preset;
        result.labels.insert(preset, time);
    }
    result.finish();
    return result;
}

} // namespace inkvale
