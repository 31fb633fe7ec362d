#pragma once

#include "features/model_essay/domain/model_essay_records.h"

namespace inkvale {

// Cleans a manifest before its import: line ends, surrounding whitespace, empty optional
// texts, repeated aliases and tags, and the chapter bodies rewritten into the editor's mention
// syntax by two scans (names and aliases, then names only). Stateless; the number and order of
// chapters and characters never change.
class ModelEssayManifestNormalizer {
public:
    static const ModelEssayManifestNormalizer &instance();

    ModelEssayManifest normalize(const ModelEssayManifest &manifest) const;

    // "\r\n" and "\r" to "\n", then trimmed; inner whitespace stays.
    static QString normalizeText(const QString &text);
    // None stays none; a text empty after normalising becomes none.
    static std::optional<QString> normalizeOptional(const std::optional<QString> &text);
    // Normalised entries, empty ones and those already seen (or excluded) dropped; exact
    // comparison, first occurrence kept.
    static QStringList normalizeDistinct(const QStringList &values, const QStringList &excluded);
};

} // namespace inkvale
