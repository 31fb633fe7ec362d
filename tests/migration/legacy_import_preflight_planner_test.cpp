/*
 * Checks how a legacy backup payload is turned into an import plan, without writing anything to a
 * target store. Small builders assemble JSON works and topics, the planner runs on them, and the
 * plan is compared as flat strings, issue codes and counts. Most tests are tables: each row starts
 * from a payload that plans cleanly or holds a whole topic tree, so a failure points to the one
 * thing that row varies. Three outcomes are kept apart: a malformed payload throws, damage inside
 * a work blocks the works it touches, and oddities leave the work ready with warnings. The
 * remaining tests cover value rules, fingerprint stability and very large trees.
 */
#include "legacy_plan_test_support.h"
#include "migration_test_support.h"

#include "features/migration/domain/legacy_import_preflight_planner.h"
#include "features/migration/domain/legacy_migration_exceptions.h"
#include "features/migration/domain/legacy_record_rules.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <functional>

using namespace inkvale;

namespace {

LegacyBackupSource source(const QString &version = QStringLiteral("3.4.0")) { return test::legacyPlanSource(version); }

Json record(const std::string &id, Json data) { return test::legacyPlanRecord(id, std::move(data)); }

// Tests that expect a ready work rely on this record carrying a bid equal to its id and a
// supported book type, since a different bid or an absent booktype blocks the work.
Json novel(const std::string &id, const std::string &name = "Tide") { return test::legacyNovel(id, name); }

// A topic of work "w1": id, type ("" for none), parent ("" for none) and further data.
Json topic(const std::string &id, const std::string &type, const std::string &parent, Json extra = Json::object(),
           const std::string &work = "w1") {
    Json data = Json::object();
    data["bid"] = work;
    // An empty type leaves the key out altogether, so the planner sees a missing field and not an
    // empty string.
    if (!type.empty()) {
        data["type"] = type;
    }
    if (!parent.empty()) {
        data["parentid"] = parent;
    }
    // Applied last, so a key in extra replaces a bid, type or parentid set above.
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        data[it.key()] = std::move(it.value());
    }
    return record(id, std::move(data));
}

Json payload(Json works, Json topics) {
    // Both stores have to be arrays, even when empty; an absent store or an object in its place
    // makes the planner throw.
    return test::legacyPlanPayload(Json{{"QJ_Books", std::move(works)}, {"QJ_Topics", std::move(topics)}});
}

// Uses the id "w1" because topic() assigns its topics to that work by default; topics given
// another work become orphans here.
Json oneWork(Json topics) { return payload(Json::array({novel("w1")}), std::move(topics)); }

// Always passes the default source, which must equal the one inside the payload. A test that
// changes the payload's source has to call build() itself.
LegacyImportPlan plan(const Json &input) { return LegacyImportPreflightPlanner().build(input, source()); }

// Returns nullopt when planning succeeds, so comparing against a message also fails if nothing was
// thrown. Only AppException is caught; another exception type escapes and fails the test.
std::optional<QString> failure(const Json &input, const LegacyBackupSource &given = source()) {
    try {
        LegacyImportPreflightPlanner().build(input, given);
    } catch (const AppException &error) {
        return error.toString();
    }
    return std::nullopt;
}

// Keeps order and repeats, so comparisons pin the sequence in which issues are reported, not just
// which ones occur.
QStringList codes(const std::vector<LegacyImportIssue> &issues) {
    QStringList out;
    for (const auto &issue : issues) {
        out.append(issue.code);
    }
    return out;
}

// kind/title/sort/sources/markdown, one text per chapter.
QString chapterText(const LegacyChapterImportPlan &chapter) {
    // Source ids are joined in the order the plan holds them, so the expected strings pin that
    // order too.
    return legacyImportChapterKindStorage(chapter.kind) + QLatin1Char('|') + chapter.title + QLatin1Char('|') +
           QString::number(chapter.sortOrder) + QLatin1Char('|') + chapter.sourceTopicIds.join(QLatin1Char(',')) +
           QLatin1Char('|') + chapter.markdown;
}

// Every source work is either ready or blocked, and every source topic falls in exactly one of
// four groups. A topic that is dropped or counted twice breaks one of these sums.
void expectBalanced(const LegacyImportConservation &c) {
    EXPECT_EQ(c.readyWorkCount + c.blockedWorkCount, c.sourceWorkCount);
    EXPECT_EQ(c.mappedTopicCount + c.auxiliaryTopicCount + c.orphanTopicCount + c.blockedTopicCount,
              c.sourceTopicCount);
}

// Hashes the UTF-8 bytes and gives lowercase hex, so the target id rule can be recomputed here
// independently of the code under test.
QString sha256(const QString &text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

TEST(LegacyRecordRulesTest, TargetIdsAndValueRules) {
    // The id is a readable prefix plus the first 32 hex digits of a hash over source, kind and
    // legacy id. Equal input gives equal ids, so a change to the separator or the length would
    // give the same record a new id.
    EXPECT_EQ(legacyTargetId(QStringLiteral("dav_odure"), QStringLiteral("work"), QStringLiteral("w1")),
              QStringLiteral("ivlegacy-work-") + sha256(QStringLiteral("dav_odure|work|w1")).left(32));

    struct Row {
        Json value;
        qint64 sort;
        qint64 time;
    };
    // Sort and time differ only for negative numbers: -3 stays -3 as a sort but becomes 0 as a
    // time. Fractions and numeric text count as 0. An integer above the signed 64-bit range is
    // capped at its maximum, while 18446744073709551616, one past the unsigned range, ends as 0.
    const std::vector<Row> rows{
        {Json(7), 7, 7},
        {Json(-3), -3, 0},
        {Json(1.5), 0, 0},
        {Json("7"), 0, 0},
        {Json::parse("18446744073709551615"), std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()},
        {Json::parse("18446744073709551616"), 0, 0},
        {Json(1700000000000LL), 1700000000000LL, 1700000000000LL},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(legacySortValue(Json{{"sort", row.value}}), row.sort) << row.value.dump();
        EXPECT_EQ(legacyTimeValue(Json{{"created", row.value}}, "created"), row.time) << row.value.dump();
    }
    EXPECT_EQ(legacyTimeValue(Json::object(), "created"), 0);
    // A lone space counts as text, so nothing is trimmed at this level. An empty string and a
    // non-string value both read as absent.
    EXPECT_EQ(legacyTextValue(Json{{"t", " "}}, "t"), std::optional<QString>(QStringLiteral(" ")));
    EXPECT_EQ(legacyTextValue(Json{{"t", ""}}, "t"), std::nullopt);
    EXPECT_EQ(legacyTextValue(Json{{"t", 3}}, "t"), std::nullopt);
    // Code units, not code points: U+FF5E sorts after a surrogate pair's lead unit U+D83D.
    EXPECT_TRUE(legacyRecordLess(0, QString::fromUtf8("\xF0\x9F\x98\x80"), 0, QString::fromUtf8("\xEF\xBD\x9E")));
    // The sort value decides first and the id only breaks ties: -1 with "z" comes before 0 with
    // "a".
    EXPECT_TRUE(legacyRecordLess(-1, QStringLiteral("z"), 0, QStringLiteral("a")));
}

// Each row is one work's topic tree with the complete result expected from it. A row that gains a
// chapter, idea or warning by accident fails even if its main point still holds.
TEST(LegacyImportPreflightPlannerTest, TopicTreesBecomeChaptersIdeasAndAuxiliaryTopics) {
    struct Row {
        const char *name;
        Json topics;
        // Strings in the form chapterText builds. The number after the title is the sort order: a
        // preface takes -1 so that chapters still start at 0, and an appendix follows the last
        // chapter.
        QStringList chapters;
        // Titles only. An idea without a title gets "灵感".
        QStringList ideas;
        QStringList auxiliary;
        QStringList issues;
        // Counts the root, volumes and ideas as well as chapter topics. In the row with two scenes
        // under an empty root, the chapter lists a and b as sources, yet three topics are mapped.
        qint64 mapped;
    };
    // Points that are easy to miss in these rows: an untitled section is numbered by its position,
    // so with the body chapter first it becomes "第 2 章"; the root's summary does not reach the
    // text, but a primer's or an appendix's does; source ids are listed in ascending order, so s1
    // stands before its volume v; and a volume with no topics below it becomes a chapter itself.
    // Siblings with equal sort follow their ids, so a precedes b although b is given first.
    const std::vector<Row> rows{
        {"root body and an untitled section",
         Json::array({topic("r", "root", "", {{"body", "Opening"}, {"summary", "S"}}), topic("s1", "section", "r")}),
         {"chapter|正文|0|r|Opening", "chapter|第 2 章|1|s1|"},
         {},
         {},
         {},
         2},
        {"no boundaries: scenes join the body chapter",
         Json::array({topic("r", "root", ""), topic("a", "screen", "r", {{"title", "A"}, {"body", "one"}, {"sort", 1}}),
                      topic("b", "screen", "r", {{"title", "B"}, {"body", "two"}, {"sort", 2}})}),
         {"chapter|正文|0|a,b|### A\n\none\n\n### B\n\ntwo"},
         {},
         {},
         {},
         3},
        {"a scene before any boundary",
         Json::array({topic("r", "root", ""), topic("a", "screen", "r", {{"title", "Dawn"}, {"body", "x"}, {"sort", 1}}),
                      topic("s", "section", "r", {{"title", "One"}, {"body", "y"}, {"sort", 2}})}),
         {"chapter|Dawn|0|a|### Dawn\n\nx", "chapter|One|1|s|y"},
         {},
         {},
         {"screen_without_chapter_boundary"},
         3},
        {"two primers make one preface",
         Json::array({topic("r", "root", "", {{"body", "B"}}),
                      topic("p1", "primer", "r", {{"summary", "s1"}, {"body", "b1"}, {"sort", 1}}),
                      topic("p2", "primer", "r", {{"title", "Later"}, {"content", "b2"}, {"sort", 2}})}),
         {"preface|序|-1|p1,p2|s1\n\nb1\n\nb2", "chapter|正文|0|r|B"},
         {},
         {},
         {},
         3},
        {"appendix sections merge after the chapters; scenes below join the last chapter",
         Json::array({topic("r", "root", ""), topic("s1", "section", "r", {{"title", "One"}, {"sort", 1}}),
                      topic("z1", "section", "r", {{"title", "后记"}, {"body", "after"}, {"sort", 2}}),
                      topic("z1a", "screen", "z1", {{"body", "tail"}}),
                      topic("z2", "section", "r", {{"title", "全书附录"}, {"summary", "only summary"}, {"sort", 3}})}),
         {"chapter|One|0|s1,z1a|tail", "appendix|后记|1|z1,z2|after\n\nonly summary"},
         {},
         {},
         {},
         5},
        {"a volume stays current after its subtree",
         Json::array({topic("r", "root", ""), topic("v", "manage", "r", {{"title", "V"}, {"summary", "VS"}, {"sort", 1}}),
                      topic("s1", "section", "v", {{"title", "In"}}),
                      topic("s2", "section", "r", {{"title", "After"}, {"sort", 2}}),
                      topic("e", "manage", "r", {{"title", "Empty"}, {"sort", 3}})}),
         {"chapter|In|0|s1,v|", "chapter|After|1|s2,v|", "chapter|Empty|2|e,v|"},
         {},
         {},
         {},
         5},
        {"a volume under which no chapter starts is still accounted for",
         Json::array({topic("r", "root", ""), topic("s0", "section", "r", {{"title", "Zero"}, {"sort", 0}}),
                      topic("v", "manage", "r", {{"sort", 1}}), topic("v2", "manage", "v"),
                      topic("sc", "screen", "v2", {{"body", "scene"}}), topic("i", "idea", "v2", {{"sort", 1}})}),
         {"chapter|Zero|0|s0,sc|scene"},
         {"灵感"},
         {},
         {},
         6},
        {"ideas keep their content; other types are set aside in ascending order",
         Json::array({topic("r", "root", "", {{"body", "x"}}),
                      topic("i1", "idea", "r", {{"title", "Spark"}, {"body", "a\r\nb"}, {"sort", 5}}),
                      topic("n2", "note", "r", {{"sort", 6}}), topic("n1", "", "r", {{"sort", 7}})}),
         {"chapter|正文|0|r|x"},
         {"Spark"},
         {"n1", "n2"},
         {"unknown_topic_type_preserved", "unknown_topic_type_preserved"},
         2},
        {"line endings become LF and scene titles one line",
         Json::array({topic("r", "root", ""),
                      topic("a", "screen", "r", {{"title", "Two\r\nlines\rhere"}, {"body", "p1\r\np2\rp3"}})}),
         {"chapter|正文|0|a|### Two lines here\n\np1\np2\np3"},
         {},
         {},
         {},
         2},
        {"children in record order, depth first",
         Json::array({topic("r", "root", ""), topic("b", "section", "r", {{"title", "B"}, {"sort", 1}}),
                      topic("a", "section", "r", {{"title", "A"}, {"sort", 1}}),
                      topic("a1", "screen", "a", {{"body", "under A"}}),
                      topic("c", "section", "r", {{"title", "  C  "}, {"sort", -1}})}),
         {"chapter|C|0|c|", "chapter|A|1|a,a1|under A", "chapter|B|2|b|"},
         {},
         {},
         {},
         5},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const LegacyImportPlan result = plan(oneWork(row.topics));
        // Stops the row here on a mismatch, because front() on an empty list is undefined.
        ASSERT_EQ(result.works().size(), 1u);
        const LegacyWorkImportPlan &work = result.works().front();
        // Warnings such as unknown_topic_type_preserved leave the work ready; only blocking issues
        // change the status.
        EXPECT_EQ(work.status, LegacyImportWorkStatus::ready);
        QStringList chapters;
        for (const auto &chapter : work.chapters) {
            chapters.append(chapterText(chapter));
        }
        EXPECT_EQ(chapters, row.chapters);
        QStringList ideas;
        for (const auto &idea : work.ideas) {
            ideas.append(idea.title);
        }
        EXPECT_EQ(ideas, row.ideas);
        // Expected in ascending id order, not tree order: n2 has the smaller sort, yet n1 is
        // listed first.
        EXPECT_EQ(work.auxiliaryTopicIds, row.auxiliary);
        EXPECT_EQ(codes(work.issues), row.issues);
        EXPECT_EQ(result.conservation().mappedTopicCount, row.mapped);
        expectBalanced(result.conservation());
    }
}

// One chapter is built from section s, its volume v and scene sc, so each expected value shows
// which of those topics it was taken from.
TEST(LegacyImportPreflightPlannerTest, ChapterAndIdeaDetailsComeFromTheirTopics) {
    const LegacyImportPlan result = plan(oneWork(Json::array({
        topic("r", "root", "", {{"created", 5}, {"updated", 6}}),
        topic("v", "manage", "r", {{"title", "Vol"}}),
        topic("s", "section", "v", {{"title", "S"}, {"created", 10}, {"updated", 11}}),
        topic("sc", "screen", "s", {{"updated", 40}, {"body", "x"}}),
        topic("i", "idea", "r", {{"sort", 9}, {"content", "c\r\n"}, {"created", -1}, {"updated", "x"}}),
    })));
    const LegacyWorkImportPlan &work = result.works().front();
    ASSERT_EQ(work.chapters.size(), 1u);
    const LegacyChapterImportPlan &chapter = work.chapters.front();
    // The id is derived from the work and the section that opens the chapter, not from the merged
    // scene or the volume, although those contribute to the chapter too.
    EXPECT_EQ(chapter.targetChapterId, legacyTargetId(QStringLiteral("dav_odure"), QStringLiteral("chapter"),
                                                      QStringLiteral("w1|s")));
    // The scene has no creation time, which reads as 0, and that does not pull the chapter's 10
    // down.
    EXPECT_EQ(chapter.createdAt, 10);
    // 40 comes from the merged scene and wins over the section's own 11.
    EXPECT_EQ(chapter.updatedAt, 40);
    EXPECT_EQ(chapter.legacyVolumeTitle, std::optional<QString>(QStringLiteral("Vol")));
    // A volume without a summary gives no value, as opposed to an empty string.
    EXPECT_EQ(chapter.legacyVolumeSummary, std::nullopt);
    ASSERT_EQ(work.ideas.size(), 1u);
    const LegacyIdeaImportPlan &idea = work.ideas.front();
    EXPECT_EQ(idea.targetBlockId, legacyTargetId(QStringLiteral("dav_odure"), QStringLiteral("idea"),
                                                 QStringLiteral("w1|i")));
    // Idea content keeps its CRLF, whereas chapter text is converted to LF.
    EXPECT_EQ(idea.content, QStringLiteral("c\r\n"));
    EXPECT_EQ(idea.sortOrder, 9);
    // Both times fall back to 0: created is negative and updated is text.
    EXPECT_EQ(idea.createdAt, 0);
    EXPECT_EQ(idea.updatedAt, 0);
    EXPECT_EQ(work.targetWorkId, legacyTargetId(QStringLiteral("dav_odure"), QStringLiteral("work"), QStringLiteral("w1")));
}

// Every row damages w1 while w2 stays intact, so the test shows both the issue raised and that it
// does not spread to an unrelated work.
TEST(LegacyImportPreflightPlannerTest, DamageInsideAWorkBlocksThatWorkOnly) {
    const Json fine = topic("r", "root", "");
    struct Row {
        const char *name;
        std::function<void(Json &)> mutate;
        LegacyImportWorkStatus status;
        QStringList issues;
        // Topics whose work cannot be found. They are counted for the whole plan and neither block
        // w1 nor appear among its issues.
        qint64 orphans;
    };
    // These lambdas return references into the payload, so the rows edit it in place. The rows
    // capture them by reference, which requires them to be declared before the table and to
    // outlive it.
    auto topics = [](Json &p) -> Json & { return p["stores"]["QJ_Topics"]; };
    auto work = [](Json &p) -> Json & { return p["stores"]["QJ_Books"][0]["data"]; };
    // Script and chat works are accepted with a warning, while an unknown or absent book type
    // blocks. Only a boolean true in ispassword marks protection; the text "true" does not. In the
    // row without a root, r turns into a section under the nonexistent "s", which yields two
    // issues at once.
    const std::vector<Row> rows{
        {"a sound work", [](Json &) {}, LegacyImportWorkStatus::ready, {}, 0},
        {"bid differs", [&](Json &p) { work(p)["bid"] = "other"; }, LegacyImportWorkStatus::blocked, {"book_id_mismatch"}, 0},
        {"script", [&](Json &p) { work(p)["booktype"] = "script"; }, LegacyImportWorkStatus::ready,
         {"script_work_mapped_to_long_novel"}, 0},
        {"chat", [&](Json &p) { work(p)["booktype"] = "chat"; }, LegacyImportWorkStatus::ready,
         {"chat_work_mapped_to_long_novel"}, 0},
        {"unknown book type", [&](Json &p) { work(p)["booktype"] = "poem"; }, LegacyImportWorkStatus::blocked,
         {"unsupported_book_type"}, 0},
        {"no book type", [&](Json &p) { work(p).erase("booktype"); }, LegacyImportWorkStatus::blocked,
         {"unsupported_book_type"}, 0},
        {"protected", [&](Json &p) { work(p)["ispassword"] = true; }, LegacyImportWorkStatus::blocked,
         {"protected_work_requires_policy"}, 0},
        {"password flag as text is not protection", [&](Json &p) { work(p)["ispassword"] = "true"; },
         LegacyImportWorkStatus::ready, {}, 0},
        {"no root", [&](Json &p) { topics(p)[0]["data"]["type"] = "section"; topics(p)[0]["data"]["parentid"] = "s"; },
         LegacyImportWorkStatus::blocked, {"root_topic_missing", "topic_parent_missing"}, 0},
        {"two roots", [&](Json &p) { topics(p).push_back(topic("r2", "root", "")); }, LegacyImportWorkStatus::blocked,
         {"multiple_root_topics"}, 0},
        {"own parent", [&](Json &p) { topics(p).push_back(topic("x", "section", "x")); }, LegacyImportWorkStatus::blocked,
         {"topic_cycle"}, 0},
        {"two topics naming each other",
         [&](Json &p) {
             // Neither x nor y reaches the root, but the loop is reported once, not once per
             // member.
             topics(p).push_back(topic("x", "section", "y"));
             topics(p).push_back(topic("y", "section", "x"));
         },
         LegacyImportWorkStatus::blocked, {"topic_cycle"}, 0},
        {"parent nowhere", [&](Json &p) { topics(p).push_back(topic("x", "section", "ghost")); },
         LegacyImportWorkStatus::blocked, {"topic_parent_missing"}, 0},
        {"no parent", [&](Json &p) { topics(p).push_back(topic("x", "section", "")); }, LegacyImportWorkStatus::blocked,
         {"topic_parent_missing"}, 0},
        {"orphan topic", [&](Json &p) { topics(p).push_back(topic("o", "section", "r", {}, "nowhere")); },
         LegacyImportWorkStatus::ready, {}, 1},
        {"topic without bid",
         [&](Json &p) {
             topics(p).push_back(topic("o", "section", "r"));
             // topic() always writes a bid, so it has to be removed afterwards to get a topic that
             // names no work.
             topics(p).back()["data"].erase("bid");
         },
         LegacyImportWorkStatus::ready, {}, 1},
        {"several at once, in order",
         [&](Json &p) {
             work(p)["bid"] = "other";
             work(p)["booktype"] = "script";
             work(p)["ispassword"] = true;
             // The id r2 is used twice on purpose: the first record adds a second root and the
             // next one repeats its id, so both rules fire. The expected list then shows work
             // checks first, followed by roots, duplicates and parents.
             topics(p).push_back(topic("r2", "root", ""));
             topics(p).push_back(topic("r2", "section", "r"));
             topics(p).push_back(topic("x", "section", ""));
         },
         LegacyImportWorkStatus::blocked,
         {"book_id_mismatch", "script_work_mapped_to_long_novel", "protected_work_requires_policy",
          "multiple_root_topics", "duplicate_topic_id", "topic_parent_missing"},
         0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Built afresh for each row, since the mutation changes it. w2 has its own root because a
        // work without one would be blocked.
        Json input = payload(Json::array({novel("w1"), novel("w2", "Other")}),
                             Json::array({fine, topic("r-w2", "root", "", {}, "w2")}));
        row.mutate(input);
        const LegacyImportPlan result = plan(input);
        ASSERT_EQ(result.works().size(), 2u);
        const LegacyWorkImportPlan &w1 = result.works()[0];
        EXPECT_EQ(w1.status, row.status);
        EXPECT_EQ(codes(w1.issues), row.issues);
        EXPECT_EQ(result.works()[1].status, LegacyImportWorkStatus::ready);
        const LegacyImportConservation &c = result.conservation();
        EXPECT_EQ(c.orphanTopicCount, row.orphans);
        // w2 is ready in every row, so the blocked total can only come from w1.
        EXPECT_EQ(c.blockedWorkCount, row.status == LegacyImportWorkStatus::blocked ? 1 : 0);
        if (row.status == LegacyImportWorkStatus::blocked) {
            // A blocked work keeps its title and topic count for display or accounting but offers
            // no chapters, so a partial result cannot be taken for a complete one.
            EXPECT_TRUE(w1.chapters.empty());
            EXPECT_EQ(w1.title, QStringLiteral("Tide"));
            // All topics of the blocked work count as blocked, including the sound ones.
            EXPECT_EQ(c.blockedTopicCount, w1.sourceTopicCount);
        }
        expectBalanced(c);
    }
}

TEST(LegacyImportPreflightPlannerTest, IssuesNameTheirStoreRecordAndWork) {
    // The topics cross between works: x belongs to w1 but its parent r2 lies in w2, d exists once
    // in each work, and o names a work that is absent.
    Json input = payload(Json::array({novel("w1"), novel("w2")}),
                         Json::array({topic("r", "root", ""), topic("x", "section", "r2", {}, "w1"),
                                      topic("r2", "root", "", {}, "w2"), topic("d", "section", "r2", {}, "w2"),
                                      topic("d", "section", "r", {}, "w1"), topic("o", "section", "r", {}, "gone")}));
    const LegacyImportPlan result = plan(input);
    Json w1 = Json::array();
    for (const auto &issue : result.works()[0].issues) {
        w1.push_back(issue.toJson());
    }
    // The duplicate is listed before the parent problem although x comes earlier in the input. A
    // parent found in another work has its own code, distinct from a parent that exists nowhere.
    EXPECT_EQ(w1, Json::parse(R"([
        {"code":"duplicate_topic_id","severity":"blocking","store":"QJ_Topics","legacyId":"d"},
        {"code":"topic_parent_cross_work","severity":"blocking","store":"QJ_Topics","legacyId":"x"}])"));
    // A duplicated id blocks every work that owns one of its records.
    EXPECT_EQ(codes(result.works()[1].issues), QStringList{QStringLiteral("duplicate_topic_id")});
    // Of the six topics, o is the orphan and the other five (r, x, r2 and both d records) are
    // blocked with their works.
    EXPECT_EQ(result.conservation().toJson(), Json::parse(R"({"sourceWorkCount":2,"readyWorkCount":0,
        "blockedWorkCount":2,"sourceTopicCount":6,"mappedTopicCount":0,"auxiliaryTopicCount":0,
        "orphanTopicCount":1,"blockedTopicCount":5})"));

    LegacyImportIssue orphan{QStringLiteral("orphan_topic_work_missing"), LegacyImportIssueSeverity::warning,
                             QStringLiteral("QJ_Topics"), QStringLiteral("o"), QStringLiteral("gone")};
    // Compares the dumped text, which also pins the key order. The work id appears as an extra
    // last key here, while the issues listed inside a work above do not have it.
    EXPECT_EQ(json::dump(orphan.toJson()),
              QStringLiteral(R"({"code":"orphan_topic_work_missing","severity":"warning","store":"QJ_Topics","legacyId":"o","legacyWorkId":"gone"})"));
}

// These faults concern the payload as a whole, so no plan is returned at all. Repeated work ids
// belong here, unlike repeated topic ids, which only block the works that own them.
TEST(LegacyImportPreflightPlannerTest, APayloadThatIsNoneFailsWithItsMessage) {
    struct Row {
        const char *name;
        std::function<void(Json &)> mutate;
        const char *message;
    };
    // The row with platform "desk" also differs from the manifest, yet the contract error is
    // expected: the payload's source is parsed before it is compared.
    const std::vector<Row> rows{
        {"schema version 2", [](Json &p) { p["schemaVersion"] = 2; },
         "LegacyImportPreflightException: Legacy import source or payload version is unsupported."},
        {"source missing", [](Json &p) { p.erase("source"); },
         "LegacyImportPreflightException: Legacy import object is missing or invalid: source"},
        {"source differs", [](Json &p) { p["source"]["appVersion"] = "9.9"; },
         "LegacyImportPreflightException: Legacy import payload source does not match its manifest."},
        {"source breaks the contract", [](Json &p) { p["source"]["platform"] = "desk"; },
         "LegacyBackupContractException: Unsupported legacy source platform: desk"},
        {"stores a list", [](Json &p) { p["stores"] = Json::array(); },
         "LegacyImportPreflightException: Legacy import object is missing or invalid: stores"},
        {"no books", [](Json &p) { p["stores"].erase("QJ_Books"); },
         "LegacyImportPreflightException: Legacy import store is missing or invalid: QJ_Books"},
        {"topics an object", [](Json &p) { p["stores"]["QJ_Topics"] = Json::object(); },
         "LegacyImportPreflightException: Legacy import store is missing or invalid: QJ_Topics"},
        {"a record that is a string", [](Json &p) { p["stores"]["QJ_Topics"].push_back("r"); },
         "LegacyImportPreflightException: Legacy import record is invalid: QJ_Topics"},
        {"no legacy id", [](Json &p) { p["stores"]["QJ_Books"][0].erase("legacyId"); },
         "LegacyImportPreflightException: Legacy import record fields are invalid: QJ_Books"},
        {"empty legacy id", [](Json &p) { p["stores"]["QJ_Books"][0]["legacyId"] = ""; },
         "LegacyImportPreflightException: Legacy import record fields are invalid: QJ_Books"},
        {"numeric legacy id", [](Json &p) { p["stores"]["QJ_Topics"][0]["legacyId"] = 7; },
         "LegacyImportPreflightException: Legacy import record fields are invalid: QJ_Topics"},
        {"data a list", [](Json &p) { p["stores"]["QJ_Topics"][0]["data"] = Json::array(); },
         "LegacyImportPreflightException: Legacy import record fields are invalid: QJ_Topics"},
        {"two works sharing an id", [](Json &p) { p["stores"]["QJ_Books"].push_back(novel("w1")); },
         "LegacyImportPreflightException: Legacy payload contains duplicate work identifiers."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Valid as it stands, so the mutation alone accounts for the failure.
        Json input = oneWork(Json::array({topic("r", "root", "")}));
        row.mutate(input);
        EXPECT_EQ(failure(input), std::optional<QString>(QString::fromUtf8(row.message)));
    }
    // Only the manifest is foreign here; the payload is unchanged. The expected message shows that
    // support for the source is checked before the two are matched.
    LegacyBackupSource foreign(QStringLiteral("other"), LegacyBackupSourcePlatform::android,
                               QStringLiteral("com.quorle.penmoor"), QStringLiteral("3.4.0"),
                               QStringLiteral("file:///android_asset/www/index.html"));
    EXPECT_EQ(failure(oneWork(Json::array()), foreign),
              std::optional<QString>(QStringLiteral(
                  "LegacyImportPreflightException: Legacy import source or payload version is unsupported.")));
    // The first count claims one work while the list is empty and every other count is 0. The
    // plan's constructor refuses this, so an unbalanced plan cannot be created even without the
    // planner.
    EXPECT_THROW(LegacyImportPlan({}, LegacyImportConservation{1, 0, 0, 0, 0, 0, 0, 0}, QString()),
                 LegacyImportPreflightException);
}

// Starting from one base payload, each row states whether an edit must change the fingerprint.
// Edits that must not matter are tested alongside those that must, so hashing the raw payload
// would fail.
TEST(LegacyImportPreflightPlannerTest, TheFingerprintFollowsWhatIsPlannedOnly) {
    const Json base = payload(
        Json::array({novel("w1")}),
        Json::array({topic("r", "root", ""), topic("v", "manage", "r", {{"title", "Vol"}, {"summary", "VS"}}),
                     topic("s", "section", "v", {{"title", "S"}, {"body", "text"}, {"sort", 1}}),
                     topic("s2", "section", "v", {{"title", "T"}, {"sort", 2}})}));
    const LegacyImportPlan first = plan(base);
    const LegacyImportPlan again = plan(base);
    EXPECT_EQ(first, again);
    // 64 characters is the length of a SHA-256 digest in hex.
    EXPECT_EQ(first.fingerprint().size(), 64);
    // Index 2 is section s and index 1 is volume v. The rows depend on this order, so new topics
    // have to be appended at the end.
    auto sectionData = [](Json &p) -> Json & { return p["stores"]["QJ_Topics"][2]["data"]; };
    struct Row {
        const char *name;
        std::function<void(Json &)> mutate;
        bool changes;
    };
    // The topic "n" adds a warning inside the work, while "o" belongs to no known work and changes
    // only the plan's totals; both count. Volume title and summary do not, even though the plan
    // carries them with each chapter.
    const std::vector<Row> rows{
        {"a title", [&](Json &p) { sectionData(p)["title"] = "S2"; }, true},
        {"one body character", [&](Json &p) { sectionData(p)["body"] = "texT"; }, true},
        {"a sort", [&](Json &p) { sectionData(p)["sort"] = 3; }, true},
        {"an issue", [](Json &p) { p["stores"]["QJ_Topics"].push_back(topic("n", "note", "r")); }, true},
        {"a count", [](Json &p) { p["stores"]["QJ_Topics"].push_back(topic("o", "note", "r", {}, "gone")); }, true},
        {"a volume title", [](Json &p) { p["stores"]["QJ_Topics"][1]["data"]["title"] = "Other"; }, false},
        {"a volume summary", [](Json &p) { p["stores"]["QJ_Topics"][1]["data"]["summary"] = "Other"; }, false},
        {"a storage key", [](Json &p) { p["stores"]["QJ_Topics"][2]["storageKey"] = "elsewhere"; }, false},
        {"key order in data",
         [&](Json &p) {
             Json reordered = Json::object();
             const Json old = sectionData(p);
             // Inserts the same keys and values in reverse, so that only the order differs.
             for (auto it = old.rbegin(); it != old.rend(); ++it) {
                 reordered[it.key()] = it.value();
             }
             sectionData(p) = reordered;
         },
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh copy per row keeps edits from piling up.
        Json input = base;
        row.mutate(input);
        // One comparison covers both directions: a fingerprint that changes when it should not
        // fails just like one that stays the same when it should change.
        EXPECT_EQ(plan(input).fingerprint() != first.fingerprint(), row.changes);
    }
    Json newerInput = base;
    const LegacyBackupSource newer = source(QStringLiteral("3.5.0"));
    // The payload has to name the same source as the one passed in, otherwise the planner throws a
    // mismatch before planning anything.
    newerInput["source"] = newer.toJson();
    const LegacyImportPlan newerPlan = LegacyImportPreflightPlanner().build(newerInput, newer);
    // The source version is part of the fingerprint, although the planned works are identical.
    EXPECT_NE(newerPlan.fingerprint(), first.fingerprint());
    EXPECT_EQ(newerPlan.works(), first.works());
}

// Size is the check here: work quadratic in 50,000 topics would take 2.5 billion steps, and a walk
// recursing once per level would go 50,000 calls deep.
TEST(LegacyImportPreflightPlannerTest, DeepChainsWideTreesAndLongCyclesStayLinear) {
    constexpr int count = 50000;
    Json chain = Json::array({topic("t0", "root", "")});
    Json cycle = Json::array({topic("t0", "root", "")});
    for (int i = 1; i < count; ++i) {
        const std::string id = "t" + std::to_string(i);
        // Only t1 is a section; all deeper topics are scenes, so the entire chain ends up in a
        // single chapter.
        chain.push_back(topic(id, i == 1 ? "section" : "screen", "t" + std::to_string(i - 1)));
        // t1 gets the last topic as its parent and each later one its predecessor, which closes a
        // loop of 49,999 topics that never touches the root t0.
        cycle.push_back(topic(id, "section", "t" + std::to_string(i == 1 ? count - 1 : i - 1)));
    }
    const LegacyImportPlan deep = plan(oneWork(std::move(chain)));
    ASSERT_EQ(deep.works().front().chapters.size(), 1u);
    // One less than the number of topics, because the root has no body and is no source of the
    // chapter. It is still counted as mapped below.
    EXPECT_EQ(deep.works().front().chapters.front().sourceTopicIds.size(), count - 1);
    EXPECT_EQ(deep.conservation().mappedTopicCount, count);

    const LegacyImportPlan looped = plan(oneWork(std::move(cycle)));
    // One issue for the whole loop, however long it is.
    EXPECT_EQ(codes(looped.works().front().issues), QStringList{QStringLiteral("topic_cycle")});
    EXPECT_EQ(looped.conservation().blockedTopicCount, count);

    Json wide = Json::array({topic("r", "root", "")});
    for (int i = 0; i < 100000; ++i) {
        Json sort = Json::object();
        // Sorts run against the input order: s0 gets 100000 and s99999 gets 1, so the siblings
        // have to be fully reordered.
        sort["sort"] = 100000 - i;
        wide.push_back(topic("s" + std::to_string(i), "section", "r", std::move(sort)));
    }
    const LegacyImportPlan flat = plan(oneWork(std::move(wide)));
    ASSERT_EQ(flat.works().front().chapters.size(), 100000u);
    EXPECT_EQ(flat.works().front().chapters.front().sourceTopicIds, QStringList{QStringLiteral("s99999")});
    // The last chapter is s0, which has no title and is therefore named after its position,
    // 100000.
    EXPECT_EQ(flat.works().front().chapters.back().title, QStringLiteral("第 100000 章"));
}
