#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

// A chapter of a sample work as its manifest gives it: the body in Markdown.
struct ModelEssayChapter {
    QString title;
    QString markdown;

    bool operator==(const ModelEssayChapter &) const = default;
};

// A character of a sample work; the role tier stays storage text until the import.
struct ModelEssayCharacter {
    QString name;
    QString roleTier = QStringLiteral("supporting");
    std::optional<QString> gender;
    std::optional<QString> story;
    std::optional<QString> description;
    std::optional<QString> home;
    QStringList aliases;
    QStringList tags;

    bool operator==(const ModelEssayCharacter &) const = default;
};

} // namespace inkvale
