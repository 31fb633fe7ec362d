/*
 * Pins down how submission records are read from JSON and how a create request is written. The
 * status test covers the words in both directions and the closed and pending groups. The item test
 * gives the reader wrong types, blanks and missing keys and expects a default each time, not an
 * exception. The last test fixes the exact text of the request body, to which the repository later
 * adds further keys.
 */
#include "features/submission/domain/submission_records.h"

#include <gtest/gtest.h>

namespace inkvale {
namespace {

TEST(SubmissionRecordsTest, StatusWordsMatchExactlyAndGroup) {
    // The match is exact and case matters: REVISION_REQUIRED and Approved are unknown words.
    // Unknown and empty words all read as submitted.
    const std::pair<const char *, SubmissionStatus> rows[] = {
        {"draft", SubmissionStatus::draft},
        {"revision_required", SubmissionStatus::revisionRequired},
        {"withdrawn", SubmissionStatus::withdrawn},
        {"resubmitted", SubmissionStatus::resubmitted},
        {"REVISION_REQUIRED", SubmissionStatus::submitted},
        {"Approved", SubmissionStatus::submitted},
        {"", SubmissionStatus::submitted},
        {"pending", SubmissionStatus::submitted},
    };
    for (const auto &[word, status] : rows) EXPECT_EQ(submissionStatusFromValue(QString::fromUtf8(word)), status) << word;
    // Each status must survive the way to its wire word and back, which also means that no two of
    // them share a word. No status may be closed and pending at once.
    for (const SubmissionStatus status : {SubmissionStatus::draft, SubmissionStatus::submitted, SubmissionStatus::reviewing,
                                          SubmissionStatus::revisionRequired, SubmissionStatus::approved,
                                          SubmissionStatus::rejected, SubmissionStatus::withdrawn,
                                          SubmissionStatus::resubmitted}) {
        EXPECT_EQ(submissionStatusFromValue(toWire(status)), status);
        EXPECT_FALSE(submissionStatusIsClosed(status) && submissionStatusIsPending(status));
    }
    EXPECT_TRUE(submissionStatusIsClosed(SubmissionStatus::withdrawn));
    EXPECT_TRUE(submissionStatusIsPending(SubmissionStatus::resubmitted));
    EXPECT_FALSE(submissionStatusIsPending(SubmissionStatus::revisionRequired));
    EXPECT_FALSE(submissionStatusIsClosed(SubmissionStatus::draft));
}

TEST(SubmissionRecordsTest, AnItemReadsTheServersValuesLeniently) {
    // Texts are trimmed first, so a field of spaces counts as missing: communityKind falls back to
    // novel_circle and submitterName to no value, and the empty policyId becomes default.
    const SubmissionItem full = SubmissionItem::fromJson(Json::parse(R"({
        "id": " sub-1 ", "communityId": "c-pine", "communityKind": "  ", "submitterId": "u-1001",
        "submitterName": "  ", "work": {"kind": "ebook", "id": "w-1", "revisionId": "r-1", "title": " 雪夜 "},
        "policyId": "", "status": "revision_required", "reason": " slow ", "reviewNote": 7, "authorNote": "hi",
        "reviewRound": "3", "snapshot": {"title": "雪夜", "extra": [1]},
        "createdAt": "2026-01-02T03:04:05Z", "updatedAt": "x"})"));
    EXPECT_EQ(full.id, QStringLiteral("sub-1"));
    EXPECT_EQ(full.communityKind, QStringLiteral("novel_circle"));
    EXPECT_EQ(full.policyId, QStringLiteral("default"));
    EXPECT_EQ(full.submitterName, std::nullopt);
    EXPECT_EQ(full.work.kind, QStringLiteral("ebook"));
    EXPECT_EQ(full.work.title, QStringLiteral("雪夜"));
    EXPECT_EQ(full.status, SubmissionStatus::revisionRequired);
    EXPECT_EQ(full.reason, QStringLiteral("slow"));
    // The note was the number 7; a value that is not text is dropped and not converted.
    EXPECT_EQ(full.reviewNote, std::nullopt);
    // The round, in contrast, is also accepted as text: "3" becomes 3.
    EXPECT_EQ(full.reviewRound, 3);
    EXPECT_EQ(full.snapshot, Json::parse(R"({"title": "雪夜", "extra": [1]})"));
    EXPECT_EQ(full.createdAt.toMSecsSinceEpoch(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC).toMSecsSinceEpoch());
    // An unreadable time becomes the epoch, so the field still holds a valid date.
    EXPECT_EQ(full.updatedAt.toMSecsSinceEpoch(), 0);

    // Fractions are cut off, so 2.9 gives 2. Text that is no number, a boolean, a missing key and
    // 1e300, which does not fit into 64 bits, all give the first round.
    const std::pair<const char *, qint64> rounds[] = {
        {R"({"reviewRound": 2.9})", 2}, {R"({"reviewRound": "x"})", 1}, {R"({"reviewRound": 1e300})", 1},
        {R"({"reviewRound": true})", 1}, {R"({})", 1},
    };
    for (const auto &[text, round] : rounds) EXPECT_EQ(SubmissionItem::fromJson(Json::parse(text)).reviewRound, round) << text;

    // Containers of the wrong type are treated as empty ones: the text snapshot becomes an empty
    // object and the work given as an array falls back to the kind novel without an id.
    const SubmissionItem odd = SubmissionItem::fromJson(Json::parse(R"({"snapshot": "text", "work": [1, 2], "status": 3})"));
    EXPECT_EQ(odd.snapshot, Json::object());
    EXPECT_EQ(odd.work.kind, QStringLiteral("novel"));
    EXPECT_TRUE(odd.work.id.isEmpty());
    EXPECT_EQ(odd.status, SubmissionStatus::submitted);
    EXPECT_EQ(odd.createdAt.toMSecsSinceEpoch(), 0);
    // Even an answer that is no object at all gives an item, here with an empty id.
    EXPECT_EQ(SubmissionItem::fromJson(Json::array()).id, QString());
}

TEST(SubmissionRecordsTest, TheCreateRequestKeepsItsKeysInOrder) {
    SubmissionCreateDraft draft;
    draft.communityId = QStringLiteral("c-pine");
    draft.kind = QStringLiteral("novel");
    draft.id = QStringLiteral("w-1");
    draft.revisionId = QStringLiteral("r-1");
    draft.sourceVersion = QStringLiteral("3");
    draft.title = QStringLiteral("雪夜");
    // The draft's own status does not reach the request: the expected text below says submitted.
    draft.status = SubmissionStatus::draft;
    draft.snapshot = Json{{"title", "雪夜"}};
    // Compared as text, so a change in the order of the keys fails here. The kind of community and
    // the policy were not set and show their defaults, and the missing author's note is written as
    // null, not left out.
    EXPECT_EQ(json::dump(draft.toRequestJson()),
              QStringLiteral(R"({"communityId":"c-pine","communityKind":"novel_circle","policyId":"default","status":"submitted",)"
                             R"("authorNote":null,"work":{"kind":"novel","id":"w-1","revisionId":"r-1","sourceVersion":"3",)"
                             R"("title":"雪夜"},"snapshot":{"title":"雪夜"}})"));
    draft.authorNote = QStringLiteral("请指教");
    EXPECT_EQ(draft.toRequestJson().at("authorNote"), "请指教");
}

} // namespace
} // namespace inkvale
