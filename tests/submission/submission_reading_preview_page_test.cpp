/*
 * Checks the page on which a reviewer reads a submitted manuscript, from the chapters in the
 * item's snapshot or, without them, from the downloaded package. SetUp copies the demo submissions
 * into a map, and a host module turns an id in the route into the matching item, so a test can
 * alter or add an item and then open it. The tests follow the page through loading, shown and
 * failed, count the downloads, and look at titles and bodies by their zero-based widget names.
 * Links the page opens end in a recording launcher instead of a browser.
 */
#include "community_detail_fixture.h"

#include "app/app_theme_tokens.h"
#include "app/shell/app_url_launcher.h"
#include "app/theme_service.h"
#include "features/reader/presentation/reader_document_view.h"
#include "features/submission/data/submission_repository.h"
#include "features/submission/presentation/submission_reading_preview_page.h"
#include "shared/data/gzip.h"
#include "test_support.h"

#include <QBuffer>
#include <QMenu>
#include <QImage>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace inkvale::test {
namespace {

// Stands in for the system browser. External launches are recorded and reported as successful, so
// a test can compare the full list of opened addresses; the in-app view reports failure and
// records nothing.
class RecordingLauncher final : public AppUrlLauncher {
public:
    QCoro::Task<bool> launchExternal(QString url) override {
        opened << url;
        co_return true;
    }
    QCoro::Task<bool> launchInAppBrowserView(QString) override { co_return false; }
    QStringList opened;
};

// Hosts the preview in the navigator the way the review queue pushes it: the item and the
// registered repository.
class PreviewHostModule final : public AppModule {
public:
    // The map is borrowed, not copied: it must outlive the routes, and changes a test makes to it
    // later are seen by the next page that opens.
    PreviewHostModule(QHash<QString, SubmissionItem> *items, std::shared_ptr<AppUrlLauncher> launcher)
        : _items(items), _launcher(std::move(launcher)) {}
    AppManifest manifest() const override {
        return {QStringLiteral("submission-preview-host"), QStringLiteral("Preview"), QStringLiteral("/submission-preview"), {}};
    }
    int shellBranch() const override { return 1; }
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &) override {
        // Copied into locals so that the route builder holds the map pointer and the launcher
        // themselves and does not depend on this module staying alive.
        QHash<QString, SubmissionItem> *items = _items;
        std::shared_ptr<AppUrlLauncher> launcher = _launcher;
        return {{QStringLiteral("submission-preview"), QStringLiteral("/submission-preview/:id"),
                 [items, launcher](QWidget *, AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
                     // Looked up when the route is built, not when it is registered. An unknown id
                     // gives a default item, because QHash::value returns one for a missing key.
                     const SubmissionItem item = items->value(state.pathParameters.value(QStringLiteral("id")));
                     return new AppRoutePage(
                         state, new SubmissionReadingPreviewPage(item, registry.get<SubmissionRepository>(), launcher));
                 }}};
    }

private:
    QHash<QString, SubmissionItem> *_items;
    std::shared_ptr<AppUrlLauncher> _launcher;
};

// The preview in the utility navigator over the real community module, repository and client,
// against the fake back end's demo submissions; the writer reviews 青灯书院.
class SubmissionReadingPreviewPageTest : public CommunityDetailFixture {
protected:
    void SetUp() override {
        CommunityDetailFixture::SetUp();
        backEnd.submissions().seedDemo(backEnd.accounts(), backEnd.community(), QDateTime::currentMSecsSinceEpoch());
        // The items go through the same fromJson that reads server answers, so the page gets what
        // the review queue would hand it.
        for (const Json &item : backEnd.submissions().items) {
            const SubmissionItem read = SubmissionItem::fromJson(item);
            items.insert(read.id, read);
        }
        // Added before boot, which preview calls, so the route exists when the address is pushed.
        laterModules << std::make_shared<PreviewHostModule>(&items, launcher);
        signIn();
    }
    // Returns as soon as the page exists, possibly while it is still loading. That lets a test
    // look at the first state; tests that need the outcome use shown or wait for themselves.
    SubmissionReadingPreviewPage &preview(const QString &id) {
        boot();
        navigator->router()->push(QStringLiteral("/submission-preview/") + id);
        EXPECT_TRUE(waitUntil([&] { return pageOf<SubmissionReadingPreviewPage>() != nullptr; }));
        return *pageOf<SubmissionReadingPreviewPage>();
    }
    // Waits until loading is over, whether it ended in shown or in failed, so the caller still has
    // to check which one it was.
    SubmissionReadingPreviewPage &shown(const QString &id) {
        SubmissionReadingPreviewPage &page = preview(id);
        EXPECT_TRUE(waitUntil([&] { return page.state() != SubmissionReadingPreviewPage::State::loading; }));
        return page;
    }
    // Counts package requests for this one id, which is how a test tells a snapshot read from a
    // download and one download from two.
    qsizetype downloadsOf(const QString &id) const {
        return backEnd.requests(QStringLiteral("GET"), QStringLiteral("/social/submission/%1/package").arg(id)).size();
    }
    static QString textOf(SubmissionReadingPreviewPage &page, const QString &name) {
        if (auto *label = page.findChild<QLabel *>(name)) return label->text();
        if (auto *view = page.findChild<ReaderDocumentView *>(name)) return view->toPlainText();
        return QStringLiteral("<none>");
    }
    // Builds a submission with chapters of the test's choosing from a copy of sub-qd-1. The
    // snapshot's title is only spaces, so the page has to take its title from elsewhere in the
    // copied item; the work keeps the title 海港来信.
    SubmissionItem withUnits(const QString &id, const Json &units) {
        SubmissionItem item = items.value(QStringLiteral("sub-qd-1"));
        item.id = id;
        item.snapshot = Json{{"title", "  "}, {"publishedRevision", {{"units", units}}}};
        items.insert(id, item);
        return item;
    }

    QHash<QString, SubmissionItem> items;
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
};

TEST_F(SubmissionReadingPreviewPageTest, ASnapshotWithChaptersOpensAtOnceWithoutARequest) {
    SubmissionReadingPreviewPage &page = preview(QStringLiteral("sub-qd-1"));
    // Checked without waiting: the chapters are already in the item, so the page must be in its
    // final state when it is first seen.
    EXPECT_EQ(page.state(), SubmissionReadingPreviewPage::State::shown);
    EXPECT_FALSE(page.downloads());
    EXPECT_EQ(page.title(), QStringLiteral("海港来信"));
    // Widget names count from 0 while the numbering shown to readers counts from 1, so title-0
    // belongs to the first chapter and title-2 to Chapter 3.
    EXPECT_EQ(textOf(page, QStringLiteral("submission-preview-title-0")), QStringLiteral("第1回 海港来信"));
    // The third chapter has no title of its own.
    EXPECT_EQ(textOf(page, QStringLiteral("submission-preview-title-2")), QStringLiteral("Chapter 3"));
    EXPECT_TRUE(textOf(page, QStringLiteral("submission-preview-body-0")).contains(QStringLiteral("山门外的雪落了一夜")));
    EXPECT_EQ(page.findChild<QWidget *>(QStringLiteral("submission-preview-chapters"))->accessibleName(),
              QStringLiteral("Manuscript chapters"));
    EXPECT_EQ(downloadsOf(QStringLiteral("sub-qd-1")), 0);
    EXPECT_EQ(page.findChildren<QFrame *>().size() > 0, true);
}

TEST_F(SubmissionReadingPreviewPageTest, WithoutChaptersThePackageIsDownloadedOnceAndShownUnderTheSnapshotsTitle) {
    backEnd.submissions().byId(QStringLiteral("sub-qd-2"))->at("work")["title"] = "工作标题";
    // The map was filled in SetUp, before the back end's copy was changed, so the local item needs
    // the same new title.
    items[QStringLiteral("sub-qd-2")].work.title = QStringLiteral("工作标题");
    SubmissionReadingPreviewPage &page = preview(QStringLiteral("sub-qd-2"));
    EXPECT_TRUE(page.downloads());
    // While the package is on its way the page shows the work's title; once it has arrived, the
    // title from the package, 灯塔守夜人, takes its place.
    EXPECT_EQ(page.title(), QStringLiteral("工作标题"));
    ASSERT_TRUE(waitUntil([&] { return page.state() == SubmissionReadingPreviewPage::State::shown; }));
    EXPECT_EQ(page.title(), QStringLiteral("灯塔守夜人"));
    EXPECT_EQ(textOf(page, QStringLiteral("submission-preview-title-3")), QStringLiteral("第4回 灯塔守夜人"));
    EXPECT_EQ(textOf(page, QStringLiteral("submission-preview-title-2")), QStringLiteral("Chapter 3"));
    // The count is taken after the page has reached shown, so a second request made on the way
    // there would be seen.
    EXPECT_EQ(downloadsOf(QStringLiteral("sub-qd-2")), 1);
}

TEST_F(SubmissionReadingPreviewPageTest, AFailedDownloadSaysSoInTheInterfaceLanguage) {
    // This account may not read the package of sub-qd-2, so the download is refused and the page
    // ends in failed.
    signIn("u-2003");
    SubmissionReadingPreviewPage &page = shown(QStringLiteral("sub-qd-2"));
    EXPECT_EQ(page.state(), SubmissionReadingPreviewPage::State::failed);
    // A failed download still leaves a title, because the item itself carries one.
    EXPECT_EQ(page.title(), QStringLiteral("灯塔守夜人"));
    EXPECT_EQ(textOf(page, QStringLiteral("submission-preview-failed")),
              QStringLiteral("Unable to load the submitted manuscript. Check network and review permissions."));
    {
        // Limited to this block; the checks after it expect English again.
        const LocaleScope chinese{QStringLiteral("zh")};
        EXPECT_EQ(textOf(shown(QStringLiteral("sub-qd-2")), QStringLiteral("submission-preview-failed")),
                  QStringLiteral("无法读取投稿原稿，请检查网络或书院审核权限后重试。"));
    }
    // A package with an empty chapter list, and chapters without text.
    signIn();
    // The override replaces the bytes served for this id. The package is well formed and only its
    // chapter list is empty, which gives the empty message and not the failure message.
    backEnd.submissions().downloadOverride.insert(QStringLiteral("sub-qd-3"), gzip::compress(R"({"title":"潮汐表","units":[]})"));
    EXPECT_EQ(textOf(shown(QStringLiteral("sub-qd-3")), QStringLiteral("submission-preview-empty")),
              QStringLiteral("No readable chapters in this submission"));
    // Three kinds of entry: a chapter with an empty body, a bare number, and a chapter whose
    // content is text instead of an object. The number still takes a place in the list, so the
    // second heading reads Chapter 2, and the title of the first is trimmed from " 一 " to "一".
    withUnits(QStringLiteral("blank"), Json::parse(R"([{"title": " 一 ", "content": {"body": ""}}, 3, {"content": "x"}])"));
    SubmissionReadingPreviewPage &blank = preview(QStringLiteral("blank"));
    EXPECT_EQ(blank.title(), QStringLiteral("海港来信"));
    EXPECT_EQ(textOf(blank, QStringLiteral("submission-preview-title-0")), QStringLiteral("一"));
    EXPECT_EQ(textOf(blank, QStringLiteral("submission-preview-body-0")), QStringLiteral("This chapter has no text"));
    EXPECT_EQ(textOf(blank, QStringLiteral("submission-preview-title-1")), QStringLiteral("Chapter 2"));
    const LocaleScope chinese{QStringLiteral("zh")};
    // Opened anew, because the language is set before this page is built and its headings and
    // placeholders are then expected in Chinese.
    SubmissionReadingPreviewPage &again = preview(QStringLiteral("blank"));
    EXPECT_EQ(textOf(again, QStringLiteral("submission-preview-title-1")), QStringLiteral("第2章"));
    EXPECT_EQ(textOf(again, QStringLiteral("submission-preview-body-1")), QStringLiteral("此章节暂无正文"));
}

// Another user's Markdown: HTML stays text, pictures stay boxes, nothing is read or fetched, and
// only web links open.
TEST_F(SubmissionReadingPreviewPageTest, AHostileManuscriptLoadsNothing) {
    QTemporaryDir folder;
    // The unusual size of 5 by 5 is the mark of this picture: if an image resource of that size
    // turns up in the document later, the picture was loaded.
    QImage red(5, 5, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString picture = folder.filePath(QStringLiteral("red.png"));
    ASSERT_TRUE(red.save(picture));
    const QString local = QUrl::fromLocalFile(picture).toString();
    const QString remote = backEnd.baseUrl() + QStringLiteral("/pic.png");
    QByteArray png;
    QBuffer buffer(&png);
    red.save(&buffer, "PNG");
    // The same picture a third way, inside the address itself, so neither a file nor a request
    // would be needed to show it.
    const QString inlined = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    // The file address is used twice, once in raw HTML and once as a Markdown picture. One arg
    // call with three values fills all the places in a single pass, so a percent sign inside an
    // address is not taken for a placeholder.
    const QString body = QStringLiteral("<img src=\"%1\"> <b>bold</b>\n\n![x](%1)\n\n![r](%2)\n\n![d](%3)\n\n"
                                        "[file](file:///tmp) [js](javascript:alert(1)) [web](https://example.org/a)")
                             .arg(local, remote, inlined);
    withUnits(QStringLiteral("hostile"), Json::array({{{"title", "<b>t</b>"}, {"content", {{"body", json::toStd(body)}}}}}));
    SubmissionReadingPreviewPage &page = preview(QStringLiteral("hostile"));
    auto *view = page.findChild<ReaderDocumentView *>(QStringLiteral("submission-preview-body-0"));
    ASSERT_TRUE(view);
    // Painting gives the view the occasion to ask for its pictures; without it the checks below
    // could pass merely because nothing had been drawn yet.
    navigator->grab();
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("<img src=")));
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("<b>bold</b>")));
    // The chapter title is plain text as well: its tags are shown, not applied.
    EXPECT_EQ(textOf(page, QStringLiteral("submission-preview-title-0")), QStringLiteral("<b>t</b>"));
    for (const QString &name : {local, remote, inlined}) {
        const QImage shownImage = view->document()->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
        // The view may answer with an image of its own, so the test rules out the size of the real
        // picture and does not demand an empty result.
        EXPECT_NE(shownImage.size(), QSize(5, 5)) << name.toStdString();
    }
    EXPECT_TRUE(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/pic.png")).isEmpty());
    // The signal is emitted directly, as a click would do, with the web link last. The exact list
    // below then shows that the file and script links were not recorded before it.
    for (const char *link : {"file:///tmp", "javascript:alert(1)", "https://example.org/a"}) emit view->anchorClicked(QUrl(QString::fromLatin1(link)));
    ASSERT_TRUE(waitUntil([&] { return !launcher->opened.isEmpty(); }));
    EXPECT_EQ(launcher->opened, QStringList{QStringLiteral("https://example.org/a")});
    // The scheme alone is not enough: this address has http but no host and is refused, while the
    // next one has both.
    EXPECT_FALSE(SubmissionReadingPreviewPage::opensLink(QStringLiteral("http:///path")));
    EXPECT_TRUE(SubmissionReadingPreviewPage::opensLink(QStringLiteral("http://example.org")));
}

// Warm paper and night voyage, English and Chinese: the chapter headings read against the page,
// and the untitled chapter is named in the interface language. The pictures go to
// INKVALE_SCREENSHOT_DIR when it is set.
TEST_F(SubmissionReadingPreviewPageTest, ReadsInBothThemesAndLanguages) {
    struct Look {
        const char *preset;
        const char *locale;
        const char *untitled;
    };
    const Look looks[] = {{"warm_paper", "en", "Chapter 3"}, {"warm_paper", "zh", "第3章"},
                          {"night_voyage", "en", "Chapter 3"}, {"night_voyage", "zh", "第3章"}};
    for (const Look &look : looks) {
        // Applied before the page is built, with the background switched off so that the measured
        // ground is the preset's own.
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = QString::fromLatin1(look.preset), .background = AppBackgroundSpec::noBackground()}));
        const LocaleScope language{QString::fromLatin1(look.locale)};
        SubmissionReadingPreviewPage &page = preview(QStringLiteral("sub-qd-1"));
        QLabel *heading = page.findChild<QLabel *>(QStringLiteral("submission-preview-title-2"));
        ASSERT_TRUE(heading);
        EXPECT_EQ(heading->text(), QString::fromUtf8(look.untitled)) << look.preset << look.locale;
        // Each body is as tall as its text: the next chapter's heading starts below it.
        auto *body = page.findChild<ReaderDocumentView *>(QStringLiteral("submission-preview-body-0"));
        QLabel *next = page.findChild<QLabel *>(QStringLiteral("submission-preview-title-1"));
        ASSERT_TRUE(body && next);
        // The view's height may settle only after the text is laid out, so the comparison is
        // repeated until it holds. The first part makes sure the text fits without scrolling; the
        // second compares the body's lower edge with the next heading, both in the page's
        // coordinates.
        EXPECT_TRUE(waitUntil([&] {
            return body->viewport()->height() >= int(body->document()->size().height()) &&
                   body->mapTo(&page, QPoint(0, body->height())).y() <= next->mapTo(&page, QPoint(0, 0)).y();
        })) << look.preset << look.locale;
        const QImage image = screenshot(*navigator, QStringLiteral("submission-preview-%1-%2").arg(look.preset, look.locale));
        // Mapped to the navigator because the picture was taken of it, not of the page.
        const QRect area(heading->mapTo(navigator.get(), QPoint(0, 0)), heading->size());
        const QColor ground = groundOf(image, area);
        EXPECT_GT(AppThemeContrast::ratio(inkOn(image, area, ground), ground), 3.0) << look.preset << look.locale;
        navigator->router()->pop();
    }
    // The theme service outlives this test, so the defaults are applied again for the tests after
    // it.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

} // namespace
} // namespace inkvale::test
