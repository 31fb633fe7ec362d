#pragma once

#include "data/database/table_mapping.h"

namespace inkvale {

// One change to the story model that an AI flow proposes, from proposal through acceptance or
// rejection to its application.
struct StorySuggestion {
    static constexpr const char *className = "StorySuggestion";
    static const TableSpec &tableSpec();

    QString id;
    QString workId;
    std::optional<QString> chapterId;
    QString kind;
    QString targetType;
    std::optional<QString> targetId;
    QString status;
    QString promptJson;
    QString payloadJson;
    std::optional<QString> contextHash;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    std::optional<qint64> appliedAt;

    template <typename Self, typename F>
    static void forEachField(Self &self, F &&f) {
        f(self.id);
        f(self.workId);
        f(self.chapterId);
        f(self.kind);
        f(self.targetType);
        f(self.targetId);
        f(self.status);
        f(self.promptJson);
        f(self.payloadJson);
        f(self.contextHash);
        f(self.createdAt);
        f(self.updatedAt);
        f(self.appliedAt);
    }

    Json toJson() const { return recordToJson(*this); }
    ColumnWrites toColumns() const { return recordToColumns(*this); }
    QString toString() const { return recordToString(*this); }
    bool operator==(const StorySuggestion &other) const = default;
};

inline size_t qHash(const StorySuggestion &record, size_t seed = 0) { return recordHash(record, seed); }

struct StorySuggestionsCompanion {
    static constexpr const char *className = "StorySuggestionsCompanion";
    static const TableSpec &tableSpec();

    ColumnValue<QString> id;
    ColumnValue<QString> workId;
    ColumnValue<QString> chapterId;
    ColumnValue<QString> kind;
    ColumnValue<QString> targetType;
    ColumnValue<QString> targetId;
    ColumnValue<QString> status;
    ColumnValue<QString> promptJson;
    ColumnValue<QString> payloadJson;
    ColumnValue<QString> contextHash;
    ColumnValue<qint64> createdAt;
    ColumnValue<qint64> updatedAt;
    ColumnValue<qint64> appliedAt;
    ColumnValue<qint64> rowid; // never written

    template <typename Self, typename F>
    static void forEachColumn(Self &self, F &&f) {
        f(self.id);
        f(self.workId);
        f(self.chapterId);
        f(self.kind);
        f(self.targetType);
        f(self.targetId);
        f(self.status);
        f(self.promptJson);
        f(self.payloadJson);
        f(self.contextHash);
        f(self.createdAt);
        f(self.updatedAt);
        f(self.appliedAt);
    }

    // The required columns; every other column stays absent (its SQL default) unless set.
    static StorySuggestionsCompanion insert(QString id, QString workId, QString kind, QString targetType,
                                            qint64 createdAt, qint64 updatedAt);

    ColumnWrites toColumns() const { return companionToColumns(*this); }
    QString toString() const { return companionToString(*this); }
    bool operator==(const StorySuggestionsCompanion &other) const = default;
};

class StorySuggestionsTable : public TypedTable<StorySuggestionsTable, StorySuggestion, StorySuggestionsCompanion> {
public:
    explicit StorySuggestionsTable(AppDatabase *database, std::optional<QString> alias = std::nullopt)
        : TypedTable(database, std::move(alias)) {}

    // An acceptance that has not been applied this long after its last change is stuck.
    static constexpr qint64 stuckAcceptanceMs = 60'000;

    QCoro::Task<std::optional<StorySuggestion>> getById(DatabaseExecutor &executor, const QString &id) const {
        return findByKey(executor, SqlValue(id));
    }
    // The work's suggestions, most recently changed first.
    QCoro::Task<QList<StorySuggestion>> listByWork(DatabaseExecutor &executor, const QString &workId) const {
        return selectWhere(executor, QStringLiteral("\"work_id\" = ?"), SqlArgs{SqlValue(workId)},
                           QStringLiteral("\"updated_at\" DESC, \"rowid\" DESC"));
    }
    // The chapter analyses ("ai_analyzeChapter") of the chapters, newest first, without the
    // superseded ones of rolled-back runs: what the chapters' analysis statuses are read from.
    QCoro::Task<QList<StorySuggestion>> listChapterAnalyses(DatabaseExecutor &executor,
                                                            const QStringList &chapterIds) const;
    // Deletes the superseded suggestions of the work's runs rolled back before `before`
    // (milliseconds): those whose prompt names the run and those its items name. Returns how
    // many went.
    QCoro::Task<qint64> deleteSupersededOfRunsRolledBackBefore(DatabaseExecutor &executor, const QString &workId,
                                                               qint64 before) const;
    // The earlier analysis suggestions (chapter analyses, character and relationship
    // extractions) of the same chapter text, superseded ones and those of rolled-back runs aside.
    QCoro::Task<QList<StorySuggestion>> listForChapterText(DatabaseExecutor &executor, const QString &workId,
                                                           const QString &chapterId, const QString &contextHash) const;
    // The chapter's graph constraints (kind "outline"), newest first.
    QCoro::Task<QList<StorySuggestion>> listGraphConstraints(DatabaseExecutor &executor,
                                                             const QString &chapterId) const {
        return selectWhere(executor, QStringLiteral("\"chapter_id\" = ? AND \"kind\" = 'outline'"),
                           SqlArgs{SqlValue(chapterId)}, QStringLiteral("\"created_at\" DESC, \"rowid\" DESC"));
    }
    // The suggestions about a target (a graph node, a block, a chapter, the work).
    QCoro::Task<QList<StorySuggestion>> listByTarget(DatabaseExecutor &executor, const QString &targetId) const {
        return selectWhere(executor, QStringLiteral("\"target_id\" = ?"), SqlArgs{SqlValue(targetId)},
                           QStringLiteral("\"created_at\", \"rowid\""));
    }
    QCoro::Task<qint64> deleteByTarget(DatabaseExecutor &executor, const QString &targetId) const {
        return deleteWhere(executor, QStringLiteral("\"target_id\" = ?"), SqlArgs{SqlValue(targetId)});
    }
    // The work's acceptances that were never applied and last changed more than
    // stuckAcceptanceMs before `now`.
    QCoro::Task<QList<StorySuggestion>> listStuckAcceptances(DatabaseExecutor &executor, const QString &workId,
                                                             qint64 now) const {
        return selectWhere(executor, _stuckWhere(), SqlArgs{SqlValue(workId), SqlValue(now - stuckAcceptanceMs)},
                           QStringLiteral("\"updated_at\", \"rowid\""));
    }
    // Returns the work's stuck acceptances to "proposed" (updated_at = now); how many.
    QCoro::Task<qint64> revertStuckAcceptances(DatabaseExecutor &executor, const QString &workId, qint64 now) const;

    // Accept, reject or revert to proposed: the status and updated_at = now.
    QCoro::Task<qint64> setStatus(DatabaseExecutor &executor, const QString &id, const QString &status,
                                  qint64 now) const;
    // "applied" with applied_at = updated_at = now; a chapter title candidate also rewrites the payload.
    QCoro::Task<qint64> markApplied(DatabaseExecutor &executor, const QString &id, qint64 now,
                                    std::optional<QString> payloadJson = std::nullopt) const;
    QCoro::Task<qint64> updatePayload(DatabaseExecutor &executor, const QString &id, const QString &payloadJson,
                                      qint64 now) const;

    QCoro::Task<qint64> deleteByChapter(DatabaseExecutor &executor, const QString &chapterId) const {
        return deleteWhere(executor, QStringLiteral("\"chapter_id\" = ?"), SqlArgs{SqlValue(chapterId)});
    }
    QCoro::Task<qint64> deleteByWork(DatabaseExecutor &executor, const QString &workId) const {
        return deleteWhere(executor, QStringLiteral("\"work_id\" = ?"), SqlArgs{SqlValue(workId)});
    }

private:
    static QString _stuckWhere() {
        return QStringLiteral("\"work_id\" = ? AND \"status\" = 'accepted' AND \"applied_at\" IS NULL AND "
                              "\"updated_at\" < ?");
    }
};

} // namespace inkvale
