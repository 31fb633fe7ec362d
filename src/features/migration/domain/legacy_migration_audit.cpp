/*
 * Counts what the legacy payload holds for each planned work and sets it beside what the two plans
 * will create. Topics, actors and actor lines are first indexed from the payload, then the works
 * of the import plan are walked once and joined to those indexes by legacy id. The indexes hold
 * pointers into the payload and the people plan, so both must stay unchanged until the walk ends.
 * Records that cannot be read drop out of the counts and raise no error.
 */
#include "features/migration/domain/legacy_migration_audit.h"

#include "features/story/domain/word_count_calculator.h"

#include <QHash>

namespace inkvale {

namespace {

// A store that is missing or not an array gives an empty list, and elements that are not objects
// are skipped. The pointers refer to elements of the payload itself.
std::vector<const Json *> auditRecords(const Json &stores, const char *key) {
    std::vector<const Json *> records;
    const auto found = stores.find(key);
    if (found == stores.end() || !found->is_array()) {
        return records;
    }
    for (const Json &element : *found) {
        if (element.is_object()) {
            records.push_back(&element);
        }
    }
    return records;
}

const Json &auditData(const Json &record) {
    // Static because the function returns a reference: a local object would be gone by the time
    // the caller reads it. Callers can therefore look up keys without first checking that "data"
    // exists.
    static const Json empty = Json::object();
    const auto data = record.find("data");
    return data != record.end() && data->is_object() ? *data : empty;
}

// "bid" as text: a string as it is, any other value in its JSON form; none when absent.
std::optional<QString> bidText(const Json &data) {
    const auto bid = data.find("bid");
    if (bid == data.end()) {
        return std::nullopt;
    }
    // The number 7 and the string "7" both give "7", so records that store the id either way are
    // counted under the same work.
    return bid->is_string() ? json::toQString(bid->get_ref<const std::string &>()) : json::dump(*bid);
}

QHash<QString, qint64> countByWork(const std::vector<const Json *> &records) {
    QHash<QString, qint64> counts;
    for (const Json *record : records) {
        // A record without a "bid" belongs to no work and is left out of every count.
        if (const auto bid = bidText(auditData(*record))) {
            ++counts[*bid];
        }
    }
    return counts;
}

QString auditedFieldText(const Json &data, const char *key) {
    const auto found = data.find(key);
    if (found == data.end() || !found->is_string()) {
        return {};
    }
    // Line breaks become a single "\n", so a Windows line ending leaves no stray carriage return
    // in the counted text.
    return json::toQString(found->get_ref<const std::string &>()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Which fields count depends on the topic's "type". A null pointer, a missing type and any kind
// not listed here count as 0 words.
qint64 topicWords(const Json *data) {
    if (!data) {
        return 0;
    }
    const auto type = data->find("type");
    const std::string kind = type != data->end() && type->is_string() ? type->get<std::string>() : std::string();
    QString text;
    if (kind == "primer") {
        // The newline keeps the last word of the summary from running into the first word of the
        // body.
        text = auditedFieldText(*data, "summary") + QLatin1Char('\n') + auditedFieldText(*data, "body");
    } else if (kind == "manage" || kind == "section") {
        text = auditedFieldText(*data, "body");
    } else if (kind == "screen") {
        text = auditedFieldText(*data, "title") + QLatin1Char('\n') + auditedFieldText(*data, "body");
    } else {
        return 0;
    }
    return countMixedLanguageWords(text);
}

} // namespace

std::vector<LegacyIkvxMigrationWorkAudit> auditLegacyIkvxMigration(const Json &payload,
                                                                   const LegacyPeopleImportPlan &peoplePlan,
                                                                   const LegacyImportPlan &importPlan) {
    std::vector<LegacyIkvxMigrationWorkAudit> audits;
    if (!payload.is_object()) {
        return audits;
    }
    const auto stores = payload.find("stores");
    if (stores == payload.end() || !stores->is_object()) {
        return audits;
    }
    QHash<QString, const Json *> topicData;
    for (const Json *record : auditRecords(*stores, "QJ_Topics")) {
        const auto id = record->find("legacyId");
        if (id != record->end() && id->is_string()) {
            // If two topics share an id, the later one replaces the earlier. Topics without a
            // string id cannot be looked up and are skipped.
            topicData.insert(json::toQString(id->get_ref<const std::string &>()), &auditData(*record));
        }
    }
    const QHash<QString, qint64> actors = countByWork(auditRecords(*stores, "QJ_Actors"));
    const QHash<QString, qint64> lines = countByWork(auditRecords(*stores, "QJ_ActorLines"));
    QHash<QString, const LegacyPeopleWorkImportPlan *> people;
    for (const auto &work : peoplePlan.works()) {
        people.insert(work.legacyWorkId, &work);
    }

    for (const LegacyWorkImportPlan &work : importPlan.works()) {
        LegacyIkvxMigrationWorkAudit audit;
        audit.title = work.title.isEmpty() ? QStringLiteral("未命名作品") : work.title;
        for (const LegacyChapterImportPlan &chapter : work.chapters) {
            LegacyIkvxMigrationChapterAudit chapterAudit;
            chapterAudit.title = chapter.title;
            chapterAudit.topicCount = chapter.sourceTopicIds.size();
            for (const QString &id : chapter.sourceTopicIds) {
                // An id that no topic carries yields a null pointer and adds 0, though it is still
                // included in topicCount.
                chapterAudit.sourceWordCount += topicWords(topicData.value(id, nullptr));
            }
            chapterAudit.targetWordCount = countMixedLanguageWords(chapter.markdown);
            audit.sourceWordCount += chapterAudit.sourceWordCount;
            audit.targetWordCount += chapterAudit.targetWordCount;
            audit.chapters.push_back(std::move(chapterAudit));
        }
        // A work with no entry in the index gets 0, the default value of the hash.
        audit.sourceActorCount = actors.value(work.legacyWorkId);
        audit.sourceRelationshipCount = lines.value(work.legacyWorkId);
        // Without a matching people plan the planned counts stay 0, while the source counts above
        // still show what the payload held.
        if (const LegacyPeopleWorkImportPlan *cast = people.value(work.legacyWorkId, nullptr)) {
            audit.plannedCharacterCount = static_cast<qint64>(cast->characters.size());
            audit.plannedRelationshipCount = static_cast<qint64>(cast->relationships.size());
        }
        audit.ready = work.status == LegacyImportWorkStatus::ready;
        for (const auto &issue : work.issues) {
            // Issues of other severities are left out, so this list alone does not tell whether
            // the work had any issue.
            if (issue.severity == LegacyImportIssueSeverity::blocking) {
                audit.blockingIssueCodes.append(issue.code);
            }
        }
        audits.push_back(std::move(audit));
    }
    return audits;
}

} // namespace inkvale
