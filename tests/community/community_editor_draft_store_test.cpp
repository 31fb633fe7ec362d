/*
 * Saves community editor drafts to an in-memory preference store and checks what comes back. One
 * test writes raw text under the store's key and loads it, so it fixes how missing, malformed and
 * oddly typed JSON is read. The other goes the opposite way: it saves a snapshot, compares the
 * stored text character by character, loads it again and clears it. Both reach the text through
 * the same preferences object and key as the store under test.
 */
#include "test_support.h"

#include "app/platform/app_preferences.h"
#include "features/community/data/community_editor_draft_store.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

using DraftSlot = SharedPreferencesCommunityEditorDraftStore;

// What a stored text reads as: none, or the draft's id, name, description and visibility.
TEST(CommunityEditorDraftStoreTest, ReadsWhatIsStoredAsATable) {
    // Every brace is closed, so this is well-formed JSON of 600,001 characters, and its depth
    // rather than a syntax error sets it apart from the "not JSON" case.
    const QString deep = QString(QStringLiteral("{\"a\":")).repeated(100'000) + QStringLiteral("1") +
                         QString(QLatin1Char('}')).repeated(100'000);
    const QString deepWithinCap = QString(QStringLiteral("[")).repeated(10'000) + QString(QStringLiteral("]")).repeated(10'000);
    struct Read {
        QString draftId;
        QString name;
        QString description;
        // Expected true when the field is missing, null or a list. Numbers go by being nonzero (0
        // false, 2 true), and of the texts "True" and "1" give true while "yes" gives false.
        bool isPublic;
    };
    const struct {
        const char *name;
        std::optional<QString> stored;
        std::optional<Read> expected;
    } cases[] = {
        {"nothing", std::nullopt, std::nullopt},
        {"blank", QStringLiteral("   "), std::nullopt},
        {"an array", QStringLiteral("[1]"), std::nullopt},
        {"not JSON", QStringLiteral("{"), std::nullopt},
        {"a blank draft id", QStringLiteral("{\"draftId\": \"   \"}"), std::nullopt},
        {"a draft id that is no text", QStringLiteral("{\"draftId\": 7, \"name\": \"n\"}"), std::nullopt},
        {"only a draft id", QStringLiteral("{\"draftId\": \" d \"}"), Read{QStringLiteral("d"), {}, {}, true}},
        {"texts trimmed", QStringLiteral("{\"draftId\":\"d\",\"name\":\" 青灯 \",\"description\":\"\\u3000写书的人\\u3000\"}"),
         Read{QStringLiteral("d"), QStringLiteral("青灯"), QStringLiteral("写书的人"), true}},
        {"isPublic 0", QStringLiteral("{\"draftId\":\"d\",\"isPublic\":0}"), Read{QStringLiteral("d"), {}, {}, false}},
        {"isPublic 2", QStringLiteral("{\"draftId\":\"d\",\"isPublic\":2}"), Read{QStringLiteral("d"), {}, {}, true}},
        {"isPublic \"True\"", QStringLiteral("{\"draftId\":\"d\",\"isPublic\":\"True\"}"), Read{QStringLiteral("d"), {}, {}, true}},
        {"isPublic \"1\"", QStringLiteral("{\"draftId\":\"d\",\"isPublic\":\"1\"}"), Read{QStringLiteral("d"), {}, {}, true}},
        {"isPublic \"yes\"", QStringLiteral("{\"draftId\":\"d\",\"isPublic\":\"yes\"}"), Read{QStringLiteral("d"), {}, {}, false}},
        {"isPublic false", QStringLiteral("{\"draftId\":\"d\",\"isPublic\":false}"), Read{QStringLiteral("d"), {}, {}, false}},
        {"isPublic null", QStringLiteral("{\"draftId\":\"d\",\"isPublic\":null}"), Read{QStringLiteral("d"), {}, {}, true}},
        {"isPublic a list", QStringLiteral("{\"draftId\":\"d\",\"isPublic\":[]}"), Read{QStringLiteral("d"), {}, {}, true}},
        {"nested 100,000 deep", deep, std::nullopt},
        {"nested past the parser's limit", deepWithinCap, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh preferences for each case keep one case's text from being read by the next.
        auto preferences = std::make_shared<MemoryAppPreferences>();
        if (c.stored) preferences->setValue(DraftSlot::key, *c.stored);
        const std::optional<CommunityEditorDraftSnapshot> draft = DraftSlot(preferences).load();
        // Must be an ASSERT: the lines below dereference both optionals, which is only valid once
        // they agree on holding a value.
        ASSERT_EQ(draft.has_value(), c.expected.has_value());
        if (!draft) continue;
        EXPECT_EQ(draft->draftId, c.expected->draftId);
        EXPECT_EQ(draft->name, c.expected->name);
        EXPECT_EQ(draft->description, c.expected->description);
        EXPECT_EQ(draft->isPublic, c.expected->isPublic);
        // None of the cases stores a cover field, so a value here would have been made up by the
        // reader.
        EXPECT_FALSE(draft->coverId || draft->coverUrl || draft->localCoverImagePath);
    }
}

TEST(CommunityEditorDraftStoreTest, WritesCompactJsonWithTheSevenKeysAndClears) {
    auto preferences = std::make_shared<MemoryAppPreferences>();
    DraftSlot store(preferences);
    CommunityEditorDraftSnapshot snapshot;
    snapshot.draftId = QStringLiteral("draft-1700000000000000");
    snapshot.name = QStringLiteral("夜航");
    snapshot.description = QStringLiteral("say \"hi\", then go");
    store.save(snapshot);
    // The whole text is compared, so key order, the absence of spaces and null for unset covers
    // are all fixed. isPublic was never set and is written as false, whereas a stored text without
    // the key loads as true.
    EXPECT_EQ(preferences->getString(DraftSlot::key).value_or(QString()),
              QStringLiteral("{\"draftId\":\"draft-1700000000000000\",\"name\":\"夜航\",\"description\":\"say \\\"hi\\\", "
                             "then go\",\"isPublic\":false,\"coverId\":null,\"coverUrl\":null,\"localCoverImagePath\":null}"));
    EXPECT_EQ(store.load(), snapshot);

    snapshot.coverId = QStringLiteral("gradient:gradient2");
    store.save(snapshot);
    // A second store object over the same preferences shows that the draft lives there and not in
    // the first store.
    EXPECT_EQ(DraftSlot(preferences).load(), snapshot);

    store.clear();
    // The key itself has to go: a blank text left behind would also load as no draft, so the next
    // check alone could not tell the two apart.
    EXPECT_FALSE(preferences->containsKey(DraftSlot::key));
    EXPECT_FALSE(store.load());
}

} // namespace
