/*
 * Turns the JSON of a sample work into typed records and then cleans those records for import.
 * Reading goes top down: small helpers fetch and check one member at a time, and the record
 * readers pass along the path walked so far. The first fault throws with that path, so a caller
 * gets a complete manifest or none. Cleaning is a separate step on a finished manifest: it settles
 * the character names first, because the two scans that rewrite the chapter bodies search for
 * those names.
 */
#include "features/model_essay/domain/model_essay_manifest.h"

#include "features/model_essay/domain/model_essay_semantic_scanner.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QSet>

namespace inkvale {

namespace {

constexpr QLatin1StringView invalidCode{"model_essay_manifest_invalid"};

// The sole way out on bad input. Being noreturn, it lets callers use a pointer right after their
// null check without another branch.
[[noreturn]] void refuse(const QString &path, const QString &why) {
    throw AppException(invalidCode, QStringLiteral("Sample-work manifest: %1 %2").arg(path, why));
}

// An empty path means the top level, so "workId" comes out without a leading dot, while "work" and
// "title" give "work.title".
QString memberPath(const QString &path, const char *key) {
    const QString name = QString::fromLatin1(key);
    return path.isEmpty() ? name : path + QLatin1Char('.') + name;
}

QString indexPath(const QString &path, qsizetype index) { return path + QStringLiteral("[%1]").arg(index); }

void requireObject(const Json &value, const QString &path) {
    if (!value.is_object()) refuse(path, QStringLiteral("is not an object"));
}

// The member, or nothing when it is absent or null.
const Json *member(const Json &object, const char *key) {
    // The pointer refers into the given object and is good only while that object lives. Since
    // null counts as absent, "gender": null reads as no gender, and "title": null is refused as
    // missing.
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

// Checks presence and type only. An empty or blank string passes, and trimming is left to the
// normaliser.
QString requiredString(const Json &object, const char *key, const QString &path) {
    const Json *value = member(object, key);
    if (!value) refuse(memberPath(path, key), QStringLiteral("is missing"));
    if (!value->is_string()) refuse(memberPath(path, key), QStringLiteral("is not a string"));
    return json::toQString(value->get<std::string>());
}

std::optional<QString> optionalString(const Json &object, const char *key, const QString &path) {
    const Json *value = member(object, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) refuse(memberPath(path, key), QStringLiteral("is not a string"));
    return json::toQString(value->get<std::string>());
}

// Null for an absent list lets the caller tell it from an empty one; a value of another type is
// refused rather than ignored.
const Json *optionalArray(const Json &object, const char *key, const QString &path) {
    const Json *value = member(object, key);
    if (value && !value->is_array()) refuse(memberPath(path, key), QStringLiteral("is not an array"));
    return value;
}

// The list must be there but may be empty, so "chapters": [] is accepted.
const Json &requiredArray(const Json &object, const char *key, const QString &path) {
    const Json *value = optionalArray(object, key, path);
    if (!value) refuse(memberPath(path, key), QStringLiteral("is missing"));
    return *value;
}

QStringList stringList(const Json &object, const char *key, const QString &path) {
    QStringList out;
    const Json *values = optionalArray(object, key, path);
    if (!values) return out;
    // Paths nest, so a number as the first alias of the second character is reported as
    // "characters[1].aliases[0]".
    const QString listPath = memberPath(path, key);
    for (qsizetype i = 0; i < qsizetype(values->size()); ++i) {
        const Json &value = (*values)[size_t(i)];
        if (!value.is_string()) refuse(indexPath(listPath, i), QStringLiteral("is not a string"));
        out.append(json::toQString(value.get<std::string>()));
    }
    return out;
}

std::optional<ModelEssayGraphConfig> graphConfig(const Json &object, const char *key, const QString &path) {
    const Json *value = member(object, key);
    if (!value) return std::nullopt;
    return ModelEssayGraphConfig::fromJson(*value, memberPath(path, key));
}

} // namespace

ModelEssayWork ModelEssayWork::fromJson(const Json &object, const QString &path) {
    requireObject(object, path);
    ModelEssayWork work;
    work.title = requiredString(object, "title", path);
    // The default stands in for an absent or null genre only; an empty string that is present is
    // kept.
    work.genre = optionalString(object, "genre", path).value_or(QStringLiteral("long-novel"));
    work.summary = optionalString(object, "summary", path).value_or(QString());
    work.author = optionalString(object, "author", path).value_or(QString());
    return work;
}

ModelEssayChapter ModelEssayChapter::fromJson(const Json &object, const QString &path) {
    requireObject(object, path);
    // Braced initialisers are evaluated left to right, so when both members are missing the title
    // is the one reported.
    return {requiredString(object, "title", path), requiredString(object, "markdown", path)};
}

ModelEssayCharacter ModelEssayCharacter::fromJson(const Json &object, const QString &path) {
    requireObject(object, path);
    ModelEssayCharacter character;
    character.name = requiredString(object, "name", path);
    character.roleTier = optionalString(object, "roleTier", path).value_or(QStringLiteral("supporting"));
    character.gender = optionalString(object, "gender", path);
    character.story = optionalString(object, "story", path);
    character.description = optionalString(object, "description", path);
    character.home = optionalString(object, "home", path);
    character.aliases = stringList(object, "aliases", path);
    character.tags = stringList(object, "tags", path);
    return character;
}

ModelEssayWorldRule ModelEssayWorldRule::fromJson(const Json &object, const QString &path) {
    requireObject(object, path);
    return {requiredString(object, "summary", path), requiredString(object, "content", path)};
}

ModelEssayGraphConfig ModelEssayGraphConfig::fromJson(const Json &object, const QString &path) {
    requireObject(object, path);
    ModelEssayGraphConfig config;
    config.templateId = optionalString(object, "templateId", path);
    // The optional is set even for an empty list, which keeps "rules": [] distinct from no rules
    // at all.
    if (const Json *rules = optionalArray(object, "rules", path)) {
        QList<ModelEssayWorldRule> read;
        const QString listPath = memberPath(path, "rules");
        for (qsizetype i = 0; i < qsizetype(rules->size()); ++i) {
            read.append(ModelEssayWorldRule::fromJson((*rules)[size_t(i)], indexPath(listPath, i)));
        }
        config.rules = read;
    }
    return config;
}

ModelEssayGraphs ModelEssayGraphs::fromJson(const Json &object, const QString &path) {
    requireObject(object, path);
    ModelEssayGraphs graphs;
    graphs.rhythmTree = graphConfig(object, "rhythm_tree", path);
    graphs.power = graphConfig(object, "power", path);
    graphs.faction = graphConfig(object, "faction", path);
    graphs.world = graphConfig(object, "world", path);
    graphs.bond = graphConfig(object, "bond", path);
    return graphs;
}

ModelEssayManifest ModelEssayManifest::fromJson(const QString &text) {
    std::optional<Json> decoded = json::tryParse(text);
    if (!decoded) refuse(QStringLiteral("text"), QStringLiteral("is not JSON"));
    return fromJsonObject(*decoded);
}

ModelEssayManifest ModelEssayManifest::fromJsonObject(const Json &object) {
    // Deliberately empty, so that top-level keys are reported by their bare names.
    const QString top;
    if (!object.is_object()) refuse(QStringLiteral("top level"), QStringLiteral("is not an object"));
    ModelEssayManifest manifest;
    manifest.workId = requiredString(object, "workId", top);
    const Json *work = member(object, "work");
    if (!work) refuse(QStringLiteral("work"), QStringLiteral("is missing"));
    manifest.work = ModelEssayWork::fromJson(*work);
    const Json &chapters = requiredArray(object, "chapters", top);
    for (qsizetype i = 0; i < qsizetype(chapters.size()); ++i) {
        manifest.chapters.append(ModelEssayChapter::fromJson(chapters[size_t(i)], indexPath(QStringLiteral("chapters"), i)));
    }
    // Absent characters leave an empty list, while absent graphs leave the optional unset.
    if (const Json *characters = optionalArray(object, "characters", top)) {
        for (qsizetype i = 0; i < qsizetype(characters->size()); ++i) {
            manifest.characters.append(
                ModelEssayCharacter::fromJson((*characters)[size_t(i)], indexPath(QStringLiteral("characters"), i)));
        }
    }
    if (const Json *graphs = member(object, "graphs")) manifest.graphs = ModelEssayGraphs::fromJson(*graphs);
    return manifest;
}

// ---- Normaliser

const ModelEssayManifestNormalizer &ModelEssayManifestNormalizer::instance() {
    static const ModelEssayManifestNormalizer normalizer;
    return normalizer;
}

QString ModelEssayManifestNormalizer::normalizeText(const QString &text) {
    QString out = text;
    // Pairs go first: "a\r\nb" becomes "a\nb". With the single "\r" replaced first, the pair would
    // turn into two line breaks.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return TextRules::trim(out);
}

std::optional<QString> ModelEssayManifestNormalizer::normalizeOptional(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    QString out = normalizeText(*text);
    if (out.isEmpty()) return std::nullopt;
    return out;
}

QStringList ModelEssayManifestNormalizer::normalizeDistinct(const QStringList &values, const QStringList &excluded) {
    // Excluded entries are compared as given, so they must already be normalised, as the character
    // name passed by normalize() is. With "A" excluded, the values "A ", "b", "B", "b" give "b",
    // "B".
    QSet<QString> seen(excluded.begin(), excluded.end());
    QStringList out;
    for (const QString &value : values) {
        const QString entry = normalizeText(value);
        if (entry.isEmpty() || seen.contains(entry)) continue;
        seen.insert(entry);
        out.append(entry);
    }
    return out;
}

ModelEssayManifest ModelEssayManifestNormalizer::normalize(const ModelEssayManifest &manifest) const {
    QList<ModelEssayCharacter> characters;
    characters.reserve(manifest.characters.size());
    for (const ModelEssayCharacter &source : manifest.characters) {
        ModelEssayCharacter character;
        // The name is cleaned before the lists because it is their excluded entry: a character is
        // never its own alias or tag.
        character.name = normalizeText(source.name);
        character.roleTier = TextRules::trim(source.roleTier);
        character.gender = normalizeOptional(source.gender);
        character.story = normalizeOptional(source.story);
        character.description = normalizeOptional(source.description);
        character.home = normalizeOptional(source.home);
        character.aliases = normalizeDistinct(source.aliases, {character.name});
        character.tags = normalizeDistinct(source.tags, {character.name});
        characters.append(character);
    }

    // The scanner gets the cleaned characters but the raw bodies, since it unifies line ends
    // itself. This pass searches for names and aliases and writes the full name for either.
    const ModelEssaySemanticScanResult first = ModelEssaySemanticScanner(characters).scanChapters(manifest.chapters);
    QList<ModelEssayChapter> rebuilt;
    rebuilt.reserve(manifest.chapters.size());
    for (qsizetype i = 0; i < manifest.chapters.size(); ++i) {
        rebuilt.append({normalizeText(manifest.chapters[i].title), first.chapters[i].markdown});
    }
    // Searches for names only. Mentions written by the first pass stay as they are, because a name
    // right after "@" is skipped.
    const ModelEssaySemanticScanResult second = ModelEssaySemanticScanner(characters, true).scanChapters(rebuilt);

    ModelEssayManifest out;
    out.workId = TextRules::trim(manifest.workId);
    out.work.title = normalizeText(manifest.work.title);
    out.work.genre = TextRules::trim(manifest.work.genre);
    out.work.summary = normalizeText(manifest.work.summary);
    out.work.author = normalizeText(manifest.work.author);
    for (qsizetype i = 0; i < manifest.chapters.size(); ++i) {
        // Both scans return one chapter per input in the same order, so one index serves the
        // source title and the scanned body. The mention counts are not carried over.
        out.chapters.append({normalizeText(manifest.chapters[i].title), second.chapters[i].markdown});
    }
    out.characters = characters;
    // Copied as read; template ids and rule texts are not normalised.
    out.graphs = manifest.graphs;
    return out;
}

} // namespace inkvale
