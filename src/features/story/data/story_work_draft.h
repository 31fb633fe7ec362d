#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

// What a new work starts with. Without an id the repository makes one.
struct StoryWorkDraft {
    std::optional<QString> id;
    QString title;
    QString author;
    QString subtitle;
    QString summary;
    // A PlumetGenre storage name.
    QString primaryGenre;
    QStringList tags;
    QString sourceType;
    std::optional<qint64> plannedWordsPerChapter;

    bool operator==(const StoryWorkDraft &) const = default;
};

} // namespace inkvale
