/*
 * Drives the academy editor through its route, from opening and filling the form to the request
 * that reaches the fake back end. The helpers in the fixture push the route, wait for loading and
 * submit, and each test then compares the page, the logged requests and the stored draft. Creating
 * and editing share one page: an id in the route loads a listing and leaves the draft alone, while
 * a create form saves its draft as the fields change and drops it after a successful save.
 * Requests and page changes are asynchronous, so the tests wait for a state before they check it.
 */
#include "community_detail_fixture.h"

#include "app/platform/app_preferences.h"
#include "features/community/data/community_editor_draft_store.h"
#include "features/community/presentation/community_add_edit_page.h"
#include "features/community/presentation/community_state_panel.h"
#include "shared/presentation/shared_setting_select_tile.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

namespace inkvale::test {

namespace {

using Reply = LoopbackHttpServer::Reply;

using DraftStore = SharedPreferencesCommunityEditorDraftStore;

// Fourteen characters, which lies within the 12 to 48 a description needs.
const QString validDescription = QStringLiteral("夜里写长篇的人互相读稿的地方");

// The editor at its route in the utility navigator over the real community module and the
// fake back end; the draft lives in the test's in-memory preferences.
class CommunityAddEditPageTest : public CommunityDetailFixture {
protected:
    // The page belongs to the navigator, so the returned reference is good only while the editor
    // is open. After a save or a pop, ask editor() again.
    CommunityAddEditPage &openEditor(const QString &location = QStringLiteral("/community-add-edit")) {
        start();
        navigator->router()->push(location);
        EXPECT_TRUE(waitUntil([&] { return editor() != nullptr; }));
        return *editor();
    }
    CommunityAddEditPage *editor() const { return pageOf<CommunityAddEditPage>(); }
    // Opened with the category catalogue loaded.
    CommunityAddEditPage &openReady(const QString &location = QStringLiteral("/community-add-edit")) {
        CommunityAddEditPage &page = openEditor(location);
        EXPECT_TRUE(waitUntil([&] {
            // When editing, the category is a plain label and no tile ever appears, so loading
            // alone is waited for. When creating, the tile is the sign that the catalogue has
            // arrived.
            return !page.isLoading() && (page.isEditing() || page.findChild<SharedSettingSelectTile *>());
        }));
        return page;
    }
    // Paths are given without the API prefix. While a path is held its requests wait at the
    // server, which lets a test look at the loading state.
    void hold(const QString &path, bool held = true) { backEnd.server().setHeld(FakeBackEnd::basePath + path, held); }
    // As an input method commits it: over the whole field.
    static void type(QLineEdit *field, const QString &text) {
        field->setFocus();
        // With everything selected, insert replaces the old text; otherwise the new text would be
        // added to it and could run into the length limit.
        field->selectAll();
        field->insert(text);
    }
    static void fill(CommunityAddEditPage &page, const QString &name, const QString &description) {
        page.nameField()->setText(name);
        page.descriptionField()->setPlainText(description);
    }
    bool submit(CommunityAddEditPage &page) {
        page.submitButton()->click();
        // A successful save removes the editor and a refusal just ends the saving state, so either
        // one ends the wait. The page is looked up afresh each time because the reference may be
        // dead by then.
        return waitUntil([&] { return !editor() || !editor()->isSaving(); });
    }
    // Pops the editor and waits until it is deleted.
    bool closeEditor() {
        // QPointer turns null when the page is destroyed, which a plain pointer would not show.
        const QPointer<CommunityAddEditPage> shown = editor();
        navigator->router()->pop();
        return waitUntil([&] {
            // Deferred deletes aren't run by ordinary event processing at this loop level, so they
            // are sent explicitly; otherwise the wait could time out with the page still alive.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return shown.isNull();
        });
    }
    std::shared_ptr<AppPreferences> preferences() const { return AppPreferences::shared(); }
    // Loads through a new store each time, so it shows what was really saved and not what the page
    // holds in memory.
    std::optional<CommunityEditorDraftSnapshot> storedDraft() const { return DraftStore(preferences()).load(); }
    qsizetype creates() const { return count(QStringLiteral("POST"), QStringLiteral("/community")); }

    TempDataRoot root;
};

TEST_F(CommunityAddEditPageTest, ValidatesNameAndDescriptionUnderTheirFieldsWithoutSending) {
    signIn();
    CommunityAddEditPage &page = openReady();
    // One visible character made of four emoji and three joiners, 11 UTF-16 units in all. With 书
    // the name is 2 characters but 12 units, and the description of eleven families and 书 is
    // exactly 12 characters but 122 units. Both pass only if visible characters are counted.
    const QString family = QStringLiteral("👨‍👩‍👧‍👦");
    const struct {
        const char *name;
        QString nameText;
        QString descriptionText;
        // An empty error means that the field is accepted. A name of spaces is reported as
        // missing, not as too short, so it is trimmed before its length is checked.
        QString nameError;
        QString descriptionError;
    } cases[] = {
        {"one character", QStringLiteral("A"), validDescription, QStringLiteral("A name needs 2 to 8 characters"), {}},
        {"spaces", QStringLiteral("   "), validDescription, QStringLiteral("This field is required"), {}},
        {"eleven characters", QStringLiteral("青灯"), QStringLiteral("一二三四五六七八九十一"), {},
         QStringLiteral("A description needs 12 to 48 characters")},
        {"no description", QStringLiteral("青灯"), QString(), {}, QStringLiteral("A description needs 12 to 48 characters")},
        {"both", QString(), QStringLiteral("短"), QStringLiteral("This field is required"),
         QStringLiteral("A description needs 12 to 48 characters")},
        {"an emoji family counts once", family + QStringLiteral("书"), family.repeated(11) + QStringLiteral("书"), {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fill(page, c.nameText, c.descriptionText);
        // The log is cleared for each row, so the count at the end belongs to this submission
        // alone.
        backEnd.clearLog();
        ASSERT_TRUE(submit(page));
        EXPECT_EQ(page.nameError(), c.nameError);
        EXPECT_EQ(page.descriptionError(), c.descriptionError);
        if (c.nameError.isEmpty() && c.descriptionError.isEmpty()) {
            // Valid fields without a category: the top says so and nothing is sent.
            EXPECT_EQ(page.errorText().value_or(QString()), QStringLiteral("Choose a category"));
        }
        EXPECT_EQ(creates(), 0);
    }
}

TEST_F(CommunityAddEditPageTest, CapsTypedAndPastedTextAtTheCountersLimits) {
    signIn();
    CommunityAddEditPage &page = openReady();
    page.nameField()->setFocus();
    // Nine letters are typed and the ninth is dropped.
    QTest::keyClicks(page.nameField(), QStringLiteral("abcdefghi"));
    EXPECT_EQ(page.nameField()->text(), QStringLiteral("abcdefgh"));
    page.nameField()->clear();
    // Inserting 200 characters in one go takes the path of a paste: the first eight are kept and
    // the rest is cut, not refused as a whole.
    page.nameField()->insert(QString(QStringLiteral("长")).repeated(200));
    EXPECT_EQ(page.nameField()->text(), QString(QStringLiteral("长")).repeated(8));
    EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("community-editor-name-counter"))->text(), QStringLiteral("8/8"));
    EXPECT_EQ(page.nameField()->accessibleName(), QStringLiteral("Academy name"));
    EXPECT_EQ(page.descriptionField()->accessibleName(), QStringLiteral("Description"));
    EXPECT_EQ(page.submitButton()->accessibleName(), QStringLiteral("Create academy"));
    EXPECT_EQ(page.submitBar()->height(), CommunityAddEditPage::submitBarHeight);
    EXPECT_EQ(page.findChild<SharedSettingSelectTile *>()->accessibleName(), QStringLiteral("Category"));
}

TEST_F(CommunityAddEditPageTest, CreatesWithTheExactBodyThenOpensTheAcademyAndForgetsTheDraft) {
    signIn();
    CommunityAddEditPage &page = openReady();
    // The outer spaces are there to show trimming: the body below holds both texts without them.
    fill(page, QStringLiteral("  雾港  "), QStringLiteral(" ") + validDescription + QStringLiteral(" "));
    page.chooseCategory(QStringLiteral("urban"));
    // The draft exists before anything is submitted, which gives the later check that its key is
    // gone something to prove.
    ASSERT_TRUE(storedDraft());
    ASSERT_TRUE(submit(page));
    const FakeRequest sent = backEnd.last(QStringLiteral("POST"), QStringLiteral("/community"));
    // Compared as raw text, so member order and the explicit nulls count too. A new academy starts
    // as invite only and not public, with the default cover.
    EXPECT_EQ(QString::fromUtf8(sent.body),
              QStringLiteral("{\"kind\":\"novel_circle\",\"category\":\"urban\",\"name\":\"雾港\",\"description\":\"") +
                  validDescription +
                  QStringLiteral("\",\"avatarUrl\":null,\"coverId\":null,\"coverUrl\":null,\"coverSource\":\"default\","
                                 "\"joinType\":\"invite\",\"isPublic\":false}"));
    ASSERT_TRUE(waitUntil([&] { return pageOf<CommunityDetailPage>() != nullptr; }));
    EXPECT_TRUE(location().startsWith(QStringLiteral("/community/c-")));
    EXPECT_TRUE(snacks().contains(QStringLiteral("Saved")));
    EXPECT_FALSE(preferences()->containsKey(DraftStore::key));
    // Replaced, not kept below.
    EXPECT_FALSE(navigator->router()->currentPage()->findChild<CommunityAddEditPage *>());
    // One pop leads straight to /home, so the detail page took the editor's place in the stack.
    navigator->router()->pop();
    ASSERT_TRUE(waitUntil([&] { return location() == QStringLiteral("/home"); }));
    // The next create form starts empty.
    CommunityAddEditPage &next = openReady();
    EXPECT_TRUE(next.nameField()->text().isEmpty());
    EXPECT_TRUE(next.descriptionField()->toPlainText().isEmpty());
}

TEST_F(CommunityAddEditPageTest, ARefusalShowsTheServersMessageAndKeepsFormAndDraft) {
    signIn();
    CommunityAddEditPage &page = openReady();
    // This name already belongs to the seeded academy c-qingdeng, so the form is valid and only
    // the back end can refuse it.
    fill(page, QStringLiteral("青灯书院"), validDescription);
    page.chooseCategory(QStringLiteral("literary"));
    ASSERT_TRUE(submit(page));
    EXPECT_EQ(page.errorText().value_or(QString()), QStringLiteral("An academy with this name already exists."));
    EXPECT_EQ(page.nameField()->text(), QStringLiteral("青灯书院"));
    // Typing after the failure keeps saving the draft.
    type(page.nameField(), QStringLiteral("青灯二院"));
    ASSERT_TRUE(storedDraft());
    EXPECT_EQ(storedDraft()->name, QStringLiteral("青灯二院"));
    // The draft keeps the id this page already holds; a failed save doesn't start a second draft.
    EXPECT_EQ(storedDraft()->draftId, page.draftOwnerId());
    EXPECT_TRUE(page.draftOwnerId().startsWith(QStringLiteral("draft-")));
}

TEST_F(CommunityAddEditPageTest, ReopeningRestoresNameAndDescriptionButNotTheCategory) {
    signIn();
    {
        // The block ends the life of the reference together with the page, which closeEditor
        // destroys.
        CommunityAddEditPage &page = openReady();
        type(page.nameField(), QStringLiteral("夜航二院"));
        page.descriptionField()->setPlainText(validDescription);
        page.chooseCategory(QStringLiteral("urban"));
        ASSERT_TRUE(closeEditor());
    }
    CommunityAddEditPage &again = openReady();
    EXPECT_EQ(again.nameField()->text(), QStringLiteral("夜航二院"));
    EXPECT_EQ(again.descriptionField()->toPlainText(), validDescription);
    // Only the texts come back. The category was chosen before closing, yet it has to be picked
    // again.
    EXPECT_TRUE(again.category().isEmpty());
    EXPECT_EQ(again.findChild<SharedSettingSelectTile *>()->valueText(), QStringLiteral("—"));
    // The reopened form takes over the stored draft's id, so further typing updates that draft.
    EXPECT_EQ(again.draftOwnerId(), storedDraft()->draftId);
}

TEST_F(CommunityAddEditPageTest, EditingSendsBackTheLoadedListingAndNeverTouchesTheDraft) {
    const QString stored = QStringLiteral("{\"draftId\":\"draft-1\",\"name\":\"草稿\",\"description\":\"\"}");
    // A draft is planted first, so that an edit which read, rewrote or removed it would show. It
    // is later compared as raw text.
    preferences()->setValue(DraftStore::key, stored);
    signIn(QStringLiteral("u-1002"));
    hold(QStringLiteral("/community/c-night"));
    CommunityAddEditPage &page = openEditor(QStringLiteral("/community-add-edit?id=c-night"));
    // One held request means that the page has asked for its listing and is still waiting, so the
    // loading state can be checked.
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    EXPECT_TRUE(page.isEditing());
    EXPECT_FALSE(page.submitBar()->isVisible());
    // Holding is switched off before the release, so the later PUT to the same path isn't held as
    // well.
    hold(QStringLiteral("/community/c-night"), false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
    EXPECT_EQ(page.nameField()->text(), QStringLiteral("夜航书院"));
    EXPECT_TRUE(page.submitButton()->isEnabled());
    EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("community-editor-join-type-label"))->text(), QStringLiteral("Open to all"));
    EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("community-editor-category-value"))->text(), QStringLiteral("Urban"));
    EXPECT_EQ(page.submitButton()->accessibleName(), QStringLiteral("Save"));

    page.nameField()->setText(QStringLiteral("夜航新院"));
    EXPECT_EQ(preferences()->getString(DraftStore::key), stored);
    ASSERT_TRUE(submit(page));
    const Json body = json::parseBytes(backEnd.last(QStringLiteral("PUT"), QStringLiteral("/community/c-night")).body);
    EXPECT_EQ(body.value("name", ""), "夜航新院");
    // Only the name was changed, so this and the members below must come from the loaded listing.
    // Each fallback differs from the expected value, so a missing member fails too.
    EXPECT_EQ(body.value("joinType", ""), "open");
    EXPECT_EQ(body.value("isPublic", false), true);
    EXPECT_EQ(body.value("category", ""), "urban");
    EXPECT_EQ(body.value("coverId", ""), "preset:color:tint4");
    EXPECT_EQ(preferences()->getString(DraftStore::key), stored);
    ASSERT_TRUE(waitUntil([&] { return location() == QStringLiteral("/community/c-night"); }));
}

TEST_F(CommunityAddEditPageTest, AFailedLoadKeepsSubmitOffUntilRetryLoads) {
    signIn();
    // Only the first load gets this scripted 404; the retry is answered from the fake back end's
    // own data.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/community/c-qingdeng"),
                   {Reply::json(404, Json{{"error", "community_not_found"}})});
    CommunityAddEditPage &page = openEditor(QStringLiteral("/community-add-edit?id=c-qingdeng"));
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
    EXPECT_EQ(page.errorText().value_or(QString()), QStringLiteral("Something went wrong. Please retry."));
    EXPECT_FALSE(page.submitButton()->isEnabled());
    // A disabled button ignores the click, and processing events gives a request that was wrongly
    // queued the chance to show up in the count.
    page.submitButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(count(QStringLiteral("PUT"), QStringLiteral("/community/c-qingdeng")), 0);
    auto *retry = page.findChild<QToolButton *>(QStringLiteral("community-editor-retry"));
    ASSERT_TRUE(retry && retry->isVisible());
    EXPECT_EQ(retry->accessibleName(), QStringLiteral("Retry"));
    // The form is enabled only after a real listing has loaded; saving before that would send
    // empty or default values over the existing academy.
    retry->click();
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading() && page.nameField()->text() == QStringLiteral("青灯书院"); }));
    EXPECT_FALSE(page.errorText());
    EXPECT_TRUE(page.submitButton()->isEnabled());
    // A private academy shows the invite box; the update keeps its own join rule and cover.
    EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("community-editor-join-type-label"))->text(), QStringLiteral("Invite only"));
    page.descriptionField()->setPlainText(validDescription);
    ASSERT_TRUE(submit(page));
    const Json body = json::parseBytes(backEnd.last(QStringLiteral("PUT"), QStringLiteral("/community/c-qingdeng")).body);
    // The label reads "Invite only", but the rule sent back is the loaded "review", so the label
    // must not be used as the source for the body.
    EXPECT_EQ(body.value("joinType", ""), "review");
    EXPECT_EQ(body.value("isPublic", true), false);
    EXPECT_EQ(body.value("coverId", ""), "preset:gradient:gradient5");
    EXPECT_EQ(body.value("coverSource", ""), "custom");
    EXPECT_EQ(body.value("category", ""), "literary");
}

TEST_F(CommunityAddEditPageTest, ABlankIdCreatesAndSignedOutShowsOnlyThePanel) {
    // The encoded space decodes to a blank id, which counts as no id, so the page creates and
    // doesn't try to load anything.
    CommunityAddEditPage &signedOut = openEditor(QStringLiteral("/community-add-edit?id=%20"));
    EXPECT_FALSE(signedOut.isEditing());
    auto *panel = signedOut.findChild<CommunityStatePanel *>(QStringLiteral("community-editor-signed-out"));
    ASSERT_TRUE(panel && panel->isVisible());
    EXPECT_EQ(panel->title(), QStringLiteral("Sign in required"));
    EXPECT_EQ(panel->description(), QStringLiteral("Sign in to create an academy."));
    EXPECT_FALSE(signedOut.nameField()->isVisible());
    EXPECT_FALSE(signedOut.submitBar()->isVisible());
    // The page that is already open reacts to signing in; it isn't opened again.
    signIn();
    EXPECT_TRUE(signedOut.nameField()->isVisible());
    EXPECT_TRUE(signedOut.submitBar()->isVisible());
    EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("/community/%20")), 0);
}

} // namespace

} // namespace inkvale::test
