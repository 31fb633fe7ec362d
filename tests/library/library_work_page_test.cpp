#include "fake_cloud_backup_state_store.h"
#include "library_test_support.h"
#include "loopback_http_server.h"
#include "features/cover/presentation/cover_ai_options_sheet.h"
#include "manual_clock.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include "app/app_theme_tokens.h"
#include "shared/presentation/shared_text.h"
#include "l10n/localization_runtime.h"
#include "app/modular/app_registry.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_clipboard_service.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "data/database/app_database.h"
#include "data/database/story_published_units_table.h"
#include "data/database/story_works_table.h"
#include "features/editor/presentation/editor_rename_field.h"
#include "features/library/application/chapter_editor_content.h"
#include "shared/domain/library_open_work_closer.h"
#include "features/library/application/library_work_cover_actions.h"
#include "features/cover/presentation/cover_designer_work_cover_draft_facade.h"
#include "features/cover/application/work_cover_draft_facade.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/presentation/ai_inbox_page.h"
#include "features/ai/presentation/analysis_history_page.h"
#include "features/cover/cover_app_module.h"
#include "features/library/library_app_module.h"
#include "features/library/presentation/library_chapter_editor_page.h"
#include "features/library/presentation/library_long_text_view.h"
#include "features/library/presentation/library_work_card.h"
#include "features/library/presentation/library_work_chapter_list.h"
#include "features/cover/presentation/library_work_cover.h"
#include "features/library/presentation/library_work_cloud_badge.h"
#include "features/library/presentation/library_featured_work_card.h"
#include "features/library/presentation/library_work_page.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/settings/settings_app_module.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/story/data/book_importer_service.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_published_revision_created.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "shared/domain/app_exception.h"
#include "shared/presentation/shared_scheme_colors.h"

#include "../story/epub_fixture.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QImage>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

class WorkPagePicker final : public AppFilePicker {
public:
    std::optional<PickedFile> next;
    // The picture a cover upload picks.
    std::optional<PickedFile> nextImage;

    QCoro::Task<std::optional<FilePickResult>> pickSingleFile() override { co_return std::nullopt; }
    QCoro::Task<std::optional<FilePickResult>> pickFiles(FilePickType type, bool, QStringList) override {
        std::optional<FilePickResult> result;
        if (type != FilePickType::image) {
            ADD_FAILURE() << "the import must not read the file through the picker";
        } else if (nextImage) {
            result = FilePickResult{{*nextImage}};
        }
        co_return result;
    }
    QCoro::Task<std::optional<FilePickResult>> pickFilePath(QStringList) override {
        std::optional<FilePickResult> result;
        if (next) result = FilePickResult{{*next}};
        co_return result;
    }
    QCoro::Task<std::optional<QString>> pickDirectoryPath() override { co_return std::nullopt; }
    bool supportsDirectoryPicker() const override { return false; }
};

class WorkPageClipboard final : public AppClipboardService {
public:
    QStringList writes;
    QCoro::Task<> copyText(QString text) override {
        writes << text;
        co_return;
    }
    QCoro::Task<AppClipboardContent> readContent() override { co_return AppClipboardContent{}; }
};

class WorkPageCloser final : public LibraryOpenWorkCloser {
public:
    QStringList asked;
    bool refuse = false;
    QCoro::Task<bool> closeOpenWork(QString workId) override {
        asked << workId;
        co_return !refuse;
    }
};

// Covers whose picture cannot be painted, counting the attempts.
class FailingCovers final : public WorkCoverDraftFacade {
public:
    int renders = 0;
    CoverDesignerWorkCoverDraftFacade plain;
    WorkCoverDraft defaultDraft(const QString &title, const QString &author, const QString &fallback) const override {
        return plain.defaultDraft(title, author, fallback);
    }
    QCoro::Task<WorkCoverDraft> randomImageTemplateDraft(QString title, QString fallback) override {
        co_return plain.defaultDraft(title, QString(), fallback);
    }
    QString toDesignJson(const WorkCoverDraft &draft) const override { return plain.toDesignJson(draft); }
    WorkCoverDraft fromDesignJson(const QString &json) const override { return plain.fromDesignJson(json); }
    std::optional<WorkCoverDraft> withTitle(const WorkCoverDraft &draft, const QString &title) const override {
        return plain.withTitle(draft, title);
    }
    WorkCoverDraft withBackgroundImage(const WorkCoverDraft &draft, const QString &path) const override {
        return plain.withBackgroundImage(draft, path);
    }
    QCoro::Task<QByteArray> renderPng(WorkCoverDraft) override {
        ++renders;
        throw AppException(QStringLiteral("cover_render_failed"), QStringLiteral("no painter"));
        co_return QByteArray();
    }
};

class WorkPageSession final : public UserSessionController {
public:
    UserSessionState state() const override { return current; }
    bool startBackgroundRestore() override { return false; }
    void applyTokenRefresh(const QString &, const Json &) override {}
    QCoro::Task<> expireSession() override { co_return; }
    void signIn(const QString &id) {
        UserIdentity identity;
        identity.kind = UserIdentityKind::authenticated;
        identity.id = id;
        current.status = UserSessionStatus::authenticated;
        current.identity = identity;
        current.jwt = QStringLiteral("token");
        emit stateChanged();
    }
    void signOut() {
        current = UserSessionState{};
        current.status = UserSessionStatus::anonymous;
        emit stateChanged();
    }
    UserSessionState current;
};

class RecordingCoverActions final : public LibraryWorkCoverActions {
public:
    QStringList calls;
    bool fail = false;
    QCoro::Task<> openAi(QWidget *, QString workId) override {
        calls << QStringLiteral("ai ") + workId;
        if (fail) throw AppException(QStringLiteral("cover_ai_failed"), QStringLiteral("no images"));
        co_return;
    }
    QCoro::Task<> importImage(QWidget *, QString workId) override {
        calls << QStringLiteral("upload ") + workId;
        co_return;
    }
};

struct SectionCase {
    PlumetGenre genre;
    std::optional<QString> tab;
    LibraryWorkSection section;
    bool control;
    const char *query; // the location's query once loaded
    bool addButton;
};

class LibraryWorkPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtime = test::bootstrapModules(
            {std::make_shared<LibraryAppModule>(), std::make_shared<SettingsAppModule>(), std::make_shared<CoverAppModule>()});
        const auto stored = services().get<AppSettingsRepository>();
        services().get<AppSettingsNotifier>()->seed(stored, blockingWait(stored->load()));
        services().registerSingleton<AppFilePicker>(picker);
        services().registerSingleton<AppClipboardService>(clipboard);
        test::showRouter(window, *runtime, QSize(1100, 800));
        // In place of the desktop workspace's, which its shell registers as it is built.
        services().registerSingleton<LibraryOpenWorkCloser>(closer);
    }
    void TearDown() override {
        window.close();
        blockingWait(runtime->dispose());
    }

    AppServiceRegistry &services() const { return runtime->services(); }
    StoryWorkspaceRepository &works() const { return *services().get<StoryWorkspaceRepository>(); }
    AppRouter &router() const { return *runtime->router(); }
    AppDatabase &db() const { return works().database(); }

    PlumetWork create(const QString &title, PlumetGenre genre = PlumetGenre::longNovel,
                      const QString &source = QStringLiteral("user")) {
        PlumetWorkDraft draft;
        draft.title = title;
        draft.genre = genre;
        draft.sourceType = source;
        return blockingWait(works().createWork(draft));
    }
    void addChapters(const QString &workId, int count) {
        QList<StoryChapterImport> chapters;
        for (int i = 1; i <= count; ++i) chapters << StoryChapterImport{QStringLiteral("c%1").arg(i), QStringLiteral("text %1").arg(i)};
        blockingWait(works().importChapters(workId, chapters));
    }
    void setStatus(const QString &workId, const QString &status) {
        blockingWait(db().execute(QStringLiteral("UPDATE story_works SET status = ? WHERE id = ?"),
                                  {SqlValue(status), SqlValue(workId)}, {TableUpdate::any(QStringLiteral("story_works"))}));
    }
    // Pushed, or gone to (a fresh stack) with `fresh`.
    LibraryWorkPage *open(const QString &workId, const std::optional<QString> &tab = std::nullopt, bool fresh = false) {
        QList<std::pair<QString, QString>> query;
        if (tab) query << std::pair{QStringLiteral("tab"), *tab};
        const QList<LibraryWorkPage *> before = window.findChildren<LibraryWorkPage *>();
        if (fresh) {
            router().goNamed(QStringLiteral("library-work"), {{QStringLiteral("workId"), workId}}, query);
        } else {
            router().pushNamed(QStringLiteral("library-work"), {{QStringLiteral("workId"), workId}}, query);
        }
        // The page just built for the work (on the desktop it lives in the work's route cache).
        LibraryWorkPage *page = nullptr;
        test::waitUntil([&] {
            // A new page, else the one the desktop's route cache already holds for the work.
            for (LibraryWorkPage *candidate : window.findChildren<LibraryWorkPage *>()) {
                if (candidate->workId() == workId && !before.contains(candidate)) page = candidate;
            }
            if (!page) {
                for (LibraryWorkPage *candidate : window.findChildren<LibraryWorkPage *>()) {
                    if (candidate->workId() == workId && candidate->isVisible()) page = candidate;
                }
            }
            return page != nullptr;
        }, 5000);
        if (page) blockingWait(page->whenLoaded());
        return page;
    }
    static bool listed(LibraryWorkPage *page) {
        return test::waitUntil([page] { return page->chapterList() && page->chapterList()->chapters().has_value(); });
    }
    QString snackText() const {
        auto *snack = window.findChild<QLabel *>(QStringLiteral("appSnackBar"));
        return snack && snack->isVisible() ? snack->text() : QString();
    }
    void clearSnack() {
        if (auto *snack = window.findChild<QLabel *>(QStringLiteral("appSnackBar"))) snack->hide();
    }
    AppSheetFrame *sheet() const { return AppSheetFrame::topmostIn(&window); }
    template <typename T = QPushButton>
    T *inSheet(const QString &name) const {
        AppSheetFrame *frame = nullptr;
        test::waitUntil([&] {
            frame = sheet();
            return frame && frame->findChild<T *>(name);
        });
        return frame ? frame->findChild<T *>(name) : nullptr;
    }
    // The desktop shell keeps a few work tabs at a time: each test opens at most three works.
    void checkSections(const QList<SectionCase> &cases) {
        for (const SectionCase &c : cases) {
            const PlumetWork work = create(QStringLiteral("w"), c.genre);
            LibraryWorkPage *page = open(work.id, c.tab, true);
            ASSERT_TRUE(page) << c.query << ' ' << router().currentLocation().toStdString();
            if (c.section == LibraryWorkSection::write || c.section == LibraryWorkSection::read) {
                ASSERT_TRUE(listed(page));
            }
            const QString expected = QStringLiteral("/library/work/") + work.id + QLatin1String(c.query);
            // On the desktop a work's bare location goes on to its last chapter by itself once
            // the chapters are read; that may come before this check.
            const auto arrived = [&] {
                const QString at = router().currentLocation();
                return at == expected || (!*c.query && at.startsWith(expected + QStringLiteral("/chapter/")));
            };
            EXPECT_TRUE(test::waitUntil(arrived)) << router().currentLocation().toStdString() << " != " << expected.toStdString();
            EXPECT_EQ(page->currentSection(), c.section) << c.query;
            EXPECT_EQ(page->sectionControl() != nullptr, c.control) << c.query;
            if (page->sectionControl()) {
                // Read selects the chapters segment.
                auto *write = page->sectionControl()->findChild<QPushButton *>(QStringLiteral("library-work-section-write"));
                EXPECT_EQ(write->isChecked(), c.section == LibraryWorkSection::write || c.section == LibraryWorkSection::read);
            }
            EXPECT_EQ(page->addChapterButton()->isVisibleTo(page), c.addButton) << c.query;
            EXPECT_EQ(page->aiToolbar()->isVisibleTo(page), c.section == LibraryWorkSection::plot) << c.query;
        }
    }
    QStringList chapterTitles(const QString &workId) {
        QStringList titles;
        for (const PlumetChapter &chapter : blockingWait(works().listChapters(workId))) titles << chapter.title;
        return titles;
    }
    void pick(const QString &name, const QByteArray &bytes) {
        const QString path = root.file(name);
        test::writeFile(path, bytes);
        picker->next = PickedFile{name, path, std::nullopt};
    }

    test::TempDataRoot root;
    test::LocaleScope locale{QStringLiteral("en")};
    std::shared_ptr<AppRuntime> runtime;
    std::shared_ptr<WorkPagePicker> picker = std::make_shared<WorkPagePicker>();
    std::shared_ptr<WorkPageClipboard> clipboard = std::make_shared<WorkPageClipboard>();
    std::shared_ptr<WorkPageCloser> closer = std::make_shared<WorkPageCloser>();
    QWidget window;
};

TEST_F(LibraryWorkPageTest, TabDecidesTheSectionOfALongNovel) {
    checkSections({
        {PlumetGenre::longNovel, QStringLiteral("design"), LibraryWorkSection::plot, true, "?tab=design", false},
        {PlumetGenre::longNovel, QStringLiteral("read"), LibraryWorkSection::read, true, "?tab=read", false},
        {PlumetGenre::longNovel, QStringLiteral("Plot"), LibraryWorkSection::write, true, "?tab=Plot", true},
    });
}

TEST_F(LibraryWorkPageTest, TabDecidesTheSectionWhereTheGenreHasADesign) {
    checkSections({
        {PlumetGenre::longNovel, QStringLiteral("plot"), LibraryWorkSection::plot, true, "?tab=plot", false},
        {PlumetGenre::longNovel, std::nullopt, LibraryWorkSection::write, true, "", true},
        {PlumetGenre::ebook, QStringLiteral("characters"), LibraryWorkSection::characters, true, "?tab=characters", false},
    });
}

TEST_F(LibraryWorkPageTest, SingleBodyGenresShowOnlyTheChaptersAndDropTheTab) {
    checkSections({
        // They start with their body, so there is nothing to add.
        {PlumetGenre::mediumShort, QStringLiteral("plot"), LibraryWorkSection::write, false, "", false},
        {PlumetGenre::article, QStringLiteral("read"), LibraryWorkSection::write, false, "", false},
    });
}

TEST_F(LibraryWorkPageTest, SwitchingSectionsReplacesTheLocationWithoutHistory) {
    const PlumetWork work = create(QStringLiteral("长篇"));
    LibraryWorkPage *page = open(work.id);
    const qsizetype depth = router().rootStack().size() + router().branchStack(router().activeBranch()).size();
    // The tabs fill the bar's title once the work has loaded; the bar places them then.
    QPushButton *plot = page->sectionControl()->findChild<QPushButton *>(QStringLiteral("library-work-section-plot"));
    ASSERT_TRUE(test::waitUntil([&] { return plot->height() > 0; }));
    QTest::mouseClick(plot, Qt::LeftButton);
    EXPECT_EQ(page->currentSection(), LibraryWorkSection::plot);
    EXPECT_EQ(router().currentLocation(), QStringLiteral("/library/work/") + work.id + QStringLiteral("?tab=plot"));
    page->setSection(LibraryWorkSection::write);
    EXPECT_EQ(router().currentLocation(), QStringLiteral("/library/work/") + work.id);
    EXPECT_EQ(router().rootStack().size() + router().branchStack(router().activeBranch()).size(), depth);
    EXPECT_EQ(test::currentRoutePageOf<LibraryWorkPage>(*runtime), page);
}

TEST_F(LibraryWorkPageTest, AddChapterProposesTheNextNumberAndRefusesASecondPreface) {
    const PlumetWork work = create(QStringLiteral("长篇"));
    LibraryWorkPage *page = open(work.id);
    ASSERT_TRUE(listed(page));

    // No chapters yet: no kind is asked; the title sheet proposes "Chapter 1".
    auto adding = page->addChapter();
    auto *field = inSheet<EditorRenameField>(QStringLiteral("library-add-chapter-field"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->field()->text(), QStringLiteral("Chapter 1"));
    field->field()->setText(QStringLiteral("  开端  "));
    field->submit();
    // The new chapter opens in the editor; the flow ends once it is left.
    EXPECT_TRUE(test::waitUntil([&] { return router().currentState().name == QStringLiteral("library-chapter"); }));
    EXPECT_EQ(chapterTitles(work.id), QStringList{QStringLiteral("开端")});
    router().goNamed(QStringLiteral("library-work"), {{QStringLiteral("workId"), work.id}});
    ASSERT_TRUE(test::waitUntil([&] { return adding.isReady(); }, 5000));
    blockingWait(std::move(adding));
    page = open(work.id);
    ASSERT_TRUE(page);

    blockingWait(works().addChapter(QStringLiteral("二"), work.id));
    blockingWait(works().addChapter(QStringLiteral("Preface"), work.id, PlumetChapterKind::preface));
    // Two chapters and a preface: the kind is asked, then "Chapter 3".
    auto askingKind = page->addChapter();
    auto *chapterKind = inSheet(QStringLiteral("chapter-kind-chapter"));
    ASSERT_TRUE(chapterKind);
    EXPECT_TRUE(sheet()->findChild<QPushButton *>(QStringLiteral("chapter-kind-preface")));
    EXPECT_TRUE(sheet()->findChild<QPushButton *>(QStringLiteral("chapter-kind-appendix")));
    chapterKind->click();
    field = inSheet<EditorRenameField>(QStringLiteral("library-add-chapter-field"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->field()->text(), QStringLiteral("Chapter 3"));
    // Dismissing the sheet adds nothing.
    sheet()->reject();
    blockingWait(std::move(askingKind));
    EXPECT_EQ(chapterTitles(work.id).size(), 3);

    // A second preface is refused with the kind's label.
    auto preface = page->addChapter();
    inSheet(QStringLiteral("chapter-kind-preface"))->click();
    blockingWait(std::move(preface));
    EXPECT_EQ(snackText(), QStringLiteral("Preface already exists in this work."));
    EXPECT_EQ(chapterTitles(work.id).size(), 3);

    // Dismissing the kind picker adds nothing.
    auto dismissed = page->addChapter();
    ASSERT_TRUE(inSheet(QStringLiteral("chapter-kind-appendix")));
    sheet()->reject();
    blockingWait(std::move(dismissed));
    EXPECT_EQ(chapterTitles(work.id).size(), 3);
}

TEST_F(LibraryWorkPageTest, SingleBodyWorkWithItsChapterHasNoAddButton) {
    // A single-body work starts with its body.
    const PlumetWork work = create(QStringLiteral("短篇"), PlumetGenre::mediumShort);
    LibraryWorkPage *page = open(work.id);
    ASSERT_TRUE(listed(page));
    EXPECT_FALSE(page->addChapterButton()->isVisibleTo(page));
    // A single body shows its tile but no count or sort toggle.
    EXPECT_EQ(page->chapterList()->visibleChapterIds().size(), 1);
    EXPECT_FALSE(page->chapterList()->sortButton());
}

TEST_F(LibraryWorkPageTest, OpeningAMissingChapterSaysSoAndPushesNothing) {
    const PlumetWork work = create(QStringLiteral("长篇"));
    LibraryWorkPage *page = open(work.id);
    const QString before = router().currentLocation();
    blockingWait(page->openChapter(QStringLiteral("gone")));
    EXPECT_EQ(snackText(), QStringLiteral("Chapter not found"));
    EXPECT_EQ(router().currentLocation(), before);
}

TEST_F(LibraryWorkPageTest, ChaptersPageBothWaysAndTheSortIsStored) {
    const PlumetWork work = create(QStringLiteral("长篇"));
    addChapters(work.id, 450);
    const QList<PlumetChapter> all = blockingWait(works().listChapters(work.id));
    // Positions in the list (from 1) of the tiles shown, in the order shown.
    const auto shown = [&](const QStringList &tiles) {
        QList<int> positions;
        for (const QString &id : tiles) {
            for (int i = 0; i < all.size(); ++i) {
                if (all.at(i).id == id) positions << i + 1;
            }
        }
        return positions.isEmpty() ? std::string("none")
                                   : std::to_string(positions.size()) + ":" + std::to_string(positions.first()) + ".." +
                                         std::to_string(positions.last());
    };
    blockingWait(services().get<AppSettingsNotifier>()->updatePreferDescendingSort(true));
    LibraryWorkPage *page = open(work.id);
    ASSERT_TRUE(listed(page));
    LibraryWorkChapterList *list = page->chapterList();
    EXPECT_EQ(list->countLabel()->text(), QStringLiteral("450 chapters"));
    EXPECT_EQ(shown(list->visibleChapterIds()), "200:450..251");
    EXPECT_EQ(list->loadMoreButton()->text(), QStringLiteral("Load more (250 left)"));
    list->loadMoreButton()->click();
    EXPECT_EQ(shown(list->visibleChapterIds()), "400:450..51");
    EXPECT_EQ(list->loadMoreButton()->text(), QStringLiteral("Load more (50 left)"));
    list->loadMoreButton()->click();
    EXPECT_EQ(shown(list->visibleChapterIds()), "450:450..1");
    EXPECT_FALSE(list->loadMoreButton());
    // The limit stays when the order flips; the new order is stored.
    list->sortButton()->click();
    EXPECT_EQ(shown(list->visibleChapterIds()), "450:1..450");
    EXPECT_TRUE(test::waitUntil([&] { return !services().get<AppSettingsNotifier>()->value().preferDescendingSort; }));

    // A list shown afterwards opens oldest first.
    LibraryWorkChapterListConfig config;
    config.descending = services().get<AppSettingsNotifier>()->value().preferDescendingSort;
    LibraryWorkChapterList later(services().get<StoryWorkspaceRepository>(), work.id, config);
    ASSERT_TRUE(test::waitUntil([&] { return later.chapters().has_value(); }));
    EXPECT_EQ(shown(later.visibleChapterIds()), "200:1..200");
    later.loadMore();
    EXPECT_EQ(shown(later.visibleChapterIds()), "400:1..400");
    // Every tile and its menu can be named.
    QWidget *tile = page->findChild<QWidget *>(QStringLiteral("chapter-tile-") + all.first().id);
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->accessibleName(), QStringLiteral("c1"));
    EXPECT_TRUE(page->findChild<QToolButton *>(QStringLiteral("chapter-actions-") + all.first().id));
}

TEST_F(LibraryWorkPageTest, RelativeTimeOfATile) {
    const qint64 now = 1'700'000'000'000;
    const qint64 day = 86'400'000;
    struct Case {
        qint64 ago;
        const char *english;
        const char *chinese;
    };
    const Case cases[] = {
        {59'000, "just now", "刚刚"},     {5 * 60'000, "5m ago", "5分钟前"}, {3 * 3'600'000, "3h ago", "3小时前"},
        {30 * day, "30d ago", "30天前"}, {31 * day, "1mo ago", "1个月前"},  {-day, "just now", "刚刚"},
    };
    for (const Case &c : cases) {
        {
            const test::LocaleScope english(QStringLiteral("en"));
            EXPECT_EQ(LibraryWorkChapterList::relativeTime(now - c.ago, now), QString::fromUtf8(c.english));
        }
        const test::LocaleScope chinese(QStringLiteral("zh"));
        EXPECT_EQ(LibraryWorkChapterList::relativeTime(now - c.ago, now), QString::fromUtf8(c.chinese));
    }
}

TEST_F(LibraryWorkPageTest, NumbersCountBodyChaptersAndFollowADeletion) {
    PlumetWorkDraft draft;
    draft.title = QStringLiteral("编号");
    WorkDraftMetadataUpdate settings;
    settings.autoChapterNumbering = true;
    settings.chapterNumberStyle = QStringLiteral("chapter-arabic");
    const PlumetWork work = blockingWait(works().createConfiguredWork(draft, settings));
    const PlumetChapter preface = blockingWait(works().addChapter(QStringLiteral("Preface"), work.id, PlumetChapterKind::preface));
    const PlumetChapter first = blockingWait(works().addChapter(QStringLiteral("起"), work.id));
    const PlumetChapter second = blockingWait(works().addChapter(QStringLiteral(" "), work.id));
    LibraryWorkPage *page = open(work.id);
    ASSERT_TRUE(listed(page));
    ASSERT_TRUE(page->work()->autoChapterNumbering);
    LibraryWorkChapterList *list = page->chapterList();
    EXPECT_EQ(list->tileTitle(preface.id), QStringLiteral("Preface"));
    EXPECT_EQ(list->tileTitle(first.id), QStringLiteral("Chapter 1 起"));
    EXPECT_EQ(list->tileTitle(second.id), QStringLiteral("Chapter 2"));
    blockingWait(works().deleteChapter(first.id));
    EXPECT_TRUE(test::waitUntil([&] { return list->tileTitle(second.id) == QStringLiteral("Chapter 1"); }));
}

// A work opened while its chapters still land (the sample work installing, an import): the
// hero's counts follow the list.
TEST_F(LibraryWorkPageTest, TheHeroCountsTheChaptersAndWordsThatLandAfterItOpened) {
    const PlumetWork work = create(QStringLiteral("Filling"));
    LibraryWorkPage *page = open(work.id);
    ASSERT_TRUE(listed(page));
    const auto hero = [page]() -> LibraryFeaturedWorkCard * {
        for (LibraryFeaturedWorkCard *card : page->findChildren<LibraryFeaturedWorkCard *>()) {
            if (card->isVisible()) return card;
        }
        return nullptr;
    };
    ASSERT_TRUE(hero());
    const qsizetype before = page->chapterList()->chapters()->size();
    addChapters(work.id, 2);
    ASSERT_TRUE(test::waitUntil([&] { return page->chapterList()->chapters()->size() == before + 2; }));
    const QString counted = QString::number(before + 2) + QStringLiteral(" chapters");
    ASSERT_TRUE(test::waitUntil([&] { return hero() && hero()->metaText().contains(counted); }))
        << (hero() ? hero()->metaText().toStdString() : std::string("no hero"));
    EXPECT_EQ(page->work()->chapterCount, before + 2);
    EXPECT_GT(page->work()->wordCount, 0) << hero()->metaText().toStdString();
}

TEST_F(LibraryWorkPageTest, DraftImportStoresAllChaptersOrNone) {
    const PlumetWork work = create(QStringLiteral("长篇"));
    LibraryWorkPage *page = open(work.id);
    ASSERT_TRUE(listed(page));
    struct Case {
        const char *name;
        QByteArray bytes;
        QString message;
        int added;
    };
    const QByteArray txt = QStringLiteral("第一章 起\n甲乙丙\n第二章 承\n丁戊\n").toUtf8();
    const Case cases[] = {
        {"x.docx", "PK", QStringLiteral("Unsupported file type “docx”. Choose an EPUB or TXT file."), 0},
        {"empty.txt", QByteArray(), QStringLiteral("Couldn't import the draft"), 0},
        {"broken.epub", "not a zip", QStringLiteral("Couldn't import the draft"), 0},
        {"book.TXT", txt, QStringLiteral("Imported 2 chapters"), 2},
    };
    int total = 0;
    for (const Case &c : cases) {
        pick(QLatin1String(c.name), c.bytes);
        blockingWait(page->importDraft());
        EXPECT_EQ(snackText(), c.message) << c.name;
        total += c.added;
        EXPECT_EQ(chapterTitles(work.id).size(), total) << c.name;
    }
    const QList<PlumetChapter> chapters = blockingWait(works().listChapters(work.id));
    ASSERT_EQ(chapters.size(), 2);
    EXPECT_GT(chapters.first().wordCount, 0);
    EXPECT_TRUE(blockingWait(works().getChapterMarkdownDocument(chapters.last().id)).value_or(QString()).trimmed().endsWith(
        QStringLiteral("丁戊")));

    // A file above the limit is refused before it is read.
    const QString big = root.file(QStringLiteral("big.txt"));
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(BookImporterService::maxImportFileBytes + 1));
    }
    picker->next = PickedFile{QStringLiteral("big.txt"), big, std::nullopt};
    blockingWait(page->importDraft());
    EXPECT_EQ(snackText(), QStringLiteral("The file is larger than 256 MB. Choose a smaller EPUB or TXT file."));

    EXPECT_EQ(LibraryWorkPage::importedChapterTitle(QStringLiteral("  "), 2), QStringLiteral("第 2 章"));
    EXPECT_EQ(LibraryWorkPage::importedChapterTitle(QStringLiteral(" 序 "), 1), QStringLiteral("序"));
}

TEST_F(LibraryWorkPageTest, SingleBodyTakesADraftOnlyIntoAnEmptyBody) {
    const QByteArray txt = QStringLiteral("第一章 起\n甲乙\n第二章 承\n丙丁\n").toUtf8();
    // The empty body takes the merged text.
    const PlumetWork work = create(QStringLiteral("短篇"), PlumetGenre::mediumShort);
    LibraryWorkPage *page = open(work.id);
    pick(QStringLiteral("a.txt"), txt);
    blockingWait(page->importDraft());
    EXPECT_EQ(snackText(), QStringLiteral("Imported 2 chapters"));
    const QList<PlumetChapter> chapters = blockingWait(works().listChapters(work.id));
    ASSERT_EQ(chapters.size(), 1);
    const QString body = blockingWait(works().getChapterMarkdownDocument(chapters.first().id)).value_or(QString());
    EXPECT_TRUE(body.contains(QStringLiteral("甲乙")) && body.contains(QStringLiteral("丙丁"))) << body.toStdString();

    // A body with text is kept, and the author is told why.
    blockingWait(page->importDraft());
    EXPECT_EQ(snackText(), QStringLiteral("This work keeps a single body and it already has text. Import the draft as a new work instead."));
    EXPECT_EQ(blockingWait(works().getChapterMarkdownDocument(chapters.first().id)).value_or(QString()), body);
    EXPECT_EQ(blockingWait(works().listChapters(work.id)).size(), 1);
}

TEST_F(LibraryWorkPageTest, AutomaticCoverIsMadeOnceAndNeverRetried) {
    const PlumetWork plain = create(QStringLiteral("无封面"));
    LibraryWorkPage *page = open(plain.id);
    EXPECT_TRUE(test::waitUntil([&] { return blockingWait(works().getWorkCoverIndex(plain.id)).has_value(); }));
    router().pop();

    const auto failing = std::make_shared<FailingCovers>();
    services().registerSingleton<WorkCoverDraftFacade>(failing);
    const PlumetWork other = create(QStringLiteral("失败"));
    page = open(other.id);
    EXPECT_TRUE(test::waitUntil([&] { return failing->renders == 1; }));
    blockingWait(page->reload());
    blockingWait(page->reload());
    QTest::qWait(50);
    EXPECT_EQ(failing->renders, 1);
    EXPECT_FALSE(blockingWait(works().getWorkCoverIndex(other.id)).has_value());
    router().pop();

    // A sample work never gets one.
    const PlumetWork sample = create(QStringLiteral("范文"), PlumetGenre::longNovel, QStringLiteral("model_essay"));
    page = open(sample.id);
    blockingWait(page->ensureAutomaticCover());
    EXPECT_EQ(failing->renders, 1);
    EXPECT_FALSE(page->menuButton()->isVisibleTo(page));
    EXPECT_FALSE(page->addChapterButton()->isVisibleTo(page));
}

TEST_F(LibraryWorkPageTest, ArchiveAndTrashCloseTheWorkFirst) {
    const PlumetWork work = create(QStringLiteral("归档"));
    LibraryWorkPage *page = open(work.id);
    closer->refuse = true;
    blockingWait(page->archiveWork());
    EXPECT_EQ(closer->asked, QStringList{work.id});
    EXPECT_FALSE(blockingWait(works().getWork(work.id))->isArchived);
    closer->refuse = false;
    blockingWait(page->archiveWork());
    EXPECT_TRUE(blockingWait(works().getWork(work.id))->isArchived);
    EXPECT_EQ(router().currentState().name, QStringLiteral("library"));

    const PlumetWork other = create(QStringLiteral("回收"));
    page = open(other.id);
    auto trashing = page->moveToTrash();
    auto *cancel = inSheet(QStringLiteral("library-confirm-cancel"));
    ASSERT_TRUE(cancel);
    cancel->click();
    blockingWait(std::move(trashing));
    EXPECT_FALSE(blockingWait(works().getWork(other.id))->trashedAt);
    auto confirmed = page->moveToTrash();
    inSheet(QStringLiteral("library-confirm-delete"))->click();
    blockingWait(std::move(confirmed));
    EXPECT_TRUE(blockingWait(works().getWork(other.id))->trashedAt);
    EXPECT_EQ(closer->asked.last(), other.id);
}

TEST_F(LibraryWorkPageTest, ArchivedAndTrashedWorksAreReadOnly) {
    for (const QString &status : {QStringLiteral("archived"), QStringLiteral("trash")}) {
        const PlumetWork work = create(status);
        const PlumetChapter chapter = blockingWait(works().addChapter(QStringLiteral("一"), work.id));
        setStatus(work.id, status);
        LibraryWorkPage *page = open(work.id);
        ASSERT_TRUE(listed(page));
        EXPECT_TRUE(page->isReadOnly());
        EXPECT_FALSE(page->menuButton()->isVisibleTo(page));
        EXPECT_FALSE(page->addChapterButton()->isVisibleTo(page));
        EXPECT_TRUE(page->findChild<QLabel *>(QStringLiteral("library-work-status-notice"))->isVisibleTo(page));
        EXPECT_FALSE(page->findChild<QToolButton *>(QStringLiteral("chapter-actions-") + chapter.id));
        // The editor opens it for reading only.
        const StoryWork row = *blockingWait(db().storyWorks().findByKey(db(), SqlValue(work.id)));
        EXPECT_TRUE(ChapterEditorWorkSetup::fromWork(row).readOnly()) << status.toStdString();
        router().pop();
    }
}

TEST_F(LibraryWorkPageTest, PublishedRevisionExportsAndNamesEmptyUnits) {
    const PlumetWork work = create(QStringLiteral("已发布"));
    const PlumetChapter one = blockingWait(works().addChapter(QStringLiteral("一"), work.id));
    blockingWait(works().saveChapterMarkdownDocument(one.id, QStringLiteral("正文一")));
    blockingWait(works().addChapter(QStringLiteral("二"), work.id));
    const StoryPublishedRevisionCreated created = blockingWait(works().storyRepository().createPublishedRevision(work.id));
    Q_UNUSED(created);
    LibraryWorkPage *page = open(work.id, QStringLiteral("read"));
    ASSERT_TRUE(test::waitUntil([&] { return page->publishedEntry() != nullptr; }));
    const std::optional<StoryPublishedRevision> revision =
        blockingWait(works().storyRepository().getCurrentPublishedRevisionForWork(work.id));
    ASSERT_TRUE(revision);
    // The entry's outlined card is drawn.
    const QImage card = page->publishedEntry()->grab().toImage();
    const SharedSchemeColors colors = SharedSchemeColors::current();
    EXPECT_LT(std::abs(card.pixelColor(card.width() / 2, 0).lightness() - colors.outlineVariant.lightness()), 24);
    EXPECT_EQ(card.pixelColor(8, card.height() / 2).rgb(), colors.surface.rgb());
    auto *line = page->publishedEntry()->findChild<QLabel *>(QStringLiteral("published-preview-line"));
    EXPECT_EQ(line->text(), QStringLiteral("Revision %1 · %2").arg(revision->revisionNumber).arg(LibraryWorkPage::publishedDate(revision->createdAt)));
    for (const char *prefix : {"submit-published-reader-", "export-published-reader-", "open-published-reader-"}) {
        EXPECT_TRUE(page->publishedEntry()->findChild<QPushButton *>(QLatin1String(prefix) + revision->id)) << prefix;
    }

    auto exporting = page->exportPublishedRevision(revision->id);
    auto *text = inSheet<QPlainTextEdit>(QStringLiteral("published-export-text"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->toPlainText(), QStringLiteral("# 已发布\n\n## 一\n\n正文一\n## 二"));
    auto *empty = sheet()->findChild<QLabel *>(QStringLiteral("published-export-empty-units"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), QStringLiteral("These chapters have no text in this revision: 二"));
    auto *copy = sheet()->findChild<QPushButton *>(QStringLiteral("published-export-copy"));
    for (int i = 1; i <= 2; ++i) {
        copy->click();
        EXPECT_TRUE(test::waitUntil([&] { return clipboard->writes.size() == i; }));
        EXPECT_EQ(snackText(), QStringLiteral("Copied"));
    }
    EXPECT_EQ(clipboard->writes.last(), text->toPlainText());
    sheet()->findChild<QPushButton *>(QStringLiteral("published-export-done"))->click();
    blockingWait(std::move(exporting));
}

// A book-length export reaches the view slice by slice: the view ends up with all of it, and copy
// gives the exact text whatever the view holds at the time.
TEST_F(LibraryWorkPageTest, ABookLengthExportShowsTheWholeTextAndCopiesItExactly) {
    const PlumetWork work = create(QStringLiteral("长篇"));
    QString body;
    while (body.size() < LibraryLongTextView::firstSliceChars + LibraryLongTextView::sliceChars) {
        body += QStringLiteral("雪夜里一封旧信改变了她的去向。\n\n");
    }
    const QList<StoryChapterImport> chapters = {{QStringLiteral("一"), body},
                                                {QStringLiteral("二"), QStringLiteral(" ")},
                                                {QStringLiteral("三"), body}};
    blockingWait(works().importChapters(work.id, chapters));
    const QString revisionId = blockingWait(works().storyRepository().createPublishedRevision(work.id)).bundle.revision.id;
    const QString markdown = blockingWait(works().storyRepository().exportPublishedRevisionMarkdown(revisionId));
    ASSERT_GT(markdown.size(), 2 * body.size());
    LibraryWorkPage *page = open(work.id, QStringLiteral("read"));
    ASSERT_TRUE(test::waitUntil([&] { return page->publishedEntry() != nullptr; }));

    auto exporting = page->exportPublishedRevision(revisionId);
    const QPointer<LibraryLongTextView> text = inSheet<LibraryLongTextView>(QStringLiteral("published-export-text"));
    ASSERT_TRUE(text);
    // Every control is looked up in the export's own sheet and checked, so a sheet that went
    // away or another one over it fails the test instead of crashing it.
    const QPointer<AppSheetFrame> exportSheet = sheet();
    ASSERT_TRUE(exportSheet);
    EXPECT_EQ(text->text(), markdown);
    auto *empty = exportSheet->findChild<QLabel *>(QStringLiteral("published-export-empty-units"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), QStringLiteral("These chapters have no text in this revision: 二"));
    auto *copy = exportSheet->findChild<QPushButton *>(QStringLiteral("published-export-copy"));
    auto *done = exportSheet->findChild<QPushButton *>(QStringLiteral("published-export-done"));
    ASSERT_TRUE(copy && done);
    copy->click();
    ASSERT_TRUE(test::waitUntil([&] { return clipboard->writes.size() == 1; }));
    EXPECT_EQ(clipboard->writes.last(), markdown);
    EXPECT_EQ(snackText(), QStringLiteral("Copied"));
    ASSERT_TRUE(test::waitUntil([&] { return text && text->isFilled(); }));
    EXPECT_EQ(text->toPlainText(), markdown);
    ASSERT_TRUE(exportSheet);
    done->click();
    blockingWait(std::move(exporting));
}

TEST_F(LibraryWorkPageTest, TheBadgeTellsTheBackupStateOfTheSignedInUser) {
    const auto store = std::make_shared<test::FakeCloudBackupStateStore>();
    const auto session = std::make_shared<WorkPageSession>();
    services().registerSingleton<CloudBackupStateStore>(store);
    services().registerSingleton<UserSessionController>(session);
    const PlumetWork work = create(QStringLiteral("备份"));
    LibraryWorkPage *page = open(work.id);
    ASSERT_TRUE(page);
    // Signed out: no badge, nothing read.
    EXPECT_FALSE(page->cloudBadge());
    EXPECT_EQ(store->reads, 0);
    session->signIn(QStringLiteral("u7"));
    ASSERT_TRUE(page->cloudBadge());
    EXPECT_EQ(page->cloudBadge()->objectName(), QStringLiteral("work-cloud-status-") + work.id + QStringLiteral("-u7"));

    const QDateTime success(QDate(2026, 5, 4), QTime(21, 7), Qt::UTC);
    struct Case {
        const char *name;
        std::optional<bool> enabled; // none: no state stored
        bool paused;
        bool succeeded;
        bool failing;
        const char *label; // "" for no badge
        QString tooltip;
    };
    const Case cases[] = {
        {"no state", std::nullopt, false, false, false, "", {}},
        {"disabled", false, true, true, false, "", {}},
        {"paused after a success", true, true, true, false, "Paused", QStringLiteral("Backup paused")},
        {"backed up", true, false, true, false, "Backed up",
         QStringLiteral("Last backed up ") + LibraryWorkCloudBadge::successTime(success, false)},
        {"pending", true, false, false, false, "Pending", QStringLiteral("Waiting for backup")},
        {"unreadable", true, false, false, true, "", {}},
    };
    for (const Case &c : cases) {
        store->states.clear();
        store->failReads = c.failing;
        if (c.enabled) {
            CloudBackupWorkState state = CloudBackupWorkState::initial(QStringLiteral("u7"), work.id);
            state.enabled = *c.enabled;
            if (c.paused) state.pausedReason = QStringLiteral("quota_exceeded");
            if (c.succeeded) state.lastSuccessfulAt = success;
            store->put(state);
        }
        const int before = store->reads;
        blockingWait(page->reload());
        ASSERT_TRUE(page->cloudBadge()) << c.name;
        const bool shows = QLatin1String(c.label) != QLatin1String("");
        // The badge may be rebuilt by the reload after its state arrived: wait for the one shown.
        ASSERT_TRUE(test::waitUntil([&] {
            LibraryWorkCloudBadge *shown = page->cloudBadge();
            return store->reads > before && shown && shown->status().has_value() == shows && shown->isVisibleTo(page) == shows;
        })) << c.name;
        LibraryWorkCloudBadge *badge = page->cloudBadge();
        EXPECT_EQ(badge->isVisibleTo(page), QLatin1String(c.label) != QLatin1String("")) << c.name;
        if (badge->isVisibleTo(page)) {
            EXPECT_EQ(badge->label()->text(), QLatin1String(c.label)) << c.name;
            EXPECT_EQ(badge->toolTip(), c.tooltip) << c.name;
        }
    }
    EXPECT_EQ(LibraryWorkCloudBadge::successTime(QDateTime(QDate(2026, 5, 4), QTime(21, 7), Qt::LocalTime), true),
              QStringLiteral("2026/5/4 21:07"));
    session->signOut();
    EXPECT_FALSE(page->cloudBadge());
}

TEST_F(LibraryWorkPageTest, TheCoverSourceRunsTheChosenFlowThenReadsTheWork) {
    const auto actions = std::make_shared<RecordingCoverActions>();
    services().registerSingleton<LibraryWorkCoverActions>(actions);
    const PlumetWork work = create(QStringLiteral("封面"));
    LibraryWorkPage *page = open(work.id);
    ASSERT_TRUE(page && page->coverButton()->isEnabled());
    int refreshes = 0;
    QObject::connect(page, &LibraryWorkPage::refreshed, page, [&refreshes] { ++refreshes; });
    struct Case {
        const char *entry; // none: the sheet is dismissed
        QString call;
        bool fails;
    };
    const Case cases[] = {
        {"cover-source-upload", QStringLiteral("upload ") + work.id, false},
        {"cover-source-ai", QStringLiteral("ai ") + work.id, false},
        {"cover-source-ai", QStringLiteral("ai ") + work.id, true},
        {nullptr, QString(), false},
    };
    for (const Case &c : cases) {
        actions->calls.clear();
        actions->fail = c.fails;
        // The last round's reads settle first (the read section reads its entry after the work).
        QTest::qWait(50);
        const int before = refreshes;
        QTest::mouseClick(page->coverButton(), Qt::LeftButton);
        ASSERT_TRUE(inSheet(QStringLiteral("cover-source-manual")));
        EXPECT_EQ(sheet()->findChild<QPushButton *>(QStringLiteral("cover-source-ai"))->accessibleName(), QStringLiteral("AI cover"));
        if (c.entry) {
            sheet()->findChild<QPushButton *>(QLatin1String(c.entry))->click();
        } else {
            sheet()->reject();
        }
        if (c.entry) {
            EXPECT_TRUE(test::waitUntil([&] { return refreshes > before; })) << c.entry;
            EXPECT_EQ(actions->calls, QStringList{c.call}) << c.entry;
        } else {
            QTest::qWait(30);
            EXPECT_EQ(refreshes, before);
            EXPECT_TRUE(actions->calls.isEmpty());
        }
        if (c.fails) {
            EXPECT_TRUE(snackText().contains(QStringLiteral("no images"))) << snackText().toStdString();
        }
    }

    // The designer opens on the work; the work is read again once it is left.
    QTest::mouseClick(page->coverButton(), Qt::LeftButton);
    inSheet(QStringLiteral("cover-source-manual"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return router().currentState().name == QStringLiteral("cover-home"); }));
    EXPECT_EQ(router().currentState().pathParameters.value(QStringLiteral("workId")), work.id);
    const int before = refreshes;
    router().pop();
    EXPECT_TRUE(test::waitUntil([&] { return refreshes > before; }));
}

// What an author reads on the work page, in reading order: every visible text of its labels,
// painted texts, buttons and chapter tiles, with the names a screen reader reads.
QStringList workPageTexts(QWidget *page) {
    QStringList texts;
    for (QWidget *w : page->findChildren<QWidget *>()) {
        if (!w->isVisible()) continue;
        if (auto *label = qobject_cast<QLabel *>(w)) {
            if (!label->text().isEmpty()) texts << label->text();
        } else if (auto *text = qobject_cast<SharedText *>(w)) {
            // The summary is the work's own text (or its outline's), read when it is first shown.
            if (w->parentWidget() && w->parentWidget()->objectName() == QLatin1String("libraryWorkSummary")) continue;
            if (!text->text().isEmpty()) texts << text->text();
        } else if (auto *tile = qobject_cast<LibraryWorkChapterTile *>(w)) {
            texts << tile->titleText() << tile->timeText() << tile->wordsText();
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            if (!button->text().isEmpty()) texts << button->text();
        }
        if (qobject_cast<QAbstractButton *>(w) && !w->accessibleName().isEmpty()) texts << w->accessibleName();
    }
    texts.sort();
    return texts;
}

// The texts once what the page loads by itself (summaries, counts) has come in.
QStringList settledWorkPageTexts(QWidget *page) {
    QStringList last = workPageTexts(page);
    for (int i = 0; i < 40; ++i) {
        test::waitUntil([] { return false; }, 120);
        const QStringList now = workPageTexts(page);
        if (now == last) return now;
        last = now;
    }
    return last;
}

// A language or a theme chosen while the work page shows applies to every segment at once:
// the page reads as one opened afresh in that language, and its section headings stay legible
// in night. The hero's "Updated …" follows the language and moves on with the clock.
TEST_F(LibraryWorkPageTest, EverySegmentFollowsALanguageAndAThemeChosenWhileItShows) {
    // Two works alike: one open while the switch happens, one opened afresh after it.
    QList<PlumetWork> made;
    for (int i = 0; i < 2; ++i) {
        made << create(QStringLiteral("Salt"));
        addChapters(made.last().id, 3);
        blockingWait(works().sharedStoryRepository()->createEmptyRhythmGraph(made.last().id));
        blockingWait(works().sharedStoryRepository()->createWorldGraphSeed(made.last().id, QStringLiteral("en")));
    }
    // The pages count "Updated …" on this clock: nine minutes and a half after the last change.
    const qint64 changed = blockingWait(works().getWork(made[0].id))->updatedAt;
    const auto clock = std::make_shared<test::ManualClock>(changed + 9 * 60'000 + 30'000);
    services().registerSingleton<AppClock>(clock);
    // On the segment, with what it shows on screen (widgets built again show a turn later).
    const auto settled = [&](LibraryWorkPage *page, LibraryWorkSection section) {
        page->setSection(section);
        return test::waitUntil([&] {
            if (!page->sectionControl() || !page->sectionControl()->isVisible()) return false;
            if (section == LibraryWorkSection::read) {
                return page->chapterList() && page->chapterList()->isVisible() && page->chapterList()->chapters().has_value();
            }
            return page->designSection() && page->designSection()->isVisible() &&
                   !page->findChild<QWidget *>(QStringLiteral("work-overview-loading"));
        });
    };
    const auto headingsContrast = [](LibraryWorkPage *page) {
        double lowest = 21;
        for (QWidget *card : page->findChildren<QWidget *>(QStringLiteral("sharedPanelSectionCard"))) {
            if (!card->isVisible()) continue;
            for (QLabel *heading : card->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
                lowest = std::min(lowest, AppThemeContrast::ratio(heading->palette().color(QPalette::WindowText),
                                                                  SharedSchemeColors::current().surface));
            }
        }
        return lowest;
    };
    AppAppearanceState night = AppAppearanceState::defaults();
    night.presetId = QStringLiteral("night_voyage");
    const struct {
        const char *tab;
        LibraryWorkSection section;
    // The chapters segment as the read tab shows it: without a tab the desktop goes on to the
    // last chapter.
    } segments[] = {{"characters", LibraryWorkSection::characters}, {"plot", LibraryWorkSection::plot}, {"read", LibraryWorkSection::read}};
    const struct {
        const char *name;
        std::function<void()> apply;
        std::function<void()> undo;
    } switches[] = {
        {"Chinese", [] { blockingWait(LocalizationRuntime::current()->setLocale(QStringLiteral("zh"))); },
         [] { blockingWait(LocalizationRuntime::current()->setLocale(QStringLiteral("en"))); }},
        {"night", [&night] { ThemeService::instance()->apply(night); },
         [] { ThemeService::instance()->apply(AppAppearanceState::defaults()); }},
    };
    for (const auto &segment : segments) {
        for (const auto &change : switches) {
            SCOPED_TRACE(std::string(segment.tab) + " / " + change.name);
            const std::optional<QString> tab = QLatin1String(segment.tab);
            LibraryWorkPage *open = this->open(made[0].id, tab, true);
            ASSERT_TRUE(open && settled(open, segment.section));
            const QStringList before = settledWorkPageTexts(open);
            change.apply();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_TRUE(settled(open, segment.section));
            const QStringList switched = settledWorkPageTexts(open);
            LibraryWorkPage *fresh = this->open(made[1].id, tab, true);
            ASSERT_TRUE(fresh && settled(fresh, segment.section));
            EXPECT_EQ(switched, settledWorkPageTexts(fresh));
            if (QLatin1String(change.name) == QLatin1String("Chinese")) {
                EXPECT_NE(switched, before);
                // The English texts stay behind on none of them.
                EXPECT_TRUE(switched.filter(QStringLiteral("ago")).isEmpty()) << switched.join(QStringLiteral(" | ")).toStdString();
            }
            EXPECT_GE(headingsContrast(open), 4.5);
            // Back to the first page, as it was left.
            this->open(made[0].id, tab, true);
            change.undo();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // "Updated 9m ago" moves on with the time.
    LibraryWorkPage *page = open(made[0].id, QStringLiteral("read"), true);
    ASSERT_TRUE(page && settled(page, LibraryWorkSection::read));
    // Each tile's menu button says whose menu it opens.
    QStringList actions;
    for (LibraryWorkChapterTile *tile : page->chapterList()->findChildren<LibraryWorkChapterTile *>()) {
        if (tile->isVisible() && tile->actionsButton()) actions << tile->actionsButton()->accessibleName();
    }
    actions.sort();
    EXPECT_EQ(actions, (QStringList{QStringLiteral("More: c1"), QStringLiteral("More: c2"), QStringLiteral("More: c3")}));
    auto *updated = page->findChild<QLabel *>(QStringLiteral("library-work-updated"));
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->text(), QStringLiteral("Updated 9m ago"));
    clock->advance(40 * 60'000);
    EXPECT_EQ(updated->text(), QStringLiteral("Updated 49m ago"));
    EXPECT_TRUE(page->chapterList()->findChild<LibraryWorkChapterTile *>()->timeText().startsWith(QStringLiteral("49m")));
}

// The designer's Save cover and an AI cover store through the repository wherever they were
// opened (the rail of the work's tab): the hero follows each store and removal at once.
TEST_F(LibraryWorkPageTest, ACoverStoredElsewhereShowsOnTheHeroAtOnce) {
    const PlumetWork work = create(QStringLiteral("Salt"));
    LibraryWorkPage *page = open(work.id);
    ASSERT_TRUE(page && page->hero());
    const auto heroCover = [&]() -> LibraryWorkCover * { return page->hero() ? page->hero()->cover()->cover() : nullptr; };
    // The automatic cover lands first.
    ASSERT_TRUE(test::waitUntil([&] { return heroCover() && heroCover()->shown() == LibraryWorkCover::Shown::thumbnail; }));
    const auto store = [&](const QColor &colour) {
        const QByteArray png = test::pngBytes(QSize(30, 40), colour);
        WorkCoverSave save;
        save.workId = work.id;
        save.coverId = work.id + QStringLiteral("_") + colour.name().mid(1);
        save.designJson = QStringLiteral("{}");
        save.imagePng = png;
        save.thumbnailPng = png;
        blockingWait(works().saveWorkCover(save));
    };
    const auto shows = [&](const QColor &colour) {
        return test::waitUntil([&] {
            LibraryWorkCover *cover = heroCover();
            return cover && cover->shown() == LibraryWorkCover::Shown::thumbnail && cover->picture()->image().pixelColor(0, 0) == colour;
        });
    };
    store(Qt::red);
    EXPECT_TRUE(shows(Qt::red));
    store(Qt::blue);
    EXPECT_TRUE(shows(Qt::blue));
    blockingWait(works().deleteWorkCover(work.id));
    EXPECT_TRUE(test::waitUntil([&] { return heroCover() && heroCover()->shown() == LibraryWorkCover::Shown::fallback; }));
}

// Without actions of its own the page runs the cover designer's coordinator: an upload becomes
// the work's flat cover, and the AI flow checks its service and the story first.
TEST_F(LibraryWorkPageTest, TheCoverSourcesRunTheCoverCoordinator) {
    PlumetWorkDraft draft;
    draft.title = QStringLiteral("封面");
    draft.summary = QStringLiteral("short");
    const PlumetWork work = blockingWait(works().createWork(draft));
    LibraryWorkPage *page = open(work.id);
    ASSERT_TRUE(page && page->coverButton()->isEnabled());
    const auto choose = [&](const char *entry) {
        clearSnack();
        QTest::mouseClick(page->coverButton(), Qt::LeftButton);
        QPushButton *button = inSheet(QLatin1String(entry));
        ASSERT_TRUE(button);
        button->click();
    };
    const QString uploaded = root.file(QStringLiteral("cover.png"));
    test::writeFile(uploaded, test::solidPng(Qt::blue, 300, 200));
    picker->nextImage = PickedFile{QStringLiteral("cover.png"), uploaded, std::nullopt};
    choose("cover-source-upload");
    ASSERT_TRUE(test::waitUntil([&] { return snackText() == QStringLiteral("Cover updated"); }, 5000)) << snackText().toStdString();
    const Json metadata = blockingWait(works().readWorkCoverMetadata(work.id));
    EXPECT_EQ(metadata.value("coverSource", std::string()), "upload");
    EXPECT_EQ(metadata.value("source", std::string()), "upload");
    EXPECT_FALSE(metadata.value("updatedAt", std::string()).empty());
    EXPECT_EQ(blockingWait(works().readWorkCoverDesignJson(work.id)), std::optional<QString>(QStringLiteral("{}")));
    const std::optional<QByteArray> image = blockingWait(works().readWorkCoverImageBytes(work.id));
    const std::optional<QByteArray> thumbnail = blockingWait(works().readWorkCoverThumbnailBytes(work.id));
    ASSERT_TRUE(image && thumbnail);
    EXPECT_EQ(QImage::fromData(*image).size(), QSize(512, 768));
    EXPECT_EQ(QImage::fromData(*thumbnail).size(), QSize(256, 384));

    // A file that is no picture leaves the cover as it was.
    test::writeFile(uploaded, QByteArray("not a picture"));
    choose("cover-source-upload");
    ASSERT_TRUE(test::waitUntil([&] { return snackText() == QStringLiteral("Couldn't import the image"); }, 5000))
        << snackText().toStdString();
    EXPECT_EQ(blockingWait(works().readWorkCoverImageBytes(work.id)), image);

    // The AI: no service, then too little story, then the options.
    choose("cover-source-ai");
    EXPECT_TRUE(test::waitUntil([&] { return snackText() == appText(QStringLiteral("aiErrorBackendNotConfigured")); }))
        << snackText().toStdString();
    AiPromptConfigStore::installBackendUrlResolver([] { return QStringLiteral("http://127.0.0.1:9"); });
    choose("cover-source-ai");
    EXPECT_TRUE(test::waitUntil([&] { return snackText().contains(QStringLiteral("at least 50 characters")); }))
        << snackText().toStdString();
    blockingWait(db().execute(QStringLiteral("UPDATE story_works SET summary = ? WHERE id = ?"),
                              {SqlValue(QString(60, QChar(u'夜'))), SqlValue(work.id)},
                              {TableUpdate::any(QStringLiteral("story_works"))}));
    choose("cover-source-ai");
    // The AI cover options, in the app's sheet: closing is refused only while something runs.
    EXPECT_TRUE(inSheet<CoverAiOptionsSheet>(QStringLiteral("cover-ai-options")));
    AiPromptConfigStore::installBackendUrlResolver({});
    sheet()->reject();
}

TEST_F(LibraryWorkPageTest, AnImportRefusedAtItsThirdChapterAddsNothing) {
    const PlumetWork work = create(QStringLiteral("长篇"));
    blockingWait(works().addChapter(QStringLiteral("旧"), work.id));
    LibraryWorkPage *page = open(work.id);
    ASSERT_TRUE(listed(page));
    // The database refuses the third chapter of the draft.
    const TableUpdates noUpdates;
    blockingWait(db().execute(QStringLiteral("CREATE TRIGGER refuse_third BEFORE INSERT ON story_chapters "
                                             "WHEN NEW.title = '第三章' BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                              {}, noUpdates));
    const auto bodyFiles = [&] {
        QStringList files;
        QDirIterator it(root.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains(QStringLiteral("/works/") + work.id + QStringLiteral("/chapters/"))) files << path;
        }
        files.sort();
        return files;
    };
    const QStringList filesBefore = bodyFiles();
    ASSERT_FALSE(filesBefore.isEmpty()) << "the first chapter's body is a file of the work";
    pick(QStringLiteral("draft.txt"), QStringLiteral("第一章 起\n甲\n第二章 承\n乙\n第三章 转\n丙\n第四章 合\n丁\n").toUtf8());
    blockingWait(page->importDraft());
    EXPECT_EQ(snackText(), QStringLiteral("Couldn't import the draft"));
    EXPECT_EQ(chapterTitles(work.id), QStringList{QStringLiteral("旧")});
    EXPECT_EQ(bodyFiles(), filesBefore);
}

TEST_F(LibraryWorkPageTest, TheAiWorkbenchOpensOnTheHistoryWithTheInboxBesideIt) {
    const PlumetWork work = create(QStringLiteral("w"));
    LibraryWorkPage *page = open(work.id, QStringLiteral("plot"), true);
    ASSERT_TRUE(page);
    auto *button = page->aiToolbar()->findChild<QPushButton *>(QStringLiteral("library-work-ai-workbench"));
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    auto *history = inSheet<QPushButton>(QStringLiteral("library-ai-workbench-tab-history"));
    ASSERT_TRUE(history);
    EXPECT_EQ(sheet()->surface()->objectName(), QStringLiteral("library-ai-workbench-sheet"));
    EXPECT_EQ(history->text(), QStringLiteral("Analysis history"));
    EXPECT_TRUE(history->isChecked());
    auto *historyPage = sheet()->findChild<AnalysisHistoryPage *>();
    ASSERT_TRUE(historyPage);
    EXPECT_TRUE(test::waitUntil([&] { return historyPage->bodyState() == AnalysisHistoryPage::BodyState::empty; }));
    auto *inbox = inSheet<QPushButton>(QStringLiteral("library-ai-workbench-tab-inbox"));
    EXPECT_EQ(inbox->text(), QStringLiteral("Pending review"));
    EXPECT_FALSE(sheet()->findChild<AiInboxPage *>());
    QTest::mouseClick(inbox, Qt::LeftButton);
    auto *inboxPage = sheet()->findChild<AiInboxPage *>();
    ASSERT_TRUE(inboxPage);
    EXPECT_TRUE(inboxPage->isVisible());
    EXPECT_TRUE(test::waitUntil([&] { return inboxPage->bodyState() == AiInboxPage::BodyState::empty; }));
    EXPECT_TRUE(inSheet<QPushButton>(QStringLiteral("library-ai-workbench-tab-events")));
    EXPECT_TRUE(inSheet<QPushButton>(QStringLiteral("library-ai-workbench-tab-health")));
    sheet()->reject();
    ASSERT_TRUE(test::waitUntil([&] { return !sheet(); }));

    // The pushed forms, as the design-graph page's menu opens them, end when left.
    const auto repository = services().get<StoryWorkspaceRepository>();
    for (int form = 0; form < 2; ++form) {
        SCOPED_TRACE(form);
        auto done = test::startDetached(form == 0 ? showAiInboxPage(page, repository, work.id)
                                                  : showAnalysisHistoryPage(page, repository, work.id));
        auto *back = inSheet<QToolButton>(QStringLiteral("sharedAppBarBackButton"));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->accessibleName(), QStringLiteral("Back"));
        if (form == 0) {
            EXPECT_EQ(sheet()->findChild<AiInboxPage *>()->title(), QStringLiteral("AI Inbox"));
        } else {
            EXPECT_EQ(sheet()->findChild<AnalysisHistoryPage *>()->title(), QStringLiteral("Analysis history"));
        }
        QTest::mouseClick(back, Qt::LeftButton);
        EXPECT_TRUE(test::waitUntil([&] { return *done; }));
    }
}

TEST_F(LibraryWorkPageTest, TileTextsTakeTheNewThemesColours) {
    const PlumetWork work = create(QStringLiteral("夜"));
    addChapters(work.id, 2);
    LibraryWorkPage *page = open(work.id);
    ASSERT_TRUE(listed(page));
    const QString tileId = QStringLiteral("chapter-tile-") + page->chapterList()->visibleChapterIds().first();
    auto *tile = page->findChild<LibraryWorkChapterTile *>(tileId);
    ASSERT_TRUE(tile);
    // Pixels of exactly that colour: the cores of the title's and the time's strokes.
    const auto painted = [tile](const QColor &colour) {
        const QImage image = tile->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == colour.rgba() ? 1 : 0;
        }
        return count;
    };
    const SharedSchemeColors light = SharedSchemeColors::current();
    EXPECT_GT(painted(light.onSurface), 0);
    AppAppearanceState night = AppAppearanceState::defaults();
    night.presetId = QStringLiteral("night_voyage");
    ThemeService::instance()->apply(night);
    // Still the same tiles: the list was not rebuilt.
    EXPECT_EQ(page->findChild<LibraryWorkChapterTile *>(tileId), tile);
    const SharedSchemeColors colors = SharedSchemeColors::current();
    ASSERT_TRUE(colors.dark);
    EXPECT_GT(painted(colors.onSurface), 0);
    EXPECT_GT(painted(colors.onSurfaceVariant), 0);
    EXPECT_EQ(painted(light.onSurface), 0);
    ThemeService::instance()->apply(AppAppearanceState::defaults());
    EXPECT_GT(painted(light.onSurface), 0);
}

TEST_F(LibraryWorkPageTest, ATileOpensTheChapterItShowsFromTheKeyboard) {
    const PlumetWork work = create(QStringLiteral("键盘"));
    addChapters(work.id, 3);
    const QList<PlumetChapter> all = blockingWait(works().listChapters(work.id));
    QStringList opened;
    LibraryWorkChapterListConfig config;
    config.onOpenChapter = [&opened](const QString &chapterId) { opened << chapterId; };
    LibraryWorkChapterList list(services().get<StoryWorkspaceRepository>(), work.id, config);
    list.show();
    ASSERT_TRUE(test::waitUntil([&] { return list.chapters().has_value(); }));
    list.toggleSort();
    auto *top = list.findChild<LibraryWorkChapterTile *>(QStringLiteral("chapter-tile-") + all[2].id);
    auto *next = list.findChild<LibraryWorkChapterTile *>(QStringLiteral("chapter-tile-") + all[1].id);
    ASSERT_TRUE(top && next);
    EXPECT_TRUE(top->focusPolicy() & Qt::TabFocus);
    QTest::keyClick(top, Qt::Key_Return);
    QTest::keyClick(next, Qt::Key_Space);
    QTest::mouseClick(top, Qt::LeftButton, {}, QPoint(40, top->height() / 2));
    EXPECT_EQ(opened, (QStringList{all[2].id, all[1].id, all[2].id}));
}

TEST_F(LibraryWorkPageTest, TileMenusActOnTheChapterTheTileShowsNow) {
    const PlumetWork work = create(QStringLiteral("菜单"));
    addChapters(work.id, 3);
    const QList<PlumetChapter> all = blockingWait(works().listChapters(work.id));
    LibraryWorkPage *page = open(work.id);
    ASSERT_TRUE(listed(page));
    LibraryWorkChapterList *list = page->chapterList();
    const auto tileOf = [list](const PlumetChapter &chapter) {
        return list->findChild<LibraryWorkChapterTile *>(QStringLiteral("chapter-tile-") + chapter.id);
    };
    // The actions of a chapter's tile, chosen from its menu.
    const auto choose = [&](const PlumetChapter &chapter, const QString &action) {
        auto *button = list->findChild<QToolButton *>(QStringLiteral("chapter-actions-") + chapter.id);
        if (!button) return false;
        button->click();
        auto *menu = button->findChild<QMenu *>(QStringLiteral("chapter-actions-menu"));
        if (!menu) return false;
        for (QAction *item : menu->actions()) {
            if (item->objectName() == action) item->trigger();
        }
        menu->close();
        return true;
    };
    ASSERT_EQ(list->visibleChapterIds(), (QStringList{all[0].id, all[1].id, all[2].id}));
    // The order flips: the tiles take the other chapters.
    list->sortButton()->click();
    ASSERT_EQ(list->visibleChapterIds(), (QStringList{all[2].id, all[1].id, all[0].id}));
    ASSERT_TRUE(tileOf(all[2]));
    EXPECT_EQ(tileOf(all[2])->accessibleName(), QStringLiteral("c3"));

    ASSERT_TRUE(choose(all[2], QStringLiteral("delete")));
    auto *body = inSheet<QLabel>(QStringLiteral("library-confirm-body"));
    ASSERT_TRUE(body);
    EXPECT_TRUE(body->text().contains(QStringLiteral("c3"))) << body->text().toStdString();
    inSheet(QStringLiteral("library-confirm-delete"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return list->visibleChapterIds() == QStringList{all[1].id, all[0].id}; }));
    EXPECT_EQ(chapterTitles(work.id), (QStringList{QStringLiteral("c1"), QStringLiteral("c2")}));
    EXPECT_FALSE(tileOf(all[2]));
    EXPECT_FALSE(list->findChild<QToolButton *>(QStringLiteral("chapter-actions-") + all[2].id));

    ASSERT_TRUE(choose(all[1], QStringLiteral("edit")));
    auto *title = inSheet<QLineEdit>(QStringLiteral("chapter-meta-title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("c2"));
    title->setText(QStringLiteral("第二"));
    inSheet<QToolButton>(QStringLiteral("chapter-meta-save"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return tileOf(all[1]) && tileOf(all[1])->titleText() == QStringLiteral("第二"); }));
    EXPECT_EQ(tileOf(all[1])->accessibleName(), QStringLiteral("第二"));
    EXPECT_EQ(tileOf(all[0])->titleText(), QStringLiteral("c1"));
}

// Pictures of the work page (saved when INKVALE_SCREENSHOT_DIR is set): a 450-chapter novel, an
// article, a sample work, an empty work and a published revision, in the light preset and
// "night_voyage".
class LibraryWorkPagePicturesTest : public LibraryWorkPageTest {
protected:
    // The desktop keeps three work tabs at a time: the pictures come in two sets of works.
    void takePictures(const QString &language, bool secondSet = false) {
        // Signed in, with the novel backed up: its title carries the badge.
        const auto store = std::make_shared<test::FakeCloudBackupStateStore>();
        const auto session = std::make_shared<WorkPageSession>();
        session->signIn(QStringLiteral("u1"));
        services().registerSingleton<CloudBackupStateStore>(store);
        services().registerSingleton<UserSessionController>(session);
        QList<std::pair<PlumetWork, std::optional<QString>>> shots;
        if (!secondSet) {
            const PlumetWork novel = create(QStringLiteral("雪夜来信"));
            addChapters(novel.id, 450);
            CloudBackupWorkState state = CloudBackupWorkState::initial(QStringLiteral("u1"), novel.id);
            state.enabled = true;
            state.lastSuccessfulAt = QDateTime(QDate(2026, 12, 1), QTime(8, 30), Qt::UTC);
            store->put(state);
            const PlumetWork article = create(QStringLiteral("Paper Boats"), PlumetGenre::article);
            const PlumetChapter body = blockingWait(works().listChapters(article.id)).first();
            blockingWait(works().saveChapterMarkdownDocument(body.id, QStringLiteral("A quiet story about leaving home.")));
            const PlumetWork published = create(QStringLiteral("山海旧事"));
            addChapters(published.id, 2);
            blockingWait(works().storyRepository().createPublishedRevision(published.id));
            shots = {{novel, std::nullopt}, {article, std::nullopt}, {published, QStringLiteral("read")}};
        } else {
            const PlumetWork sample = create(QStringLiteral("范文：长河落日"), PlumetGenre::longNovel, QStringLiteral("model_essay"));
            addChapters(sample.id, 3);
            const PlumetWork empty = create(QStringLiteral("The Lighthouse Keeper"));
            CloudBackupWorkState state = CloudBackupWorkState::initial(QStringLiteral("u1"), empty.id);
            state.enabled = true;
            state.pausedReason = QStringLiteral("quota_exceeded");
            store->put(state);
            shots = {{sample, std::nullopt}, {empty, std::nullopt}};
        }
        for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
            AppAppearanceState appearance = AppAppearanceState::defaults();
            appearance.presetId = preset;
            ThemeService::instance()->apply(appearance);
            int index = secondSet ? 3 : 0;
            for (const auto &[work, tab] : shots) {
                LibraryWorkPage *page = open(work.id, tab, true);
                ASSERT_TRUE(page);
                ASSERT_TRUE(test::waitUntil([&] {
                    return page->currentSection() != LibraryWorkSection::write || (page->chapterList() && page->chapterList()->chapters());
                }));
                if (tab == QStringLiteral("read")) {
                    ASSERT_TRUE(test::waitUntil([&] { return page->publishedEntry() != nullptr; }));
                }
                QTest::qWait(30);
                const QString name = QStringLiteral("library-work-%1-%2-%3").arg(language, preset).arg(index++);
                EXPECT_FALSE(test::screenshot(window, name).isNull());
                if (tab == QStringLiteral("read")) {
                    // The revision's export dialog, as its button opens it over the page.
                    const auto revision = blockingWait(works().storyRepository().getCurrentPublishedRevisionForWork(work.id));
                    ASSERT_TRUE(revision);
                    auto exporting = page->exportPublishedRevision(revision->id);
                    ASSERT_TRUE(inSheet<LibraryLongTextView>(QStringLiteral("published-export-text")));
                    QTest::qWait(30);
                    EXPECT_FALSE(test::screenshot(window, name + QStringLiteral("-export")).isNull());
                    sheet()->findChild<QPushButton *>(QStringLiteral("published-export-done"))->click();
                    blockingWait(std::move(exporting));
                }
            }
        }
        ThemeService::instance()->apply(AppAppearanceState::defaults());
    }
};

TEST_F(LibraryWorkPagePicturesTest, InEnglish) { takePictures(QStringLiteral("en")); }
TEST_F(LibraryWorkPagePicturesTest, SampleAndEmptyInEnglish) { takePictures(QStringLiteral("en"), true); }

class LibraryWorkPageChinesePicturesTest : public LibraryWorkPagePicturesTest {
protected:
    test::LocaleScope chinese{QStringLiteral("zh")};
};

TEST_F(LibraryWorkPageChinesePicturesTest, InChinese) { takePictures(QStringLiteral("zh")); }
TEST_F(LibraryWorkPageChinesePicturesTest, SampleAndEmptyInChinese) { takePictures(QStringLiteral("zh"), true); }

} // namespace
