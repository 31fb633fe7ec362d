/*
 * Sets up what the submission page tests run on: a story database in a temporary folder, the
 * repositories over it, demo submissions in the fake back end, and a module that gives the pages
 * somewhere to lead. SetUp hands that module over before a page is opened, because openPage is
 * what boots the navigator. A test typically writes its work with addWork, signs in, calls
 * openPage and then finds widgets by object name through control. TearDown drops the repositories
 * before it closes the database they share.
 */
#pragma once

#include "data/database/app_database.h"
#include "data/database/app_schema_migrator.h"
#include "data/database/database_worker.h"
#include "features/cover/data/cover_storage.h"
#include "features/story/data/chapter_document_store_factory.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/submission/domain/submission_records.h"

#include "community_detail_fixture.h"
#include "test_support.h"

#include <QAbstractButton>

namespace inkvale::test {

// The pages a submission screen leads to, each a label of its address.
class SubmissionLandingModule final : public AppModule {
public:
    AppManifest manifest() const override {
        return {QStringLiteral("submission-landing"), QStringLiteral("Landing"), QStringLiteral("/reader"), {}};
    }
    int shellBranch() const override { return 2; }
    // The label shows state.uri, so a test can read from its text which work and chapter the
    // navigation reached.
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &) override {
        return {{QStringLiteral("reader-chapter"), QStringLiteral("/reader/:workId/:chapterId"),
                 [](QWidget *, AppServiceRegistry &, const AppRouterState &state) -> QWidget * {
                     return new AppRoutePage(state, new QLabel(state.uri));
                 }}};
    }
};

// The submission pages in the utility navigator over the real community module, a real story
// database and the fake back end with the demo academies and submissions. The writer u-1001
// owns 青灯书院 (沈砚's four submissions) and has three of their own at 松风书院.
class SubmissionPagesFixture : public CommunityDetailFixture {
protected:
    void SetUp() override {
        CommunityDetailFixture::SetUp();
        backEnd.submissions().seedDemo(backEnd.accounts(), backEnd.community(), QDateTime::currentMSecsSinceEpoch());
        // The file lies under root, a member of the fixture, and gtest builds a new fixture for
        // each test, so no rows carry over from one test to the next.
        database = std::make_shared<AppDatabase>(
            std::make_unique<DatabaseWorker>(root.file(QStringLiteral("app_loom.sqlite")), &AppSchemaMigrator::ensureSchema));
        blockingWait(database->ensureOpen());
        stories = std::make_shared<StoryRepository>(database, createPlatformChapterDocumentStore());
        workspace = std::make_shared<StoryWorkspaceRepository>(database, stories, createPlatformCoverStorage());
        laterModules << std::make_shared<SubmissionLandingModule>();
    }
    void TearDown() override {
        CommunityDetailFixture::TearDown();
        workspace.reset();
        stories.reset();
        blockingWait(database->close());
    }
    // A local work with one chapter per body.
    PlumetWork addWork(const QString &title, const QStringList &bodies) {
        PlumetWorkDraft draft;
        draft.title = title;
        const PlumetWork work = blockingWait(workspace->createWork(draft));
        int index = 0;
        for (const QString &body : bodies) {
            // The index grows before it is used, so two bodies give 第1章 and 第2章. The chapter comes
            // first because its document is saved under chapter.id.
            const PlumetChapter chapter =
                blockingWait(workspace->addChapter(QStringLiteral("第%1章").arg(++index), work.id));
            blockingWait(workspace->saveChapterMarkdownDocument(chapter.id, body, body, body.size(), work.id));
        }
        // Read again once the chapters are in; the copy from createWork was taken before them.
        return *blockingWait(workspace->getWork(work.id));
    }
    qint64 revisionsOf(const QString &workId) {
        const SqlRows rows = blockingWait(database->select(
            QStringLiteral("SELECT COUNT(*) AS n FROM story_published_revisions WHERE work_id = ?"), {SqlValue(workId)}));
        return rows.isEmpty() ? 0 : rows.at(0, 0).integer();
    }
    template <typename T>
    T *openPage(const QString &location) {
        boot(QSize(720, 900));
        navigator->router()->push(location);
        T *page = nullptr;
        // The predicate stores what it finds in page. After a timeout the expectation fails with
        // the address and null is returned, so callers assert the pointer before using it.
        EXPECT_TRUE(waitUntil([&] { return (page = pageOf<T>()) != nullptr; })) << location.toStdString();
        return page;
    }
    template <typename T = QAbstractButton>
    T *control(const QString &name) const {
        return navigator->findChild<T *>(name);
    }
    bool snackShown(const QString &text) const {
        return waitUntil([&] { return snacks().contains(text); });
    }

    // Declared before the database and therefore destroyed after it.
    TempDataRoot root;
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<StoryRepository> stories;
};

} // namespace inkvale::test
