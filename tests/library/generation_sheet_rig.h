/*
 * Runs a chapter editor page for tests against fixture data and a fake back end, and finds the
 * sheets and widgets shown over it. The constructor seeds an account and points the AI
 * configuration at the fake server; openPage comes next, since the snack and sheet helpers look
 * inside the page. The services handed to the page call back into the rig, so the sign-in state
 * can change while a sheet is open.
 */
#pragma once

// A chapter editor page over a real database and chapter files, with the fake back end on
// 127.0.0.1 as its AI gateway; the drafting and title sheets are opened over that page.
#include "chapter_content_fixture.h"
#include "fake_ai_gateway.h"
#include "fake_back_end.h"
#include "shared_kit_test_support.h"

#include "app/shell/app_sheet.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "shared/domain/open_editor_registry.h"
#include "features/library/presentation/library_chapter_editor_page.h"
#include "l10n/localization_runtime.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>

#include <memory>

namespace inkvale::test {

// Called with parentheses, so u8("...") is this function and not the literal prefix.
inline QString u8(const char *bytes) { return QString::fromUtf8(bytes); }
inline QString msg(const char *key, const QHash<QString, QString> &named = {}) {
    return appText(QString::fromLatin1(key), named);
}

class GenerationSheetRig {
public:
    GenerationSheetRig() {
        backEnd.accounts().seedDemo();
        token = backEnd.accounts().issueTokens(backEnd.accounts().users.first().id).jwt;
        baseUrl = backEnd.baseUrl();
        // The resolver reads baseUrl at each call, so a test may change it later. It holds this,
        // which is why the destructor must remove it.
        AiPromptConfigStore::installBackendUrlResolver([this] { return baseUrl; });
        fixture.story->editorRegistry = editors;
    }
    ~GenerationSheetRig() {
        // Sheets are closed from the top down, and queued events run while the page still exists;
        // only then is the page destroyed. The page is null if openPage was not called.
        if (page) {
            while (AppSheetFrame *open = AppSheetFrame::topmostIn(page.get())) open->reject();
        }
        QCoreApplication::processEvents();
        page.reset();
        fixture.story->editorRegistry.reset();
        AiPromptConfigStore::installBackendUrlResolver(nullptr);
    }

    AiSheetServices services() {
        AiSheetServices s;
        // Reads signedIn and token when asked, not when the page is built; nullopt stands for
        // signed out.
        s.access = AiAccess([this]() -> QCoro::Task<std::optional<QString>> {
            co_return signedIn ? std::optional<QString>(token) : std::nullopt;
        });
        return s;
    }

    // Opens the page on the chapter and waits for its editor.
    void openPage(const QString &chapterId) {
        LibraryChapterRouteArguments arguments;
        arguments.repository = fixture.workspace;
        arguments.workId = fixture.work.id;
        arguments.chapterId = chapterId;
        arguments.isDesktop = true;
        arguments.openEditorRegistry = editors;
        arguments.aiSheetServices = [this] { return services(); };
        page = std::make_unique<LibraryChapterEditorPage>(arguments, fixture.repository, fixture.clock);
        page->resize(1100, 900);
        page->show();
        ASSERT_TRUE(ChapterContentFixture::settle(
            [&] { return page->bodyState() == LibraryChapterEditorPage::BodyState::editor; }));
    }

    // Searches the topmost frame alone, so a sheet covered by another gives null, as does a page
    // not yet opened.
    template <typename Sheet> Sheet *sheet() const {
        AppSheetFrame *frame = page ? AppSheetFrame::topmostIn(page.get()) : nullptr;
        return frame ? frame->findChild<Sheet *>() : nullptr;
    }
    // Null if no match appears within five seconds, so callers must check the result.
    template <typename Sheet> Sheet *waitForSheet() const {
        Sheet *found = nullptr;
        waitUntil([&] { return (found = sheet<Sheet>()) != nullptr; }, 5000);
        return found;
    }
    bool sheetOpen() const { return AppSheetFrame::topmostIn(page.get()) != nullptr; }
    QString snackText() const {
        auto *snack = page->findChild<QLabel *>(QStringLiteral("appSnackBar"));
        return snack && snack->isVisible() ? snack->text() : QString();
    }
    void setAiEnabled(bool on) {
        AiPromptConfigStore store(fixture.database);
        blockingWait(store.saveAiEnabled(on));
    }
    QList<FakeRequest> aiRequests() const { return backEnd.requests(); }

    // Declared first, so the language is set before the other members are built and outlasts them
    // on destruction.
    LocaleScope locale{QStringLiteral("en")};
    ChapterContentFixture fixture;
    FakeBackEnd backEnd;
    std::shared_ptr<OpenEditorRegistry> editors = std::make_shared<OpenEditorRegistry>();
    std::unique_ptr<LibraryChapterEditorPage> page;
    QString token;
    QString baseUrl;
    bool signedIn = true;
};

// The shown widget with that key inside `root`; views replaced a moment ago may linger hidden.
template <typename T = QAbstractButton> T *keyed(QWidget *root, const QString &key) {
    if (!root) return nullptr;
    // Widgets a layout just took in are shown by a queued call.
    QCoreApplication::processEvents();
    for (T *found : root->findChildren<T *>(key)) {
        // isVisibleTo ignores whether root itself is shown, so only widgets hidden below it are
        // passed over.
        if (found->isVisibleTo(root)) return found;
    }
    return nullptr;
}

} // namespace inkvale::test
