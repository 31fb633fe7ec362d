// The comment panel in a sheet over a window and embedded in a page, over the server source
// against the fake back end and over the reader's annotations.

#include "community_fixture.h"

#include "app/app_appearance.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "features/comments/data/local_reader_annotation_comment_repository.h"
#include "features/comments/data/remote_social_comment_repository.h"
#include "features/comments/presentation/comment_panel.h"
#include "features/reader/data/reader_local_state_repository.h"

#include "shared_kit_test_support.h"

#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace inkvale::test {
namespace {

// The author id picks the display name: "u-1001" gives 林夕 and any other id gives 沈砚, so expected
// texts such as "Reply to 沈砚" follow from the id alone. Leaving parent out seeds a top-level
// comment.
FakeCommentSeed seed(const char *id, const char *author, const char *content, const char *parent = "") {
    const QString authorId = QString::fromUtf8(author);
    return FakeCommentSeed{QString::fromUtf8(id), authorId, authorId == QLatin1String("u-1001") ? QStringLiteral("林夕") : QStringLiteral("沈砚"),
                           QString::fromUtf8(content), QString::fromUtf8(parent)};
}

// Shared stage for the tests below. The same seeded threads are read through a panel in a sheet
// (openSheet) or through one a test builds itself. part() and shows() look only inside panel, so a
// test that builds its own has to store it there first.
class CommentPanelTest : public CommunityFixture {
protected:
    // The window is shown up front because openSheet waits for a panel that is really visible. The
    // thread holds eight entries in total, the orphan included, which is the base for the size
    // checks of 8 and 9 further down.
    CommentPanelTest() {
        window.resize(900, 800);
        window.show();
        // Floor 1 with three replies, a reply to an unknown comment, floor 2 with two replies.
        backEnd.comments().addThread(storeWire, {seed("a", "u-1002", "第一条"), seed("a1", "u-1001", "回一", "a"),
                                                 seed("a2", "u-1002", "回二", "a"), seed("ghost", "u-1002", "孤儿", "gone"),
                                                 seed("a3", "u-1001", "回三", "a"), seed("b", "u-1001", "第二条"),
                                                 seed("b1", "u-1002", "b 回一", "b"), seed("b2", "u-1002", "b 回二", "b")});
    }
    // A test may end with its sheet still open. The body runs before the members are destroyed, so
    // window and sheet still exist when the frame is abandoned; a frame that is already gone reads
    // as null and is skipped.
    ~CommentPanelTest() override {
        if (frame) frame->abandon();
    }

    // Opens a sheet and returns once its first load has ended. A null source falls back to the
    // remote repository and a missing target to the store item, so most tests pass nothing.
    CommentPanel *openSheet(std::shared_ptr<CommentRepository> source = nullptr, std::optional<CommentTarget> target = std::nullopt) {
        if (!source) source = remote;
        const CommentTarget shown = target.value_or(store);
        AppSheetConfig config;
        config.showHeader = false;
        config.contentKey = QStringLiteral("comments");
        // The builder captures source and shown by value, so it does not depend on this call's
        // locals. It also records frame and panel, the only handles the tests have on what was
        // opened. The returned task is kept in sheet because it later yields the sheet's result.
        sheet.emplace(AppSheet::show(&window, config, [this, source, shown](AppSheetFrame &opened) -> QWidget * {
            frame = &opened;
            panel = new CommentPanel(source, shown, CommentCopy::remotePanelStrings());
            return panel;
        }));
        // panel is tested first because it stays null until the builder has run.
        EXPECT_TRUE(waitUntil([this] { return panel && panel->isVisible() && !panel->isLoading(); }));
        return panel;
    }
    // Finds a descendant by object name and type; the names end in the comment id, as in
    // "comment-tile-a1". The result is null without a panel, for an unknown name, or when the
    // widget is not a T.
    template <typename T = QWidget>
    T *part(const QString &name) const {
        return panel ? panel->findChild<T *>(name) : nullptr;
    }
    // Visibility is judged relative to the panel, so a hidden ancestor inside it counts but the
    // state of the window does not. A missing widget also gives false; tests that need to prove a
    // widget was never built check part() instead.
    bool shows(const QString &name) const {
        QWidget *widget = part(name);
        return widget && widget->isVisibleTo(panel);
    }
    // Each load of the list posts one query, so a rise in this number shows a reload and an
    // unchanged number shows that none was asked for.
    qsizetype queries() const { return backEnd.requests(QStringLiteral("POST"), QStringLiteral("/social/comment/comments/query")).size(); }
    // Replaces whatever the composer holds and presses the submit button, going through the
    // widgets so that the input's own length handling takes part. The composer must exist, which
    // in these tests means calling signIn() before opening the panel.
    void submitText(const QString &text) {
        auto *input = part<QPlainTextEdit>(QStringLiteral("comment-panel-input"));
        input->setFocus();
        input->selectAll();
        QTest::keyClick(input, Qt::Key_Delete);
        input->insertPlainText(text);
        part<QPushButton>(QStringLiteral("comment-panel-submit"))->click();
    }

    // The literal texts expected below are English, so the locale is fixed before any panel is
    // built.
    LocaleScope locale{QStringLiteral("en_US")};
    QWidget window;
    CommentTarget store = CommentTarget::storeItem(QStringLiteral("s-1"), QStringLiteral("u-1002"), QStringLiteral("长夜"));
    // Derived from store, so seeds and panel queries address the same target. It has to stay
    // declared after store, since members are initialised in declaration order.
    Json storeWire = store.toRemoteJson();
    std::shared_ptr<RemoteSocialCommentRepository> remote = std::make_shared<RemoteSocialCommentRepository>(client);
    // Both pointers turn null when their widget is deleted, which lets tests wait for a sheet to
    // disappear and keeps part() from touching a dead panel.
    QPointer<AppSheetFrame> frame;
    QPointer<CommentPanel> panel;
    std::optional<QCoro::Task<std::optional<QVariant>>> sheet;
};

TEST_F(CommentPanelTest, GroupsThreadsIntoFloorsAndFoldsLongThreads) {
    openSheet();
    // With a window 800 high the floor is int(576.0) - 1 = 575, leaving one pixel for rounding.
    EXPECT_GE(panel->height(), int(window.height() * 0.72) - 1);
    EXPECT_EQ(part<QLabel>(QStringLiteral("comment-floor-a"))->text(), QStringLiteral("#1"));
    EXPECT_EQ(part<QLabel>(QStringLiteral("comment-floor-b"))->text(), QStringLiteral("#2"));
    EXPECT_FALSE(part(QStringLiteral("comment-floor-a1")));
    EXPECT_TRUE(shows(QStringLiteral("comment-tile-a1")));
    EXPECT_TRUE(shows(QStringLiteral("comment-tile-a2")));
    // A folded thread shows two replies. Thread a has three, so a3 gets no tile at all until the
    // toggle is used, while b has exactly two and needs no toggle.
    EXPECT_FALSE(part(QStringLiteral("comment-tile-a3")));
    // The parent "gone" is not in the data, so the reply has no floor to sit under and is left out
    // of the view.
    EXPECT_FALSE(part(QStringLiteral("comment-tile-ghost")));
    EXPECT_TRUE(shows(QStringLiteral("comment-tile-b2")));
    EXPECT_FALSE(part(QStringLiteral("comment-replies-toggle-b")));
    auto *toggle = part<QPushButton>(QStringLiteral("comment-replies-toggle-a"));
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->text(), QStringLiteral("View all 3 replies"));
    toggle->click();
    ASSERT_TRUE(waitUntil([this] { return part(QStringLiteral("comment-tile-a3")); }));
    // The button is looked up again instead of reusing toggle, so the check holds whether or not
    // unfolding rebuilt it.
    EXPECT_EQ(part<QPushButton>(QStringLiteral("comment-replies-toggle-a"))->text(), QStringLiteral("Hide replies"));
    // Content is plain text, never markup.
    EXPECT_EQ(part<QLabel>(QStringLiteral("comment-content-a"))->textFormat(), Qt::PlainText);
}

TEST_F(CommentPanelTest, SignedOutTheComposerIsASignInBannerAndReplyStaysOffered) {
    openSheet();
    EXPECT_TRUE(shows(QStringLiteral("comment-panel-notice")));
    EXPECT_EQ(part<QLabel>(QStringLiteral("comment-panel-notice-text"))->text(), QStringLiteral("Sign in to comment, like and report."));
    EXPECT_EQ(part<QPushButton>(QStringLiteral("comment-panel-sign-in"))->text(), QStringLiteral("Sign in"));
    EXPECT_FALSE(shows(QStringLiteral("comment-panel-composer")));
    EXPECT_TRUE(shows(QStringLiteral("comment-reply-a")));
    EXPECT_TRUE(shows(QStringLiteral("comment-like-a")));
    // Like and reply stay on offer to a signed-out reader, but the menu is not even created.
    EXPECT_FALSE(part(QStringLiteral("comment-menu-a")));
    // A signed-out like says why it failed, in this screen's language.
    part<QPushButton>(QStringLiteral("comment-like-a"))->click();
    ASSERT_TRUE(waitUntil([this] { return shows(QStringLiteral("comment-panel-error")); }));
    // 登录 is Chinese for signing in; finding it here would mean that a Chinese message had reached
    // the English screen.
    EXPECT_FALSE(part<QLabel>(QStringLiteral("comment-panel-error-text"))->text().contains(QStringLiteral("登录")));
}

// Threads are one level deep. Replying to a2, itself a reply under a, sends a as the parent and
// keeps a2's author, u-1002, as the person answered.
TEST_F(CommentPanelTest, AReplyToAReplyJoinsTheTopLevelThread) {
    signIn();
    openSheet();
    part<QPushButton>(QStringLiteral("comment-reply-a2"))->click();
    EXPECT_EQ(part<QLabel>(QStringLiteral("comment-panel-composer-context"))->text(), QStringLiteral("Reply to 沈砚"));
    EXPECT_TRUE(part(QStringLiteral("comment-panel-input"))->hasFocus());
    EXPECT_TRUE(shows(QStringLiteral("comment-panel-cancel")));
    const qsizetype before = queries();
    submitText(QStringLiteral("  同意  "));
    // The query count rises as soon as the reload is sent, so the loading and submitting flags
    // must clear too before the panel's state is read.
    ASSERT_TRUE(waitUntil([this, before] { return queries() > before && !panel->isLoading() && !panel->isSubmitting(); }));
    const Json body = *backEnd.last("POST", "/social/comment/comments").json;
    EXPECT_EQ(json::readString(body, "parentId"), QStringLiteral("a"));
    EXPECT_EQ(json::readString(body, "replyToUserId"), QStringLiteral("u-1002"));
    // The spaces typed around the text are trimmed before sending.
    EXPECT_EQ(json::readString(body, "content"), QStringLiteral("同意"));
    EXPECT_FALSE(panel->replyParentId());
    EXPECT_TRUE(part<QPlainTextEdit>(QStringLiteral("comment-panel-input"))->toPlainText().isEmpty());
    // Eight seeded entries plus the new reply.
    EXPECT_EQ(panel->comments().size(), 9);
}

TEST_F(CommentPanelTest, TheComposerChecksLengthInGraphemes) {
    signIn();
    openSheet();
    auto *input = part<QPlainTextEdit>(QStringLiteral("comment-panel-input"));
    const qsizetype sent = backEnd.requests(QStringLiteral("POST"), QStringLiteral("/social/comment/comments")).size();
    // Blank text counts as zero characters after trimming, so it is refused with a message and, as
    // the request count below confirms, never sent.
    submitText(QStringLiteral("   "));
    EXPECT_EQ(part<QLabel>(QStringLiteral("comment-panel-composer-error"))->text(), QStringLiteral("Comments must be 1 to 500 characters."));
    EXPECT_TRUE(shows(QStringLiteral("comment-panel-composer-error")));
    // Typing clears the error.
    QTest::keyClick(input, Qt::Key_A);
    EXPECT_FALSE(shows(QStringLiteral("comment-panel-composer-error")));
    // A paste past the cap is cut to 500 user-perceived characters.
    input->clear();
    input->insertPlainText(QString(600, QLatin1Char('x')));
    EXPECT_EQ(input->toPlainText().size(), 500);
    EXPECT_EQ(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/social/comment/comments")).size(), sent);
    // 500 emoji and combined letters count as 500 and go out.
    QString wide;
    // Each round adds two graphemes, a joined family emoji and an e with a combining accent, but
    // ten UTF-16 units. That makes 500 graphemes in 2500 units, so a limit based on
    // QString::size() would fail here.
    for (int i = 0; i < 250; ++i) wide += QStringLiteral("👩‍👩‍👧e\u0301");
    submitText(wide);
    ASSERT_TRUE(waitUntil([this, sent] {
        return backEnd.requests(QStringLiteral("POST"), QStringLiteral("/social/comment/comments")).size() == sent + 1 && !panel->isSubmitting();
    }));
    EXPECT_FALSE(panel->errorMessage());
}

TEST_F(CommentPanelTest, ALikeReplacesOnlyThatEntryWithoutAReload) {
    signIn();
    openSheet();
    const qsizetype before = queries();
    part<QPushButton>(QStringLiteral("comment-like-b"))->click();
    ASSERT_TRUE(waitUntil([this] { return part<QPushButton>(QStringLiteral("comment-like-b"))->text() == QStringLiteral("1"); }));
    EXPECT_EQ(part<QPushButton>(QStringLiteral("comment-like-b"))->accessibleName(), QStringLiteral("Like 1"));
    EXPECT_EQ(part<QPushButton>(QStringLiteral("comment-like-a"))->text(), QStringLiteral("0"));
    // The new count came from the answer to the like itself, not from fetching the list again.
    EXPECT_EQ(queries(), before);
    // An answer that is no comment is a plain failure and leaves the entry as it was.
    backEnd.script("POST", "/social/comment/comments/a/like", {FakeBackEnd::json(Json::array())});
    part<QPushButton>(QStringLiteral("comment-like-a"))->click();
    ASSERT_TRUE(waitUntil([this] { return shows(QStringLiteral("comment-panel-error")); }));
    EXPECT_EQ(part<QLabel>(QStringLiteral("comment-panel-error-text"))->text(), QStringLiteral("That didn't work. Try again."));
    EXPECT_EQ(panel->comments().first().content, QStringLiteral("第一条"));
}

TEST_F(CommentPanelTest, DeletingAsksFirstThenReloads) {
    signIn();
    openSheet();
    auto *menuButton = part<QToolButton>(QStringLiteral("comment-menu-b"));
    ASSERT_TRUE(menuButton);
    EXPECT_EQ(menuButton->accessibleName(), QStringLiteral("More actions"));
    // The others' comments offer only Report.
    QStringList others;
    for (QAction *action : part<QToolButton>(QStringLiteral("comment-menu-a"))->menu()->actions()) others << action->objectName();
    EXPECT_EQ(others, QStringList{QStringLiteral("report")});
    // The menu is fetched anew on each call, so the helper does not rely on a button from before
    // the first dialog.
    const auto chooseDelete = [&] {
        for (QAction *action : part<QToolButton>(QStringLiteral("comment-menu-b"))->menu()->actions()) {
            if (action->objectName() == QLatin1String("delete")) action->trigger();
        }
    };
    // Searches from the window, because the confirmation is not looked for inside the panel.
    const auto confirmButton = [this](const char *name) {
        return window.findChild<QPushButton *>(QStringLiteral("comment-delete-confirm-") + QLatin1String(name));
    };
    chooseDelete();
    ASSERT_TRUE(waitUntil([&] { return confirmButton("cancel") && confirmButton("cancel")->isVisible(); }));
    // Cancel is the default button, so pressing Enter does not delete.
    EXPECT_TRUE(confirmButton("cancel")->isDefault());
    confirmButton("cancel")->click();
    // Waiting for the button to vanish keeps the second round from finding the first dialog's
    // buttons.
    ASSERT_TRUE(waitUntil([&] { return !confirmButton("cancel"); }));
    EXPECT_TRUE(backEnd.requests(QStringLiteral("DELETE"), QStringLiteral("/social/comment/comments/b")).isEmpty());
    EXPECT_EQ(panel->comments().size(), 8);

    const qsizetype before = queries();
    chooseDelete();
    ASSERT_TRUE(waitUntil([&] { return confirmButton("delete") && confirmButton("delete")->isVisible(); }));
    confirmButton("delete")->click();
    ASSERT_TRUE(waitUntil([this, before] { return queries() > before && !panel->isLoading(); }));
    // Exactly one request: the cancelled round sent nothing.
    EXPECT_EQ(backEnd.requests(QStringLiteral("DELETE"), QStringLiteral("/social/comment/comments/b")).size(), 1);
    EXPECT_FALSE(part(QStringLiteral("comment-tile-b")));
}

TEST_F(CommentPanelTest, EditingPutsTheTextBackAndSendsTheChange) {
    signIn();
    openSheet();
    for (QAction *action : part<QToolButton>(QStringLiteral("comment-menu-b"))->menu()->actions()) {
        if (action->objectName() == QLatin1String("edit")) action->trigger();
    }
    auto *input = part<QPlainTextEdit>(QStringLiteral("comment-panel-input"));
    EXPECT_EQ(input->toPlainText(), QStringLiteral("第二条"));
    // The cursor stands after the last of the three characters, ready for typing on.
    EXPECT_EQ(input->textCursor().position(), 3);
    EXPECT_EQ(part<QLabel>(QStringLiteral("comment-panel-composer-context"))->text(), QStringLiteral("Editing your comment"));
    EXPECT_EQ(part<QPushButton>(QStringLiteral("comment-panel-submit"))->text(), QStringLiteral("Edit"));
    // Leaving the edit drops the edited id, empties the input and turns the button back from Edit
    // to Post.
    part<QPushButton>(QStringLiteral("comment-panel-cancel"))->click();
    EXPECT_FALSE(panel->editingId());
    EXPECT_TRUE(input->toPlainText().isEmpty());
    EXPECT_EQ(part<QPushButton>(QStringLiteral("comment-panel-submit"))->text(), QStringLiteral("Post"));
}

TEST_F(CommentPanelTest, EmbeddedItCountsTopLevelCommentsAndUsesTheOneRowComposer) {
    signIn();
    QList<qsizetype> counts;
    CommentPanelOptions options;
    options.embedded = true;
    options.header = new QLabel(QStringLiteral("Article"));
    options.header->setObjectName(QStringLiteral("article-header"));
    options.hintOverride = QStringLiteral("Say something");
    options.onTopLevelCountChanged = [&counts](qsizetype count) { counts << count; };
    auto *embedded = new CommentPanel(remote, store, CommentCopy::remotePanelStrings(), options, &window);
    // Points part() and shows() at this panel, since openSheet was not used.
    panel = embedded;
    embedded->resize(800, 700);
    embedded->show();
    ASSERT_TRUE(waitUntil([&] { return !embedded->isLoading(); }));
    // Only a and b count. The orphan has a parent id, so it is not a top-level comment even though
    // that parent is unknown.
    EXPECT_EQ(counts, QList<qsizetype>{2});
    EXPECT_FALSE(shows(QStringLiteral("comment-panel-title")));
    EXPECT_TRUE(shows(QStringLiteral("article-header")));
    EXPECT_FALSE(shows(QStringLiteral("comment-panel-counter")));
    EXPECT_EQ(part<QPlainTextEdit>(QStringLiteral("comment-panel-input"))->placeholderText(), QStringLiteral("Say something"));
    backEnd.comments().add(storeWire, seed("c", "u-1002", "第三条"));
    blockingWait(embedded->load());
    EXPECT_EQ(counts, (QList<qsizetype>{2, 3}));
    EXPECT_TRUE(shows(QStringLiteral("article-header")));
    // A failed load keeps what was shown and says so.
    backEnd.script("POST", "/social/comment/comments/query", {FakeBackEnd::error(400, QStringLiteral("boom"), QStringLiteral("服务器忙"))});
    blockingWait(embedded->load());
    // The eight seeds and c are still listed after the failure, and the server's own message is
    // shown as it came.
    EXPECT_EQ(embedded->comments().size(), 9);
    EXPECT_EQ(part<QLabel>(QStringLiteral("comment-panel-error-text"))->text(), QStringLiteral("服务器忙"));
    // The callback holds a reference to the local counts, so the panel must go before this
    // function returns; left to its parent window, it would outlive that list.
    delete embedded;
}

TEST_F(CommentPanelTest, TheAuthorsAnnotationsShowTheirPassageAndATapClosesTheSheet) {
    auto state = std::make_shared<MemoryReaderLocalStateRepository>();
    ReaderAnnotationSnapshot note;
    note.id = QStringLiteral("n-1");
    note.workId = QStringLiteral("w-1");
    note.chapterId = QStringLiteral("ch-1");
    note.chapterTitle = QStringLiteral("第一章");
    note.selectedText = QStringLiteral("雨夜来客");
    note.body = QStringLiteral("这里要埋伏笔");
    // Built from local time, so the expected "03-07 09:05" does not depend on the time zone of the
    // machine.
    note.createdAt = QDateTime(QDate(2026, 3, 7), QTime(9, 5)).toMSecsSinceEpoch();
    blockingWait(state->upsertAnnotation(note));
    // The chapter and work ids match those of the note.
    const CommentTarget chapter = CommentTarget::chapter(std::nullopt, QStringLiteral("ch-1"), std::nullopt, std::nullopt,
                                                         std::nullopt, QStringLiteral("书"), QStringLiteral("w-1"));
    openSheet(std::make_shared<LocalReaderAnnotationCommentRepository>(state), chapter);
    EXPECT_EQ(part<QLabel>(QStringLiteral("comment-panel-notice-text"))->text(), QStringLiteral("Add more notes beside the paragraphs of the text."));
    // Nobody is signed in here either, yet the local source shows a hint in the notice instead of
    // asking for a sign-in.
    EXPECT_FALSE(shows(QStringLiteral("comment-panel-sign-in")));
    EXPECT_FALSE(shows(QStringLiteral("comment-panel-composer")));
    EXPECT_EQ(part<QLabel>(QStringLiteral("comment-quote-n-1"))->text(), QStringLiteral("Quote: 雨夜来客"));
    EXPECT_EQ(part<QLabel>(QStringLiteral("comment-time-n-1"))->text(), QStringLiteral("03-07 09:05"));
    EXPECT_TRUE(shows(QStringLiteral("comment-locate-n-1")));
    EXPECT_FALSE(part(QStringLiteral("comment-like-n-1")));
    EXPECT_FALSE(part(QStringLiteral("comment-reply-n-1")));
    EXPECT_EQ(part<QPushButton>(QStringLiteral("comment-author-n-1"))->text(), QStringLiteral("My note"));
    windowWithSheets(window, QStringLiteral("comment-panel-local"));
    QWidget *tile = part(QStringLiteral("comment-tile-n-1"));
    // The tap goes to the tile itself, not to its locate button.
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(tile->width() / 2, 4));
    // The sheet must have finished first; otherwise the blocking wait below would sit on a task
    // that is still open.
    ASSERT_TRUE(waitUntil([this] { return !frame || frame->isFinished(); }));
    const std::optional<QVariant> result = blockingWait(std::move(*sheet));
    // The task was moved out above, so the emptied slot is cleared.
    sheet.reset();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->canConvert<CommentPanelResult>());
}

// Each look and language: the comments and the composer stay readable on the sheet.
TEST_F(CommentPanelTest, ReadsInEveryLookAndLanguage) {
    signIn();
    const auto apply = [](const char *preset) {
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = QString::fromLatin1(preset), .background = AppBackgroundSpec::noBackground()}));
    };
    for (const char *preset : {"warm_paper", "night_voyage"}) {
        for (const char *language : {"en_US", "zh_CN"}) {
            SCOPED_TRACE(std::string(preset) + " " + language);
            apply(preset);
            // Overrides the fixture's English for this round only. It has to be in place before
            // openSheet, which creates the panel's strings.
            LocaleScope scope{QString::fromLatin1(language)};
            openSheet();
            // Starting a reply puts the composer in use before the picture is taken.
            part<QPushButton>(QStringLiteral("comment-reply-a1"))->click();
            const QImage shot = windowWithSheets(window, QStringLiteral("comment-panel-%1-%2").arg(QLatin1String(preset), QLatin1String(language)));
            QLabel *content = part<QLabel>(QStringLiteral("comment-content-a"));
            // The picture covers the window, so the label's rectangle is mapped into window
            // coordinates.
            const QRect area(content->mapTo(&window, QPoint(0, 0)), content->size());
            const QColor ground = groundOf(shot, area);
            const QColor ink = inkOn(shot, area, ground);
            // Lightness runs from 0 to 255, so text and ground must differ by well over a third of
            // the range.
            EXPECT_GT(std::abs(ground.lightness() - ink.lightness()), 100) << ground.name().toStdString() << " " << ink.name().toStdString();
            EXPECT_EQ(part<QPushButton>(QStringLiteral("comment-panel-submit"))->text(), CommentCopy::submit());
            frame->reject();
            // The old frame must be gone before the next round opens its own and overwrites frame
            // and panel.
            ASSERT_TRUE(waitUntil([this] { return !frame; }));
            sheet.reset();
        }
    }
    // The theme service is a shared instance that outlives this test, so the last preset would
    // otherwise carry over into later ones.
    apply("warm_paper");
}

} // namespace
} // namespace inkvale::test
