/*
 * Takes the picture menu through its three sources, online search, typed address and local file,
 * and checks what reaches the EditorState, the menu's results area and the picture folder. A
 * fixture supplies a loopback HTTP server in place of the search service, along with a fake picker
 * and clipboard, and hands them over through services(). The usual path is to route a reply,
 * open() the menu on its surface, start a task, block until it ends, and then read menu and
 * document. The loader's network policy and the theme are shared by the whole process, so both are
 * put back after use.
 */
#include "app/app_appearance.h"
#include "app/app_background.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_clipboard_service.h"
#include "app/theme_service.h"
#include "app/shell/app_file_picker.h"
#include "features/editor/domain/editor_keys.h"
#include "features/editor/presentation/document_aa_menu.h"
#include "features/editor/presentation/document_editor_config.h"
#include "features/editor/presentation/document_image_menu.h"
#include "features/editor/data/editor_local_cover_image.h"
#include "shared/data/network_image_loader.h"
#include "shared/data/photo_search_client.h"

#include "loopback_http_server.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Sent as the search's client_id, and looked for in the error messages, which must not contain it.
const QString imageMenuKey = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

class ImageMenuPicker final : public AppFilePicker {
public:
    // Empty stands for a pick that was cancelled. The value is not used up, so later picks return
    // the same bytes until a test changes it.
    std::optional<QByteArray> next;
    int picks = 0;
    QCoro::Task<std::optional<FilePickResult>> pickSingleFile() override { co_return std::nullopt; }
    QCoro::Task<std::optional<FilePickResult>> pickFiles(FilePickType, bool, QStringList) override {
        ++picks;
        std::optional<FilePickResult> result;
        // Only a name and the bytes are filled in. The path stays empty, so the menu has to work
        // from the bytes.
        if (next) result = FilePickResult{{PickedFile{QStringLiteral("pick.png"), QString(), *next}}};
        co_return result;
    }
    QCoro::Task<std::optional<FilePickResult>> pickFilePath(QStringList) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickDirectoryPath() override { co_return std::nullopt; }
    bool supportsDirectoryPicker() const override { return false; }
};

// Keeps copied texts in a list for the test to read. copyText finishes without waiting for
// anything.
class ImageMenuClipboard final : public AppClipboardService {
public:
    QStringList writes;
    QCoro::Task<> copyText(QString text) override {
        writes << text;
        co_return;
    }
    QCoro::Task<AppClipboardContent> readContent() override { co_return AppClipboardContent{}; }
};

QStringList imageMenuTypes(const EditorState &state) {
    QStringList types;
    for (const DocumentNode &node : state.document().root().children) types << node.type;
    return types;
}

// "Harbour " fills offsets 0 to 7 and "charts" 8 to 13, so a selection from 8 to 14 covers just
// the bold, linked word.
EditorDocument formatMenuLookDocument() {
    EditorDocument document;
    TextDelta linked(QStringLiteral("Harbour "));
    linked.append(QStringLiteral("charts"), {{"href", "https://charts.example"}, {"bold", true}});
    document.root().children.push_back(DocumentNode::textBlock(BlockTypes::heading, linked, {{"level", 2}}));
    return document;
}

// Lists the stored picture files by name. A folder that does not exist yet gives an empty list, so
// this also works before anything was saved.
QStringList imageMenuCovers() {
    return QDir(EditorLocalCoverImages::folder()).entryList(QDir::Files | QDir::NoDotAndDotDot);
}

// Gives each test a server with three picture routes, a blank page with the caret in it, and fakes
// for picker and clipboard. The tests open the menu themselves, because some need another state or
// search reply in place first.
class DocumentImageMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test server speaks plain HTTP on the loopback address, and this lets the shared
        // loader fetch thumbnails from it.
        NetworkImageLoader::shared().setPolicy(NetworkImagePolicy{.allowLoopbackHttp = true});
        server.route(QStringLiteral("/img/a.png"), [](const QHttpServerRequest &) {
            return LoopbackHttpServer::Reply{200, solidPng(Qt::darkGreen), "image/png"};
        });
        server.route(QStringLiteral("/img/gone.png"),
                     [](const QHttpServerRequest &) { return LoopbackHttpServer::Reply{404, "gone", "text/plain"}; });
        server.route(QStringLiteral("/img/huge.png"), [](const QHttpServerRequest &) {
            // Starts as a valid PNG and then runs on for maxDownloadBytes zero bytes, so it is
            // over the limit by the size of the PNG. The status and content type are those of a
            // good picture, which leaves the length as the ground for refusal.
            QByteArray body = solidPng(Qt::red);
            body.append(PhotoSearchClient::maxDownloadBytes, '\0');
            return LoopbackHttpServer::Reply{200, body, "image/png"};
        });
        state = std::make_unique<EditorState>(EditorDocument::blank());
        state->updateSelection(TextSelection::caret({0}, 0));
    }

    void TearDown() override {
        // Deletes the menu along with its surface. A test that closed the menu early has set the
        // pointer to null, and deleting null does nothing.
        delete surface;
        // The loader is one object for the whole process, so the loopback permission would
        // otherwise carry over into later tests.
        NetworkImageLoader::shared().setPolicy(NetworkImagePolicy{});
    }

    DocumentImageServices services() {
        PhotoSearchConfig config;
        config.unsplash = {QUrl(server.base()), imageMenuKey};
        // Separate from the loader's policy in SetUp: this permission goes to the menu together
        // with the search address.
        config.allowLoopbackHttp = true;
        return {clipboard, picker, config};
    }

    // The menu on its real host, the touch toolbar's menu surface.
    DocumentImageMenu *open(std::optional<TextSelection> selection = std::nullopt) {
        menu = new DocumentImageMenu(state.get(), selection.value_or(*state->selection()), services());
        // Kept for TearDown to delete. A second call overwrites the pointer, so an earlier surface
        // has to be deleted by the test.
        surface = _buildMenuSurface(nullptr, menu);
        surface->resize(420, 420);
        surface->show();
        return menu;
    }

    void answerSearch(LoopbackHttpServer::Reply reply) {
        // The handler holds its own copy of the reply because it answers later. Routing the same
        // path again replaces the earlier answer, which lets one test go through several.
        server.route(QStringLiteral("/search/photos"), [reply](const QHttpServerRequest &) { return reply; });
    }

    void runSearch(const QString &query) {
        menu->setSource(DocumentImageSource::unsplash);
        menu->searchField()->setText(query);
        // Blocks until the search has finished, so results, error and loading flag are settled
        // when this returns.
        blockingWait(menu->search());
    }

    QString resultsText() const {
        // Takes the last stacked widget in the menu as the results area, so a stack added after it
        // would be picked instead. A label page, hint or error, gives its text; another page gives
        // its index, as in "<page 3>".
        auto *area = menu->findChildren<QStackedWidget *>().last();
        const auto *label = qobject_cast<QLabel *>(area->currentWidget());
        return label ? label->text() : QStringLiteral("<page %1>").arg(area->currentIndex());
    }

    // Members are destroyed in reverse order of declaration, so the data root outlives the server,
    // the fakes and the state.
    TempDataRoot root;
    LoopbackHttpServer server;
    std::shared_ptr<ImageMenuClipboard> clipboard = std::make_shared<ImageMenuClipboard>();
    std::shared_ptr<ImageMenuPicker> picker = std::make_shared<ImageMenuPicker>();
    std::unique_ptr<EditorState> state;
    QWidget *surface = nullptr;
    DocumentImageMenu *menu = nullptr;
    LocaleScope locale{QStringLiteral("en")};
};

} // namespace

// The search asks for the trimmed query with the key, by popularity, 18 to a page; a hit
// without a full-size address is dropped, the thumbnail is "small" else "thumb" else none, a
// hit without "user" is credited to "Unsplash". A blank query sends nothing.
TEST_F(DocumentImageMenuTest, SearchReadsTheAnswerByTheMenusRules) {
    // Four hits try the rules: one complete with blanks around "small", one without "regular", one
    // with neither thumbnail nor user, and one with only a "thumb" and an empty user. arg()
    // replaces each %1, so the addresses point to the test server.
    answerSearch(LoopbackHttpServer::Reply::json(200, Json::parse(QStringLiteral(R"({"results": [
        {"urls": {"regular": "%1/img/a.png", "small": "  %1/img/a.png ", "thumb": "t"}, "user": {"name": "Ann"}},
        {"urls": {"small": "%1/img/x.png"}, "user": {"name": "No Regular"}},
        {"urls": {"regular": "%1/img/gone.png"}},
        {"urls": {"regular": "%1/img/huge.png", "thumb": "%1/img/a.png"}, "user": {}}]})")
                                                                          .arg(server.base())
                                                                          .toStdString())));
    open();
    runSearch(QStringLiteral("   "));
    EXPECT_EQ(server.count(QStringLiteral("/search/photos")), 0);
    EXPECT_EQ(resultsText(), QStringLiteral("Search Unsplash to insert an image"));

    runSearch(QStringLiteral("  harbour at dawn "));
    // A single entry also confirms that the blank search above sent nothing. The parameters are
    // compared in order.
    ASSERT_EQ(server.log().size(), 1);
    EXPECT_EQ(server.log().first().queryItems,
              (QList<std::pair<QString, QString>>{{"client_id", imageMenuKey},
                                                  {"query", "harbour at dawn"},
                                                  {"order_by", "popular"},
                                                  {"page", "1"},
                                                  {"per_page", "18"}}));
    const QString base = server.base();
    // Three of the four hits remain, in the order received. The last has no "small" and falls back
    // to its "thumb", and a user without a name is credited like a missing one.
    EXPECT_EQ(menu->results(), (QList<DocumentOnlineImage>{{base + "/img/a.png", base + "/img/a.png", "Ann"},
                                                           {base + "/img/gone.png", "", "Unsplash"},
                                                           {base + "/img/huge.png", base + "/img/a.png", "Unsplash"}}));
    EXPECT_FALSE(menu->isLoading());
    // One tile per kept hit, and the area has moved on from its label to the page with the tiles.
    EXPECT_EQ(menu->findChildren<DocumentOnlineImageTile *>().size(), 3);
    EXPECT_EQ(resultsText(), QStringLiteral("<page 3>"));
}

// Failures show in the results area while there are no results; the key is in none of them.
TEST_F(DocumentImageMenuTest, SearchFailuresAreShownWithoutTheKey) {
    open();
    const struct {
        const char *name;
        LoopbackHttpServer::Reply reply;
        // Left empty for the dropped connection, where a message must appear but its wording is
        // not fixed.
        QString shown;
    } cases[] = {
        {"403", LoopbackHttpServer::Reply::text(403, "no"), QStringLiteral("Unsplash 403")},
        {"not JSON", LoopbackHttpServer::Reply::text(200, "<html>"), QStringLiteral("unexpected answer: the answer is not JSON")},
        {"wrong shape", LoopbackHttpServer::Reply::json(200, Json::parse(R"({"results": [{"urls": 3}]})")),
         QStringLiteral("unexpected answer: \"urls\" is not an object")},
        {"reset", LoopbackHttpServer::Reply::reset(), QString()},
    };
    // One menu serves all the rows, so each error has to take the place of the one before.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        answerSearch(c.reply);
        runSearch(QStringLiteral("fog"));
        // Ends the test if there is no error, since the lines below dereference it.
        ASSERT_TRUE(menu->error().has_value());
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(*menu->error(), c.shown);
        }
        EXPECT_FALSE(menu->error()->contains(imageMenuKey));
        EXPECT_EQ(resultsText(), *menu->error());
        EXPECT_FALSE(menu->isLoading());
    }

    // Nothing listening: the connection is refused.
    PhotoSearchConfig refused;
    refused.unsplash = {QUrl(QStringLiteral("http://127.0.0.1:1")), imageMenuKey};
    refused.allowLoopbackHttp = true;
    // A second menu with its own config, so the fixture's server plays no part. It needs no
    // surface, because only its error is read.
    DocumentImageMenu offline(state.get(), *state->selection(), {clipboard, picker, refused});
    offline.setSource(DocumentImageSource::unsplash);
    offline.searchField()->setText(QStringLiteral("fog"));
    blockingWait(offline.search());
    ASSERT_TRUE(offline.error().has_value());
    EXPECT_EQ(*offline.error(), QStringLiteral("connection refused"));
}

// A tapped photo is downloaded, decoded, stored through the image writer and inserted; a
// failed download leaves the results, stops the tile's progress and inserts nothing.
TEST_F(DocumentImageMenuTest, InsertingAPhoto) {
    open();
    const QString base = server.base();
    // The successful row comes last. Until then the page must still be one paragraph and the
    // picture folder empty, which the failing rows check each time.
    const struct {
        const char *name;
        QString address;
        // The expected message, or nothing for success. The loopback permission does not extend to
        // other hosts, so an http address elsewhere is refused with its own text.
        std::optional<QString> error;
    } cases[] = {
        {"404", base + "/img/gone.png", QStringLiteral("Download failed (404)")},
        {"too large", base + "/img/huge.png", QStringLiteral("the picture is too large")},
        {"plain http elsewhere", QStringLiteral("http://photos.example/a.png"), QStringLiteral("only https addresses are fetched")},
        {"200", base + "/img/a.png", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        blockingWait(menu->insertPhoto({c.address, QString(), QStringLiteral("Ann")}));
        // Has to be cleared after failure and success alike, or the tile would go on showing
        // progress.
        EXPECT_EQ(menu->insertingAddress(), std::nullopt);
        if (c.error) {
            EXPECT_EQ(menu->error(), c.error);
            EXPECT_EQ(imageMenuTypes(*state), QStringList{"paragraph"});
            EXPECT_TRUE(imageMenuCovers().isEmpty());
        }
    }
    EXPECT_EQ(server.count(QStringLiteral("/img/a.png")), 1);
    // The picture takes the place of the blank paragraph, and an empty one follows it.
    ASSERT_EQ(imageMenuTypes(*state), (QStringList{"image", "paragraph"}));
    const QString stored = state->document().root().children.front().attributes.value("url").toString();
    // The block names the stored file rather than the web address, and that file holds the same
    // bytes the server sent.
    EXPECT_TRUE(stored.startsWith(EditorLocalCoverImages::folder())) << stored.toStdString();
    EXPECT_TRUE(stored.endsWith(QStringLiteral(".png")));
    EXPECT_EQ(readFile(stored), solidPng(Qt::darkGreen));
}

// A menu closed while its photo downloads inserts nothing and leaves no file.
TEST_F(DocumentImageMenuTest, AMenuClosedDuringADownloadInsertsNothing) {
    open();
    // Holds back the reply, so the download is still running when the menu is closed.
    server.setHeld(QStringLiteral("/img/a.png"), true);
    // The task is kept rather than waited for, because the test has to act while the insertion is
    // under way.
    UiTask<> insertion = menu->insertPhoto({server.base() + "/img/a.png", QString(), QStringLiteral("Ann")});
    // Without this wait the menu could be closed before the request went out, and the case would
    // not cover a running download.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    EXPECT_EQ(menu->insertingAddress(), server.base() + "/img/a.png");
    // The menu goes with its surface, and the cleared pointer keeps TearDown from deleting it a
    // second time. The reply is released only after this, so it arrives when the menu no longer
    // exists.
    delete surface;
    surface = nullptr;
    server.releaseAll();
    try {
        // The task may end quietly or with OwnerGone once its menu is gone. Both are accepted, and
        // the checks on page and folder below decide the test.
        blockingWait(std::move(insertion));
    } catch (const OwnerGone &) {
    }
    EXPECT_EQ(imageMenuTypes(*state), QStringList{"paragraph"});
    EXPECT_TRUE(imageMenuCovers().isEmpty());
}

// The link source takes a trimmed https address with a host as it is typed; anything else
// shows "Please enter URL". A range selection inserts nothing from any source.
TEST_F(DocumentImageMenuTest, LinkAndLocalSources) {
    open();
    menu->setSource(DocumentImageSource::url);
    // One address each for a wrong scheme, a missing host and a missing scheme.
    for (const char *typed : {"ftp://x", "https://", "example.com"}) {
        menu->addressField()->setText(QString::fromLatin1(typed));
        blockingWait(menu->submitAddress());
        EXPECT_EQ(menu->error(), QString("Please enter URL")) << typed;
    }
    // The view shows only https pictures: an http address is refused and says why.
    menu->addressField()->setText(QStringLiteral("http://a.b/c.png"));
    blockingWait(menu->submitAddress());
    EXPECT_EQ(menu->error(), QString("Image addresses must start with https://"));
    EXPECT_EQ(imageMenuTypes(*state), QStringList{"paragraph"});
    menu->addressField()->setText(QStringLiteral("  https://a.b/c.png  "));
    blockingWait(menu->submitAddress());
    ASSERT_EQ(imageMenuTypes(*state), (QStringList{"image", "paragraph"}));
    EXPECT_EQ(state->document().root().children.front().attributes.value("url"), QStringLiteral("https://a.b/c.png"));
    // The caret now stands in the empty paragraph at 1. The local picture below takes that place,
    // so it is looked up at index 1, with an empty paragraph after it at 2.
    EXPECT_EQ(state->selection(), TextSelection::caret({1}, 0));

    // Local: the picked bytes go through the image writer.
    picker->next = solidPng(Qt::blue);
    menu->setSource(DocumentImageSource::local);
    blockingWait(menu->pickLocal());
    ASSERT_EQ(imageMenuTypes(*state), (QStringList{"image", "image", "paragraph"}));
    const QString stored = state->document().root().children[1].attributes.value("url").toString();
    EXPECT_TRUE(stored.startsWith(EditorLocalCoverImages::folder()));

    // A range: nothing is inserted and the picked file does not stay.
    EditorTransaction caption;
    // A range needs characters to cover, and block 2 is empty until this puts "Caption" in it. The
    // selection then takes the first three.
    caption.insertText({2}, 0, QStringLiteral("Caption"));
    state->apply(std::move(caption));
    state->updateSelection(TextSelection::inBlock({2}, 0, 3));
    // The picture picked above is already stored, so the folder is not empty and the later check
    // compares whole lists.
    const QStringList before = imageMenuCovers();
    // The picker still has the blue picture, so this pick does return a file and it is the
    // insertion that is refused. The typed address after it is valid too, which leaves the range
    // as the reason.
    blockingWait(menu->pickLocal());
    menu->addressField()->setText(QStringLiteral("https://a.b/d.png"));
    blockingWait(menu->submitAddress());
    EXPECT_EQ(imageMenuTypes(*state), (QStringList{"image", "image", "paragraph"}));
    EXPECT_EQ(imageMenuCovers(), before);
}

// With the selection on an image block the menu shows that block's actions.
TEST_F(DocumentImageMenuTest, TheSelectedImagesActions) {
    EditorDocument document;
    // Alignment and width are set so the test can see them survive a change of picture.
    document.root().children.push_back(DocumentNode(BlockTypes::image, {{"url", "https://a.b/c.png"}, {"align", "right"}, {"width", 90.0}}));
    document.root().children.push_back(DocumentNode::paragraph());
    // Replaces the fixture's blank page before open(), which passes the state's pointer to the
    // menu.
    state = std::make_unique<EditorState>(document);
    open(TextSelection::caret({0}, 0));
    ASSERT_TRUE(menu->showsImageActions());
    QStringList labels;
    for (QToolButton *button : menu->findChildren<QToolButton *>()) labels << button->accessibleName();
    // Fixes the order as well as the names, since the clicks below go by index: 0 copies, 1
    // chooses a file, 2 deletes.
    EXPECT_EQ(labels, (QStringList{"Copy", "Choose local image", "Delete"}));

    menu->findChildren<QToolButton *>().at(0)->click();
    ASSERT_TRUE(waitUntil([&] { return !clipboard->writes.isEmpty(); }));
    EXPECT_EQ(clipboard->writes, QStringList{"https://a.b/c.png"});

    picker->next = solidPng(Qt::yellow);
    menu->findChildren<QToolButton *>().at(1)->click();
    // The click starts a task and returns, so the test polls until the block's address lies in the
    // picture folder.
    ASSERT_TRUE(waitUntil([&] {
        return state->document().root().children.front().attributes.value("url").toString().startsWith(EditorLocalCoverImages::folder());
    }));
    const QVariantMap attributes = state->document().root().children.front().attributes;
    EXPECT_EQ(attributes.value("align"), QStringLiteral("right"));
    EXPECT_EQ(attributes.value("width"), 90.0);

    // Removes the block within the click, so the result is read without waiting. The empty
    // paragraph after the picture stays.
    menu->findChildren<QToolButton *>().at(2)->click();
    EXPECT_EQ(imageMenuTypes(*state), QStringList{"paragraph"});
}

// The image menu's three result states and the text format menu with its link section, in the
// light and night themes and both languages; every control is named.
TEST_F(DocumentImageMenuTest, MenusInThemesAndLanguages) {
    answerSearch(LoopbackHttpServer::Reply::json(200, Json::parse(QStringLiteral(R"({"results": [
        {"urls": {"regular": "%1/img/a.png", "small": "%1/img/a.png"}, "user": {"name": "Ann Lighthouse-Keeper"}},
        {"urls": {"regular": "%1/img/gone.png", "small": "%1/img/gone.png"}, "user": {"name": "Bo"}},
        {"urls": {"regular": "%1/img/a.png"}}]})")
                                                                          .arg(server.base())
                                                                          .toStdString())));
    // Two presets by two languages give four passes, each with its own set of screenshots.
    for (const char *preset : {"warm_paper", "night_voyage"}) {
        for (const char *language : {"en", "zh"}) {
            SCOPED_TRACE(std::string(preset) + " " + language);
            // Takes the place of the fixture's English for this pass.
            const LocaleScope scope{QString::fromLatin1(language)};
            ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
                {.presetId = QString::fromLatin1(preset), .background = AppBackgroundSpec::noBackground()}));
            // Keeps the screenshots of the passes apart, for example "warm_paper-en" and
            // "night_voyage-zh".
            const QString suffix = QString::fromLatin1(preset) + QLatin1Char('-') + QString::fromLatin1(language);

            EditorState text(formatMenuLookDocument());
            // Covers the linked word, so the menu opens with its link section showing.
            const TextSelection word = TextSelection::inBlock({0}, 8, 14);
            text.updateSelection(word);
            auto *aa = new DocumentAaMenu(&text, word);
            std::unique_ptr<QWidget> aaSurface(_buildMenuSurface(nullptr, aa));
            aaSurface->resize(420, 300);
            aaSurface->show();
            for (const QAbstractButton *button : aa->findChildren<QAbstractButton *>()) {
                EXPECT_FALSE(button->accessibleName().isEmpty());
            }
            screenshot(*aaSurface, QStringLiteral("document-aa-menu-") + suffix);

            state = std::make_unique<EditorState>(EditorDocument::blank());
            state->updateSelection(TextSelection::caret({0}, 0));
            delete surface;
            open();
            menu->setSource(DocumentImageSource::unsplash);
            // Taken before a search has run in this menu, while the results area still holds its
            // hint.
            screenshot(*surface, QStringLiteral("document-image-menu-hint-") + suffix);
            // The failure has to come before the good answer, because an error fills the results
            // area only while there are no results.
            answerSearch(LoopbackHttpServer::Reply::text(403, "no"));
            runSearch(QStringLiteral("harbour"));
            screenshot(*surface, QStringLiteral("document-image-menu-error-") + suffix);
            answerSearch(LoopbackHttpServer::Reply::json(200, Json::parse(QStringLiteral(R"({"results": [
                {"urls": {"regular": "%1/img/a.png", "small": "%1/img/a.png"}, "user": {"name": "Ann Lighthouse-Keeper"}},
                {"urls": {"regular": "%1/img/gone.png", "small": "%1/img/gone.png"}, "user": {"name": "Bo"}},
                {"urls": {"regular": "%1/img/a.png"}}]})")
                                                                                  .arg(server.base())
                                                                                  .toStdString())));
            runSearch(QStringLiteral("harbour"));
            // The tiles load their pictures separately from the search, so wait until one is
            // cached and then let pending events reach the tiles before the screenshot.
            ASSERT_TRUE(waitUntil([&] { return NetworkImageLoader::shared().cached(server.base() + "/img/a.png").has_value(); }));
            QCoreApplication::processEvents();
            for (const QAbstractButton *button : menu->findChildren<QAbstractButton *>()) {
                EXPECT_FALSE(button->accessibleName().isEmpty());
            }
            screenshot(*surface, QStringLiteral("document-image-menu-results-") + suffix);
            menu->setSource(DocumentImageSource::url);
            // Has no scheme and is refused, so the screenshot shows the link page with its error.
            menu->addressField()->setText(QStringLiteral("example.com"));
            blockingWait(menu->submitAddress());
            screenshot(*surface, QStringLiteral("document-image-menu-link-") + suffix);
        }
    }
    // The theme service is one shared instance. Without this, later tests would run in the last
    // preset applied, night_voyage.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}
