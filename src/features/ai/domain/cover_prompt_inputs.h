#pragma once

#include <QString>
#include <QStringList>

namespace inkvale {

// The facts about a work that a cover prompt is made of; every text may be empty.
struct CoverPromptInputs {
    QString title;
    QString summary;
    // A genre word such as "玄幻".
    QString typeLabel;
    QString genreLabel;
    QString authorName;
    QString protagonistName;
    // "男", "女" or empty.
    QString protagonistGender;
    QStringList protagonistTags;
    QString protagonistStage;
    QString protagonistSummary;
    QStringList worldNotes;
    qint64 wordCount = 0;

    // The larger of the word count and the code points of the trimmed summary.
    qint64 storyCharCount() const;
    bool hasEnoughStoryContext() const { return storyCharCount() >= minimumStoryChars; }
    bool hasProtagonist() const;

    static constexpr qint64 minimumStoryChars = 50;

    bool operator==(const CoverPromptInputs &) const = default;
};

} // namespace inkvale
