/*
 * Turns the chapter plans of one work into an outline of stages and beats.
 * legacyRhythmChaptersFrom keeps the regular chapters and gives each a storage number and a
 * display number; buildLegacyRhythmPlan then groups neighbours by volume title and cuts each group
 * into beats. Storage numbers go into the start and end fields, while display numbers appear only
 * in generated titles, and the two can differ. The grouping relies on the order of its input and
 * does not sort.
 */
#include "features/migration/domain/legacy_rhythm_plan.h"

#include "features/story/domain/chapter_numbering.h"
#include "shared/domain/text_rules.h"

#include <QRegularExpression>

namespace inkvale {

namespace {

// Fences go first: removing white space earlier could join separate backticks into a new fence. "a
// ```x``` b" becomes "a  b" and then "ab", which gives 2. A fence that is never closed stays and
// is counted.
qint64 plannedSize(const QString &markdown) {
    // The shortest stretch between two fences, line breaks included, searched left to right.
    static const QRegularExpression fenced(QStringLiteral("```.*?```"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression space(TextRules::scriptPattern(QStringLiteral("\\s")));
    QString text = markdown;
    text.remove(fenced);
    text.remove(space);
    return text.size();
}

// A missing title and one that trims to nothing give the same empty key, so such chapters fall
// into one run when they are adjacent.
QString volumeKey(const LegacyRhythmChapterInput &chapter) {
    return TextRules::trim(chapter.volumeTitle.value_or(QString()));
}

QString chapterRange(qint64 first, qint64 last) {
    if (first == last) {
        return QStringLiteral("第%1章").arg(first);
    }
    return QStringLiteral("第%1–%2章").arg(first).arg(last);
}

} // namespace

std::vector<LegacyRhythmChapterInput> legacyRhythmChaptersFrom(const std::vector<LegacyChapterImportPlan> &chapters) {
    QList<ChapterNumberingRow> rows;
    rows.reserve(static_cast<qsizetype>(chapters.size()));
    // All kinds of chapter go into the numbering, including those skipped below, because it works
    // on the whole sequence of rows.
    for (const auto &chapter : chapters) {
        rows.append({chapter.targetChapterId, static_cast<int>(chapter.sortOrder),
                     legacyImportChapterKindStorage(chapter.kind)});
    }
    const ChapterNumbering numbering = ChapterNumbering::fromRows(rows);
    std::vector<LegacyRhythmChapterInput> inputs;
    for (const auto &chapter : chapters) {
        if (chapter.kind != LegacyImportTargetChapterKind::chapter) {
            continue;
        }
        LegacyRhythmChapterInput input;
        input.storageNumber = chapter.sortOrder + 1;
        const int display = numbering.displayNumberOfStorage(static_cast<int>(input.storageNumber));
        // Where the numbering gives 0, the storage number stands in, so generated titles still
        // have a number to show.
        input.displayNumber = display != 0 ? display : input.storageNumber;
        input.wordCount = plannedSize(chapter.markdown);
        input.volumeTitle = chapter.legacyVolumeTitle;
        input.volumeSummary = chapter.legacyVolumeSummary;
        inputs.push_back(std::move(input));
    }
    return inputs;
}

std::vector<LegacyRhythmStagePlan> buildLegacyRhythmPlan(const std::vector<LegacyRhythmChapterInput> &chapters) {
    std::vector<LegacyRhythmStagePlan> stages;
    const bool hasVolumeTitles = std::any_of(chapters.begin(), chapters.end(), [](const auto &chapter) {
        return !volumeKey(chapter).isEmpty();
    });
    if (!hasVolumeTitles) {
        return stages;
    }
    std::size_t start = 0;
    while (start < chapters.size()) {
        const QString key = volumeKey(chapters[start]);
        std::size_t end = start + 1;
        // Only neighbours are joined: volumes A, A, B, A give three stages, the last one again
        // titled A.
        while (end < chapters.size() && volumeKey(chapters[end]) == key) {
            ++end;
        }
        const LegacyRhythmChapterInput &first = chapters[start];
        const LegacyRhythmChapterInput &last = chapters[end - 1];
        LegacyRhythmStagePlan stage;
        stage.title = key.isEmpty() ? QStringLiteral("第%1–%2章").arg(first.displayNumber).arg(last.displayNumber) : key;
        // The summary comes from the first chapter of the run; differing summaries on later
        // chapters are not used.
        stage.summary = TextRules::trim(first.volumeSummary.value_or(QString()));
        stage.startChapter = first.storageNumber;
        stage.endChapter = last.storageNumber;
        // end is exclusive and caps the last beat. A run with start 3 and end 10 gives beats over
        // indexes 3 to 7 and 8 to 9.
        for (std::size_t beat = start; beat < end; beat += 5) {
            const std::size_t beatEnd = std::min(beat + 5, end);
            stage.beats.push_back({chapterRange(chapters[beat].displayNumber, chapters[beatEnd - 1].displayNumber), {},
                                   chapters[beat].storageNumber, chapters[beatEnd - 1].storageNumber});
        }
        stages.push_back(std::move(stage));
        start = end;
    }
    return stages;
}

} // namespace inkvale
