// Typing after a community sheet, dialog or page closes: each is opened in its real host (the
// utility navigator over the real module and the fake back end), closed by Escape, by its close
// control or by its page going while it is open, and then keys are typed as the keyboard types
// them (through the window). They reach the control that had the keyboard before, nothing is
// left open over the page, and nothing is sent to the server.
#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "data/database/app_database.h"
#include "data/database/app_schema_migrator.h"
#include "data/database/database_worker.h"
#include "features/community/presentation/community_alliance_page.h"
#include "features/community/presentation/community_detail_page.h"
#include "features/community/presentation/community_home_page.h"
#include "features/community/presentation/community_members_list.h"
#include "features/community/presentation/community_works_tab.h"
#include "features/story/data/chapter_document_store_factory.h"
#include "features/story/data/story_published_revision_created.h"
#include "features/story/data/story_repository.h"
#include "shared/presentation/shared_work_card_list.h"

#include "community_detail_fixture.h"
#include "key_press_count.h"
#include "test_support.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace inkvale::test {
namespace {

// A page with a text field under the community's pages: where the keyboard was before one opened.
class ProbePageModule final : public AppModule {
public:
    AppManifest manifest() const override { return {QStringLiteral("probe"), QStringLiteral("Probe"), QStringLiteral("/probe"), {}}; }
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &) override {
        const auto page = [](QWidget *, AppServiceRegistry &, const AppRouterState &state) -> QWidget * {
            auto *box = new QWidget;
            auto *column = new QVBoxLayout(box);
            auto *field = new QLineEdit(box);
            field->setObjectName(QStringLiteral("probe-field"));
            column->addWidget(field);
            column->addStretch(1);
            return new AppRoutePage(state, box);
        };
        return {{QStringLiteral("probe"), QStringLiteral("/probe"), page}};
    }
    int shellBranch() const override { return 4; }
};

// The order counts: sheetCaseName and pageCaseName each use the value as an index into an array of
// three words, so adding or moving a value here means changing both arrays too. The sheet tests
// take escape as the Escape key, while the page tests take it as Alt+Left.
enum class CloseBy { escape, closeControl, pagePopped };

// Puts a real database in a temporary folder beside the fake back end and offers the steps that
// both parameterised tests share. A test goes through openOverProbe, waits for its page, notes
// writes(), closes something and then types. The workspace repository and the module list are
// inherited; what is declared here is the storage under them.
class CommunityTypeAfterCloseTest : public CommunityDetailFixture {
protected:
    // Everything a page may need is in place before openOverProbe boots the shell: the probe
    // module is in laterModules, the stories exist and the writer is signed in. A module added
    // after boot() would come too late for its route to be pushed there.
    void SetUp() override {
        CommunityDetailFixture::SetUp();
        database = std::make_shared<AppDatabase>(
            std::make_unique<DatabaseWorker>(root.file(QStringLiteral("app_loom.sqlite")), &AppSchemaMigrator::ensureSchema));
        // The repositories below are used at once, so the database is opened, and its schema
        // ensured, before either is built on it.
        blockingWait(database->ensureOpen());
        stories = std::make_shared<StoryRepository>(database, createPlatformChapterDocumentStore());
        workspace = std::make_shared<StoryWorkspaceRepository>(database, stories);
        PlumetWorkDraft draft;
        draft.title = QStringLiteral("灯塔");
        const PlumetWork created = blockingWait(workspace->createWork(draft));
        // The work gets a published revision as well as a draft, so the signed-in writer's
        // workspace holds one work that has been published when the submit picker opens over it.
        blockingWait(stories->createPublishedRevision(created.id));
        laterModules << std::make_shared<ProbePageModule>();
        backEnd.forum().seedDemo(QDateTime::currentMSecsSinceEpoch());
        signIn();
    }
    // Takes things down from the top: the base fixture first, while the database is still open,
    // then the repositories that were built on it, then the database itself. The close is waited
    // for because the temporary folder holding its file goes when the fixture's members are
    // destroyed, right after this.
    void TearDown() override {
        CommunityDetailFixture::TearDown();
        workspace.reset();
        stories.reset();
        blockingWait(database->close());
    }

    // The probe page with the keyboard in its field, then the location over it.
    QLineEdit *openOverProbe(const QString &location) {
        // Boots the shell on each call, so whatever a test wants to seed, script or sign in must
        // be done before it calls this.
        boot();
        navigator->router()->push(QStringLiteral("/probe"));
        QLineEdit *field = nullptr;
        // The lookup is repeated on each poll and its last result kept in field. EXPECT lets the
        // function go on after a timeout, which is why the null check follows; callers assert on
        // the returned pointer.
        EXPECT_TRUE(waitUntil([&] { return (field = navigator->findChild<QLineEdit *>(QStringLiteral("probe-field"))) && field->isVisible(); }));
        if (!field) return nullptr;
        // Qt gives a widget real keyboard focus only in an active window, so hasFocus() below
        // could not turn true without this.
        navigator->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(navigator.get()));
        // The focus is waited for before the second push. If the location were pushed earlier, the
        // field might not yet be what had the keyboard, and its getting the keys back later would
        // prove nothing.
        field->setFocus(Qt::OtherFocusReason);
        EXPECT_TRUE(waitUntil([&] { return field->hasFocus(); }));
        // The push is not waited for here. The tests poll currentPage() until it is a page that
        // does not contain the field.
        navigator->router()->push(location);
        return field;
    }
    // Requests that change something on the server, so far.
    qsizetype writes() const {
        // Counts by method and path: a GET is left out, and so is a request whose path ends in
        // "/query", whatever its method. Two GETs, one POST to such a path and one other POST give
        // 1. The tests compare two readings, so requests made before the first do not matter.
        qsizetype count = 0;
        for (const FakeRequest &request : backEnd.requests()) {
            if (request.method != QLatin1String("GET") && !request.apiPath.endsWith(QLatin1String("/query"))) ++count;
        }
        return count;
    }
    AppSheetFrame *openSheet() const { return AppSheetFrame::topmostIn(navigator.get()); }
    // Keys as the keyboard sends them: to the window, which hands them to its focus.
    void typeThroughTheWindow(const QString &text) {
        // Sends each character to the window and not to a widget, so a wrong focus shows up as
        // keys in the wrong place. toLatin1() turns a character outside Latin-1 into 0, so the
        // text has to stay within it.
        for (const QChar c : text) QTest::keyClick(navigator->windowHandle(), c.toLatin1());
    }

    // Declared before the database so that it is destroyed after it: members go in reverse order,
    // and the folder must outlast the file's user.
    TempDataRoot root;
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<StoryRepository> stories;
};

// One sheet or dialog: where it opens, what opens it (the widget that has the keyboard then),
// the control that closes it and a widget inside it.
struct SheetCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores, as GoogleTest requires.
    const char *name;
    const char *location;
    // Gives the opener the keyboard and opens the sheet; the opener.
    std::function<QWidget *(QWidget *page)> open;
    // Inside the sheet, once it is up.
    const char *inside;
    // Pressed to close it; none: a click on the scrim beside the sheet.
    const char *close;
    // Signed in as this account instead of the writer.
    const char *account = nullptr;
};

// The routed page may be the academy page itself or a wrapper around it, so both are tried. The
// page must not be null. A null result means there is no academy page inside, and the tests then
// skip the wait for its content.
CommunityDetailPage *detailIn(QWidget *page) {
    if (auto *direct = qobject_cast<CommunityDetailPage *>(page)) return direct;
    return page->findChild<CommunityDetailPage *>();
}

// The page's control once its load has shown it.
QWidget *shownIn(QWidget *page, const QString &name) {
    // Searches afresh on each poll, since the control may not exist until the load has built it. A
    // control that is not visible in the end gives null, which focusAndPress passes on, and the
    // test then reports that nothing opens the sheet.
    QWidget *found = nullptr;
    waitUntil([&] { return (found = page->findChild<QWidget *>(name)) && found->isVisible() && found->isEnabled(); });
    return found && found->isVisible() ? found : nullptr;
}

// Focuses the widget and presses it as the keyboard does.
QWidget *focusAndPress(QWidget *opener) {
    // Null is passed through so that a case can chain a lookup straight into this call.
    if (!opener) return nullptr;
    // The focus comes first because the key goes to the window, which hands it to whatever has the
    // keyboard. It also makes the opener the widget that should get the keyboard back.
    opener->setFocus(Qt::TabFocusReason);
    QTest::keyClick(opener->window()->windowHandle(), Qt::Key_Space);
    return opener;
}

// Gives the opener the keyboard, then starts one of the academy page's flows, as the opener would.
QWidget *focusThenRun(QWidget *opener, CommunityDetailPage *detail, const std::function<UiTask<>(CommunityDetailPage &)> &flow) {
    if (!opener || !detail) return nullptr;
    opener->setFocus(Qt::TabFocusReason);
    // The flow is detached, not waited for, so the test can go on to look for the sheet that the
    // flow shows and to close it.
    detachTask(detail, flow(*detail));
    return opener;
}

// The first card of a works tab, opened as the Menu key opens it.
QWidget *workCardMenu(CommunityWorksTab *tab) {
    if (!tab || !tab->cards()) return nullptr;
    QWidget *card = nullptr;
    // Takes the first visible ink box that can have focus. The class is matched by its meta-object
    // name, namespace included, so renaming that class makes this find nothing without a compile
    // error.
    for (QWidget *candidate : tab->cards()->findChildren<QWidget *>()) {
        if (candidate->focusPolicy() != Qt::NoFocus && candidate->isVisible() && candidate->inherits("inkvale::SharedInkBox")) {
            card = candidate;
            break;
        }
    }
    if (!card) return nullptr;
    card->setFocus(Qt::TabFocusReason);
    // The Keyboard reason tells the card that the menu was asked for by key and not by a right
    // click. sendEvent delivers at once, so the event may live on the stack.
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, card->rect().center(), card->mapToGlobal(card->rect().center()));
    QCoreApplication::sendEvent(card, &menu);
    return card;
}

// Fourteen sheets, each run with three ways of closing, make 42 tests. The strings are object
// names looked up at run time, so renaming a widget in the app breaks its row here. A row that
// ends after close leaves account null and stays signed in as the writer.
const SheetCase sheetCases[] = {
    {"member_actions", "/community/c-qingdeng?tab=members",
     [](QWidget *page) -> QWidget * {
         return focusAndPress(page->findChild<QToolButton *>(QStringLiteral("community-member-actions-u-3003")));
     },
     "community-member-action-mute", "appSheetClose"},
    {"member_remove_confirmation", "/community/c-qingdeng?tab=members",
     [](QWidget *page) -> QWidget * {
         CommunityDetailPage *detail = detailIn(page);
         // Without an academy page the list is empty, so the search ends at end() and the case
         // returns null instead of reading through a null page.
         const QList<CommunityMemberItem> members = detail ? detail->members() : QList<CommunityMemberItem>{};
         const auto member = std::find_if(members.begin(), members.end(), [](const CommunityMemberItem &m) { return m.userId == QLatin1String("u-3003"); });
         if (member == members.end()) return nullptr;
         // The removal flow is started directly with the member's button focused, so the
         // confirmation is the one sheet opened and that button is what must get the keyboard
         // back.
         return focusThenRun(page->findChild<QToolButton *>(QStringLiteral("community-member-actions-u-3003")), detail,
                             [chosen = *member](CommunityDetailPage &shown) { return shown._removeMember(chosen); });
     },
     "community-member-remove-accept", "community-member-remove-cancel"},
    {"work_operations", "/community/c-qingdeng?tab=works",
     [](QWidget *page) -> QWidget * {
         CommunityDetailPage *detail = detailIn(page);
         // This row has no close control, so closeControl clicks the scrim instead. A missing tab
         // is handled in workCardMenu.
         return detail ? workCardMenu(detail->worksTab()) : nullptr;
     },
     "community-work-operation-pin", nullptr},
    {"work_reason", "/community/c-qingdeng?tab=works",
     [](QWidget *page) -> QWidget * {
         CommunityDetailPage *detail = detailIn(page);
         // The emptiness check has to come before the flow below, because first() may not be
         // called on an empty list.
         if (!detail || !detail->worksTab() || detail->works().isEmpty()) return nullptr;
         // The refresh button stands in as opener: it is a control of the same tab that can hold
         // the keyboard while the flow is started by hand.
         return focusThenRun(detail->worksTab()->refreshButton(), detail, [](CommunityDetailPage &shown) {
             return shown._operateCommunityWork(shown.works().first(), CommunityWorkOperation::pin);
         });
     },
     "community-work-reason-field", "community-work-reason-cancel"},
    {"header_background", "/community/c-qingdeng",
     [](QWidget *page) -> QWidget * {
         // The sheet's own close button serves twice here, as the widget that shows the sheet is
         // up and as the control that closes it.
         return focusThenRun(page->findChild<QWidget *>(QStringLiteral("community-detail-more")), detailIn(page),
                             [](CommunityDetailPage &detail) { return detail._changeHeaderBackground(); });
     },
     "appSheetClose", "appSheetClose"},
    {"submit_work_picker", "/community/c-qingdeng?tab=works",
     [](QWidget *page) -> QWidget * {
         CommunityDetailPage *detail = detailIn(page);
         // The same floating button opens the article editor in the next row; the tab named in the
         // location decides which.
         return detail ? focusAndPress(detail->primaryFab()) : nullptr;
     },
     "community-submit-work-picker", nullptr},
    {"forum_article_editor", "/community/c-qingdeng",
     [](QWidget *page) -> QWidget * {
         CommunityDetailPage *detail = detailIn(page);
         // The button is pressed only once the tab has its forum, so that the press finds
         // something to write an article for.
         if (!detail || !waitUntil([&] { return detail->forumTab() && detail->forumTab()->forum(); })) return nullptr;
         return focusAndPress(detail->primaryFab());
     },
     "forum-article-editor-title", "forum-article-editor-cancel"},
    {"forum_delete_confirmation", "/community/c-qingdeng",
     [](QWidget *page) -> QWidget * {
         CommunityDetailPage *detail = detailIn(page);
         // The articles arrive after the page's content, so showsContent() in the test is not
         // enough and the list is waited for here.
         if (!detail || !waitUntil([&] { return detail->forumTab() && !detail->forumTab()->articles().isEmpty(); })) return nullptr;
         CommunityForumActivityTab *tab = detail->forumTab();
         // Held by QPointer because a rebuild of the tab during the waits below could delete the
         // card. Each wait also ends when the card is gone, and the check after it turns that into
         // null.
         const QPointer<QWidget> card = tab->findChild<QWidget *>(QStringLiteral("community-forum-article-") + tab->articles().first().id);
         // A card shows one turn after the tab lays it out; a hidden one cannot take the keyboard.
         if (!card || !waitUntil([&] { return !card || card->isVisible(); }) || !card) return nullptr;
         card->setFocus(Qt::TabFocusReason);
         // The delete flow must not start before the card really has the keyboard, or the dialog
         // would have something else to give it back to.
         if (!waitUntil([&] { return !card || card->hasFocus(); }) || !card) return nullptr;
         detachTask(tab, tab->_handleDeleteArticle(tab->articles().first()));
         return card;
     },
     "community-forum-delete-confirm", "community-forum-delete-cancel"},
    {"invite_code", "/community/c-pine",
     [](QWidget *page) -> QWidget * {
         // The page can hold more than one membership button, so the first one not hidden within
         // the page is taken. The test has switched this academy to joining by invitation, which
         // is what makes the press ask for a code.
         for (CommunityMembershipButton *button : page->findChildren<CommunityMembershipButton *>()) {
             if (button->isVisibleTo(page)) return focusAndPress(button);
         }
         return nullptr;
     },
     "community-invite-code-field", "community-invite-code-cancel"},
    {"join_by_code", "/community-home",
     [](QWidget *page) -> QWidget * {
         // The feed settled: its later sections rebuild it, and the button with it.
         auto *home = qobject_cast<CommunityHomePage *>(page) ? qobject_cast<CommunityHomePage *>(page) : page->findChild<CommunityHomePage *>();
         if (!home || !home->feed()) return nullptr;
         bool settled = false;
         QObject::connect(home->feed(), &CommunityAlliancePage::deferredSectionsFinished, home, [&settled] { settled = true; });
         // The result is not looked at: if the signal does not come within the wait, the case goes
         // on and the lookup below decides.
         waitUntil([&] { return settled; });
         QWidget *key = nullptr;
         // Looked up after the feed has settled, because a button found earlier could be deleted
         // by the rebuild and take the opener with it.
         waitUntil([&] { return (key = page->findChild<QWidget *>(QStringLiteral("community-home-invite-code-button"))) && key->isVisible(); });
         return focusAndPress(key);
     },
     "community-home-invite-code-field", "community-home-invite-code-cancel"},
    {"join_request_reject_note", "/community/c-qingdeng/console/join-requests",
     [](QWidget *page) { return focusAndPress(shownIn(page, QStringLiteral("community-join-request-reject-jr-qingdeng-1"))); },
     "community-join-request-reject-field", "community-join-request-reject-cancel"},
    {"verification_approve_note", "/community-verification-review",
     [](QWidget *page) { return focusAndPress(shownIn(page, QStringLiteral("community-verification-approve-vr-pine"))); },
     "community-verification-review-note-field", "community-verification-review-note-cancel", "u-1003"},
    {"verification_reject_note", "/community-verification-review",
     [](QWidget *page) { return focusAndPress(shownIn(page, QStringLiteral("community-verification-reject-vr-pine"))); },
     "community-verification-review-note-field", "community-verification-review-note-cancel", "u-1003"},
    {"cooperation_preview", "/community/c-qingdeng/cooperation",
     [](QWidget *page) { return focusAndPress(shownIn(page, QStringLiteral("community-cooperation-preview"))); },
     "community-cooperation-preview-content", "appSheetClose"},
};

class CommunitySheetTypeAfterCloseTest : public CommunityTypeAfterCloseTest,
                                         public ::testing::WithParamInterface<std::tuple<SheetCase, CloseBy>> {};

TEST_P(CommunitySheetTypeAfterCloseTest, KeysTypedAfterTheSheetClosesReachWhatHadTheKeyboard) {
    const auto &[c, by] = GetParam();
    // An academy that takes members by invitation only.
    backEnd.community().byId(QStringLiteral("c-pine"))->record["joinType"] = "invite";
    // Seeding and the change of account both come before openOverProbe, which boots the shell and
    // starts the page's load.
    backEnd.cooperation().seedDemo(backEnd.accounts(), backEnd.community());
    if (c.account) signIn(QString::fromLatin1(c.account));
    QLineEdit *probe = openOverProbe(QString::fromLatin1(c.location));
    ASSERT_NE(probe, nullptr);
    // A QPointer, because the page is deleted when popped: the wait after closing uses
    // page.isNull() to tell that it has really gone.
    QPointer<QWidget> page;
    ASSERT_TRUE(waitUntil([&] {
        // For a while after the push the router may still name the probe page; that one contains
        // the field, so it is passed over.
        page = navigator->router()->currentPage();
        return page && !page->isAncestorOf(probe);
    }));
    if (CommunityDetailPage *detail = detailIn(page)) {
        ASSERT_TRUE(waitUntil([&] { return detail->showsContent(); }));
    }
    const QPointer<QWidget> opener = c.open(page);
    ASSERT_TRUE(opener) << "nothing opens the sheet";
    // The widget inside is waited for first, and only then is the frame taken, so that frame is
    // the sheet this case meant to open.
    ASSERT_TRUE(waitUntil([&] { return anywhere<QWidget>(QString::fromLatin1(c.inside)) != nullptr; })) << "the sheet did not open";
    const QPointer<AppSheetFrame> frame = openSheet();
    ASSERT_TRUE(frame);
    // Escape and the return of the keyboard mean something only if the sheet took the keyboard, so
    // that is made sure of before closing.
    ASSERT_TRUE(waitUntil([&] { return frame->isAncestorOf(QApplication::focusWidget()); })) << "the sheet did not take the keyboard";
    // Read after the sheet is up and before it closes. Requests made by opening are left out,
    // while one sent by closing or by the typed keys makes the last check fail.
    const qsizetype before = writes();

    switch (by) {
    case CloseBy::escape:
        QTest::keyClick(navigator->windowHandle(), Qt::Key_Escape);
        break;
    case CloseBy::closeControl:
        if (c.close) {
            auto *control = anywhere<QWidget>(QString::fromLatin1(c.close));
            ASSERT_NE(control, nullptr);
            QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        } else {
            // The scrim beside the sheet.
            QTest::mouseClick(frame.data(), Qt::LeftButton, {}, QPoint(2, 2));
        }
        break;
    case CloseBy::pagePopped:
        // The page goes while its sheet is still open, so the sheet must go with it.
        navigator->router()->pop();
        break;
    }
    ASSERT_TRUE(waitUntil([&] {
        // Running processEvents() in a loop does not deliver deferred deletes, so they are sent by
        // hand on each poll; otherwise a page or sheet handed to deleteLater() could linger until
        // the wait ran out. Only the popped case also asks for the page to be gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return openSheet() == nullptr && (by != CloseBy::pagePopped || page.isNull());
    })) << "the sheet stayed open";

    if (by == CloseBy::pagePopped) {
        // What opened it went with its page: the keyboard is back on the page below.
        ASSERT_TRUE(waitUntil([&] { return probe->hasFocus(); })) << "the keyboard is on "
                                                                  << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "nothing");
        typeThroughTheWindow(QStringLiteral("abc"));
        EXPECT_EQ(probe->text(), QStringLiteral("abc"));
    } else {
        // The page is still there in these two cases, so the opener must have survived the closing
        // as well.
        ASSERT_TRUE(opener);
        ASSERT_TRUE(waitUntil([&] { return opener->hasFocus(); })) << "the keyboard is on "
                                                                   << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "nothing");
        // A button shows nothing for a letter, so the presses are counted with an event filter:
        // "abc" must give 3. The probe field staying empty shows that none went to the page below.
        KeyPressCount keys;
        opener->installEventFilter(&keys);
        typeThroughTheWindow(QStringLiteral("abc"));
        // A key might have taken the opener away, so the pointer is checked again before the
        // filter is removed.
        if (opener) opener->removeEventFilter(&keys);
        EXPECT_EQ(keys.count, 3);
        EXPECT_TRUE(probe->text().isEmpty());
    }
    // Lets whatever the keys have set going come to light before the two checks below.
    QCoreApplication::processEvents();
    EXPECT_EQ(openSheet(), nullptr) << "a key opened something";
    EXPECT_EQ(writes(), before) << "a key sent something";
}

// Joins the row's name and the way of closing: member_actions with CloseBy::escape becomes
// member_actions_escape.
std::string sheetCaseName(const ::testing::TestParamInfo<std::tuple<SheetCase, CloseBy>> &info) {
    static const char *const ways[] = {"escape", "close_control", "page_popped"};
    return std::string(std::get<0>(info.param).name) + "_" + ways[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Sheets, CommunitySheetTypeAfterCloseTest,
                         ::testing::Combine(::testing::ValuesIn(sheetCases),
                                            ::testing::Values(CloseBy::escape, CloseBy::closeControl, CloseBy::pagePopped)),
                         sheetCaseName);

// A page of its own, closed by the keyboard's back (Alt+Left), its back button or the router.
struct PageCase {
    const char *name;
    const char *location;
    // The page's own back control.
    const char *back;
    // The control the page gives the keyboard once shown; none: it leaves it be.
    const char *focuses = nullptr;
};

const PageCase academyPages[] = {
    {"academy", "/community/c-qingdeng", "community-detail-back"},
    {"academy_members", "/community/c-qingdeng?tab=members", "community-detail-back"},
};
// No keyboard back of its own: it leaves by its back button or the router.
const PageCase searchPages[] = {
    {"search", "/community-search", "shared-feature-back", "community-search-field"},
};

class CommunityPageTypeAfterCloseTest : public CommunityTypeAfterCloseTest,
                                        public ::testing::WithParamInterface<std::tuple<PageCase, CloseBy>> {};

TEST_P(CommunityPageTypeAfterCloseTest, KeysTypedAfterThePageClosesReachThePageBelow) {
    const auto &[c, by] = GetParam();
    QLineEdit *probe = openOverProbe(QString::fromLatin1(c.location));
    ASSERT_NE(probe, nullptr);
    QPointer<QWidget> page;
    ASSERT_TRUE(waitUntil([&] {
        page = navigator->router()->currentPage();
        return page && !page->isAncestorOf(probe);
    }));
    if (CommunityDetailPage *detail = detailIn(page)) {
        ASSERT_TRUE(waitUntil([&] { return detail->showsContent(); }));
    }
    // The page has the keyboard: the control it focuses, else its first control.
    if (c.focuses) {
        // Checked before the fallback below, which would otherwise hide a page that failed to
        // focus its own control.
        ASSERT_TRUE(waitUntil([&] {
            QWidget *focused = QApplication::focusWidget();
            return focused && focused->objectName() == QLatin1String(c.focuses);
        }));
    }
    ASSERT_TRUE(waitUntil([&] {
        // A page that leaves the keyboard alone gets it on its first focusable control, and the
        // loop stops after one. With no such control the wait runs out and the test fails.
        if (!page->isAncestorOf(QApplication::focusWidget())) {
            for (QWidget *candidate : AppSheetFrame::focusablesIn(page)) {
                candidate->setFocus(Qt::TabFocusReason);
                break;
            }
        }
        return page->isAncestorOf(QApplication::focusWidget());
    }));
    const qsizetype before = writes();
    switch (by) {
    case CloseBy::escape:
        // Sent to the window like the other keys, so the shortcut has to work from whatever
        // control of the page has the keyboard.
        QTest::keyClick(navigator->windowHandle(), Qt::Key_Left, Qt::AltModifier);
        break;
    case CloseBy::closeControl: {
        auto *back = page->findChild<QWidget *>(QString::fromLatin1(c.back));
        ASSERT_NE(back, nullptr);
        QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
        break;
    }
    case CloseBy::pagePopped:
        navigator->router()->pop();
        break;
    }
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return page.isNull();
    })) << "the page stayed";
    // Nothing here sets the focus back: the field must regain it through the closing alone, and
    // the three letters then prove that the keys really arrive.
    ASSERT_TRUE(waitUntil([&] { return probe->hasFocus(); })) << "the keyboard is on "
                                                              << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "nothing");
    typeThroughTheWindow(QStringLiteral("abc"));
    EXPECT_EQ(probe->text(), QStringLiteral("abc"));
    EXPECT_EQ(writes(), before);
}

// Uses its own words, since escape stands for Alt+Left here: academy with CloseBy::escape is named
// academy_keyboard_back.
std::string pageCaseName(const ::testing::TestParamInfo<std::tuple<PageCase, CloseBy>> &info) {
    static const char *const ways[] = {"keyboard_back", "back_button", "page_popped"};
    return std::string(std::get<0>(info.param).name) + "_" + ways[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Academy, CommunityPageTypeAfterCloseTest,
                         ::testing::Combine(::testing::ValuesIn(academyPages),
                                            ::testing::Values(CloseBy::escape, CloseBy::closeControl, CloseBy::pagePopped)),
                         pageCaseName);
// Two tests, not three: CloseBy::escape is left out because the search page does not answer to the
// keyboard's back.
INSTANTIATE_TEST_SUITE_P(Search, CommunityPageTypeAfterCloseTest,
                         ::testing::Combine(::testing::ValuesIn(searchPages),
                                            ::testing::Values(CloseBy::closeControl, CloseBy::pagePopped)),
                         pageCaseName);

} // namespace
} // namespace inkvale::test
