#include "features/migration/domain/legacy_import_plan.h"

#include "features/story/domain/plumet_types.h"
#include "features/migration/domain/legacy_record_rules.h"


namespace inkvale {

namespace {

Json texts(const QStringList &list) {
    Json out = Json::array();
    for (const QString &text : list) {
        out.push_back(json::toStd(text));
    }
    return out;
}

std::string sha256Hex(const QString &text) { return json::toStd(legacySha256Hex(text)); }

} // namespace

QString legacyImportIssueSeverityName(LegacyImportIssueSeverity severity) {
    return severity == LegacyImportIssueSeverity::blocking ? QStringLiteral("blocking") : QStringLiteral("warning");
}

Json LegacyImportIssue::toJson() const {
    Json out = Json::object();
    out["code"] = json::toStd(code);
    out["severity"] = json::toStd(legacyImportIssueSeverityName(severity));
    out["store"] = json::toStd(store);
    out["legacyId"] = json::toStd(legacyId);
    if (legacyWorkId) {
        out["legacyWorkId"] = json::toStd(*legacyWorkId);
    }
    return out;
}

QString legacyImportWorkStatusName(LegacyImportWorkStatus status) {
    return status == LegacyImportWorkStatus::ready ? QStringLiteral("ready") : QStringLiteral("blocked");
}

QString legacyImportGenreStorage(LegacyImportTargetGenre genre) {
    return toStorage(genre == LegacyImportTargetGenre::ebook ? PlumetGenre::ebook : PlumetGenre::longNovel);
}

QString legacyImportChapterKindStorage(LegacyImportTargetChapterKind kind) {
    switch (kind) {
    case LegacyImportTargetChapterKind::preface:
        return toStorage(PlumetChapterKind::preface);
    case LegacyImportTargetChapterKind::appendix:
        return toStorage(PlumetChapterKind::appendix);
    case LegacyImportTargetChapterKind::chapter:
        break;
    }
    return toStorage(PlumetChapterKind::chapter);
}

Json LegacyWorkPreservedMetadata::toJson() const {
    Json out = Json::object();
    out["shortSummary"] = json::toStd(shortSummary);
    out["note"] = json::toStd(note);
    out["tag"] = json::toStd(tag);
    out["template"] = json::toStd(templateName);
    out["sourceStatus"] = json::toStd(sourceStatus);
    out["sourceBookType"] = json::toStd(sourceBookType);
    out["coverReference"] = json::toStd(coverReference);
    return out;
}

Json LegacyChapterImportPlan::fingerprintJson() const {
    Json out = Json::object();
    out["targetChapterId"] = json::toStd(targetChapterId);
    out["sourceTopicIds"] = texts(sourceTopicIds);
    out["kind"] = json::toStd(legacyImportChapterKindStorage(kind));
    out["title"] = json::toStd(title);
    out["summary"] = json::toStd(summary);
    out["markdownSha256"] = sha256Hex(markdown);
    out["sortOrder"] = sortOrder;
    out["createdAt"] = createdAt;
    out["updatedAt"] = updatedAt;
    return out;
}

Json LegacyIdeaImportPlan::fingerprintJson() const {
    Json out = Json::object();
    out["targetBlockId"] = json::toStd(targetBlockId);
    out["sourceTopicId"] = json::toStd(sourceTopicId);
    out["title"] = json::toStd(title);
    out["summary"] = json::toStd(summary);
    out["contentSha256"] = sha256Hex(content);
    out["sortOrder"] = sortOrder;
    out["createdAt"] = createdAt;
    out["updatedAt"] = updatedAt;
    return out;
}

Json LegacyWorkImportPlan::fingerprintJson() const {
    Json out = Json::object();
    out["legacyWorkId"] = json::toStd(legacyWorkId);
    out["targetWorkId"] = json::toStd(targetWorkId);
    out["status"] = json::toStd(legacyImportWorkStatusName(status));
    out["genre"] = genre ? Json(json::toStd(legacyImportGenreStorage(*genre))) : Json(nullptr);
    out["title"] = json::toStd(title);
    out["author"] = json::toStd(author);
    out["summary"] = json::toStd(summary);
    out["preservedMetadata"] = preservedMetadata.toJson();
    out["chapters"] = legacyJsonList(chapters, [](const auto &item) { return item.fingerprintJson(); });
    out["ideas"] = legacyJsonList(ideas, [](const auto &item) { return item.fingerprintJson(); });
    out["auxiliaryTopicIds"] = texts(auxiliaryTopicIds);
    out["sourceTopicCount"] = sourceTopicCount;
    out["createdAt"] = createdAt;
    out["updatedAt"] = updatedAt;
    out["issues"] = legacyJsonList(issues, [](const auto &item) { return item.toJson(); });
    return out;
}

bool LegacyImportConservation::balances() const {
    return readyWorkCount + blockedWorkCount == sourceWorkCount &&
           mappedTopicCount + auxiliaryTopicCount + orphanTopicCount + blockedTopicCount == sourceTopicCount;
}

Json LegacyImportConservation::toJson() const {
    Json out = Json::object();
    out["sourceWorkCount"] = sourceWorkCount;
    out["readyWorkCount"] = readyWorkCount;
    out["blockedWorkCount"] = blockedWorkCount;
    out["sourceTopicCount"] = sourceTopicCount;
    out["mappedTopicCount"] = mappedTopicCount;
    out["auxiliaryTopicCount"] = auxiliaryTopicCount;
    out["orphanTopicCount"] = orphanTopicCount;
    out["blockedTopicCount"] = blockedTopicCount;
    return out;
}

LegacyImportPlan::LegacyImportPlan(std::vector<LegacyWorkImportPlan> works, LegacyImportConservation conservation,
                                   QString fingerprint)
    : _works(std::move(works)), _conservation(conservation), _fingerprint(std::move(fingerprint)) {
    if (!_conservation.balances()) {
        throw LegacyImportPreflightException(QStringLiteral("Legacy import conservation counters do not balance."));
    }
}

QString LegacyImportPreflightException::toString() const {
    return QStringLiteral("LegacyImportPreflightException: ") + message();
}

} // namespace inkvale
