#pragma once

#include "features/ai/domain/context_block.h"
#include "features/ai/domain/prompt_language.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

enum class ChapterProsePov { automatic, thirdPerson, firstPerson };

enum class ChapterProseMaterialProfile { summaryOnly, withRhythm, fullContext };

struct ChapterProseGenerationPreferencesChanges;

// Not stored: the sheet keeps them while it is open.
struct ChapterProseGenerationPreferences {
    qint64 targetChars = 2000;
    ChapterProseMaterialProfile materialProfile = ChapterProseMaterialProfile::withRhythm;
    ChapterProsePov pov = ChapterProsePov::automatic;

    // 85% and 115% of the target, halves away from zero.
    qint64 minChars() const;
    qint64 maxChars() const;
    ChapterProseGenerationPreferences copyWith(const ChapterProseGenerationPreferencesChanges &changes) const;

    bool operator==(const ChapterProseGenerationPreferences &) const = default;
};

struct ChapterProseGenerationPreferencesChanges {
    std::optional<qint64> targetChars{};
    std::optional<ChapterProseMaterialProfile> materialProfile{};
    std::optional<ChapterProsePov> pov{};
};

// The lengths offered to the author.
const QList<qint64> &chapterProseTargetChoices();
// The nearest offered length; a tie goes to the smaller one.
qint64 snapChapterProseTarget(qint64 plannedChars);

struct ChapterProsePreflight {
    qint64 summaryChars = 0;

    qint64 missingSummaryChars() const { return summaryChars < 50 ? 50 - summaryChars : 0; }
    bool canGenerate() const { return summaryChars >= 50; }

    bool operator==(const ChapterProsePreflight &) const = default;
};

struct ChapterProseGenerationDraft {
    QString workId;
    QString chapterId;
    QString chapterTitle;
    qint64 chapterNumber = 1;
    QList<ContextBlock> contextBlocks;
    qint64 totalTokens = 0;
    qint64 tokenBudget = 0;
    qint64 droppedBlockCount = 0;
    ChapterProseGenerationPreferences preferences;
    ChapterProsePreflight preflight;
    QString chapterSummary;
    QString nextChapterSummary;
    QStringList knownNames;
    qint64 existingChars = 0;
    // The hash of the body as prepare read it: a body changed since is not overwritten.
    QString existingContentHash;
};

struct ChapterProsePrompt {
    QString system;
    QString user;

    bool operator==(const ChapterProsePrompt &) const = default;
};

// The fixed writing rules of every chapter draft.
const QString &chapterProseSystemText();
// The rules for a book in that language: Chinese is the text above, English names English
// where the rules name Chinese.
QString chapterProseSystemText(PromptLanguage language);
// The language of a draft's material, read from the blocks' text.
PromptLanguage proseLanguageOf(const QList<ContextBlock> &blocks);

// Fails with a StateError when there is no context block at all.
ChapterProsePrompt buildChapterProsePrompt(const QList<ContextBlock> &blocks,
                                           const ChapterProseGenerationPreferences &preferences,
                                           const QString &instruction);

struct ChapterProseChecks {
    qint64 charCount = 0;
    qint64 minChars = 0;
    qint64 maxChars = 0;
    QStringList leakedTerms;
    QStringList unknownNames;
    QStringList mentionedNames;

    bool hasUnknownNames() const { return !unknownNames.isEmpty(); }
    bool leaksNextChapter() const { return !leakedTerms.isEmpty(); }
    bool isWithinWindow() const { return minChars <= charCount && charCount <= maxChars; }

    static ChapterProseChecks evaluate(const QString &chapterSummary, const QStringList &knownNames,
                                       const QString &nextChapterSummary, qint64 targetChars, const QString &text);
};

} // namespace inkvale
