#include "chapter_content_fixture.h"
#include "shared_kit_test_support.h"

#include "app/platform/app_tasks.h"
#include "app/shell/app_clipboard_service.h"
#include "app/shell/app_sheet.h"
#include "features/editor/presentation/editor_rename_field.h"
#include "features/story/domain/chapter_text_views.h"
#include "features/library/presentation/chapter_text_transfer_dialogs.h"
#include "features/library/presentation/library_chapter_editor_page.h"
#include "features/settings/application/app_settings_notifier.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// A clipboard whose contents the test sets and whose writes it reads.
struct ScriptedClipboard {
    std::optional<QString> plain;
    std::optional<QString> html;
    QStringList written;
    std::shared_ptr<LoomAppClipboardService> service;

    ScriptedClipboard() {
        service = std::make_shared<LoomAppClipboardService>(
            [this](const QString &text) { written << text; }, [this] { return plain; },
            [this]() -> QCoro::Task<std::optional<QString>> { co_return html; });
    }
};

ChapterEditorContentOptions transferOptions() {
    ChapterEditorContentOptions options;
    options.restoreLastPosition = false;
    return options;
}

// A desktop chapter page over the fixture's database and files, in its own window.
struct TransferPageRig {
    TransferPageRig(ChapterContentFixture &fixture, const QString &chapterId) : fixture(fixture) {
        LibraryChapterRouteArguments arguments;
        arguments.repository = fixture.workspace;
        arguments.workId = fixture.work.id;
        arguments.chapterId = chapterId;
        arguments.isDesktop = true;
        arguments.clipboardService = clipboard.service;
        page = std::make_unique<LibraryChapterEditorPage>(arguments, fixture.repository, fixture.clock);
        page->resize(1000, 760);
        page->show();
    }
    bool waitForEditor() const {
        return ChapterContentFixture::settle(
            [&] { return page->bodyState() == LibraryChapterEditorPage::BodyState::editor; });
    }
    QString snackText() const {
        auto *snack = page->findChild<QLabel *>(QStringLiteral("appSnackBar"));
        return snack && snack->isVisible() ? snack->text() : QString();
    }
    template <typename Widget>
    Widget *waitForSheet() const {
        Widget *found = nullptr;
        waitUntil([&] {
            AppSheetFrame *frame = AppSheetFrame::topmostIn(page.get());
            found = frame ? frame->findChild<Widget *>() : nullptr;
            return found != nullptr;
        }, 5000);
        return found;
    }
    bool sheetOpen() const { return AppSheetFrame::topmostIn(page.get()) != nullptr; }
    void run(ReaderEditorMoreAction action, bool *done) {
        detachTask([](LibraryChapterEditorPage *target, ReaderEditorMoreAction chosen, bool *finished) -> QCoro::Task<> {
            co_await target->handleEditorMoreAction(chosen);
            *finished = true;
        }(page.get(), action, done));
    }

    ChapterContentFixture &fixture;
    ScriptedClipboard clipboard;
    std::unique_ptr<LibraryChapterEditorPage> page;
};

} // namespace

// The clipboard's plain text goes into the field as it is; HTML alone is turned into text,
// so markup never lands in the chapter.
TEST(ChapterTextTransfer, TheClipboardGivesPlainText) {
    const struct {
        const char *name;
        std::optional<QString> plain;
        std::optional<QString> html;
        QString text;
    } cases[] = {
        {"plain", QStringLiteral("  Rain.\n\tWind.  "), std::nullopt, QStringLiteral("  Rain.\n\tWind.  ")},
        {"html only", std::nullopt,
         QStringLiteral("<p>Rain &amp; <b>wind</b></p><div>Night&nbsp;falls&#12290;</div><script>x()</script>"),
         QStringLiteral("Rain & wind\nNight falls\u3002")},
        {"both", QStringLiteral("Plain wins."), QStringLiteral("<p>Markup</p>"), QStringLiteral("Plain wins.")},
        {"empty plain, html", QString(), QStringLiteral("<p>Only this</p>"), QStringLiteral("Only this")},
        {"empty", std::nullopt, std::nullopt, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clipboardImportText(AppClipboardContent{c.plain, c.html}), c.text);
    }
}

// Import through the page's sheet: nothing happens without a request; a request (even an
// empty one) replaces the body only after the current text went into the history, and a
// history that cannot be written stops it with a message.
TEST(ChapterTextTransfer, ImportThroughTheSheet) {
    const LocaleScope locale(QStringLiteral("en"));
    enum class Step { dismiss, cancel, import, importEmpty, pasteThenImport, snapshotFails };
    const struct {
        const char *name;
        Step step;
        QStringList blocks;
        int snapshots;
        QString snack;
    } cases[] = {
        {"dismissed", Step::dismiss, {"Current text."}, 0, {}},
        {"cancelled", Step::cancel, {"Current text."}, 0, {}},
        {"typed text", Step::import, {"First line", "Second line"}, 1, {}},
        {"empty field", Step::importEmpty, {""}, 1, {}},
        {"pasted over a half-typed text", Step::pasteThenImport, {"From the clipboard"}, 1, {}},
        {"history cannot be written", Step::snapshotFails, {"Current text."}, 0,
         QStringLiteral("Nothing was imported: your current text could not be saved to the history first")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChapterContentFixture f;
        const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("Current text."));
        TransferPageRig rig(f, id);
        ASSERT_TRUE(rig.waitForEditor());
        rig.clipboard.plain = QStringLiteral("From the clipboard");
        const QString folder = QFileInfo(f.bodyPath(id)).absolutePath();
        if (c.step == Step::snapshotFails) {
            f.repository->beforeSnapshot = [&] {
                ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".away")));
                writeFile(folder, QByteArray("not a folder"));
            };
        }
        bool done = false;
        rig.run(ReaderEditorMoreAction::importContent, &done);
        ImportContentDialog *dialog = rig.waitForSheet<ImportContentDialog>();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(AppSheetFrame::topmostIn(rig.page.get())->surface()->width(), 720);
        switch (c.step) {
        case Step::dismiss: AppSheetFrame::topmostIn(rig.page.get())->reject(); break;
        case Step::cancel: dialog->cancelButton()->click(); break;
        case Step::importEmpty: dialog->importButton()->click(); break;
        case Step::pasteThenImport:
            dialog->field()->setPlainText(QStringLiteral("Half typ"));
            dialog->pasteButton()->click();
            ASSERT_TRUE(waitUntil([&] { return dialog->field()->toPlainText() == QStringLiteral("From the clipboard"); }, 5000));
            dialog->importButton()->click();
            break;
        case Step::import:
        case Step::snapshotFails:
            dialog->field()->setPlainText(QStringLiteral("\nFirst line\nSecond line\n"));
            dialog->importButton()->click();
            break;
        }
        ASSERT_TRUE(waitUntil([&] { return done; }, 5000));
        EXPECT_EQ(ChapterContentFixture::blockTexts(*rig.page->content()), c.blocks);
        int kept = 0;
        for (const auto &snapshot : f.repository->snapshots) kept += snapshot.reason == QLatin1String("before_import");
        if (c.step == Step::snapshotFails) {
            EXPECT_EQ(kept, 1);  // asked for, but not written
            QDir().remove(folder);
            QDir().rename(folder + QStringLiteral(".away"), folder);
        } else {
            EXPECT_EQ(kept, c.snapshots);
        }
        EXPECT_EQ(blockingWait(f.workspace->listChapterSnapshots(id)).size(), c.snapshots);
        EXPECT_EQ(rig.snackText(), c.snack);
    }
}

// An empty clipboard says so and keeps what was typed.
TEST(ChapterTextTransfer, AnEmptyClipboardKeepsTheField) {
    const LocaleScope locale(QStringLiteral("en"));
    ChapterContentFixture f;
    const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("Current text."));
    TransferPageRig rig(f, id);
    ASSERT_TRUE(rig.waitForEditor());
    rig.clipboard.plain = QString();
    bool done = false;
    rig.run(ReaderEditorMoreAction::importContent, &done);
    ImportContentDialog *dialog = rig.waitForSheet<ImportContentDialog>();
    ASSERT_TRUE(dialog);
    dialog->field()->setPlainText(QStringLiteral("Half typ"));
    blockingWait(dialog->pasteFromClipboard());
    EXPECT_EQ(dialog->field()->toPlainText(), QStringLiteral("Half typ"));
    EXPECT_EQ(rig.snackText(), QStringLiteral("The clipboard is empty"));
    dialog->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return done; }, 5000));
}

// Per profile: a novel import never gets Markdown structure, a document import does; the old
// text is in the history (written now, or already the newest version) and comes back with one
// undo step.
TEST(ChapterTextTransfer, ImportIsOneUndoStepAfterTheHistoryHasTheOldText) {
    const QString imported = QStringLiteral("# Heading\n\nA **bold** line");
    const struct {
        const char *name;
        const char *genre;
        bool alreadyStored;
        QStringList blocks;
        QString firstType;
    } cases[] = {
        {"novel", "long-novel", false, {"# Heading", "A **bold** line"}, "paragraph"},
        {"novel, already in the history", "long-novel", true, {"# Heading", "A **bold** line"}, "paragraph"},
        {"document", "ebook", false, {"Heading", "A bold line"}, "heading"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChapterContentFixture f(QString::fromLatin1(c.genre));
        const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("Old text."));
        if (c.alreadyStored) {
            // The version the import would keep, learnt from a twin chapter.
            const QString twin = f.addChapter(QStringLiteral("Twin"), QStringLiteral("Old text."));
            auto probe = f.openLoaded(twin, transferOptions());
            blockingWait(probe->importText(QStringLiteral("x")));
            const QString stored = f.repository->snapshots.last().markdown;
            blockingWait(probe->close());
            f.addSnapshot(id, stored);
            f.repository->snapshots.clear();
        }
        auto content = f.openLoaded(id, transferOptions());
        const QStringList before = ChapterContentFixture::blockTexts(*content);
        blockingWait(content->importText(imported));
        EXPECT_EQ(ChapterContentFixture::blockTexts(*content), c.blocks);
        EXPECT_EQ(content->editorState()->document().root().children.at(0).type, c.firstType);
        const QList<ChapterSnapshotVersion> versions = blockingWait(f.workspace->listChapterSnapshots(id));
        ASSERT_EQ(versions.size(), 1);
        const std::optional<QString> kept = blockingWait(f.workspace->readChapterSnapshotMarkdown(versions.at(0).id));
        ASSERT_TRUE(kept);
        EXPECT_TRUE(kept->contains(QStringLiteral("Old text.")));
        ASSERT_TRUE(ChapterContentFixture::settle([&] { return !content->isSaving() && !content->isDirty(); }));
        EXPECT_FALSE(f.body(id).contains(QStringLiteral("Old text.")));
        ASSERT_TRUE(content->editorState()->undo());
        EXPECT_EQ(ChapterContentFixture::blockTexts(*content), before);
        blockingWait(content->close());
    }
}

// Export popovers: Markdown of a novel is prepared as an import would read it (no tabs, no
// runs of blank lines); plain text drops the markers; an empty chapter shows one space and
// copies the empty text. Copy leaves the popover open and says so once per press.
TEST(ChapterTextTransfer, ExportPopoversShowAndCopyTheChapter) {
    const LocaleScope locale(QStringLiteral("en"));
    const struct {
        const char *name;
        const char *genre;
        QString body;
        ReaderEditorMoreAction action;
        QString shown;
    } cases[] = {
        {"novel markdown", "long-novel", QStringLiteral("Line\twith a tab\n\n#雨夜，#码头\n\n@主角（低声）走吧\n"),
         ReaderEditorMoreAction::exportMarkdown, QStringLiteral("Line  with a tab\n\n#雨夜，#码头\n\n@主角（低声）走吧")},
        {"novel text", "long-novel", QStringLiteral("Line\twith a tab\n\n#雨夜，#码头\n\n@主角（低声）走吧\n"),
         ReaderEditorMoreAction::exportText, QStringLiteral("Line\twith a tab\n雨夜，码头\n主角（低声）走吧")},
        {"document markdown", "ebook", QStringLiteral("# Part\n\nSome *text*.\n"), ReaderEditorMoreAction::exportMarkdown,
         QStringLiteral("# Part\n\nSome *text*.\n")},
        {"empty chapter", "long-novel", QString(), ReaderEditorMoreAction::exportMarkdown, QStringLiteral(" ")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChapterContentFixture f(QString::fromLatin1(c.genre));
        const QString id = f.addChapter(QStringLiteral("One"), c.body);
        TransferPageRig rig(f, id);
        ASSERT_TRUE(rig.waitForEditor());
        const QString expected = c.action == ReaderEditorMoreAction::exportMarkdown ? rig.page->content()->exportMarkdown()
                                                                                     : rig.page->content()->exportPlainText();
        bool done = false;
        rig.run(c.action, &done);
        MarkdownExportPopover *popover = rig.waitForSheet<MarkdownExportPopover>();
        ASSERT_TRUE(popover);
        EXPECT_EQ(popover->textBox()->toPlainText(), c.shown);
        for (int press = 1; press <= 2; ++press) {
            blockingWait(popover->copy());
            EXPECT_TRUE(rig.sheetOpen());
            EXPECT_EQ(rig.snackText(), QStringLiteral("Copied"));
            EXPECT_EQ(rig.clipboard.written.size(), press);
        }
        EXPECT_EQ(rig.clipboard.written.last(), expected);
        popover->doneButton()->click();
        ASSERT_TRUE(waitUntil([&] { return done; }, 5000));
        EXPECT_FALSE(rig.sheetOpen());
    }
}

// The rename sheet offers the editor's title (newer than the stored one after an earlier
// rename), stores what is submitted and syncs it; a failing rename keeps the title and says
// why.
TEST(ChapterTextTransfer, RenameThroughTheSheet) {
    const LocaleScope locale(QStringLiteral("en"));
    ChapterContentFixture f;
    const QString id = f.addChapter(QStringLiteral("Stored"), QStringLiteral("Text."));
    TransferPageRig rig(f, id);
    ASSERT_TRUE(rig.waitForEditor());
    rig.page->content()->syncChapterTitle(QStringLiteral("Held by the editor"));

    const auto rename = [&](const QString &typed, bool fail) {
        f.repository->failRename = fail;
        bool done = false;
        rig.run(ReaderEditorMoreAction::rename, &done);
        EditorRenameField *field = rig.waitForSheet<EditorRenameField>();
        EXPECT_TRUE(field);
        if (!field) return QString();
        EXPECT_EQ(AppSheetFrame::topmostIn(rig.page.get())->surface()->width(), 640);
        EXPECT_EQ(field->field()->placeholderText(), QStringLiteral("Untitled"));
        EXPECT_EQ(field->field()->maxLength(), 256);
        const QString offered = field->field()->text();
        field->field()->setText(typed);
        field->submit();
        EXPECT_TRUE(waitUntil([&] { return done; }, 5000));
        return offered;
    };
    EXPECT_EQ(rename(QStringLiteral("  New name  "), false), QStringLiteral("Held by the editor"));
    EXPECT_FALSE(rig.sheetOpen());
    EXPECT_EQ(blockingWait(f.story->getChapterOrThrow(id)).title, QStringLiteral("New name"));
    EXPECT_EQ(rig.page->content()->localTitle(), QStringLiteral("New name"));

    EXPECT_EQ(rename(QStringLiteral("Broken"), true), QStringLiteral("New name"));
    EXPECT_EQ(blockingWait(f.story->getChapterOrThrow(id)).title, QStringLiteral("New name"));
    EXPECT_TRUE(rig.snackText().startsWith(QStringLiteral("Could not rename chapter: ")));
}

TEST(ChapterTextTransfer, ASampleWorkOffersNoRenameOrImport) {
    const LocaleScope locale(QStringLiteral("en"));
    ChapterContentFixture sample(QStringLiteral("long-novel"), QStringLiteral("model_essay"));
    const QString sampleId = sample.addChapter(QStringLiteral("Sample"), QStringLiteral("Text."));
    TransferPageRig sampleRig(sample, sampleId);
    ASSERT_TRUE(sampleRig.waitForEditor());
    EXPECT_FALSE(sampleRig.page->isMoreActionAvailable(ReaderEditorMoreAction::rename));
    EXPECT_FALSE(sampleRig.page->isMoreActionAvailable(ReaderEditorMoreAction::importContent));
    blockingWait(sampleRig.page->renameChapter());
    EXPECT_FALSE(sampleRig.sheetOpen());
}

namespace {

// Settings whose stored autosave delay the test chooses.
class FixedAutosaveSettings : public AppSettingsNotifier {
public:
    explicit FixedAutosaveSettings(qint64 delay) { _state.autosaveDelayMillis = delay; }
    AppSettingsState value() const override { return _state; }

private:
    AppSettingsState _state;
};

} // namespace

// The stored delay is kept as it is, but the page hands the editor only a delay of 300 to
// 2,000 ms: a zero or negative one never makes a busy save loop, and one beyond the integer
// range does not wrap round to a short one.
TEST(ChapterEditorAutosaveSetting, TheStoredDelayReachesTheEditorClamped) {
    const struct {
        qint64 stored;
        qint64 debounce;
    } cases[] = {{0, 300}, {-40, 300}, {(qint64(1) << 32) + 100, 2000}, {1200, 1200}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        ChapterContentFixture f;
        const QString id = f.addChapter(QStringLiteral("One"), QStringLiteral("Dawn."));
        LibraryChapterRouteArguments arguments;
        arguments.repository = f.workspace;
        arguments.workId = f.work.id;
        arguments.chapterId = id;
        arguments.isDesktop = true;
        arguments.settings = std::make_shared<FixedAutosaveSettings>(c.stored);
        LibraryChapterEditorPage page(arguments, f.repository, f.clock);
        ASSERT_TRUE(ChapterContentFixture::settle(
            [&] { return page.bodyState() == LibraryChapterEditorPage::BodyState::editor; }));
        const qsizetype before = f.repository->writes.size();
        ChapterContentFixture::type(*page.content(), QStringLiteral(" Rain"));
        f.clock->advance(c.debounce - 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(f.repository->writes.size(), before);
        f.clock->advance(1);
        EXPECT_TRUE(ChapterContentFixture::settle([&] { return f.repository->writes.size() == before + 1; }));
    }
}
