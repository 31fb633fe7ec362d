/*
 * Checks how JSON from the server becomes call, filter, draft, administration and publisher
 * organization records, and how some of them are written back. Two styles of reading are set
 * against each other: the call records trim text and turn a value of the wrong type into a default
 * or nothing, while the publisher organization records keep text as sent and throw on a wrong
 * type. JSON literals go through the small parse helpers into the fromJson functions, and written
 * records are compared as dumped text, which makes key order part of the expectation. The tests
 * share no state and can run in any order.
 */
#include "features/call_for_works/domain/call_admin_records.h"
#include "features/call_for_works/domain/call_dictionary.h"
#include "features/call_for_works/domain/call_draft.h"
#include "features/call_for_works/domain/call_filter.h"
#include "features/call_for_works/domain/call_item.h"
#include "features/call_for_works/domain/publisher_organization.h"
#include "features/social_core/domain/server_error_codes.h"
#include "features/social_core/domain/social_json_readers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace inkvale;

namespace {

Json parsed(const std::string &text) { return Json::parse(text); }

Json member(const char *value) { return parsed(std::string(R"({"v": )") + value + "}"); }

// Turns a throw into text that can be compared. A read that does not throw yields "no failure",
// which shows up in the mismatch; an exception of another type passes through and fails the test.
std::string failureOf(const std::function<void()> &read) {
    try {
        read();
    } catch (const MalformedResponseError &error) {
        return error.message().toStdString();
    }
    return "no failure";
}

// The two readers the call records add beside text, flag and integer.
TEST(CallReadersTest, DecimalsAndTextListsReadByTheirOwnRules) {
    // Numbers are taken as they are, and text is trimmed and must then be a plain decimal.
    // Hexadecimal, inf, nan and a decimal comma are refused, and "1e400" gives nothing because it
    // does not fit a double. The last row is the largest unsigned 64-bit integer, which a double
    // can hold only rounded, so both sides of the comparison are the same rounded value.
    const std::vector<std::pair<const char *, std::optional<double>>> decimals = {
        {"0.82", 0.82},          {R"(" 0.82 ")", 0.82},   {"1", 1.0},           {R"("-1.5e2")", -150.0},
        {R"("+.5")", 0.5},       {R"("7.")", 7.0},        {"1e30", 1e30},       {R"("high")", std::nullopt},
        {R"("0x10")", std::nullopt}, {R"("inf")", std::nullopt}, {R"("nan")", std::nullopt},
        {R"("1e400")", std::nullopt}, {R"("1,5")", std::nullopt}, {R"("")", std::nullopt},
        {"true", std::nullopt},  {"null", std::nullopt},  {"[0.5]", std::nullopt},
        {"18446744073709551615", 18446744073709551615.0},
    };
    for (const auto &[value, expected] : decimals) {
        SCOPED_TRACE(value);
        EXPECT_EQ(socialjson::readDecimal(member(value), "v"), expected);
    }
    // Entries that are not text are skipped, not converted, so 3 does not become "3". Blank
    // entries go too, and the rest are trimmed in their original order.
    EXPECT_EQ(socialjson::readTextList(member(R"(["都市", "  ", 3, " 科幻 ", null, ["x"]])"), "v"),
              (QStringList{QStringLiteral("都市"), QStringLiteral("科幻")}));
    // A lone text is not wrapped into a list of one; whatever is not an array gives an empty list.
    for (const char *notAList : {R"("都市")", R"({"a": "b"})", "null", "7"}) {
        EXPECT_TRUE(socialjson::readTextList(member(notAList), "v").isEmpty()) << notAList;
    }
}

TEST(CallRecordsTest, EnumerationsFallBackToTheirDefaults) {
    // Sending each value out and back catches an enumerator whose two conversions disagree, which
    // would otherwise silently turn into the default.
    for (const CallSource source : {CallSource::platform, CallSource::aggregated}) {
        EXPECT_EQ(callSourceFromWire(toWire(source)), source);
    }
    for (const CallStatus status : {CallStatus::open, CallStatus::closingSoon, CallStatus::closed, CallStatus::archived}) {
        EXPECT_EQ(callStatusFromWire(toWire(status)), status);
    }
    for (const CallTrustLevel level : {CallTrustLevel::verified, CallTrustLevel::normalUser, CallTrustLevel::externalSource}) {
        EXPECT_EQ(callTrustLevelFromWire(toWire(level)), level);
    }
    // Enumeration text is trimmed but matched by exact case: " platform " is found, while
    // "PLATFORM" falls back to aggregated.
    EXPECT_EQ(CallItem::fromJson(parsed(R"({"source": " platform "})")).source, CallSource::platform);
    EXPECT_EQ(CallItem::fromJson(parsed(R"({"source": "PLATFORM"})")).source, CallSource::aggregated);
    // The snake case spelling is not a known status, so it reads as open, the same result as a
    // missing status.
    EXPECT_EQ(CallItem::fromJson(parsed(R"({"status": "closing_soon"})")).status, CallStatus::open);
    EXPECT_EQ(CallItem::fromJson(parsed(R"({"status": " closed "})")).status, CallStatus::closed);
    EXPECT_EQ(CallItem::fromJson(parsed("{}")).status, CallStatus::open);
    // A level in the wrong case ends as externalSource, so a misspelling does not show a publisher
    // as verified.
    EXPECT_EQ(CallItem::fromJson(parsed(R"({"publisher": {"trustLevel": "Verified"}})")).publisher.trustLevel,
              CallTrustLevel::externalSource);
    EXPECT_EQ(CallItem::fromJson(parsed(R"({"publisher": {"trustLevel": "normalUser"}})")).publisher.trustLevel,
              CallTrustLevel::normalUser);
}

TEST(CallRecordsTest, ADamagedCallKeepsEveryFieldItCanRead) {
    // A list of wrong types in every place never fails the read.
    const CallItem broken = CallItem::fromJson(parsed(R"({"id": 7, "title": ["x"], "publisher": "site",
        "requirement": [], "interaction": true, "deadline": 12, "fetchedAt": "yesterday", "isFavorited": "yes"})"));
    // Equality with a default record covers all compared fields at once: the number 7 is not
    // turned into an id, and the unreadable fetchedAt leaves the same value as a missing one.
    EXPECT_EQ(broken, CallItem{});
    EXPECT_EQ(CallItem::fromJson(parsed("[1, 2]")), CallItem{});

    const QString longTitle(5000, QChar(0x5199));
    // A brace list becomes an object when each element is a pair starting with a text, and an
    // array otherwise. That is why publisher turns into an object here and genres, with its four
    // loose values, into an array.
    Json whole = {{"id", " call-1 "}, {"source", "platform"}, {"status", "closingSoon"},
                  {"title", json::toStd(longTitle)}, {"summary", " 摘要 "}, {"content", "   "},
                  {"publisher", {{"displayName", "林夕"}, {"trustLevel", "verified"}, {"userId", "u-1001"},
                                 {"organization", {{"name", "雾港"}, {"categoryLabel", "工作室"}, {"logoUrl", " "}}}}},
                  {"requirement", {{"genres", {"都市", "  ", 3, " 科幻 "}}, {"minWordCount", 30000.9},
                                   {"maxWordCount", "30k"}, {"contractKind", "独家"}}},
                  {"sourceUrl", "https://example.com/c"},
                  {"interaction", {{"canComment", 1}, {"canReport", "TRUE"}, {"canEdit", " true"}}},
                  {"isFavorited", 2.5}};
    const CallItem item = CallItem::fromJson(whole);
    EXPECT_EQ(item.id, QStringLiteral("call-1"));
    EXPECT_EQ(item.title, longTitle);
    EXPECT_EQ(item.summary, QStringLiteral("摘要"));
    // Text that is blank after trimming counts as missing in an optional member, so content holds
    // nothing instead of an empty string. The organization's logoUrl follows the same rule.
    EXPECT_EQ(item.content, std::nullopt);
    EXPECT_EQ(item.publisher.userId, QStringLiteral("u-1001"));
    // Stops the test here if the organization is missing, since the next lines dereference the
    // optional.
    ASSERT_TRUE(item.publisher.organization);
    EXPECT_EQ(item.publisher.organization->logoUrl, std::nullopt);
    // The badge puts the category before the name, the reverse of the order in which the members
    // are declared and sent.
    EXPECT_EQ(item.publisher.organization->badgeLabel(), QStringLiteral("工作室 · 雾港"));
    ASSERT_TRUE(item.requirement);
    EXPECT_EQ(item.requirement->genres, (QStringList{QStringLiteral("都市"), QStringLiteral("科幻")}));
    EXPECT_EQ(item.requirement->minWordCount, 30000);
    EXPECT_EQ(item.requirement->maxWordCount, std::nullopt);
    // The number 1 and "TRUE" both count as true. " true" does not, because flag text is compared
    // without case but also without trimming, unlike other text.
    EXPECT_EQ(item.interaction, (CallInteraction{true, true, false}));
    EXPECT_TRUE(item.isFavorited);

    // Word counts: a whole number as text, a fraction truncated, past the 64-bit range nothing.
    for (const auto &[value, expected] : std::vector<std::pair<const char *, std::optional<qint64>>>{
             {"30000.9", 30000}, {R"("30000")", 30000}, {R"("30k")", std::nullopt}, {"1e30", std::nullopt},
             {"-12.9", -12}, {R"("12.5")", std::nullopt}}) {
        SCOPED_TRACE(value);
        const Json requirement = parsed(std::string(R"({"requirement": {"minWordCount": )") + value + "}}");
        // Truncation goes toward zero, so -12.9 gives -12. The fraction rule holds for JSON
        // numbers alone: 12.5 sent as text is not a whole number and gives nothing.
        EXPECT_EQ(CallItem::fromJson(requirement).requirement->minWordCount, expected);
    }
    // The favourite flag.
    for (const auto &[value, expected] : std::vector<std::pair<const char *, bool>>{
             {"1", true}, {"2.5", true}, {R"("1")", true}, {R"("tRuE")", true}, {"true", true},
             {R"(" true")", false}, {R"("yes")", false}, {"0", false}, {"null", false}}) {
        SCOPED_TRACE(value);
        // Any of the nonzero numbers counts as true, including 2.5. As text, "1" and "true" in any
        // case are accepted, and the rest reads as false.
        EXPECT_EQ(CallItem::fromJson(parsed(std::string(R"({"isFavorited": )") + value + "}")).isFavorited, expected);
    }
}

TEST(CallRecordsTest, OrganizationsRequirementsAndTheDictionary) {
    // With no member readable, the whole organization is absent, so callers test the optional and
    // need not look for an empty record.
    EXPECT_EQ(CallPublisherOrganization::fromJson(parsed(R"({"name": " ", "categoryLabel": null, "roleTitle": 3})")),
              std::nullopt);
    EXPECT_EQ(CallPublisherOrganization::fromJson(parsed("[]")), std::nullopt);
    const auto onlyName = CallPublisherOrganization::fromJson(parsed(R"({"name": "青山"})"));
    ASSERT_TRUE(onlyName);
    EXPECT_EQ(onlyName->badgeLabel(), QStringLiteral("青山"));
    // The separator appears only between two texts. With one of them the badge is that text alone,
    // and with neither it is empty.
    EXPECT_EQ(CallPublisherOrganization{}.badgeLabel(), QString());
    EXPECT_EQ((CallPublisherOrganization{QString(), QStringLiteral("出版社"), std::nullopt, std::nullopt}).badgeLabel(),
              QStringLiteral("出版社"));
    // Built from the user's own organization, the strict record's texts stay as they were.
    PublisherOrganization own;
    own.name = QStringLiteral(" 雾港 ");
    own.categoryLabel = QString();
    own.logoUrl = QStringLiteral("https://example.com/l.png");
    own.contactName = QStringLiteral("林夕");
    // The blanks around the name survive, and the empty category stays a set, empty text, where
    // fromJson would have made it absent. The contact name is not carried into the public record.
    EXPECT_EQ(CallPublisherOrganization::fromOrganization(own),
              (CallPublisherOrganization{QStringLiteral(" 雾港 "), QString(), std::nullopt, QStringLiteral("https://example.com/l.png")}));

    // A call without a requirement key holds no requirement at all, which is distinct from one
    // that is present and isEmpty.
    EXPECT_EQ(CallItem::fromJson(parsed(R"({"title": "t"})")).requirement, std::nullopt);
    EXPECT_TRUE(CallRequirement::fromJson(parsed(R"({"extraNote": "   "})")).isEmpty());
    EXPECT_TRUE(CallRequirement::fromJson(parsed(R"({"genres": ["  "], "compensationKind": ""})")).isEmpty());
    // Zero is a set word count. Emptiness depends on whether a bound is present, not on its value,
    // so a minimum of 0 must still be kept.
    EXPECT_FALSE(CallRequirement::fromJson(parsed(R"({"minWordCount": 0})")).isEmpty());
    EXPECT_FALSE(CallRequirement::fromJson(parsed(R"({"extraNote": "x"})")).isEmpty());
    // Built by hand, a note of blanks is still empty.
    CallRequirement blankNote;
    // The first character is the ideographic space, so the blank test has to know Unicode spaces
    // and not just the ASCII one.
    blankNote.extraNote = QStringLiteral("\u3000 ");
    EXPECT_TRUE(blankNote.isEmpty());

    // Each list is read on its own: the lone text in contractKinds empties that list and leaves
    // the others intact. In the buckets, "x" and 5 are dropped as non-objects, "30000" becomes
    // 30000, 300000.5 is cut to 300000, and a bucket without a label stays with an empty one.
    const CallDictionary dictionary = CallDictionary::fromJson(parsed(R"({"genres": ["都市", ""], "contractKinds": "独家",
        "wordCountBuckets": [{"label": " 3万以下 ", "maxWordCount": "30000"}, "x", 5, {"minWordCount": 300000.5}]})"));
    EXPECT_EQ(dictionary.genres, QStringList{QStringLiteral("都市")});
    EXPECT_TRUE(dictionary.contractKinds.isEmpty());
    EXPECT_TRUE(dictionary.compensationKinds.isEmpty());
    EXPECT_EQ(dictionary.wordCountBuckets,
              (QList<CallWordCountBucket>{{QStringLiteral("3万以下"), std::nullopt, 30000}, {QString(), 300000, std::nullopt}}));
    EXPECT_TRUE(CallDictionary::fromJson(parsed(R"({"wordCountBuckets": {"label": "x"}})")).wordCountBuckets.isEmpty());
}

// Joins the pairs in the order the query holds them and without percent-encoding, so the tests can
// compare order and raw values. A null value prints as <null> to tell it apart from an empty text.
QString queryText(const SocialQuery &query) {
    QStringList pairs;
    for (const auto &[key, value] : query) pairs << key + QLatin1Char('=') + (value.isNull() ? QStringLiteral("<null>") : value.toString());
    return pairs.join(QLatin1Char('&'));
}

TEST(CallRecordsTest, AFilterListsItsParametersInOrderWithTheSourceAlwaysLast) {
    // Even an empty filter sends source, as a null value, while the other unset members are left
    // out.
    EXPECT_EQ(queryText(CallFilter{}.toQueryParameters()), QStringLiteral("source=<null>"));
    CallFilter full;
    full.genres = {QStringLiteral("a"), QStringLiteral("b")};
    full.source = QStringLiteral("platform");
    full.compensationKind = QStringLiteral("分成");
    full.contractKind = QStringLiteral("独家");
    // A zero minimum must still appear in the query, which a plain truth test on the number would
    // drop.
    full.minWordCount = 0;
    full.maxWordCount = 50000;
    EXPECT_EQ(queryText(full.toQueryParameters()),
              QStringLiteral("genres=a,b&compensationKind=分成&contractKind=独家&minWordCount=0&maxWordCount=50000&source=platform"));
    // copyWith replaces the genres and keeps the rest. Putting the original genres back must give
    // a filter equal to the first, which shows that no other member was lost on the way.
    const CallFilter other = full.copyWith({QStringLiteral("c")});
    EXPECT_EQ(other.genres, QStringList{QStringLiteral("c")});
    EXPECT_EQ(other.copyWith(full.genres), full);
}

TEST(CallRecordsTest, ADraftWritesItsKeysInOrderAndOnlyWhatIsSetOrCleared) {
    CallDraft bare;
    // Title, summary and genres are written even when empty; the optional members appear only once
    // set.
    EXPECT_EQ(json::dump(bare.toJson()), QStringLiteral(R"({"title":"","summary":"","genres":[]})"));

    CallDraft full;
    full.title = QStringLiteral("T");
    full.summary = QStringLiteral("S");
    // Set to an empty text, which differs from not set: the key is written as "" and not left out.
    full.content = QString();
    full.genres = {QStringLiteral("都市")};
    full.minWordCount = 1000;
    full.maxWordCount = 2000;
    full.compensationKind = QStringLiteral("买断");
    full.contractKind = QStringLiteral("独家");
    full.extraNote = QStringLiteral("n");
    // Midnight in UTC makes the expected text independent of the machine's time zone. The deadline
    // is written with milliseconds and a closing Z.
    full.deadline = QDateTime(QDate(2026, 3, 5), QTime(0, 0), Qt::UTC);
    EXPECT_EQ(json::dump(full.toJson()),
              QStringLiteral(R"({"title":"T","summary":"S","content":"","genres":["都市"],"minWordCount":1000,)"
                             R"("maxWordCount":2000,"compensationKind":"买断","contractKind":"独家","extraNote":"n",)"
                             R"("deadline":"2026-03-05T00:00:00.000Z"})"));

    // Cleared members follow as null in their own order; one that is set, or unknown, is not.
    CallDraft edited;
    edited.title = QStringLiteral("T");
    edited.summary = QStringLiteral("S");
    edited.contractKind = QStringLiteral("独家");
    // Listed with deadline before content, yet written the other way round, so the order of this
    // list does not matter. contractKind keeps its value because a set member wins over clearing,
    // and title is written as text regardless.
    edited.clearedFields = {QStringLiteral("deadline"), QStringLiteral("contractKind"), QStringLiteral("title"),
                            QStringLiteral("content"), QStringLiteral("bogus")};
    EXPECT_EQ(json::dump(edited.toJson()),
              QStringLiteral(R"({"title":"T","summary":"S","genres":[],"contractKind":"独家","content":null,"deadline":null})"));
}

TEST(CallRecordsTest, AdministrationRecordsTakeTheirDefaults) {
    // A blank trust level counts as missing and takes the default, as does the absent poll
    // interval. Here the trust level is plain text and not the enumeration used for publishers.
    const CallSourceAdmin source = CallSourceAdmin::fromJson(parsed(R"({"id": "s", "enabled": "true", "trustLevel": "  "})"));
    EXPECT_EQ(source.trustLevel, QStringLiteral("needs_review"));
    EXPECT_EQ(source.pollIntervalMinutes, 360);
    EXPECT_TRUE(source.enabled);
    EXPECT_EQ(source.consecutiveFailureCount, 0);
    EXPECT_EQ(CallSourceAdmin::fromJson(parsed(R"({"pollIntervalMinutes": "90", "enabled": 0})")).pollIntervalMinutes, 90);

    const CallSourceRunAdmin run = CallSourceRunAdmin::fromJson(parsed(R"({"id": "r", "startedAt": "soon"})"));
    // A run without a status reads as failed, so incomplete data does not look like a success.
    EXPECT_EQ(run.status, QStringLiteral("failed"));
    EXPECT_EQ(run.startedAt.toMSecsSinceEpoch(), 0);
    // Checked apart from the instant, because two QDateTime values can mark the same moment with
    // different time specs.
    EXPECT_EQ(run.startedAt.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(run.candidatesReturned + run.itemsCreated + run.itemsSkipped, 0);

    for (const auto &[value, expected] : std::vector<std::pair<const char *, std::optional<double>>>{
             {R"(" 0.82 ")", 0.82}, {R"("high")", std::nullopt}, {"1", 1.0}, {"0.875", 0.875}}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(CallQueueItem::fromJson(parsed(std::string(R"({"aiConfidence": )") + value + "}")).aiConfidence, expected);
    }
    // February 30 does not exist, so the deadline is absent and not moved into March. The other
    // damaged members drop out one by one and leave the item readable.
    const CallQueueItem item = CallQueueItem::fromJson(parsed(R"({"id": "q", "aiRiskFlags": ["付费", " "], "genres": "都市",
        "deadline": "2025-02-30", "minWordCount": "30k"})"));
    EXPECT_EQ(item.aiRiskFlags, QStringList{QStringLiteral("付费")});
    EXPECT_TRUE(item.genres.isEmpty());
    EXPECT_EQ(item.deadline, std::nullopt);
    EXPECT_EQ(item.minWordCount, std::nullopt);

    EXPECT_EQ(json::dump(CallSourceUpdate{}.toJson()), QStringLiteral("{}"));
    // An unset flag is left out, but false is written: the update has to tell "leave as it is"
    // from "switch off".
    EXPECT_EQ(json::dump(CallSourceUpdate{false}.toJson()), QStringLiteral(R"({"enabled":false})"));
    // The values are given by position in the order enabled, prompt, name, interval, trust level,
    // while the keys are written in another order. A new member must be placed with both in mind.
    const CallSourceUpdate every{true, QStringLiteral("p"), QStringLiteral("n"), 60, QStringLiteral("trusted")};
    EXPECT_EQ(json::dump(every.toJson()),
              QStringLiteral(R"({"name":"n","instructionPrompt":"p","trustLevel":"trusted","pollIntervalMinutes":60,"enabled":true})"));
}

TEST(PublisherOrganizationRecordsTest, StrictReadsKeepTextAsSentAndFailOnAnyOtherType) {
    // Null reads as absent, an empty name stays a set, empty text, and the blanks around the
    // category code are kept.
    const PublisherOrganizationState state = PublisherOrganizationState::fromJson(parsed(R"({
        "organization": {"status": "needs_more_info", "name": "", "categoryCode": " studio ", "contactPhone": null,
                         "submittedAt": "2026-01-01"},
        "draft": {"name": "雾港", "categoryLabel": null}})"));
    ASSERT_TRUE(state.organization);
    EXPECT_EQ(state.organization->status, PublisherOrganizationStatus::needsMoreInfo);
    EXPECT_EQ(state.organization->name, QString());
    EXPECT_EQ(state.organization->categoryCode, QStringLiteral(" studio "));
    EXPECT_EQ(state.organization->contactPhone, std::nullopt);
    ASSERT_TRUE(state.draft);
    EXPECT_EQ(state.draft->name, QStringLiteral("雾港"));

    // A missing status and one in the wrong case both give unknown instead of throwing; only a
    // status that is not text fails the read.
    EXPECT_EQ(PublisherOrganization::fromJson(parsed("{}")).status, PublisherOrganizationStatus::unknown);
    EXPECT_EQ(PublisherOrganization::fromJson(parsed(R"({"status": "Verified"})")).status, PublisherOrganizationStatus::unknown);
    const std::vector<std::pair<PublisherOrganizationStatus, const char *>> wires = {
        {PublisherOrganizationStatus::unverified, "unverified"}, {PublisherOrganizationStatus::pending, "pending"},
        {PublisherOrganizationStatus::verified, "verified"},     {PublisherOrganizationStatus::rejected, "rejected"},
        {PublisherOrganizationStatus::needsMoreInfo, "needs_more_info"}, {PublisherOrganizationStatus::revoked, "revoked"},
        {PublisherOrganizationStatus::unknown, "unknown"}};
    for (const auto &[status, text] : wires) {
        EXPECT_EQ(toWire(status), QLatin1String(text));
        EXPECT_EQ(publisherOrganizationStatusFromWire(QLatin1String(text)), status);
    }

    // An organization that is not an object is treated as absent, and so is a draft without a
    // name, even though its category label is readable.
    EXPECT_EQ(PublisherOrganizationState::fromJson(parsed(R"({"organization": "x", "draft": {"categoryLabel": "l"}})")),
              PublisherOrganizationState{});
    EXPECT_EQ(PublisherOrganizationDraft::fromJson(parsed("[]")), std::nullopt);

    EXPECT_EQ(failureOf([] { PublisherOrganizationState::fromJson(parsed(R"({"organization": {"name": 5}})")); }),
              "Publisher organization field is not text: name");
    EXPECT_EQ(failureOf([] { PublisherOrganizationState::fromJson(parsed(R"({"organization": {"verifiedAt": 1}})")); }),
              "Publisher organization field is not text: verifiedAt");
    // This draft has no name either, yet it throws: a wrong type is reported before the missing
    // name can make the draft absent.
    EXPECT_EQ(failureOf([] { PublisherOrganizationState::fromJson(parsed(R"({"draft": {"categoryLabel": []}})")); }),
              "Publisher organization field is not text: categoryLabel");
    // One bad entry fails the whole list; the others are not returned without it.
    EXPECT_EQ(failureOf([] { PublisherOrganizationRequest::listFromJson(parsed(R"({"items": [{"status": true}]})")); }),
              "Publisher organization field is not text: status");

    const QList<PublisherOrganizationRequest> requests =
        PublisherOrganizationRequest::listFromJson(parsed(R"({"items": [{"id": "r1", "reason": " 不清晰 "}, 3, {}]})"));
    // The number 3 is skipped, but the empty object counts as a request with default values, which
    // makes two. The size is asserted first because at() needs both entries to exist.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.at(0).reason, QStringLiteral(" 不清晰 "));
    EXPECT_EQ(requests.at(1), PublisherOrganizationRequest{});
    EXPECT_TRUE(PublisherOrganizationRequest::listFromJson(parsed(R"({"items": {"id": "r1"}})")).isEmpty());

    // An option needs a name that is not empty and a title that is present, though the title may
    // be empty. So "studio" stays with an empty title, while "x" without one is dropped.
    const QList<PublisherCategoryOption> options = PublisherCategoryOption::listFromJson(parsed(R"({"data": [
        {"name": "publisher", "title": "出版社"}, {"name": "", "title": "空"}, {"title": "无名"}, {"name": "x"},
        {"name": "studio", "title": ""}, "y"]})"));
    EXPECT_EQ(options, (QList<PublisherCategoryOption>{{QStringLiteral("publisher"), QStringLiteral("出版社")},
                                                       {QStringLiteral("studio"), QString()}}));
    EXPECT_TRUE(PublisherCategoryOption::listFromJson(parsed(R"({"data": {"name": "x", "title": "y"}})")).isEmpty());
    // A title of the wrong type throws, whereas a missing title merely drops its option.
    EXPECT_EQ(failureOf([] { PublisherCategoryOption::listFromJson(parsed(R"({"data": [{"name": "x", "title": 12}]})")); }),
              "Publisher organization field is not text: title");

    // Unlike the source update, a submission writes its empty members too, so all eight keys are
    // present whatever the user left blank.
    const PublisherOrganizationSubmission submission{QStringLiteral("n"), QStringLiteral("c"), QStringLiteral("l"),
                                                     QStringLiteral("p"), QString(), QString(), QString(), QString()};
    EXPECT_EQ(json::dump(submission.toJson()),
              QStringLiteral(R"({"name":"n","categoryCode":"c","logoUrl":"l","proofUrl":"p","roleTitle":"",)"
                             R"("contactName":"","contactPhone":"","contactEmail":""})"));
}

} // namespace
