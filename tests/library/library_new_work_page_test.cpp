/*
 * Drives the page that creates, edits and imports a work, inside a running app with a real router
 * and database. The fixture swaps the category source and the file dialog for scripted ones, opens
 * the page by route name and reads the results back through the repository or by SQL. Page actions
 * are coroutines: a test either blocks on them, or clicks and waits for the route or a sheet to
 * change. Progress signals are the hook for acting in the middle of an import. Failures are
 * provoked with database triggers, unusable files or services that refuse.
 */
#include "library_test_support.h"
#include "shared_kit_test_support.h"

#include "app/navigation/app_router.h"
#include "app/platform/app_clock.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "data/database/app_database.h"
#include "data/database/story_works_table.h"
#include "features/cover/data/cover_file_storage.h"
#include "features/community/data/community_category_catalog.h"
#include "features/community/data/community_category_repository.h"
#include "features/cover/presentation/cover_designer_work_cover_draft_facade.h"
#include "features/cover/application/work_cover_draft_facade.h"
#include "shared/domain/library_open_work_closer.h"
#include "features/library/presentation/library_new_work_page.h"
#include "features/library/presentation/library_new_work_widgets.h"
#include "features/story/data/book_importer_service.h"
#include "features/story/data/story_workspace_repository.h"
#include "shared/domain/app_exception.h"
#include "test_support.h"

#include "../story/epub_fixture.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Categories as the test scripts them: a list, nothing, a failure, or a list held back until
// released.
class NewWorkCategories : public CommunityCategoryRepository {
public:
    // Returned as they stand by a fetch that neither fails nor is still held.
    QList<CommunityCategoryOption> options;
    bool failing = false;
    bool slow = false;

    QCoro::Task<QList<CommunityCategoryOption>> fetchCategories() override {
        // A held fetch sleeps on the gate's name change. The flag is tested first, so a fetch that
        // starts after the release passes straight through and does not wait for a signal that has
        // already gone by.
        if (slow && !_released) co_await qCoro(&_gate, &QObject::objectNameChanged);
        // Thrown after the wait, so a fetch that is both slow and failing fails on release.
        if (failing) throw AppException(QStringLiteral("network"), QStringLiteral("offline"));
        co_return options;
    }
    // The flag is set before the name, since the name change resumes the waiting fetch. A second
    // call sets the same name, which emits nothing, so TearDown may release again after a test has
    // done so.
    void release() {
        _released = true;
        _gate.setObjectName(QStringLiteral("released"));
    }

private:
    QObject _gate;
    bool _released = false;
};

// The file dialog answers with the file the test chose (path only, as the real one does).
class NewWorkPicker final : public AppFilePicker {
public:
    // Unset stands for a dialog the user cancelled.
    std::optional<PickedFile> next;
    // Counts the dialogs opened, which tells an import refused at the start from one refused after
    // asking for a file.
    int picks = 0;

    QCoro::Task<std::optional<FilePickResult>> pickSingleFile() override { co_return std::nullopt; }
    // This variant hands over file contents. The import is expected to ask for a path and do its
    // own reading, so reaching this fails the test.
    QCoro::Task<std::optional<FilePickResult>> pickFiles(FilePickType, bool, QStringList) override {
        ADD_FAILURE() << "the import must not read the file through the picker";
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<FilePickResult>> pickFilePath(QStringList) override {
        ++picks;
        std::optional<FilePickResult> result;
        if (next) result = FilePickResult{{*next}};
        co_return result;
    }
    QCoro::Task<std::optional<QString>> pickDirectoryPath() override { co_return std::nullopt; }
    bool supportsDirectoryPicker() const override { return false; }
};

// The title is the name with "-title" added, "urban" giving "urban-title", so a check on names
// cannot pass by reading titles. The name must be Latin-1.
CommunityCategoryOption newWorkOption(const char *name, CommunityCategoryGroup group) {
    return {QLatin1String(name), QLatin1String(name) + QStringLiteral("-title"), std::nullopt, group};
}

// A single-colour picture whose size is all that matters to the tests. The buffer writes straight
// into the returned bytes.
QByteArray newWorkJpeg(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 80, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Two chapters, and the cover image when given.
QByteArray newWorkEpub(const QString &title, const std::optional<QByteArray> &cover) {
    // The title goes into the package data and not into a file name, so an import has to open the
    // book to find it. The table of contents names the chapters and the spine gives their order.
    test::EpubFixture book;
    QString manifest = QStringLiteral("<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
                                      "<item id=\"c1\" href=\"Text/c1.xhtml\" media-type=\"application/xhtml+xml\"/>"
                                      "<item id=\"c2\" href=\"Text/c2.xhtml\" media-type=\"application/xhtml+xml\"/>");
    // The cover is declared as a JPEG whatever its bytes are, so a caller can pass plain text and
    // get a book that lies about its picture.
    if (cover) manifest += QStringLiteral("<item id=\"cover\" href=\"Images/cover.jpg\" media-type=\"image/jpeg\"/>");
    book.container()
        .add(QStringLiteral("OEBPS/content.opf"),
             test::EpubFixture::package(manifest, QStringLiteral("<itemref idref=\"c1\"/><itemref idref=\"c2\"/>"), title))
        .add(QStringLiteral("OEBPS/toc.ncx"),
             test::EpubFixture::ncx(QString::fromUtf8(test::EpubFixture::navPoint(QStringLiteral("第一章"), QStringLiteral("Text/c1.xhtml")) +
                                                      test::EpubFixture::navPoint(QStringLiteral("第二章"), QStringLiteral("Text/c2.xhtml")))))
        .add(QStringLiteral("OEBPS/Text/c1.xhtml"), test::EpubFixture::xhtml(QStringLiteral("<p>一</p>")))
        .add(QStringLiteral("OEBPS/Text/c2.xhtml"), test::EpubFixture::xhtml(QStringLiteral("<p>二</p>")));
    // Paths in the manifest are relative to content.opf, so "Images/cover.jpg" there is
    // "OEBPS/Images/cover.jpg" in the archive. Both are added under the same condition, which
    // keeps the manifest from naming an absent file.
    if (cover) book.add(QStringLiteral("OEBPS/Images/cover.jpg"), *cover);
    return book.zip();
}

// Gives each test its own runtime, services and window. The members are built before SetUp runs,
// so the data root and the locale are in place when the library starts.
class LibraryNewWorkTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtime = test::bootstrapLibrary();
        // Three novel categories and one for ebooks. "short_story" is there to be left out:
        // neither novel genre offers it.
        categories->options = {newWorkOption("urban", CommunityCategoryGroup::novel),
                               newWorkOption("fantasy", CommunityCategoryGroup::novel),
                               newWorkOption("short_story", CommunityCategoryGroup::novel),
                               newWorkOption("tutorial", CommunityCategoryGroup::ebook)};
        // The scripted services go in before the router is shown, so the first page opened already
        // finds them.
        services().registerSingleton<CommunityCategoryRepository>(categories);
        services().registerSingleton<CommunityCategoryCatalog>(catalog);
        services().registerSingleton<AppFilePicker>(picker);
        test::showRouter(window, *runtime, QSize(1000, 760));
    }
    // The categories are released before the runtime is disposed of, so a test that stopped early
    // with a held fetch does not leave it suspended.
    void TearDown() override {
        window.close();
        categories->release();
        blockingWait(runtime->dispose());
    }

    AppServiceRegistry &services() const { return runtime->services(); }
    StoryWorkspaceRepository &works() const { return *services().get<StoryWorkspaceRepository>(); }
    AppRouter &router() const { return *runtime->router(); }
    // The database behind the repository, so raw SQL in a test sees and affects the same rows as
    // the page.
    AppDatabase &db() const { return works().database(); }

    // Pushes the route and returns the page now on top, or null if that is another kind of page.
    // Pass false for waitLoaded while the categories are held: waiting for the load would then
    // block until a release that cannot come.
    LibraryNewWorkPage *open(const QString &name, const QHash<QString, QString> &path,
                             const QList<std::pair<QString, QString>> &query = {}, bool waitLoaded = true) {
        router().pushNamed(name, path, query);
        LibraryNewWorkPage *page = test::currentRoutePageOf<LibraryNewWorkPage>(*runtime);
        if (page && waitLoaded) blockingWait(page->whenLoaded());
        return page;
    }
    LibraryNewWorkPage *openNew(const QString &genre) {
        return open(QStringLiteral("library-new-work"), {{QStringLiteral("genre"), genre}});
    }
    // An absent bar and a hidden one both read as an empty string, so a test can check that no
    // message is showing.
    QString snackText() const {
        auto *snack = window.findChild<QLabel *>(QStringLiteral("appSnackBar"));
        return snack && snack->isVisible() ? snack->text() : QString();
    }
    // The work must exist, as the row is used unchecked. The stored JSON comes back as text, so
    // comparing it also checks the order of the tags.
    QString tags(const QString &workId) {
        return blockingWait(db().storyWorks().findByKey(db(), SqlValue(workId)))->tagsJson;
    }
    // Reads the first column of the first row, so the query must return at least one row with an
    // integer, as COUNT(*) does.
    qint64 count(const QString &sql, const SqlArgs &args = {}) {
        return blockingWait(db().select(sql, args)).at(0, 0).integer();
    }
    void exec(const QString &sql) { blockingWait(db().execute(sql, {}, {})); }
    // Stores a work through the repository, without the form, as the starting point for the
    // editing and replacing tests.
    PlumetWork create(const QString &title, PlumetGenre genre, const WorkDraftMetadataUpdate &settings = {}) {
        PlumetWorkDraft draft;
        draft.title = title;
        draft.genre = genre;
        return blockingWait(works().createConfiguredWork(draft, settings));
    }
    // Writes the file under the test's data root and makes it the next answer of the dialog, as a
    // path without bytes. For a text file the name matters: its base becomes the title of the
    // imported work.
    void pick(const QString &fileName, const QByteArray &bytes) {
        const QString path = root.file(fileName);
        test::writeFile(path, bytes);
        picker->next = PickedFile{fileName, path, std::nullopt};
    }
    // The overlay's text at every change, until the import ends.
    QStringList runImport(LibraryNewWorkPage *page) {
        QStringList steps;
        QObject::connect(page, &LibraryNewWorkPage::importProgressChanged, page, [page, &steps] {
            // A change that clears the progress adds no entry, so the list holds just the texts
            // shown while the import was running.
            if (page->importProgress()) steps << page->importOverlay()->text();
        });
        blockingWait(page->importFromFile());
        return steps;
    }

    // Declared first and so destroyed last, after the runtime that was started on it.
    test::TempDataRoot root;
    // Messages are compared in English, and some handlers recognise an import step by its English
    // text.
    test::LocaleScope locale{QStringLiteral("en")};
    std::shared_ptr<AppRuntime> runtime;
    std::shared_ptr<NewWorkCategories> categories = std::make_shared<NewWorkCategories>();
    std::shared_ptr<CommunityCategoryCatalog> catalog = std::make_shared<CommunityCategoryCatalog>(AppClock::system());
    std::shared_ptr<NewWorkPicker> picker = std::make_shared<NewWorkPicker>();
    // Declared last and so destroyed first, while the runtime and the services its pages use still
    // exist.
    QWidget window;
};

TEST_F(LibraryNewWorkTest, EachGenreStartsWithItsStateAndControls) {
    struct Case {
        const char *genre;
        std::optional<QString> range;
        bool chapters;
        QStringList options;
    };
    // The two novel genres share one option list, and ebook and article share the other. Only the
    // genres with chapters start with a word range. An unknown genre in the route behaves like
    // "long-novel".
    const Case cases[] = {
        {"long-novel", QStringLiteral("lt-200k"), true, {QStringLiteral("urban"), QStringLiteral("fantasy")}},
        {"medium-short", std::nullopt, false, {QStringLiteral("urban"), QStringLiteral("fantasy")}},
        {"ebook", QStringLiteral("lt-200k"), true, {QStringLiteral("tutorial")}},
        {"article", std::nullopt, false, {QStringLiteral("tutorial")}},
        {"unknown", QStringLiteral("lt-200k"), true, {QStringLiteral("urban"), QStringLiteral("fantasy")}},
    };
    for (const Case &c : cases) {
        LibraryNewWorkPage *page = openNew(QLatin1String(c.genre));
        ASSERT_TRUE(page) << c.genre;
        EXPECT_EQ(page->estimatedWords(), c.range) << c.genre;
        // The value is 2000 even where its tile is hidden; whether it gets stored depends on the
        // genre.
        EXPECT_EQ(page->wordsPerChapter(), 2000) << c.genre;
        EXPECT_EQ(page->autoChapterNumbering(), c.chapters) << c.genre;
        QStringList names;
        for (const CommunityCategoryOption &option : page->typeOptions()) names << option.name;
        EXPECT_EQ(names, c.options) << c.genre;
        // "fantasy" is preselected where it is offered, although "urban" comes first; elsewhere
        // the first option is taken, here "tutorial".
        EXPECT_EQ(page->typeTag(), c.options.contains(QStringLiteral("fantasy")) ? QStringLiteral("fantasy") : c.options.first())
            << c.genre;
        for (const char *key : {"new-work-estimated-words-tile", "new-work-words-per-chapter-tile", "new-work-advanced"}) {
            // isVisibleTo looks at the hidden flags between the tile and the page, so the answer
            // does not depend on the window being on screen.
            EXPECT_EQ(page->findChild<QWidget *>(QLatin1String(key))->isVisibleTo(page), c.chapters) << c.genre << key;
        }
        // Hidden for each genre at the start; for a long novel it appears once the advanced
        // section is opened.
        EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("new-work-numbering-style-tile"))->isVisible());
        // Every control a person can reach has a name for assistive technology.
        for (QWidget *control : page->findChildren<QWidget *>()) {
            // Controls that take no focus or are hidden are passed over. The import overlay and
            // the viewport Qt puts inside a scroll area can take focus but are not controls that
            // need a name.
            if (control->focusPolicy() == Qt::NoFocus || !control->isVisibleTo(page) ||
                qobject_cast<LibraryImportProgressOverlay *>(control) || control->objectName() == QStringLiteral("qt_scrollarea_viewport")) {
                continue;
            }
            EXPECT_FALSE(control->accessibleName().isEmpty())
                << c.genre << ' ' << control->metaObject()->className() << ' ' << control->objectName().toStdString();
        }
        // Takes the form off the stack, so that each genre starts from the same route.
        router().pop();
    }
}

TEST_F(LibraryNewWorkTest, ConfirmFollowsTitleTagAndBusy) {
    categories->slow = true;
    // Opened without waiting, as the load cannot finish before the categories are released below.
    LibraryNewWorkPage *page = open(QStringLiteral("library-new-work"), {{QStringLiteral("genre"), QStringLiteral("long-novel")}}, {}, false);
    auto *title = page->findChild<QLineEdit *>(QStringLiteral("new-work-title"));
    auto *confirm = page->findChild<QPushButton *>(QStringLiteral("new-work-confirm-button"));
    title->setText(QStringLiteral("夜航"));
    // No tag while the categories load.
    EXPECT_TRUE(page->typesLoading());
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("new-work-type-loading"))->isVisible());
    // The title is already filled in, so the absent tag alone holds the button back.
    EXPECT_FALSE(confirm->isEnabled());
    categories->release();
    blockingWait(page->whenLoaded());
    EXPECT_TRUE(confirm->isEnabled());
    // Ordinary spaces around an ideographic one: the title counts as empty once trimmed, wide
    // spaces included.
    title->setText(QStringLiteral(" \u3000 "));
    EXPECT_FALSE(confirm->isEnabled());
    title->setText(QStringLiteral("夜航"));
    // Busy during an import: the confirm and a second import are refused.
    picker->next = PickedFile{QStringLiteral("x.txt"), QString(), QByteArray("甲")};
    bool checked = false;
    QObject::connect(page, &LibraryNewWorkPage::importProgressChanged, page, [&] {
        if (checked || !page->importProgress()) return;
        // Set before the nested import is started, so a progress change caused by it cannot run
        // this block a second time.
        checked = true;
        EXPECT_TRUE(page->isBusy());
        EXPECT_FALSE(confirm->isEnabled());
        EXPECT_TRUE(page->importOverlay()->isVisible());
        // Started without waiting, since this runs inside the first import's own signal. The
        // second import should give up at once.
        detachTask(page, page->importFromFile(), QStringLiteral("test"));
    });
    blockingWait(page->importFromFile());
    EXPECT_TRUE(checked);
    // Still one dialog: the second import was turned away before it asked for a file.
    EXPECT_EQ(picker->picks, 1);
}

TEST_F(LibraryNewWorkTest, CreatingStoresTheWorkWithItsTagsAndOpensIt) {
    struct Case {
        const char *genre;
        QString tags;
        std::optional<qint64> wordsPerChapter;
        qint64 chapters;
    };
    // The tags are compared as exact text, order included. An article gets neither a word range,
    // nor the numbering flag, nor a planned chapter length, but keeps the number style. It starts
    // with its one body chapter, while a long novel starts with none.
    const Case cases[] = {
        {"long-novel",
         QStringLiteral(R"(["type:fantasy","estimated_words:lt-200k","config:auto_chapter_numbering","config:chapter_number_style:chapter-arabic"])"),
         2000, 0},
        {"article", QStringLiteral(R"(["type:tutorial","config:chapter_number_style:chapter-arabic"])"), std::nullopt, 1},
    };
    for (const Case &c : cases) {
        LibraryNewWorkPage *page = openNew(QLatin1String(c.genre));
        // Spaces around the title and the summary are expected to be gone from the stored work.
        page->findChild<QLineEdit *>(QStringLiteral("new-work-title"))->setText(QStringLiteral("  长夜  "));
        page->findChild<QPlainTextEdit *>(QStringLiteral("new-work-summary"))->setPlainText(QStringLiteral(" 简介 "));
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("new-work-confirm-button")), Qt::LeftButton);
        // The click just starts the creation. Arrival at the work's route is the sign that it has
        // finished, and the route carries the new id.
        ASSERT_TRUE(test::waitUntil([&] { return router().currentState().name == QStringLiteral("library-work"); })) << c.genre;
        const QString workId = router().currentState().pathParameters.value(QStringLiteral("workId"));
        // A work made from the form opens on its writing tab, whereas an imported one opens
        // without a query.
        EXPECT_EQ(router().currentState().queryParameters.value(QStringLiteral("tab")), QStringLiteral("write"));
        const std::optional<PlumetWork> work = blockingWait(works().getWork(workId));
        ASSERT_TRUE(work) << c.genre;
        EXPECT_EQ(work->title, QStringLiteral("长夜"));
        EXPECT_EQ(work->summary, QStringLiteral("简介"));
        EXPECT_EQ(work->primaryGenre, QLatin1String(c.genre));
        EXPECT_EQ(tags(workId), c.tags) << c.genre;
        EXPECT_EQ(work->plannedWordsPerChapter, c.wordsPerChapter) << c.genre;
        EXPECT_EQ(blockingWait(works().listChapters(workId)).size(), c.chapters) << c.genre;
        // No cover for a work made from the form.
        EXPECT_FALSE(blockingWait(works().getWorkCoverIndex(workId)));
    }

    // Inside the desktop dialog only the callback hears of it.
    QStringList completed;
    // This page is built by hand rather than through a route, so it is given its services
    // directly. The last argument selects the form used inside the dialog.
    LibraryNewWorkPage::Services dialogServices;
    dialogServices.repository = services().get<StoryWorkspaceRepository>();
    dialogServices.covers = std::make_shared<CoverDesignerWorkCoverDraftFacade>();
    LibraryNewWorkPage embedded(dialogServices, PlumetGenre::mediumShort, std::nullopt,
                                [&](const QString &id) { completed << id; }, true);
    blockingWait(embedded.whenLoaded());
    EXPECT_EQ(embedded.typeTag(), QStringLiteral("fantasy"));
    embedded.findChild<QLineEdit *>(QStringLiteral("new-work-title"))->setText(QStringLiteral("短篇"));
    const QString before = router().currentLocation();
    blockingWait(embedded.submit());
    ASSERT_EQ(completed.size(), 1);
    // The route is the same as before the submit: the callback received the id and the page
    // navigated nowhere.
    EXPECT_EQ(router().currentLocation(), before);
    EXPECT_TRUE(embedded.findChild<QWidget *>(QStringLiteral("new-work-desktop-close")));
    EXPECT_TRUE(embedded.findChild<QWidget *>(QStringLiteral("new-work-desktop-import")));
}

TEST_F(LibraryNewWorkTest, AFailedCreateKeepsTheFormAndLeavesNoWork) {
    LibraryNewWorkPage *page = openNew(QStringLiteral("article"));
    page->findChild<QLineEdit *>(QStringLiteral("new-work-title"))->setText(QStringLiteral("文"));
    // Any insert into story_blocks now aborts. An article is used because it is created together
    // with a body chapter; a long novel starts without chapters and might not touch this table at
    // all.
    exec(QStringLiteral("CREATE TRIGGER fail_blocks BEFORE INSERT ON story_blocks BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    blockingWait(page->submit());
    EXPECT_TRUE(snackText().startsWith(QStringLiteral("Couldn't create the work: "))) << snackText().toStdString();
    // Neither table keeps a row, so a creation that fails partway leaves no work without its body
    // behind.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM story_works")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM story_chapters")), 0);
    // The same page is still on top, idle and with its title, so the user can try again without
    // typing anything anew.
    EXPECT_EQ(test::currentRoutePageOf<LibraryNewWorkPage>(*runtime), page);
    EXPECT_FALSE(page->isBusy());
    EXPECT_EQ(page->findChild<QLineEdit *>(QStringLiteral("new-work-title"))->text(), QStringLiteral("文"));
}

TEST_F(LibraryNewWorkTest, EditingUsesTheStoredGenreUnlessOneIsGiven) {
    WorkDraftMetadataUpdate stored;
    // "wuxia" is not among the fixture's categories, so a form that picked its tag from the
    // fetched list would lose it.
    stored.typeTag = QStringLiteral("wuxia");
    stored.chapterNumberStyle = QStringLiteral("hui-cn");
    const PlumetWork article = create(QStringLiteral("旧题"), PlumetGenre::article, stored);
    categories->slow = true;

    // Without "genre": nothing can be saved until the work is in, then its own genre holds.
    LibraryNewWorkPage *page = open(QStringLiteral("library-edit-work"), {{QStringLiteral("workId"), article.id}}, {}, false);
    // Checked right after the push, before the stored work has been read. Saving now would write
    // an empty form over it.
    EXPECT_FALSE(page->canCreate());
    // The genre arrives while the categories are still held, so reading the work does not wait for
    // them.
    ASSERT_TRUE(test::waitUntil([&] { return page->genre().has_value(); }));
    EXPECT_EQ(page->genre(), PlumetGenre::article);
    // A late category load leaves the stored tag alone.
    categories->release();
    blockingWait(page->whenLoaded());
    EXPECT_EQ(page->typeTag(), QStringLiteral("wuxia"));
    EXPECT_EQ(page->chapterNumberStyle(), ChapterNumberStyle::huiCn);
    page->findChild<QLineEdit *>(QStringLiteral("new-work-title"))->setText(QStringLiteral("新题"));
    // Created before the submit, because the signal is sent while that is running and a later spy
    // would miss it.
    QSignalSpy closed(page, &LibraryNewWorkPage::closedWithResult);
    blockingWait(page->submit());
    EXPECT_EQ(closed.count(), 1);
    const std::optional<PlumetWork> saved = blockingWait(works().getWork(article.id));
    EXPECT_EQ(saved->title, QStringLiteral("新题"));
    EXPECT_EQ(saved->primaryGenre, QStringLiteral("article"));
    // The tag and the number style come through an edit that changed the title alone.
    EXPECT_EQ(tags(article.id), QStringLiteral(R"(["type:wuxia","config:chapter_number_style:hui-cn"])"));

    // With "genre" that genre is written, as the work page asks.
    page = open(QStringLiteral("library-edit-work"), {{QStringLiteral("workId"), article.id}},
                {{QStringLiteral("genre"), QStringLiteral("ebook")}});
    blockingWait(page->submit());
    EXPECT_EQ(blockingWait(works().getWork(article.id))->primaryGenre, QStringLiteral("ebook"));

    // A missing work leaves an empty form that cannot be confirmed.
    page = open(QStringLiteral("library-edit-work"), {{QStringLiteral("workId"), QStringLiteral("missing")}});
    // The load has finished here, unlike in the first check, and there is still nothing to save.
    EXPECT_FALSE(page->canCreate());
}

TEST_F(LibraryNewWorkTest, EditingRetitlesTheStoredCoverOnlyWhereItCan) {
    const CoverDesignerWorkCoverDraftFacade covers;
    // A default cover in the form it is stored in, with the old title and an author name that must
    // survive the retitling.
    const QString textTitle = covers.toDesignJson(covers.defaultDraft(QStringLiteral("旧题"), QStringLiteral("某人"), QString()));
    QString imageTitle = textTitle;
    // Turns the title layer's text into an image field, which gives a design whose title cannot be
    // replaced as text.
    imageTitle.replace(QStringLiteral("\"text\":\"旧题\"}"), QStringLiteral("\"image\":\"\"}"));
    // If the design's JSON is ever written differently, the replacement finds nothing and this
    // case would quietly repeat the first one. This check stops the test instead.
    ASSERT_NE(imageTitle, textTitle);
    struct Case {
        const char *name;
        std::optional<QString> design;
        // What the design says after the edit: "retitled", "same", "default", "untouched".
        const char *outcome;
    };
    // Four starting points: a text title is replaced, a title that is not text stays, an absent
    // design gets a default one, and a design that cannot be parsed is left as it is.
    const Case cases[] = {
        {"text title layer", textTitle, "retitled"},
        {"other title layer", imageTitle, "same"},
        {"no design", std::nullopt, "default"},
        {"unparsable", QStringLiteral("{\"layers\": \"from a newer version\""), "untouched"},
    };
    for (const Case &c : cases) {
        WorkDraftMetadataUpdate settings;
        settings.typeTag = QStringLiteral("fantasy");
        const PlumetWork work = create(QStringLiteral("旧题"), PlumetGenre::longNovel, settings);
        std::optional<StoryWorkCover> before;
        if (c.design) {
            WorkCoverSave save;
            save.workId = work.id;
            save.coverId = work.id + QStringLiteral("_1");
            save.designJson = *c.design;
            // Not a real picture. The cases that start from this cover compare the design and the
            // index entry, and leave the image alone.
            save.imagePng = QByteArray("png");
            save.thumbnailPng = QByteArray("png");
            // Stays unset for the case without a design, whose checks do not use it.
            before = blockingWait(works().saveWorkCover(save));
        }
        LibraryNewWorkPage *page = open(QStringLiteral("library-edit-work"), {{QStringLiteral("workId"), work.id}});
        page->findChild<QLineEdit *>(QStringLiteral("new-work-title"))->setText(QStringLiteral("新的题目"));
        blockingWait(page->submit());
        const std::optional<QString> design = blockingWait(works().readWorkCoverDesignJson(work.id));
        const std::optional<StoryWorkCover> after = blockingWait(works().getWorkCoverIndex(work.id));
        const QString outcome = QLatin1String(c.outcome);
        // Holds for the case that began without a cover too, since the save gives it one.
        ASSERT_TRUE(design) << c.name;
        if (outcome == QStringLiteral("retitled")) {
            EXPECT_TRUE(design->contains(QStringLiteral("新的题目"))) << c.name;
            // The author is still there, so the title alone was replaced and the design was not
            // built afresh.
            EXPECT_TRUE(design->contains(QStringLiteral("某人"))) << c.name;
        } else if (outcome == QStringLiteral("same")) {
            EXPECT_EQ(*design, imageTitle) << c.name;
            // The design text is unchanged but the cover id is new, so the cover went through a
            // full save all the same.
            EXPECT_NE(after->coverId, before->coverId) << "saved again";
        } else if (outcome == QStringLiteral("default")) {
            EXPECT_TRUE(design->contains(QStringLiteral("新的题目"))) << c.name;
            // The work has no author name to offer, so the default cover falls back to this
            // English text.
            EXPECT_TRUE(design->contains(QStringLiteral("Anonymous writer"))) << c.name;
            const std::optional<QByteArray> image = blockingWait(works().readWorkCoverImageBytes(work.id));
            ASSERT_TRUE(image);
            // The default cover is drawn at 300 by 400.
            EXPECT_EQ(QImage::fromData(*image).size(), QSize(300, 400));
        } else {
            // Neither the design nor the index entry may differ, so a design the page cannot read
            // is not overwritten.
            EXPECT_EQ(*design, *c.design) << c.name;
            EXPECT_EQ(after, before) << c.name;
        }
        // The metadata is saved in every case.
        EXPECT_EQ(blockingWait(works().getWork(work.id))->title, QStringLiteral("新的题目")) << c.name;
    }
}

// A work retitled many times keeps one cover that carries its latest title: each new cover id
// grows from the work id, and the files of the cover it replaces go once the new one is
// stored. A cover that cannot be written is reported, and the form stays open to try again.
TEST_F(LibraryNewWorkTest, RetitlingManyTimesKeepsOneCoverWithTheLatestTitle) {
    WorkDraftMetadataUpdate settings;
    settings.typeTag = QStringLiteral("fantasy");
    const PlumetWork work = create(QStringLiteral("Renamed 0"), PlumetGenre::longNovel, settings);
    // The repository hands out a general storage; the file-based one is needed to learn where the
    // covers lie on disk.
    auto *storage = dynamic_cast<CoverFileStorage *>(works().coverStorage());
    ASSERT_TRUE(storage);
    const QString folder = storage->rootDirectoryProvider()() + QStringLiteral("/covers/") + work.id;
    // Opens the edit form, sets the title and submits. The returned pointer is meant for comparing
    // with the current page: after a successful save the form has been closed.
    const auto retitle = [&](const QString &title) {
        LibraryNewWorkPage *page = open(QStringLiteral("library-edit-work"), {{QStringLiteral("workId"), work.id}});
        page->findChild<QLineEdit *>(QStringLiteral("new-work-title"))->setText(title);
        blockingWait(page->submit());
        return page;
    };
    for (int i = 1; i <= 13; ++i) {
        SCOPED_TRACE(i);
        LibraryNewWorkPage *page = retitle(QStringLiteral("Renamed %1").arg(i));
        ASSERT_NE(test::currentRoutePageOf<LibraryNewWorkPage>(*runtime), page) << "closed after the save";
        const std::optional<StoryWorkCover> cover = blockingWait(works().getWorkCoverIndex(work.id));
        ASSERT_TRUE(cover);
        EXPECT_TRUE(cover->coverId.startsWith(work.id + QLatin1Char('_')));
        // The underscore and at most 20 more characters. An id built from the previous cover's id
        // would gain a piece with each save and break this limit within the 13 rounds.
        EXPECT_LE(cover->coverId.size(), work.id.size() + 21);
        // One cover takes three files. If the replaced ones were left behind, the count would be 6
        // after the second round and 39 after the last.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3) << QDir(folder).entryList(QDir::Files).join(',').toStdString();
    }
    const std::optional<QString> design = blockingWait(works().readWorkCoverDesignJson(work.id));
    ASSERT_TRUE(design);
    EXPECT_TRUE(design->contains(QStringLiteral("Renamed 13")));
    // The old title must be gone from the design, not just joined by the new one.
    EXPECT_FALSE(design->contains(QStringLiteral("Renamed 12")));

    // A file where the cover folder should be: the title is saved, the cover is not.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    test::writeFile(folder, "in the way");
    LibraryNewWorkPage *page = retitle(QStringLiteral("Renamed 14"));
    EXPECT_TRUE(snackText().startsWith(QStringLiteral("The work was saved, but its cover couldn't be updated: ")))
        << snackText().toStdString();
    EXPECT_EQ(test::currentRoutePageOf<LibraryNewWorkPage>(*runtime), page);
    EXPECT_FALSE(page->isBusy());
    // The title is stored although the cover failed, so a cover that cannot be written does not
    // undo the edit.
    EXPECT_EQ(blockingWait(works().getWork(work.id))->title, QStringLiteral("Renamed 14"));
}

TEST_F(LibraryNewWorkTest, TypeOptionsFallBackToBuiltInKeysAndNeverDropAChosenTag) {
    struct Case {
        const char *name;
        bool registered;
        bool failing;
        bool empty;
        QString firstOption;
    };
    // The first three cases give the page no categories in different ways: no service, a fetch
    // that throws and an empty answer. Each must end with the built-in list, which begins with
    // "general", while the last case uses the fetched one.
    const Case cases[] = {
        {"no repository", false, false, false, QStringLiteral("general")},
        {"failing", true, true, false, QStringLiteral("general")},
        {"empty list", true, false, true, QStringLiteral("general")},
        {"fetched", true, false, false, QStringLiteral("urban")},
    };
    for (const Case &c : cases) {
        auto fresh = std::make_shared<NewWorkCategories>();
        fresh->options = c.empty ? QList<CommunityCategoryOption>{} : categories->options;
        fresh->failing = c.failing;
        // Registering a null pointer stands for an app without a category repository.
        services().registerSingleton<CommunityCategoryRepository>(c.registered ? fresh : nullptr);
        // Each case gets a new catalog as well, so that nothing the previous case's catalog holds
        // can reach this one.
        services().registerSingleton<CommunityCategoryCatalog>(std::make_shared<CommunityCategoryCatalog>(AppClock::system()));
        LibraryNewWorkPage *page = openNew(QStringLiteral("long-novel"));
        ASSERT_FALSE(page->typeOptions().isEmpty()) << c.name;
        EXPECT_EQ(page->typeOptions().first().name, c.firstOption) << c.name;
        // "fantasy" is in both the built-in and the fetched list, so the preselected tag is the
        // same in each case.
        EXPECT_EQ(page->typeTag(), QStringLiteral("fantasy")) << c.name;
        if (c.firstOption == QStringLiteral("general")) {
            EXPECT_EQ(page->typeOptions().size(), 10) << c.name;
            EXPECT_EQ(page->findChild<LibraryNewWorkChoiceTile *>(QStringLiteral("new-work-type-tile"))->valueText(),
                      QStringLiteral("Fantasy"));
        }
        page->findChild<QLineEdit *>(QStringLiteral("new-work-title"))->setText(QStringLiteral("离线"));
        // A title is enough to create a work in each case, so a failed fetch does not block the
        // form.
        EXPECT_TRUE(page->canCreate()) << c.name;
        router().pop();
    }
}

TEST_F(LibraryNewWorkTest, PickersOpenAsPopoversSizedByTheirOptions) {
    // Seven options take 362, about 52 each. Thirty at that rate would need some 1550 but are held
    // to 550 on a screen 1000 high, and an empty list still gets 64.
    EXPECT_EQ(LibraryNewWorkPage::pickerListHeight(7, 1000), 362);
    EXPECT_EQ(LibraryNewWorkPage::pickerListHeight(30, 1000), 550);
    EXPECT_EQ(LibraryNewWorkPage::pickerListHeight(0, 1000), 64);

    LibraryNewWorkPage *page = openNew(QStringLiteral("long-novel"));
    auto *tile = page->findChild<LibraryNewWorkChoiceTile *>(QStringLiteral("new-work-words-per-chapter-tile"));
    QTest::mouseClick(tile, Qt::LeftButton);
    // The sheet opens after the click has returned, so it has to be waited for.
    ASSERT_TRUE(test::waitUntil([&] { return AppSheetFrame::topmostIn(&window) != nullptr; }));
    AppSheetFrame *frame = AppSheetFrame::topmostIn(&window);
    QWidget *list = frame->findChild<QWidget *>(QStringLiteral("new-work-picker"));
    ASSERT_TRUE(list);
    EXPECT_LE(frame->findChild<QWidget *>(QStringLiteral("appPopoverSurface"))->width(), 400);
    // The expected height is worked out from the real screen, because the fixed numbers above hold
    // for a height of 1000.
    EXPECT_EQ(list->height(), LibraryNewWorkPage::pickerListHeight(7, page->screen()->availableGeometry().height()));
    // Dismissing changes nothing; picking applies.
    frame->reject();
    // The sheet must be gone before the next click, or the wait that follows could find this one
    // instead of a new one.
    ASSERT_TRUE(test::waitUntil([&] { return AppSheetFrame::topmostIn(&window) == nullptr; }));
    EXPECT_EQ(page->wordsPerChapter(), 2000);
    QTest::mouseClick(tile, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return AppSheetFrame::topmostIn(&window) != nullptr; }));
    // Closes the sheet with 5000 as its result, in place of a click on that row.
    AppSheetFrame::topmostIn(&window)->pop(5000);
    // The choice is applied once the page's waiting code resumes, which is after pop returns.
    ASSERT_TRUE(test::waitUntil([&] { return page->wordsPerChapter() == 5000; }));
    EXPECT_EQ(tile->valueText(), QStringLiteral("5000 words"));

    // Turning numbering off hides the style, which is still saved.
    auto *numbering = page->findChild<QCheckBox *>(QStringLiteral("new-work-auto-numbering"));
    // The style tile sits in the advanced section, so that has to be open for its visibility to
    // depend on the numbering switch.
    page->findChild<QToolButton *>(QStringLiteral("new-work-advanced"))->setChecked(true);
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("new-work-numbering-style-tile"))->isVisible());
    numbering->setChecked(false);
    EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("new-work-numbering-style-tile"))->isVisible());
}

TEST_F(LibraryNewWorkTest, AnImportShowsEachStepAndOpensTheNewWork) {
    // A line before the first chapter heading. The import below still counts three chapters, so it
    // does not become one of its own.
    QString text = QStringLiteral("前言\n");
    // The argument fills both placeholders: for 2 this gives the heading "第2章 起" and the body
    // "正文2".
    for (int i = 1; i <= 3; ++i) text += QStringLiteral("第%1章 起\n正文%1\n").arg(i);
    pick(QStringLiteral("长夜.txt"), text.toUtf8());
    LibraryNewWorkPage *page = openNew(QStringLiteral("long-novel"));
    const QStringList steps = runImport(page);
    // Reading the file and drawing the cover show no count. Creating the work shows 0/3, and each
    // chapter then moves the count on by one.
    EXPECT_EQ(steps, (QStringList{QStringLiteral("Reading the file…"), QStringLiteral("Creating the work…  0/3"),
                                  QStringLiteral("Importing chapters…  1/3"), QStringLiteral("Importing chapters…  2/3"),
                                  QStringLiteral("Importing chapters…  3/3"), QStringLiteral("Generating a cover…")}));
    EXPECT_FALSE(page->importOverlay()->isVisible());
    EXPECT_EQ(router().currentState().name, QStringLiteral("library-work"));
    EXPECT_TRUE(router().currentState().queryParameters.isEmpty());
    const QString workId = router().currentState().pathParameters.value(QStringLiteral("workId"));
    const std::optional<PlumetWork> work = blockingWait(works().getWork(workId));
    EXPECT_EQ(work->title, QStringLiteral("长夜"));
    // The text before the first chapter is not taken as a summary either.
    EXPECT_EQ(work->summary, QString());
    EXPECT_EQ(work->typeTag, QStringLiteral("fantasy"));
    EXPECT_EQ(blockingWait(works().listChapters(workId)).size(), 3);
    // The generated cover carries the title.
    EXPECT_TRUE(blockingWait(works().readWorkCoverDesignJson(workId)).value_or(QString()).contains(QStringLiteral("长夜")));

    // A single-body genre ends with its one body chapter holding the whole text.
    pick(QStringLiteral("短文.txt"), text.toUtf8());
    // The same text goes into a genre without chapters, so the three chapters have to be joined
    // into one body.
    page = openNew(QStringLiteral("article"));
    blockingWait(page->importFromFile());
    const QString articleId = router().currentState().pathParameters.value(QStringLiteral("workId"));
    const QList<PlumetChapter> body = blockingWait(works().listChapters(articleId));
    ASSERT_EQ(body.size(), 1);
    // Text from the last chapter, which would be absent if just the first one had been kept.
    EXPECT_TRUE(blockingWait(works().getChapterMarkdownDocument(body.at(0).id)).value_or(QString()).contains(QStringLiteral("正文3")));

    // An EPUB reports its parsing in the page's language too.
    pick(QStringLiteral("夜书.epub"), newWorkEpub(QStringLiteral("夜书"), std::nullopt));
    const QStringList epubSteps = runImport(openNew(QStringLiteral("long-novel")));
    ASSERT_FALSE(epubSteps.isEmpty());
    EXPECT_EQ(epubSteps.first(), QStringLiteral("Reading the file…"));
    // The word is Chinese for parsing. Finding it would mean a progress text had bypassed the
    // English locale.
    for (const QString &step : epubSteps) EXPECT_FALSE(step.contains(QStringLiteral("解析"))) << step.toStdString();
}

TEST_F(LibraryNewWorkTest, AReplacedWorkGoesOnlyAfterTheNewOneIsStored) {
    // Two works exist from here on, one active with the title that will be imported and one
    // archived.
    const PlumetWork old = create(QStringLiteral("长夜"), PlumetGenre::longNovel);
    const PlumetWork archived = create(QStringLiteral("旧书"), PlumetGenre::longNovel);
    blockingWait(works().archiveWork(archived.id));
    const QByteArray text = QStringLiteral("第1章 一\n甲\n第2章 二\n乙\n").toUtf8();

    struct Case {
        const char *name;
        bool confirm;
        bool failTransaction;
        bool oldKept;
        qint64 works;
    };
    // The case that deletes the old work has to come last, since the two before it expect that
    // work to be there. The total stays at 2 throughout: declining or failing adds nothing, and a
    // replacement adds one work and removes one.
    const Case cases[] = {
        {"declined", false, false, true, 2},
        {"confirmed, store fails", true, true, true, 2},
        {"confirmed", true, false, false, 2},
    };
    for (const Case &c : cases) {
        pick(QStringLiteral("长夜.txt"), text);
        LibraryNewWorkPage *page = openNew(QStringLiteral("long-novel"));
        if (c.failTransaction) {
            // Set after the user's confirmation can be given but before anything is stored: the
            // import asks its question as usual and then fails on its first chapter.
            exec(QStringLiteral("CREATE TRIGGER fail_chapters BEFORE INSERT ON story_chapters BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        }
        bool oldPresentWhileStoring = false;
        QObject::connect(page, &LibraryNewWorkPage::importProgressChanged, page, [&, page] {
            if (!page->importProgress()) return;
            if (page->importProgress()->message == QStringLiteral("A work with this title already exists…")) {
                // The message is announced before the question's sheet is up. The click is put off
                // to the next turn of the event loop, when the sheet can be found.
                QTimer::singleShot(0, page, [&, page] {
                    AppSheetFrame *frame = AppSheetFrame::topmostIn(&window);
                    ASSERT_TRUE(frame);
                    QTest::mouseClick(frame->findChild<QPushButton *>(c.confirm ? QStringLiteral("new-work-overwrite-confirm")
                                                                              : QStringLiteral("new-work-overwrite-cancel")),
                                      Qt::LeftButton);
                });
            }
            // The text has two chapters, so at this count the last one is being reported. The old
            // work must still be readable then, which shows that it is removed after the new one
            // is written.
            if (page->importProgress()->current == 2) oldPresentWhileStoring = blockingWait(works().getWork(old.id)).has_value();
        });
        blockingWait(page->importFromFile());
        // The trigger would otherwise make the next case fail too.
        if (c.failTransaction) exec(QStringLiteral("DROP TRIGGER fail_chapters"));
        EXPECT_EQ(blockingWait(works().getWork(old.id)).has_value(), c.oldKept) << c.name;
        // One work has the title in each case: the old one if it was kept, the new one if it was
        // replaced.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM story_works WHERE title = '长夜'")), 1) << c.name;
        if (c.confirm && !c.failTransaction) {
            EXPECT_TRUE(oldPresentWhileStoring);
        }
        if (c.failTransaction) {
            EXPECT_TRUE(snackText().startsWith(QStringLiteral("Couldn't import the book: "))) << snackText().toStdString();
        }
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM story_works")), c.works) << c.name;
        if (router().canPop()) router().pop();
    }
    // An archived work of the title asks nothing.
    pick(QStringLiteral("旧书.txt"), text);
    LibraryNewWorkPage *page = openNew(QStringLiteral("long-novel"));
    const QStringList steps = runImport(page);
    // Just an active work with the same title raises the question, and the archived one stays
    // where it is.
    EXPECT_FALSE(steps.contains(QStringLiteral("A work with this title already exists…")));
    EXPECT_TRUE(blockingWait(works().getWork(archived.id)).has_value());
}

// A replaced work still open in an editor that cannot be saved is not deleted under it.
TEST_F(LibraryNewWorkTest, AReplacedWorkThatCannotBeClosedStays) {
    // Answers that the work could not be closed and notes which works it was asked about.
    class RefusingCloser final : public LibraryOpenWorkCloser {
    public:
        QCoro::Task<bool> closeOpenWork(QString workId) override {
            asked << workId;
            co_return false;
        }
        QStringList asked;
    };
    const auto closer = std::make_shared<RefusingCloser>();
    // Registered before the page is opened, so that the page finds this closer when it comes to
    // replace the work.
    services().registerSingleton<LibraryOpenWorkCloser>(closer);
    const PlumetWork old = create(QStringLiteral("长夜"), PlumetGenre::longNovel);
    pick(QStringLiteral("长夜.txt"), QStringLiteral("第1章 一\n甲\n").toUtf8());
    LibraryNewWorkPage *page = openNew(QStringLiteral("long-novel"));
    QObject::connect(page, &LibraryNewWorkPage::importProgressChanged, page, [&, page] {
        if (!page->importProgress() ||
            page->importProgress()->message != QStringLiteral("A work with this title already exists…")) {
            return;
        }
        // Put off by one turn of the event loop, so that the sheet is up when the button is looked
        // for.
        QTimer::singleShot(0, page, [&] {
            AppSheetFrame *frame = AppSheetFrame::topmostIn(&window);
            ASSERT_TRUE(frame);
            QTest::mouseClick(frame->findChild<QPushButton *>(QStringLiteral("new-work-overwrite-confirm")), Qt::LeftButton);
        });
    });
    blockingWait(page->importFromFile());
    // Asked exactly once, and about the old work rather than the new one.
    EXPECT_EQ(closer->asked, QStringList{old.id});
    EXPECT_TRUE(blockingWait(works().getWork(old.id)).has_value());
    // The import is not undone by the refusal: the new work is stored beside the old one, and both
    // have the title.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM story_works WHERE title = '长夜'")), 2);
}

TEST_F(LibraryNewWorkTest, EpubCoversAreCheckedBeforeTheyAreKept) {
    struct Case {
        const char *name;
        std::optional<QByteArray> cover;
        bool background;
        bool titled;
    };
    // A usable picture becomes the background with the title on it, and a book without a picture
    // gets a drawn cover with the title. A refused picture gives neither. The last one has just
    // 160,000 pixels against 960,000 for the accepted one, so it is its width that rules it out.
    const Case cases[] = {
        {"jpeg cover", newWorkJpeg(800, 1200), true, true},
        {"no image", std::nullopt, false, true},
        {"not an image", QByteArray("cover-image"), false, false},
        {"20000 pixels wide", newWorkJpeg(20000, 8), false, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Each book gets its own title, 书1, 书2 and so on, so that no import stops to ask about
        // replacing the one before. The file is called book1.epub, so a title found in the design
        // came from the package data.
        const QString title = QStringLiteral("书%1").arg(++n);
        pick(QStringLiteral("book%1.epub").arg(n), newWorkEpub(title, c.cover));
        LibraryNewWorkPage *page = openNew(QStringLiteral("long-novel"));
        blockingWait(page->importFromFile());
        ASSERT_EQ(router().currentState().name, QStringLiteral("library-work")) << c.name << snackText().toStdString();
        const QString workId = router().currentState().pathParameters.value(QStringLiteral("workId"));
        // Whatever becomes of the cover, the book itself is imported in full.
        EXPECT_EQ(blockingWait(works().listChapters(workId)).size(), 2) << c.name;
        const QString design = blockingWait(works().readWorkCoverDesignJson(workId)).value_or(QString());
        // The book's picture is kept as the background file of the cover.
        EXPECT_EQ(design.contains(QStringLiteral("_bg.png")), c.background) << c.name;
        EXPECT_EQ(design.contains(title), c.titled) << c.name;
        const std::optional<QByteArray> image = blockingWait(works().readWorkCoverImageBytes(workId));
        const std::optional<QByteArray> thumbnail = blockingWait(works().readWorkCoverThumbnailBytes(workId));
        // An image and a thumbnail are stored in each case, also where the book's own picture was
        // refused.
        ASSERT_TRUE(image && thumbnail) << c.name;
        // The first bytes of a PNG. The stored image has that format even when the book supplied a
        // JPEG.
        EXPECT_TRUE(image->startsWith("\x89PNG")) << c.name;
        if (c.background) {
            // The image keeps the size of the book's picture, 800 by 1200, while the thumbnail is
            // 360 wide.
            EXPECT_EQ(QImage::fromData(*image).size(), QSize(800, 1200));
            EXPECT_EQ(QImage::fromData(*thumbnail).width(), 360);
        }
    }
}

TEST_F(LibraryNewWorkTest, RefusedFilesAreNamedAndNothingIsStored) {
    struct Case {
        const char *name;
        QString fileName;
        QByteArray bytes;
        // Zero leaves the file as written; any other value is the length it is stretched to.
        qint64 size;
        QString message;
    };
    const QString tooLarge = QStringLiteral("The file is larger than 256 MB. Choose a smaller EPUB or TXT file.");
    // The type in the message is in lower case: "a.DOCX" gives "docx", and a name without an
    // extension is given whole, "README" as "readme". An empty message means that just the opening
    // words are compared.
    const Case cases[] = {
        {"no extension", QStringLiteral("README"), QByteArray("x"), 0, QStringLiteral("Unsupported file type “readme”. Choose an EPUB or TXT file.")},
        {"docx", QStringLiteral("a.DOCX"), QByteArray("x"), 0, QStringLiteral("Unsupported file type “docx”. Choose an EPUB or TXT file.")},
        {"oversized", QStringLiteral("big.txt"), QByteArray(), BookImporterService::maxImportFileBytes + 1, tooLarge},
        {"broken zip", QStringLiteral("broken.epub"), QByteArray("not a zip"), 0, QString()},
    };
    for (const Case &c : cases) {
        const QString path = root.file(c.fileName);
        test::writeFile(path, c.bytes);
        if (c.size) {
            QFile file(path);
            // Sets the length on disk without the test having to hold that many bytes in memory.
            ASSERT_TRUE(file.resize(c.size));
        }
        picker->next = PickedFile{c.fileName, path, std::nullopt};
        LibraryNewWorkPage *page = openNew(QStringLiteral("long-novel"));
        blockingWait(page->importFromFile());
        if (!c.message.isEmpty()) {
            EXPECT_EQ(snackText(), c.message) << c.name;
        } else {
            EXPECT_TRUE(snackText().startsWith(QStringLiteral("Couldn't import the book: "))) << c.name;
        }
        EXPECT_FALSE(page->isBusy()) << c.name;
        // The progress is cleared after a failure too, or the overlay would stay over a form that
        // is ready for another try.
        EXPECT_FALSE(page->importProgress()) << c.name;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM story_works")), 0) << c.name;
        // Removed at once, so the oversized file does not stay around for the remaining cases.
        QFile::remove(path);
        router().pop();
    }
    // A file with neither a path nor bytes.
    picker->next = PickedFile{QStringLiteral("x.txt"), QString(), std::nullopt};
    LibraryNewWorkPage *page = openNew(QStringLiteral("long-novel"));
    blockingWait(page->importFromFile());
    EXPECT_EQ(snackText(), QStringLiteral("Couldn't read the file's content"));
    // A cancelled dialog shows nothing.
    picker->next.reset();
    blockingWait(page->importFromFile());
    EXPECT_FALSE(page->isBusy());
}

TEST_F(LibraryNewWorkTest, LeavingDuringAnImportStopsQuietlyWithAWholeWork) {
    pick(QStringLiteral("长夜.txt"), QStringLiteral("第1章 一\n甲\n第2章 二\n乙\n").toUtf8());
    LibraryNewWorkPage *page = openNew(QStringLiteral("long-novel"));
    const QString before = router().currentLocation();
    QObject::connect(page, &LibraryNewWorkPage::importProgressChanged, page, [&, page] {
        // After the first of two chapters, so the import is still under way when the page goes.
        if (page->importProgress() && page->importProgress()->current == 1) {
            // The pop destroys the page, so it must not happen inside the page's own signal. It is
            // therefore put off, and the timer belongs to the window, which outlives the page.
            QTimer::singleShot(0, &window, [&] { router().pop(); });
        }
    });
    // Turns null when the page is destroyed; the plain pointer could not show that.
    QPointer<LibraryNewWorkPage> watched(page);
    // Not waited for, because the page this import belongs to is destroyed before the import is
    // through.
    detachTask(page, page->importFromFile(), QStringLiteral("test"));
    ASSERT_TRUE(test::waitUntil([&] { return watched.isNull(); }));
    const QString left = router().currentLocation();
    EXPECT_NE(left, before);
    // The store finishes on its own: the whole work, and nobody is sent anywhere.
    ASSERT_TRUE(test::waitUntil([&] { return count(QStringLiteral("SELECT COUNT(*) FROM story_works")) == 1; }));
    // The chapters are counted once, without waiting, so the work must become visible together
    // with both of them and not ahead of them.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM story_chapters")), 2);
    EXPECT_EQ(router().currentLocation(), left);
    // Nobody is on the page any more, so neither an error nor a success may be announced.
    EXPECT_TRUE(snackText().isEmpty());
}

TEST_F(LibraryNewWorkTest, ThePagesReadInBothThemesAndLanguages) {
    WorkDraftMetadataUpdate settings;
    settings.typeTag = QStringLiteral("fantasy");
    // A range other than the default, so the edit form shown below has a stored value to display.
    settings.estimatedWords = QStringLiteral("400k-600k");
    const PlumetWork stored = create(QStringLiteral("雾港"), PlumetGenre::longNovel, settings);
    QString book;
    for (int i = 1; i <= 12; ++i) book += QStringLiteral("第%1章 起\n正文%1\n").arg(i);
    ThemeService *themes = ThemeService::instance();
    for (const char *preset : {"warm_paper", "night_voyage"}) {
        for (const char *language : {"en", "zh"}) {
            SCOPED_TRACE(std::string(preset) + " " + language);
            // The theme and the language are set before the page is opened, so it is built with
            // both.
            themes->apply(AppAppearanceState::defaults().copyWith({.presetId = QString::fromLatin1(preset)}));
            test::LocaleScope scope{QLatin1String(language)};
            // Also part of the imported file's name below. Each round therefore imports a work
            // with a new title, and no question about replacing one interrupts it.
            const QString tag = QStringLiteral("%1_%2").arg(QLatin1String(preset), QLatin1String(language));
            const bool chinese = QLatin1String(language) == QLatin1String("zh");

            LibraryNewWorkPage *page = openNew(QStringLiteral("long-novel"));
            page->findChild<QLineEdit *>(QStringLiteral("new-work-title"))->setText(chinese ? QStringLiteral("长夜行") : QStringLiteral("Night Road"));
            page->findChild<QToolButton *>(QStringLiteral("new-work-advanced"))->setChecked(true);
            // Lets pending layout and painting run, so that the picture shows the opened section.
            QApplication::processEvents();
            test::screenshot(window, QStringLiteral("new_work_novel_") + tag);
            EXPECT_EQ(page->findChild<QPushButton *>(QStringLiteral("new-work-confirm-button"))->text(),
                      chinese ? QStringLiteral("创建作品") : QStringLiteral("Create work"));

            // The popover of the ranges.
            QTest::mouseClick(page->findChild<LibraryNewWorkChoiceTile *>(QStringLiteral("new-work-estimated-words-tile")), Qt::LeftButton);
            ASSERT_TRUE(test::waitUntil([&] { return AppSheetFrame::topmostIn(&window) != nullptr; }));
            QApplication::processEvents();
            test::screenshot(window, QStringLiteral("new_work_popover_") + tag);
            AppSheetFrame::topmostIn(&window)->reject();
            ASSERT_TRUE(test::waitUntil([&] { return AppSheetFrame::topmostIn(&window) == nullptr; }));

            // The overlay over the body at 3 of 12, its card no wider than 360.
            pick(QStringLiteral("book_%1.txt").arg(tag), book.toUtf8());
            QString overlayText;
            QObject::connect(page, &LibraryNewWorkPage::importProgressChanged, page, [&, page] {
                // Both numbers are checked, so this runs for the fourth-part mark of the twelve
                // chapters and not for a step without a count.
                if (page->importProgress() && page->importProgress()->current == 3 && page->importProgress()->total == 12) {
                    QApplication::processEvents();
                    // Read while the overlay is showing, as it is hidden again once the import
                    // ends.
                    overlayText = page->importOverlay()->text();
                    EXPECT_LE(page->importOverlay()->card()->width(), 360);
                    test::screenshot(window, QStringLiteral("new_work_overlay_") + tag);
                }
            });
            blockingWait(page->importFromFile());
            // The count is written the same way in both languages, after two spaces, so the check
            // needs no translated text.
            EXPECT_TRUE(overlayText.endsWith(QStringLiteral("  3/12"))) << overlayText.toStdString();

            page = openNew(QStringLiteral("article"));
            QApplication::processEvents();
            test::screenshot(window, QStringLiteral("new_work_article_") + tag);
            EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("new-work-estimated-words-tile"))->isVisible());

            // The same page in its editing form, where the confirm button says that it saves
            // instead of creating.
            page = open(QStringLiteral("library-edit-work"), {{QStringLiteral("workId"), stored.id}});
            QApplication::processEvents();
            test::screenshot(window, QStringLiteral("new_work_edit_") + tag);
            EXPECT_EQ(page->findChild<QPushButton *>(QStringLiteral("new-work-confirm-button"))->text(),
                      chinese ? QStringLiteral("保存") : QStringLiteral("Save"));
            // Goes back to the library, so that the next round does not start on top of this
            // round's pages.
            router().goNamed(QStringLiteral("library"));
        }
    }
    // The theme service is one shared instance, so later tests would otherwise run in the last
    // theme applied here.
    themes->apply(AppAppearanceState::defaults());
}

} // namespace
