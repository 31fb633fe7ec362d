#pragma once

#include "shared/data/json_support.h"
#include "shared/domain/app_exception.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace inkvale {

// What the import of legacy works will write, decided before anything is written. Every
// record here is a plain value: whoever builds a plan owns it and hands it on unchanged.

enum class LegacyImportIssueSeverity { blocking, warning };
QString legacyImportIssueSeverityName(LegacyImportIssueSeverity severity);

struct LegacyImportIssue {
    QString code;
    LegacyImportIssueSeverity severity = LegacyImportIssueSeverity::warning;
    // "QJ_Books" or "QJ_Topics".
    QString store;
    QString legacyId;
    std::optional<QString> legacyWorkId;

    // "code", "severity", "store", "legacyId" and, when present, "legacyWorkId".
    Json toJson() const;
    bool operator==(const LegacyImportIssue &) const = default;
};

enum class LegacyImportWorkStatus { ready, blocked };
QString legacyImportWorkStatusName(LegacyImportWorkStatus status);

enum class LegacyImportTargetGenre { longNovel, ebook };
// The story tables' genre name ("long-novel", "ebook").
QString legacyImportGenreStorage(LegacyImportTargetGenre genre);

enum class LegacyImportTargetChapterKind { chapter, preface, appendix };
// The story tables' chapter-kind name.
QString legacyImportChapterKindStorage(LegacyImportTargetChapterKind kind);

// Legacy work fields kept for the record; empty when the work lacks them.
struct LegacyWorkPreservedMetadata {
    QString shortSummary;
    QString note;
    QString tag;
    QString templateName;
    QString sourceStatus;
    QString sourceBookType;
    QString coverReference;

    Json toJson() const;
    bool operator==(const LegacyWorkPreservedMetadata &) const = default;
};

struct LegacyChapterImportPlan {
    QString targetChapterId;
    // The topics whose content went into the chapter, in the order added.
    QStringList sourceTopicIds;
    LegacyImportTargetChapterKind kind = LegacyImportTargetChapterKind::chapter;
    QString title;
    QString summary;
    QString markdown;
    // -1 for the preface, 0… for chapters, after the last chapter for the appendix.
    qint64 sortOrder = 0;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    std::optional<QString> legacyVolumeTitle;
    std::optional<QString> legacyVolumeSummary;

    // The fingerprint's form: the Markdown as its digest, without the volume.
    Json fingerprintJson() const;
    bool operator==(const LegacyChapterImportPlan &) const = default;
};

struct LegacyIdeaImportPlan {
    QString targetBlockId;
    QString sourceTopicId;
    QString title;
    QString summary;
    QString content;
    qint64 sortOrder = 0;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    Json fingerprintJson() const;
    bool operator==(const LegacyIdeaImportPlan &) const = default;
};

struct LegacyWorkImportPlan {
    QString legacyWorkId;
    QString targetWorkId;
    LegacyImportWorkStatus status = LegacyImportWorkStatus::ready;
    // None when the legacy book type is not supported.
    std::optional<LegacyImportTargetGenre> genre;
    QString title;
    QString author;
    QString summary;
    LegacyWorkPreservedMetadata preservedMetadata;
    // Empty when blocked.
    std::vector<LegacyChapterImportPlan> chapters;
    std::vector<LegacyIdeaImportPlan> ideas;
    // Ascending; topics of types the import does not map.
    QStringList auxiliaryTopicIds;
    qint64 sourceTopicCount = 0;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    // In the order raised.
    std::vector<LegacyImportIssue> issues;

    Json fingerprintJson() const;
    bool operator==(const LegacyWorkImportPlan &) const = default;
};

// Where every work and topic record went; both sums must balance.
struct LegacyImportConservation {
    qint64 sourceWorkCount = 0;
    qint64 readyWorkCount = 0;
    qint64 blockedWorkCount = 0;
    qint64 sourceTopicCount = 0;
    qint64 mappedTopicCount = 0;
    qint64 auxiliaryTopicCount = 0;
    qint64 orphanTopicCount = 0;
    qint64 blockedTopicCount = 0;

    bool balances() const;
    Json toJson() const;
    bool operator==(const LegacyImportConservation &) const = default;
};

class LegacyImportPlan {
public:
    // Throws LegacyImportPreflightException when the counters do not balance.
    LegacyImportPlan(std::vector<LegacyWorkImportPlan> works, LegacyImportConservation conservation,
                     QString fingerprint);

    const std::vector<LegacyWorkImportPlan> &works() const { return _works; }
    const LegacyImportConservation &conservation() const { return _conservation; }
    // 64 lower-case hex digits identifying exactly what the plan will write.
    const QString &fingerprint() const { return _fingerprint; }

    bool operator==(const LegacyImportPlan &) const = default;

private:
    std::vector<LegacyWorkImportPlan> _works;
    LegacyImportConservation _conservation;
    QString _fingerprint;
};

class LegacyImportPreflightException : public AppException {
public:
    explicit LegacyImportPreflightException(QString message)
        : AppException(QStringLiteral("legacy_import_preflight_failed"), std::move(message)) {}
    QString toString() const override;
};

} // namespace inkvale
