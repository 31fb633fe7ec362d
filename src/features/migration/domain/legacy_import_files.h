#pragma once

#include "shared/domain/app_exception.h"

#include <QString>

#include <vector>

namespace inkvale {

// The chapter files of one legacy import on their way from the plan to the chapter store.

struct LegacyImportChapterFileDraft {
    QString workId;
    QString chapterId;
    QString markdown;
};

struct LegacyPreparedChapterFile {
    QString workId;
    QString chapterId;
    // SHA-256 of the body's UTF-8 bytes, 64 lower-case hexadecimal digits.
    QString contentSha256;
    // works/{workId}/chapters/{chapterId}.md, relative to the workspace root.
    QString relativePath;

    bool operator==(const LegacyPreparedChapterFile &) const = default;
};

struct LegacyPreparedImportFiles {
    QString planFingerprint;
    // Sorted by work id, then chapter id.
    std::vector<LegacyPreparedChapterFile> files;
    QString stagingPath;
};

struct LegacyPublishedChapterFile {
    QString workId;
    QString chapterId;
    QString contentSha256;
    QString relativePath;
    // True only when this publish moved the file into place; a file that was already there
    // with the same content (or one read back from a receipt) is never deleted by a rollback.
    bool createdByPublish = false;

    bool operator==(const LegacyPublishedChapterFile &) const = default;
};

struct LegacyPublishedImportFiles {
    std::vector<LegacyPublishedChapterFile> files;
};

// A refusal of the import file store; the code says which ("invalid_staging_token", …).
class LegacyImportFileException : public AppException {
public:
    explicit LegacyImportFileException(QString code) : AppException(code, code) {}
    QString toString() const override;
};

// "^[A-Za-z0-9._-]+\z" and neither "." nor "..".
bool isValidLegacyImportIdentifier(const QString &id);
// "^[a-f0-9]{64}\z".
bool isValidLegacyImportFingerprint(const QString &fingerprint);
// works/{workId}/chapters/{chapterId}.md
QString legacyCanonicalChapterPath(const QString &workId, const QString &chapterId);

} // namespace inkvale
