/*
 * These tests drive one cover work page in a shown window, over a real workspace fixture, from
 * loading through saving, pictures, export and sheets to its look. The fixture opens a page for a
 * work id and waits for loading to end. Tests then act through the controller, the page's
 * coroutines or its named widgets, and read results from the draft, the snack bar, the files or
 * the database. Coroutines are either run to their end with blockingWait or started with
 * startDetached, whose shared flag turns true when they finish, so a test can act in between.
 * Locale, theme and picture cache are shared by the process, so tests that change them must set
 * them up or put them back.
 */
#include "shared_kit_test_support.h"
#include "story_workspace_test_support.h"
#include "test_support.h"

#include "app/app_appearance.h"
#include "app/platform/app_clock.h"
#include "app/theme_service.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "features/cover/presentation/cover_action_coordinator.h"
#include "shared/data/cover_session_image_cache.h"
#include "features/cover/domain/cover_default_draft_factory.h"
#include "features/cover/domain/cover_draft_workflow.h"
#include "features/cover/domain/cover_json_coercion.h"
#include "features/cover/domain/cover_legacy_json_adapter.h"
#include "features/cover/application/cover_font_service.h"
#include "features/cover/presentation/cover_font_swiper_sheet.h"
#include "features/cover/presentation/cover_page_painter.h"
#include "features/cover/presentation/cover_work_page.h"
#include "features/cover/presentation/designer/cover_designer_canvas.h"
#include "features/cover/presentation/designer/cover_designer_controller.h"
#include "features/social_core/domain/user_session_controller.h"
#include "l10n/localization_runtime.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/presentation/shared_font_picker.h"
#include <QAccessible>
#include <QApplication>
#include "features/cover/presentation/designer/cover_bottom_toolbar.h"
#include "features/cover/presentation/designer/cover_property_menus.h"
#include <gtest/gtest.h>

namespace inkvale::test {
namespace {

QByteArray png(QSize size, QColor colour) { return pngBytes(size, colour); }

// A session whose state the test writes itself. Restoring, refreshing and expiring leave it alone,
// so the name the page sees is the one set before it was opened.
class SettableSession final : public UserSessionController {
public:
    UserSessionState state() const override { return value; }
    bool startBackgroundRestore() override { return false; }
    void applyTokenRefresh(const QString &, const Json &) override {}
    QCoro::Task<> expireSession() override { co_return; }
    // Sets status, identity and token together, so the state is that of a full sign-in. Assigning
    // an empty state to `value` signs out again.
    void signIn(const QString &name) {
        value.status = UserSessionStatus::authenticated;
        value.identity = UserIdentity{UserIdentityKind::authenticated, QStringLiteral("u-1"), name};
        value.jwt = QStringLiteral("jwt");
    }
    UserSessionState value;
};

QString slotText(const CoverDesignDraft &draft, const QString &slot) {
    const CoverPageModel *page = coverCurrentPage(draft);
    const CoverLayerModel *layer = page ? page->layer(slot) : nullptr;
    return layer && layer->textItem() ? layer->textItem()->text : QStringLiteral("<none>");
}

// Gives the title's font size, or nothing when there is no page, no title or no number to read, so
// tests assert that it exists before they dereference it.
std::optional<double> titleSize(const CoverDesignDraft &draft) {
    const CoverPageModel *page = coverCurrentPage(draft);
    return page && page->title ? asDouble(jsonMember(page->title->style, "fontSize")) : std::nullopt;
}

// The picture's path sits two levels down in the background's style, as the "image" member of the
// "image" member. Anything but a string there gives an empty string, which tests read as no
// picture.
QString backgroundImage(const CoverDesignDraft &draft) {
    const CoverPageModel *page = coverCurrentPage(draft);
    if (!page || !page->background) return {};
    const Json &image = jsonMember(jsonMember(page->background->style, "image"), "image");
    return image.is_string() ? QString::fromStdString(image.get<std::string>()) : QString();
}

// Lets queued work run until the widgets are at rest. Deferred deletes are sent by name because
// processEvents alone may leave them waiting outside an event loop. Handling one event can post
// another, such as a layout after a delete, hence several rounds.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The work page on a real database and workspace folder, in a window of its own.
class CoverWorkPageTest : public ::testing::Test {
protected:
    // The window is shown before a page goes into it, because isVisible() is true only when the
    // parents are shown too. The zero margins make the page exactly as wide as the window, which
    // the inset test relies on.
    explicit CoverWorkPageTest(bool withStorage = true) : fx(withStorage) {
        window.resize(1000, 900);
        column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        window.show();
    }
    // The page goes first, while the window, session and workspace it uses still exist. Settling
    // afterwards lets deletes and work it left behind finish before the members are destroyed.
    ~CoverWorkPageTest() override {
        delete page;
        settle();
    }

    // Built anew for each page, so a test that swaps `fx.workspace` before calling open() gets a
    // page on the new one.
    CoverActionServices services() {
        CoverActionServices s;
        s.repository = fx.workspace;
        s.clock = AppClock::system();
        s.user = session;
        return s;
    }
    // Replaces the earlier page and returns once loading has ended in whatever phase: ready, not
    // found or failed. Tests that depend on one of these check it themselves.
    CoverWorkPage *open(const QString &workId, CoverWorkPage::SettingsOpener settings = {}) {
        delete page;
        page = new CoverWorkPage(services(), workId, std::move(settings), &window);
        column->addWidget(page);
        page->show();
        EXPECT_TRUE(waitUntil([&] { return page->phase() != CoverWorkPage::Phase::loading; }));
        settle();
        return page;
    }
    // Stores a design the way a save does, under the given cover id.
    void storeDesign(const QString &workId, const QString &json, const QString &coverId = QStringLiteral("c1")) {
        // The default id "c1" matters to tests that store a background picture next to the design:
        // both must carry the same cover id to belong together.
        WorkCoverSave save;
        save.workId = workId;
        save.coverId = coverId;
        save.designJson = json;
        save.imagePng = png({512, 768}, Qt::darkGray);
        save.thumbnailPng = png({256, 384}, Qt::darkGray);
        blockingWait(fx.workspace->saveWorkCover(save));
    }
    // Writes the column directly, so that spaces, odd case and empty names reach the page just as
    // the test spells them.
    void setAuthor(const QString &workId, const QString &author) {
        fx.exec(QStringLiteral("UPDATE story_works SET author = ? WHERE id = ?"), {SqlValue(author), SqlValue(workId)});
    }
    // Joins the texts of all snack bars in the window with "|". An empty result means nothing was
    // said. Since an earlier message may still be there, some tests look for a part of the text
    // instead of comparing the whole.
    QString snack() const {
        QStringList texts;
        for (QLabel *label : window.findChildren<QLabel *>(QStringLiteral("appSnackBar"))) texts << label->text();
        return texts.join(QLatin1Char('|'));
    }
    // Finds a widget inside the page by object name. The result is null when there is no page or
    // no such widget, so it is asserted before use where a crash would hide the reason.
    template <typename T>
    T *child(const QString &name) const {
        return page ? page->findChild<T *>(name) : nullptr;
    }
    // Needs an open page. It returns a reference, so a test that wants the design as it was before
    // an edit must take a copy.
    const CoverDesignDraft &draft() const { return page->controller()->draft(); }

    // Declared first so that English is in force before the window exists and until after it is
    // gone. Several tests compare with literal English texts.
    LocaleScope locale{QStringLiteral("en")};
    WorkspaceFixture fx;
    QWidget window;
    QVBoxLayout *column = nullptr;
    std::shared_ptr<SettableSession> session = std::make_shared<SettableSession>();
    // Parented to the window, yet deleted by open() and the destructor. A test that deletes it
    // early must set it to null, or it would be deleted twice.
    CoverWorkPage *page = nullptr;
};

// ---- loading ----

TEST_F(CoverWorkPageTest, AMissingWorkShowsWorkNotFound) {
    open(QStringLiteral("no-such-work"));
    EXPECT_EQ(page->phase(), CoverWorkPage::Phase::notFound);
    ASSERT_TRUE(child<QLabel>(QStringLiteral("cover-work-not-found-text")));
    EXPECT_EQ(child<QLabel>(QStringLiteral("cover-work-not-found-text"))->text(), appText(QStringLiteral("workNotFound")));
    ASSERT_TRUE(page->controller());
    EXPECT_EQ(slotText(draft(), QStringLiteral("title")), QStringLiteral("Untitled"));
}

// Which author the cover gets: the work's when it is real, else the signed-in name, else the
// catalogue's anonymous name; a stored cover author that is no placeholder survives a work
// without a real author.
TEST_F(CoverWorkPageTest, TheCoverTakesTheWorksTitleAndTheAuthorToUse) {
    const QString anonymous = appText(QStringLiteral("userAnonymousDisplayName"));
    // Both stored designs have the same title as the work, so only the author can differ between
    // cases.
    const QString typed = CoverLegacyJsonAdapter::toJsonString(CoverDefaultDraftFactory::create(QStringLiteral("Typed Name"), QStringLiteral("Snow")));
    const QString placeholderStored = CoverLegacyJsonAdapter::toJsonString(CoverDefaultDraftFactory::create(QStringLiteral("匿名"), QStringLiteral("Snow")));
    struct Case {
        const char *name;
        QString workAuthor;
        QString signedInAs; // empty: not signed in
        // No value means no stored cover at all. That differs from the blank string, which is
        // stored and then found to hold no design.
        std::optional<QString> stored;
        QString author;
    };
    // Example: "  ANONYMOUS " counts as a placeholder once trimmed and compared without case, so
    // the signed-in " Ann " is used, trimmed to "Ann". With a stored "Typed Name", the placeholder
    // "anonymous" lets that name stand even though Ann is signed in, while the real "Lin Shen"
    // replaces it.
    const Case cases[] = {
        {"real author, no design", QStringLiteral("Lin Shen"), QStringLiteral("Ann"), std::nullopt, QStringLiteral("Lin Shen")},
        {"ANONYMOUS with spaces, signed in", QStringLiteral("  ANONYMOUS "), QStringLiteral(" Ann "), std::nullopt, QStringLiteral("Ann")},
        {"匿名, signed out", QStringLiteral("匿名"), {}, std::nullopt, anonymous},
        {"empty, signed in", QString(), QStringLiteral("Ann"), std::nullopt, QStringLiteral("Ann")},
        {"catalogue name, signed out", anonymous, {}, std::nullopt, anonymous},
        {"blank design", QStringLiteral("Lin Shen"), {}, QStringLiteral("  \n "), QStringLiteral("Lin Shen")},
        {"unparsable design", QStringLiteral("Lin Shen"), {}, QStringLiteral("{not json"), QStringLiteral("Lin Shen")},
        {"typed cover author kept", QStringLiteral("anonymous"), QStringLiteral("Ann"), typed, QStringLiteral("Typed Name")},
        {"typed cover author replaced by a real one", QStringLiteral("Lin Shen"), {}, typed, QStringLiteral("Lin Shen")},
        {"placeholder cover author replaced", QString(), QStringLiteral("Ann"), placeholderStored, QStringLiteral("Ann")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new work for each case, so that a design stored by one case can't be found by the
        // next.
        const PlumetWork work = fx.createWork(QStringLiteral("Snow"));
        setAuthor(work.id, c.workAuthor);
        // Clears the sign-in left by the case before. This has to happen before open(), since the
        // author is settled during loading.
        session->value = {};
        if (!c.signedInAs.isEmpty()) session->signIn(c.signedInAs);
        if (c.stored) storeDesign(work.id, *c.stored);
        open(work.id);
        // Blank and unparsable designs must get here too: they fall back to a default cover
        // instead of failing the load.
        ASSERT_EQ(page->phase(), CoverWorkPage::Phase::ready);
        EXPECT_EQ(slotText(draft(), QStringLiteral("title")), QStringLiteral("Snow"));
        EXPECT_EQ(slotText(draft(), QStringLiteral("author")), c.author);
        // Nothing is written back by opening.
        if (c.stored) {
            // Compares the whole stored text, so even a rewrite that only changed the formatting
            // or the author would show.
            EXPECT_EQ(blockingWait(fx.workspace->readWorkCoverDesignJson(work.id)), *c.stored);
        }
    }
}

TEST_F(CoverWorkPageTest, ARetitledWorkRefitsTheTitleAndAnUnchangedOneKeepsItsSize) {
    CoverDesignDraft stored = CoverDefaultDraftFactory::create(QStringLiteral("A"), QStringLiteral("Old"));
    // Sets a size of 37 by hand, with the title unchanged, so that keeping it and fitting it anew
    // give different results.
    stored = CoverDraftWorkflow::updateNodeText(stored, QStringLiteral("title"), QStringLiteral("Old"), 37);
    const QString json = CoverLegacyJsonAdapter::toJsonString(stored);

    const PlumetWork same = fx.createWork(QStringLiteral("Old"));
    storeDesign(same.id, json);
    open(same.id);
    // The work's title equals the stored one, "Old", so the size chosen by hand has to survive
    // loading.
    EXPECT_EQ(titleSize(draft()), 37.0);

    const QString longTitle = QStringLiteral("The Very Long Title Of A Book That Was Renamed Since Its Cover Was Made");
    const PlumetWork renamed = fx.createWork(longTitle);
    storeDesign(renamed.id, json);
    open(renamed.id);
    EXPECT_EQ(slotText(draft(), QStringLiteral("title")), longTitle);
    ASSERT_TRUE(titleSize(draft()));
    // The title no longer matches the stored "Old", so its size is worked out again. The long text
    // has to come out smaller than 37, but fitting must stop at 18.
    EXPECT_LT(*titleSize(draft()), 37.0);
    EXPECT_GE(*titleSize(draft()), 18.0);
}

TEST_F(CoverWorkPageTest, AStoredBackgroundPictureIsWarmedAndApplied) {
    const PlumetWork work = fx.createWork(QStringLiteral("Snow"));
    // The design is a default one that names no picture. The path found in the draft later
    // therefore comes from the asset stored beside it under the same cover id.
    storeDesign(work.id, CoverLegacyJsonAdapter::toJsonString(CoverDefaultDraftFactory::create(QStringLiteral("A"), QStringLiteral("Snow"))));
    const QByteArray red = png({40, 60}, Qt::red);
    const CoverAssetRef ref = blockingWait(fx.covers->saveBinaryAsset(work.id, QStringLiteral("c1"), red, CoverAssetKind::backgroundImage));
    // Emptied so that a hit after opening comes from the load, not from the storing of the asset.
    CoverSessionImageCache::clear();
    open(work.id);
    EXPECT_EQ(backgroundImage(draft()), ref.absolutePath);
    EXPECT_EQ(CoverSessionImageCache::get(ref.absolutePath), red);
    // The page goes on editing the stored cover's id, which later picture files are named after.
    EXPECT_EQ(page->editingCoverId(), QStringLiteral("c1"));

    // Bytes that are no picture are neither warmed nor applied.
    const PlumetWork broken = fx.createWork(QStringLiteral("Rain"));
    storeDesign(broken.id, CoverLegacyJsonAdapter::toJsonString(CoverDefaultDraftFactory::create(QStringLiteral("A"), QStringLiteral("Rain"))));
    // Storing accepts these bytes, so it is the load that has to find out they can't be decoded.
    const CoverAssetRef bad = blockingWait(fx.covers->saveBinaryAsset(broken.id, QStringLiteral("c1"), QByteArray("not a picture"),
                                                                      CoverAssetKind::backgroundImage));
    open(broken.id);
    EXPECT_EQ(backgroundImage(draft()), QString());
    EXPECT_FALSE(CoverSessionImageCache::get(bad.absolutePath));
}

// An uploaded picture (a flat cover, "{}") opens as the default cover over that picture.
TEST_F(CoverWorkPageTest, AFlatCoverOpensAsTheDefaultCoverOverItsPicture) {
    const PlumetWork work = fx.createWork(QStringLiteral("Snow"), PlumetGenre::longNovel, QStringLiteral("user"), QStringLiteral("Lin"));
    CoverActionCoordinator coordinator(services(), work.id);
    // Stores a picture without layers, the way an upload does, under a cover id that the test
    // reads back from the index.
    blockingWait(coordinator._saveFlatCover(png({300, 300}, Qt::blue), QStringLiteral("upload")));
    const std::optional<StoryWorkCover> index = blockingWait(fx.workspace->getWorkCoverIndex(work.id));
    ASSERT_TRUE(index);
    open(work.id);
    ASSERT_EQ(page->phase(), CoverWorkPage::Phase::ready);
    ASSERT_TRUE(page->controller()->page());
    EXPECT_EQ(slotText(draft(), QStringLiteral("title")), QStringLiteral("Snow"));
    const QString background = backgroundImage(draft());
    // The background has a file of its own, named from the cover id, such as "<id>_bg.png".
    EXPECT_TRUE(background.endsWith(index->coverId + QStringLiteral("_bg.png"))) << background.toStdString();
    // The background holds the same bytes as the flat cover, so the picture was not decoded and
    // encoded again on its way.
    EXPECT_EQ(readFile(background), blockingWait(fx.workspace->readWorkCoverImageBytes(work.id)).value_or(QByteArray()));
}

// ---- saving ----

TEST_F(CoverWorkPageTest, ASaveStoresTheSnapshotsJsonAndBothPictures) {
    const PlumetWork work = fx.createWork(QStringLiteral("Snow"));
    open(work.id);
    // A copy, since draft() returns a reference and the edit below would otherwise change what the
    // stored design is compared with.
    const CoverDesignDraft pressed = draft();
    // An edit made while the save is under way waits for the next save.
    auto done = startDetached(page->save());
    // The coroutine runs up to its first suspension inside startDetached, so the saving state must
    // already be set here, before any event is handled.
    EXPECT_TRUE(page->saving());
    page->controller()->_commitDraft(CoverDraftWorkflow::updateNodeText(draft(), QStringLiteral("title"), QStringLiteral("Edited")));
    // A second press during the save does nothing.
    auto second = startDetached(page->save());
    // The flag is already true with no events handled in between: the second call returned at once
    // instead of queueing another save.
    EXPECT_TRUE(*second);
    ASSERT_TRUE(waitUntil([&] { return *done; }));
    EXPECT_FALSE(page->saving());

    const std::optional<StoryWorkCover> index = blockingWait(fx.workspace->getWorkCoverIndex(work.id));
    ASSERT_TRUE(index);
    // After a save the page edits the cover it has just stored, so its id and the index agree.
    EXPECT_EQ(page->editingCoverId(), index->coverId);
    const QString stored = blockingWait(fx.workspace->readWorkCoverDesignJson(work.id)).value_or(QString());
    // The stored text must be that of the draft at the press. The second argument selects the
    // indented form, which the next check recognises by a line break and two spaces before a key.
    EXPECT_EQ(stored, CoverLegacyJsonAdapter::toJsonString(pressed, true));
    EXPECT_TRUE(stored.contains(QStringLiteral("\n  \"")));
    EXPECT_FALSE(stored.contains(QStringLiteral("Edited")));
    const QImage cover = QImage::fromData(blockingWait(fx.workspace->readWorkCoverImageBytes(work.id)).value_or(QByteArray()));
    const QImage thumb = QImage::fromData(blockingWait(fx.workspace->readWorkCoverThumbnailBytes(work.id)).value_or(QByteArray()));
    // The thumbnail is half the cover in each direction: 512 by 768 becomes 256 by 384, so both
    // have the same shape.
    EXPECT_EQ(cover.size(), QSize(512, 768));
    EXPECT_EQ(thumb.size(), QSize(256, 384));
    // The stored picture is the pressed design drawn again. A font that an earlier page asked for
    // may finish registering between the two draws and shift glyph edges by a few levels; the
    // edited title would differ by far more.
    EXPECT_LE(largestChannelDifference(cover.convertToFormat(QImage::Format_ARGB32),
                                       CoverStaticPreviewCapture::renderSizedImage(pressed, 512, 768).convertToFormat(QImage::Format_ARGB32)),
              32);
    // The counterpart to the check above: the edited draft, drawn the same way, must differ by
    // more than the allowance of 32. Without it, an allowance too wide to notice an edit would
    // still pass.
    EXPECT_GT(largestChannelDifference(cover.convertToFormat(QImage::Format_ARGB32),
                                       CoverStaticPreviewCapture::renderSizedImage(draft(), 512, 768).convertToFormat(QImage::Format_ARGB32)),
              32)
        << "the edit made during the save is not in the stored picture";
    const Json metadata = blockingWait(fx.workspace->readWorkCoverMetadata(work.id));
    EXPECT_EQ(metadata.value("source", ""), "manual");
    EXPECT_EQ(metadata.value("coverSource", ""), "manual");
    EXPECT_EQ(metadata.value("title", ""), "Snow");
    EXPECT_FALSE(metadata.value("updatedAt", "").empty());
    EXPECT_EQ(snack(), appText(QStringLiteral("coverPageSaved")));

    // The next save lands under a fresh id and carries the edit.
    blockingWait(page->save());
    const std::optional<StoryWorkCover> next = blockingWait(fx.workspace->getWorkCoverIndex(work.id));
    ASSERT_TRUE(next);
    // A fresh id means that the files of the earlier save are not written over.
    EXPECT_NE(next->coverId, index->coverId);
    EXPECT_TRUE(blockingWait(fx.workspace->readWorkCoverDesignJson(work.id)).value_or(QString()).contains(QStringLiteral("Edited")));
}

TEST_F(CoverWorkPageTest, AFailedSaveSaysSoKeepsTheEditsAndALaterSaveWorks) {
    // The path is shared with the storage's callback, so changing the string later moves the
    // storage without building a new page.
    auto root = std::make_shared<QString>(QDir(fx.workspaceRoot()).filePath(QStringLiteral("blocked")));
    // A plain file at this path keeps the folder from being created, which makes storing a cover
    // fail for a real reason.
    writeFile(*root, "a file where the folder should be");
    auto storage = std::make_shared<CoverFileStorage>([root] { return *root; });
    // Stops the old repository's pruning before the fixture lets go of it in the next step.
    blockingWait(fx.workspace->stopTrashPruning());
    fx.workspace = std::make_shared<StoryWorkspaceRepository>(fx.database, fx.repository, storage, DevSeedConfig{});
    const PlumetWork work = fx.createWork(QStringLiteral("Snow"));
    open(work.id);
    page->controller()->_commitDraft(CoverDraftWorkflow::updateNodeText(draft(), QStringLiteral("title"), QStringLiteral("Kept")));
    // Taken after the edit, so that the comparison below shows the failed save neither undid the
    // edit nor made a new one.
    const qint64 revision = page->controller()->revision();
    blockingWait(page->save());
    EXPECT_FALSE(page->saving());
    EXPECT_TRUE(snack().startsWith(QStringLiteral("Couldn't save the cover ("))) << snack().toStdString();
    EXPECT_TRUE(snack().endsWith(QStringLiteral("). Your changes are still here.")));
    // Empty brackets would mean that the reason for the failure had been lost on the way to the
    // message.
    EXPECT_FALSE(snack().contains(QStringLiteral("()")));
    EXPECT_EQ(page->controller()->revision(), revision);
    // The failure leaves no index entry, so the work does not point at a cover whose files were
    // not written.
    EXPECT_FALSE(blockingWait(fx.workspace->getWorkCoverIndex(work.id)));

    *root = QDir(fx.workspaceRoot()).filePath(QStringLiteral("good"));
    // The same page and draft are saved again, now that the folder can be created. No reload or
    // new edit is needed.
    blockingWait(page->save());
    EXPECT_TRUE(blockingWait(fx.workspace->getWorkCoverIndex(work.id)));
    EXPECT_TRUE(blockingWait(fx.workspace->readWorkCoverDesignJson(work.id)).value_or(QString()).contains(QStringLiteral("Kept")));
}

// ---- pictures ----

TEST_F(CoverWorkPageTest, PicturesNeverReplaceAnotherLayersFile) {
    const PlumetWork work = fx.createWork(QStringLiteral("Snow"));
    open(work.id);
    const QByteArray red = png({20, 20}, Qt::red);
    // The last argument tells a background from another layer's picture. It decides the file name,
    // so a background ends in "_bg.png" after the cover id.
    const std::optional<QString> background = blockingWait(page->_persistImageBytes(red, QStringLiteral("image/png"), true));
    ASSERT_TRUE(background);
    ASSERT_TRUE(page->editingCoverId());
    EXPECT_TRUE(background->endsWith(*page->editingCoverId() + QStringLiteral("_bg.png")));
    EXPECT_EQ(CoverSessionImageCache::get(*background), red);
    // Puts the path into the draft, so that the save further down stores a design that refers to
    // this file.
    page->controller()->applyBackgroundImage(*background);

    // A banner picture gets a file of its own; the background's bytes stay.
    const std::optional<QString> banner = blockingWait(page->_persistImageBytes(png({20, 20}, Qt::green), QStringLiteral("image/png"), false));
    ASSERT_TRUE(banner);
    EXPECT_NE(*banner, *background);
    // Both pictures belong to the same cover, so a shared file name would have turned the red
    // background green.
    EXPECT_EQ(readFile(*background), red);

    // After a save, a new background goes to its own file too and the saved one stays.
    blockingWait(page->save());
    const std::optional<QString> again = blockingWait(page->_persistImageBytes(png({20, 20}, Qt::blue), QStringLiteral("image/png"), true));
    ASSERT_TRUE(again);
    // The saved design still names the first file. Writing the new blue picture there would change
    // a saved cover before the next save.
    EXPECT_NE(*again, *background);
    EXPECT_EQ(readFile(*background), red);
    // The stored design must still hold the path of the file that was just found unchanged.
    EXPECT_TRUE(blockingWait(fx.workspace->readWorkCoverDesignJson(work.id)).value_or(QString()).contains(*background));
}

// The choice of storage is made in the fixture's constructor, before a test body runs, so tests
// without it need a class of their own.
class CoverWorkPageWithoutStorageTest : public CoverWorkPageTest {
protected:
    CoverWorkPageWithoutStorageTest() : CoverWorkPageTest(false) {}
};

TEST_F(CoverWorkPageWithoutStorageTest, APictureIsNotStoredAndTheSaveFailsVisibly) {
    const PlumetWork work = fx.createWork(QStringLiteral("Snow"));
    open(work.id);
    // Turns on the category's debug output, so that the message is let through whatever level it
    // is logged at.
    QLoggingCategory::setFilterRules(QStringLiteral("inkvale.cover.debug=true"));
    // The message handler is a plain function pointer, so its lambda can capture nothing. A static
    // pointer is how it reaches the local list.
    static QStringList *lines = nullptr;
    QStringList captured;
    lines = &captured;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &text) {
        // While this handler is installed, messages of other categories are dropped.
        if (lines && QLatin1String(context.category) == QLatin1String("inkvale.cover")) lines->append(text);
    });
    EXPECT_EQ(blockingWait(page->_persistImageBytes(png({4, 4}, Qt::red))), std::nullopt);
    // The old handler is put back before the pointer is cleared and the list goes out of scope, so
    // that no later message is written to a dead list.
    qInstallMessageHandler(previous);
    lines = nullptr;
    QLoggingCategory::setFilterRules(QString());
    EXPECT_TRUE(captured.contains(QStringLiteral("CoverWorkPage: CoverStorage 不可用，图片无法落盘"))) << captured.join(QLatin1Char('|')).toStdString();
    // The design itself could be edited without storage, but a save must report the failure
    // instead of seeming to work.
    blockingWait(page->save());
    EXPECT_TRUE(snack().startsWith(QStringLiteral("Couldn't save the cover ("))) << snack().toStdString();
}

// ---- export ----

TEST_F(CoverWorkPageTest, ExportWritesTheDoubleSizedCoverWhereTheAuthorPicks) {
    const PlumetWork work = fx.createWork(QStringLiteral("Snow"));
    open(work.id);
    // Shared with the picker, which the page keeps: the test reads the suggested path and changes
    // the answer between one export and the next.
    auto suggested = std::make_shared<QString>();
    auto answer = std::make_shared<std::optional<QString>>();
    page->setExportPathPicker([suggested, answer](QString path) -> QCoro::Task<std::optional<QString>> {
        *suggested = path;
        co_return *answer;
    });

    // Cancelled: nothing is written, nothing is said.
    blockingWait(page->topMenuAction(QStringLiteral("download")));
    EXPECT_TRUE(suggested->endsWith(QStringLiteral("cover_") + work.id + QStringLiteral(".png")));
    EXPECT_EQ(snack(), QString());

    const QString target = QDir(fx.workspaceRoot()).filePath(QStringLiteral("out.png"));
    *answer = target;
    blockingWait(page->topMenuAction(QStringLiteral("download")));
    const QByteArray written = readFile(target);
    // 600 by 800 is 300 by 400 doubled. That is a shape of 3 to 4, unlike the 2 to 3 of the saved
    // 512 by 768 picture, so an export can't just reuse the stored cover.
    EXPECT_EQ(QImage::fromData(written).size(), QSize(600, 800));
    // The message gives the file's size in bytes, so it is compared with what was really written.
    EXPECT_EQ(snack(), appText(QStringLiteral("coverPageExported"), {{QStringLiteral("bytes"), QString::number(written.size())}}));

    // A path below a plain file can't be opened for writing, which gives a failure that does not
    // depend on permissions.
    const QString blocker = QDir(fx.workspaceRoot()).filePath(QStringLiteral("a-file"));
    writeFile(blocker, "not a folder");
    *answer = blocker + QStringLiteral("/out.png");
    blockingWait(page->topMenuAction(QStringLiteral("download")));
    EXPECT_TRUE(snack().contains(QStringLiteral("Couldn't export the cover: "))) << snack().toStdString();

    // Any other value does nothing.
    blockingWait(page->topMenuAction(QStringLiteral("other")));
}

// ---- settings and lifetime ----

TEST_F(CoverWorkPageTest, ClosedSettingsRebuildTheCanvas) {
    const PlumetWork work = fx.createWork(QStringLiteral("Snow"));
    auto opened = std::make_shared<int>(0);
    // Stands in for the settings page. It returns at once, which the page takes as the settings
    // having been closed.
    open(work.id, [opened](QWidget *) -> QCoro::Task<> {
        ++*opened;
        co_return;
    });
    // The canvas's object name ends in the canvas revision, so a rebuilt canvas shows as a new
    // name.
    EXPECT_TRUE(child<CoverDesignerCanvas>(QStringLiteral("cover-canvas-0")));
    blockingWait(page->topMenuAction(QStringLiteral("settings")));
    // The old canvas may still be waiting for its deferred delete, and findChild would go on
    // finding it until then.
    settle();
    EXPECT_EQ(*opened, 1);
    EXPECT_EQ(page->canvasRevision(), 1);
    EXPECT_FALSE(child<CoverDesignerCanvas>(QStringLiteral("cover-canvas-0")));
    EXPECT_TRUE(child<CoverDesignerCanvas>(QStringLiteral("cover-canvas-1")));
}

// Work still under way when the page goes finishes without touching it.
TEST_F(CoverWorkPageTest, ThePageMayGoMidLoadMidSaveAndMidPick) {
    const PlumetWork work = fx.createWork(QStringLiteral("Snow"));
    for (const char *moment : {"load", "save", "pick"}) {
        SCOPED_TRACE(moment);
        open(work.id);
        std::shared_ptr<bool> done;
        const QString which = QLatin1String(moment);
        if (which == QLatin1String("load")) done = startDetached(page->load());
        if (which == QLatin1String("save")) done = startDetached(page->save());
        // The pointer and the bytes are taken by value and the lambda captures nothing, so all the
        // coroutine needs lives in its own frame and outlasts this statement.
        if (which == QLatin1String("pick")) done = startDetached([](QPointer<CoverWorkPage> p, QByteArray bytes) -> QCoro::Task<> {
            // A named local, so that the string lives as long as the awaited call.
            const QString mime = QStringLiteral("image/png");
            co_await p->_persistImageBytes(bytes, mime, true);
        }(page, png({4, 4}, Qt::red)));
        // Proves that the work is still suspended. Had it finished, deleting the page would test
        // nothing.
        EXPECT_FALSE(*done);
        delete page;
        page = nullptr;
        // The coroutine has to run to its end after the page is gone, neither crashing nor staying
        // suspended for good.
        EXPECT_TRUE(waitUntil([&] { return *done; }));
        settle();
    }
}

// A load that fails says so and can be tried again.
TEST_F(CoverWorkPageTest, AFailedLoadOffersRetry) {
    const PlumetWork work = fx.createWork(QStringLiteral("Snow"));
    // Hides only the covers table. The work itself is still found, so the page must end in the
    // failed phase and not in the one for a missing work.
    fx.exec(QStringLiteral("ALTER TABLE story_work_covers RENAME TO story_work_covers_away"));
    open(work.id);
    EXPECT_EQ(page->phase(), CoverWorkPage::Phase::failed);
    ASSERT_TRUE(child<QLabel>(QStringLiteral("cover-work-open-failed")));
    EXPECT_TRUE(child<QLabel>(QStringLiteral("cover-work-open-failed"))->text().startsWith(QStringLiteral("Couldn't open the cover: ")));
    // The table must be back before the click, since retrying loads again on the same page.
    fx.exec(QStringLiteral("ALTER TABLE story_work_covers_away RENAME TO story_work_covers"));
    auto *retry = child<QPushButton>(QStringLiteral("cover-work-retry"));
    ASSERT_TRUE(retry);
    retry->click();
    EXPECT_TRUE(waitUntil([&] { return page->phase() == CoverWorkPage::Phase::ready; }));
}

// ---- chrome ----

// In a panel as narrow as the desktop's cover panel, in both languages, no chip of the property
// row runs under the panel's edge and no layer's name in the toolbar is cut, chosen or not.
TEST_F(CoverWorkPageTest, TheDesignersChipsAndLayerNamesShowWhole) {
    const PlumetWork work = fx.createWork(QStringLiteral("Snow"));
    window.resize(360, 820);
    open(work.id);
    for (const char *language : {"en", "zh"}) {
        SCOPED_TRACE(language);
        // The language changes under a live page, so the chips and buttons have to take up their
        // new texts and widths without being reopened.
        blockingWait(LocalizationRuntime::current()->setLocale(QLatin1String(language)));
        for (const char *menu : {"background", "title"}) {
            page->controller()->setCurrentMenu(page->controller()->_layerIdToMenu(QLatin1String(menu)).value_or(QString()));
            settle();
            auto *panel = child<QWidget>(QStringLiteral("cover-inline-property-panel"));
            ASSERT_TRUE(panel);
            const QList<CoverMenuChip *> chips = panel->findChildren<CoverMenuChip *>();
            ASSERT_FALSE(chips.isEmpty()) << menu;
            for (CoverMenuChip *chip : chips) {
                // Hidden chips are skipped, since their geometry need not be up to date.
                if (!chip->isVisible()) continue;
                // A chip may sit several parents deep, so its rectangle is carried into the
                // panel's coordinates before the two are compared.
                const QRect shown(chip->mapTo(panel, QPoint(0, 0)), chip->size());
                EXPECT_TRUE(panel->rect().contains(shown)) << menu << " " << chip->text().toStdString() << " runs out of the panel";
                // A chip can lie inside the panel and still be too narrow for its text, so its
                // width is checked against the size it asks for as well.
                EXPECT_GE(chip->width(), chip->sizeHint().width()) << chip->text().toStdString() << " is squeezed";
            }
        }
        for (CoverToolbarButton *button : page->findChildren<CoverToolbarButton *>()) {
            if (!button->isVisible()) continue;
            // Measured in the heavier weight even for a button that isn't chosen now, so that
            // choosing it later can't cut its name.
            QFont bold = button->font();
            bold.setPointSizeF(9.5);
            bold.setWeight(QFont::DemiBold);
            // Eight pixels are kept free around the text: a button 60 wide may hold a name of at
            // most 52.
            EXPECT_LE(QFontMetrics(bold).horizontalAdvance(button->label()), button->width() - 8)
                << button->label().toStdString() << " is cut";
        }
    }
    blockingWait(LocalizationRuntime::current()->setLocale(QStringLiteral("en")));
}

TEST_F(CoverWorkPageTest, ModesPanelUndoAndTheSavingState) {
    const PlumetWork work = fx.createWork(QStringLiteral("Snow"));
    open(work.id);
    EXPECT_EQ(page->mode(), QStringLiteral("refine"));
    auto *panel = child<QWidget>(QStringLiteral("cover-inline-property-panel"));
    auto *dock = child<QWidget>(QStringLiteral("cover-bottom-dock"));
    auto *quickBar = child<QWidget>(QStringLiteral("cover-quick-action-bar"));
    ASSERT_TRUE(panel && dock && quickBar);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(dock->isVisible());
    EXPECT_FALSE(quickBar->isVisible());
    child<QToolButton>(QStringLiteral("cover-mode-quick"))->click();
    EXPECT_EQ(page->mode(), QStringLiteral("quick"));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(dock->isVisible());
    EXPECT_TRUE(quickBar->isVisible());
    child<QToolButton>(QStringLiteral("cover-mode-refine"))->click();
    EXPECT_TRUE(panel->isVisible());

    // A menu without its own view shows the placeholder text naming it.
    page->controller()->setCurrentMenu(QStringLiteral("extraPicture"));
    settle();
    auto *placeholder = panel->findChild<QLabel *>(QStringLiteral("coverWorkPropertyPlaceholder"));
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->text(), appText(QStringLiteral("coverWorkPropertyPlaceholder"), {{QStringLiteral("menu"), QStringLiteral("extraPicture")}}));

    auto *undo = child<QToolButton>(QStringLiteral("cover-undo-btn"));
    auto *redo = child<QToolButton>(QStringLiteral("cover-redo-btn"));
    ASSERT_TRUE(undo && redo);
    EXPECT_TRUE(undo->isVisible());
    // Loading the design must not count as an edit, so there is nothing to undo yet.
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(undo->accessibleName().isEmpty());
    // Makes one step of history, which the undo click below takes back: undo is then disabled
    // again and redo becomes possible.
    page->controller()->addText();
    EXPECT_TRUE(undo->isEnabled());
    undo->click();
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(redo->isEnabled());

    // While a save runs: spinner in place of the button, export disabled.
    auto done = startDetached(page->save());
    auto *save = child<QToolButton>(QStringLiteral("cover-save-btn"));
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(child<QWidget>(QStringLiteral("cover-save-spinner"))->isVisible());
    child<QToolButton>(QStringLiteral("cover-more-menu"))->click();
    // The menu is found by name after the click. The click must return while the popup is open, so
    // the popup can't run a blocking loop of its own.
    auto *menu = page->findChild<QMenu *>(QStringLiteral("cover-more-menu-popup"));
    ASSERT_TRUE(menu);
    QAction *exportAction = menu->findChild<QAction *>(QStringLiteral("cover-export-btn"));
    ASSERT_TRUE(exportAction);
    EXPECT_FALSE(exportAction->isEnabled());
    // Closed before waiting, so that an open popup doesn't hold input while the save finishes.
    menu->close();
    ASSERT_TRUE(waitUntil([&] { return *done; }));
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(child<QWidget>(QStringLiteral("cover-save-spinner"))->isVisible());
}

TEST_F(CoverWorkPageTest, TheSideInsetGrowsFromAWidthOf900) {
    const PlumetWork work = fx.createWork(QStringLiteral("Snow"));
    open(work.id);
    auto *body = child<QWidget>(QStringLiteral("cover-work-body"));
    ASSERT_TRUE(body);
    // The step lies exactly at 900: 899 still gives 16, 900 gives 24. Going on to 600 shows that
    // the inset also shrinks back, and 1400 that it grows no further. The 12 above and below stay
    // the same.
    for (const auto &[width, side] : std::vector<std::pair<int, int>>{{899, 16}, {900, 24}, {600, 16}, {1400, 24}}) {
        window.resize(width, 900);
        settle();
        EXPECT_EQ(page->width(), width);
        EXPECT_EQ(body->layout()->contentsMargins(), QMargins(side, 12, side, 12)) << width;
    }
}

// The quick text style sheet works on the title and gives the earlier menu back however it closes.
TEST_F(CoverWorkPageTest, TheQuickTextStyleSheetRestoresTheEarlierMenu) {
    const PlumetWork work = fx.createWork(QStringLiteral("Snow"));
    open(work.id);
    // Adding an item opens that item's own menu, whose name starts with "bg-". This is the earlier
    // menu that has to come back, and it differs from the title's.
    page->controller()->addBgItem(QStringLiteral("circle"));
    const QString itemMenu = page->controller()->currentMenu();
    ASSERT_TRUE(itemMenu.startsWith(QStringLiteral("bg-")));
    for (const char *how : {"reject", "close button"}) {
        SCOPED_TRACE(how);
        // The coroutine stays suspended while the sheet is open, so its flag turns true only after
        // the sheet has closed.
        auto shown = startDetached(page->openQuickTextStyleSheet());
        settle();
        EXPECT_EQ(page->controller()->currentMenu(), QStringLiteral("title"));
        EXPECT_EQ(page->controller()->selectedLayerId(), QStringLiteral("title"));
        AppSheetFrame *frame = AppSheetFrame::topmostIn(&window);
        ASSERT_TRUE(frame);
        // Two ways out of the sheet: being dismissed directly and asking to close as its button
        // does. Both must reach the code that restores the menu.
        if (QLatin1String(how) == QLatin1String("reject")) frame->reject();
        else frame->requestClose();
        ASSERT_TRUE(waitUntil([&] { return *shown; }));
        EXPECT_EQ(page->controller()->currentMenu(), itemMenu);
    }
}

// A quick font that fails to load changes nothing and says so; the system font removes the family.
TEST_F(CoverWorkPageTest, AQuickFontThatFailsToLoadChangesNothing) {
    const PlumetWork work = fx.createWork(QStringLiteral("Snow"));
    open(work.id);
    const std::optional<QString> family = QStringLiteral("Caladea");
    // Gives the title a known family first, so that there is something to lose if the failed
    // choice were applied.
    page->controller()->_commitDraft(CoverDraftWorkflow::applyFontFamily(draft(), family));
    const qint64 revision = page->controller()->revision();
    auto shown = startDetached(page->openQuickFontSheet());
    settle();
    auto *sheet = window.findChild<CoverFontSwiperSheet *>();
    ASSERT_TRUE(sheet);
    CoverFontItem broken;
    broken.id = QStringLiteral("no-such-font");
    broken.family = broken.id;
    sheet->_handleSelect(broken);
    ASSERT_TRUE(waitUntil([&] { return snack().contains(appText(QStringLiteral("coverFontLoadFailed"))); }));
    EXPECT_EQ(page->controller()->revision(), revision);
    // The sheet's coroutine is still running, so after a failure the user can pick another font
    // without opening the sheet again.
    EXPECT_FALSE(*shown);

    CoverFontItem system;
    system.id = QStringLiteral("system-default");
    system.isSystem = true;
    sheet->_handleSelect(system);
    ASSERT_TRUE(waitUntil([&] { return *shown; }));
    // Exactly one revision more: the failed choice left no step behind, and choosing the system
    // font is a single edit.
    EXPECT_EQ(page->controller()->revision(), revision + 1);
    const CoverPageModel *cover = page->controller()->page();
    ASSERT_TRUE(cover && cover->title);
    EXPECT_TRUE(jsonMember(cover->title->style, "fontFamily").is_null());
}

// Reopened after a font was applied, the quick font sheet marks that font, to the eye and to a
// screen reader, whatever layer's menu is open.
TEST_F(CoverWorkPageTest, TheQuickFontSheetMarksTheFontTheCoverUses) {
    const PlumetWork work = fx.createWork(QStringLiteral("Snow"));
    open(work.id);
    // Starts the sheet and waits until its fonts are loaded and its cards are built, because the
    // tests below need both. Returns the sheet together with the flag that tells when it has
    // closed.
    const auto openSheet = [&] {
        auto shown = startDetached(page->openQuickFontSheet());
        CoverFontSwiperSheet *sheet = nullptr;
        waitUntil([&] {
            sheet = window.findChild<CoverFontSwiperSheet *>();
            return sheet && sheet->fontsLoaded() && sheet->swiper();
        });
        return std::pair{shown, sheet};
    };
    auto [shown, sheet] = openSheet();
    ASSERT_TRUE(sheet);
    std::optional<CoverFontItem> caladea;
    for (const CoverFontItem &font : sheet->fonts()) {
        if (font.id == QLatin1String("caladea")) caladea = font;
    }
    ASSERT_TRUE(caladea);
    sheet->_handleSelect(*caladea);
    ASSERT_TRUE(waitUntil([&] { return *shown; }));
    // The coroutine may end before the sheet widget is deleted. Without this wait, the next search
    // could find the old sheet in place of the new one.
    ASSERT_TRUE(waitUntil([&] { return !window.findChild<CoverFontSwiperSheet *>(); }));

    auto [again, reopened] = openSheet();
    ASSERT_TRUE(reopened);
    // Cards are named after the font's id, for example "font-card-caladea".
    const auto card = [&](const char *id) { return reopened->swiper()->findChild<SharedFontCard *>(QStringLiteral("font-card-") + QLatin1String(id)); };
    ASSERT_TRUE(card("caladea") && card("system-default"));
    EXPECT_TRUE(card("caladea")->isSelected());
    // Checks that the mark has moved and not merely been added: only one of the two cards may show
    // as selected.
    EXPECT_FALSE(card("system-default")->isSelected());
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(card("caladea"));
    ASSERT_TRUE(face);
    // To a screen reader the cards are radio buttons, so the chosen one has to report itself as
    // checked, not just look different.
    EXPECT_EQ(face->role(), QAccessible::RadioButton);
    EXPECT_TRUE(face->state().checked);
    // Closes the sheet and waits for its coroutine, so that the fixture is not torn down with the
    // sheet still open.
    AppSheetFrame::topmostIn(&window)->reject();
    EXPECT_TRUE(waitUntil([&] { return *again; }));
}

// Ctrl+Z and its redo do what the canvas's undo and redo buttons do; a text field keeps them
// for its own text.
TEST_F(CoverWorkPageTest, TheUndoKeysStepThroughTheDesignsHistory) {
    const PlumetWork work = fx.createWork(QStringLiteral("Snow"));
    open(work.id);
    const std::optional<QString> family = QStringLiteral("Caladea");
    page->controller()->_commitDraft(CoverDraftWorkflow::applyFontFamily(draft(), family));
    ASSERT_TRUE(page->controller()->canUndo());
    const qint64 changed = page->controller()->revision();
    // The keyboard on the canvas's own controls, as after a press on one.
    auto *focus = page->findChild<QToolButton *>(QStringLiteral("cover-undo-btn"));
    ASSERT_TRUE(focus);
    // The shortcut is delivered to the widget with the focus, and focus arrives only once the
    // window is active, so the test waits for it before typing.
    focus->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == focus; }));
    QTest::keySequence(focus, QKeySequence(QKeySequence::Undo));
    EXPECT_FALSE(page->controller()->canUndo());
    // Undoing gives a revision other than the edit's, so anything that watches the revision
    // notices the change.
    EXPECT_NE(page->controller()->revision(), changed);
    EXPECT_TRUE(jsonMember(page->controller()->page()->title->style, "fontFamily").is_null());
    auto *redo = page->findChild<QToolButton *>(QStringLiteral("cover-redo-btn"));
    // With the history used up, the undo button is disabled and can't take keys, so the focus has
    // to move to the redo button, which is now enabled.
    redo->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == redo; }));
    // Uses the platform's standard redo sequence, which is not the same key everywhere.
    QTest::keySequence(redo, QKeySequence(QKeySequence::Redo));
    EXPECT_TRUE(page->controller()->canUndo());
    EXPECT_EQ(jsonMember(page->controller()->page()->title->style, "fontFamily"), Json("Caladea"));
}

TEST_F(CoverWorkPageTest, QuickSheetsWaitForTheDesigner) {
    const PlumetWork work = fx.createWork(QStringLiteral("Snow"));
    // Built by hand because open() would wait until loading is over, and this test needs the page
    // while it is still loading.
    page = new CoverWorkPage(services(), work.id, {}, &window);
    column->addWidget(page);
    page->show();
    ASSERT_EQ(page->phase(), CoverWorkPage::Phase::loading);
    // The call has to end by itself with a message. If it opened a sheet, it would wait for a
    // choice that nobody makes.
    blockingWait(page->openQuickFontSheet());
    EXPECT_EQ(snack(), appText(QStringLiteral("coverWorkDesignerNotReady")));
    EXPECT_FALSE(AppSheetFrame::topmostIn(&window));
    // Lets the load finish and proves that the early request did not disturb it.
    EXPECT_TRUE(waitUntil([&] { return page->phase() == CoverWorkPage::Phase::ready; }));
}

TEST_F(CoverWorkPageTest, AnonymousPlaceholders) {
    // Empty and blank names count as placeholders, and the known words do so after trimming and
    // without regard to case.
    for (const QString &name : {QString(), QStringLiteral("  "), QStringLiteral("匿名"), QStringLiteral(" AnOnYmOuS "),
                                appText(QStringLiteral("userAnonymousDisplayName"))}) {
        EXPECT_TRUE(CoverWorkPage::isAnonymousPlaceholder(name)) << name.toStdString();
    }
    // The whole name has to match. "Anonymous Bob" and "匿名者" begin with a placeholder word but are
    // real names.
    for (const QString &name : {QStringLiteral("Anonymous Bob"), QStringLiteral("匿名者"), QStringLiteral("Lin")}) {
        EXPECT_FALSE(CoverWorkPage::isAnonymousPlaceholder(name)) << name.toStdString();
    }
}

TEST_F(CoverWorkPageTest, LooksInBothThemesAndLanguages) {
    const PlumetWork work = fx.createWork(QStringLiteral("雪夜来信"));
    for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
        // The theme is applied before the page is opened, so that the page is built with its
        // colours.
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = preset, .background = AppBackgroundSpec::noBackground()}));
        for (const char *language : {"en", "zh"}) {
            // Lasts for one pass of the loop and ends before the next language is set.
            LocaleScope scope{QLatin1String(language)};
            // Keeps the names apart by theme and language, such as
            // "cover-work-page-quick-night_voyage-zh".
            const QString suffix = preset + QLatin1Char('-') + QLatin1String(language);
            open(work.id);
            windowWithSheets(window, QStringLiteral("cover-work-page-refine-") + suffix);
            page->setMode(QStringLiteral("quick"));
            windowWithSheets(window, QStringLiteral("cover-work-page-quick-") + suffix);
            EXPECT_EQ(child<QToolButton>(QStringLiteral("cover-save-btn"))->accessibleName(), appText(QStringLiteral("coverPageSave")));
            EXPECT_EQ(child<QToolButton>(QStringLiteral("cover-mode-quick"))->text(), appText(QStringLiteral("coverWorkModeQuick")));
        }
    }
    // The theme service is one shared instance, so the defaults are put back for the tests that
    // follow.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
    // Lives on the stack although the window is its parent. It is destroyed at the end of the
    // test, before the window, and so is removed from the window's children in time.
    CoverPlaceholderPage placeholder([] { return appText(QStringLiteral("coverRouteHomeTitle")); }, QStringLiteral("/cover"), &window);
    // Removes the work page so that the placeholder has the column to itself. The pointer is
    // cleared because the fixture deletes it again.
    delete page;
    page = nullptr;
    column->addWidget(&placeholder);
    placeholder.show();
    settle();
    const QLabel *route = placeholder.findChild<QLabel *>(QStringLiteral("cover-placeholder-route"));
    ASSERT_TRUE(route);
    EXPECT_EQ(route->text(), appText(QStringLiteral("coverPlaceholderRouteLabel")) + QStringLiteral(": /cover"));
    windowWithSheets(window, QStringLiteral("cover-placeholder-page-en"));
}

} // namespace
} // namespace inkvale::test
