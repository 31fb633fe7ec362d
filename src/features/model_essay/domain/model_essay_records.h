#pragma once

#include "shared/data/json_support.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

// The records of a sample-work manifest, built only by its reader and its normaliser. Each
// reader takes the decoded object and the path of its key in the manifest, so a refusal names
// the key ("chapters[2].title"); every refusal is an AppException "model_essay_manifest_invalid".

struct ModelEssayWork {
    QString title;
    QString genre = QStringLiteral("long-novel");
    QString summary;
    QString author;

    static ModelEssayWork fromJson(const Json &object, const QString &path = QStringLiteral("work"));
    bool operator==(const ModelEssayWork &) const = default;
};

// A chapter of a sample work as its manifest gives it: the body in Markdown.
struct ModelEssayChapter {
    QString title;
    QString markdown;

    static ModelEssayChapter fromJson(const Json &object, const QString &path);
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

    static ModelEssayCharacter fromJson(const Json &object, const QString &path);
    bool operator==(const ModelEssayCharacter &) const = default;
};

struct ModelEssayWorldRule {
    QString summary;
    QString content;

    static ModelEssayWorldRule fromJson(const Json &object, const QString &path);
    bool operator==(const ModelEssayWorldRule &) const = default;
};

struct ModelEssayGraphConfig {
    std::optional<QString> templateId;
    // Read and checked, never used by the import.
    std::optional<QList<ModelEssayWorldRule>> rules;

    static ModelEssayGraphConfig fromJson(const Json &object, const QString &path);
    bool operator==(const ModelEssayGraphConfig &) const = default;
};

struct ModelEssayGraphs {
    std::optional<ModelEssayGraphConfig> rhythmTree;
    std::optional<ModelEssayGraphConfig> power;
    std::optional<ModelEssayGraphConfig> faction;
    std::optional<ModelEssayGraphConfig> world;
    std::optional<ModelEssayGraphConfig> bond;

    static ModelEssayGraphs fromJson(const Json &object, const QString &path = QStringLiteral("graphs"));
    bool operator==(const ModelEssayGraphs &) const = default;
};

struct ModelEssayManifest {
    QString workId;
    ModelEssayWork work;
    QList<ModelEssayChapter> chapters;
    QList<ModelEssayCharacter> characters;
    std::optional<ModelEssayGraphs> graphs;

    // Decodes the text (JSON nesting limited as everywhere) and reads the whole manifest, or
    // throws: no partial manifest ever comes out.
    static ModelEssayManifest fromJson(const QString &text);
    static ModelEssayManifest fromJsonObject(const Json &object);
    bool operator==(const ModelEssayManifest &) const = default;
};

} // namespace inkvale
