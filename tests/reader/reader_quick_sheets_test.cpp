/*
 * Drives the reader's typesetting, brightness and reading-controls sheets through their own
 * widgets, and compares what a sheet shows, what the page's style controller holds and what the
 * database has stored. The fixture puts a real page over that database, with a store in between
 * that counts style writes, and replaces the file picker, the font registration and the clock with
 * scripted ones. Style writes are coalesced on the manual clock, so a test has to move time on
 * before it reads the stored row or counts writes. Font order and progress labels are checked
 * without a page.
 */
#include "features/reader/application/reader_style_controller.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/reader/data/reader_content_source.h"
#include "features/reader/presentation/reader_chrome.h"
#include "features/reader/domain/reader_copy.h"
#include "features/reader/presentation/reader_page.h"
#include "features/reader/presentation/reader_quick_sheets.h"
#include "features/reader/presentation/reader_settings_sheet.h"
#include "features/stats/data/reading_stat_provider.h"
#include "features/stats/data/stats_repository.h"

#include "manual_clock.h"
#include "reader_page_harness.h"
#include "shared_kit_test_support.h"
#include "story_workspace_test_support.h"
#include "test_support.h"

#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_sheet.h"
#include "features/editor/data/editor_local_cover_image.h"
#include "shared/data/app_font_catalog.h"
#include "shared/data/runtime_font_loader.h"
#include "shared/presentation/shared_appearance_sheet.h"
#include "shared/presentation/shared_font_picker.h"
#include "shared/presentation/shared_panels.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QtEndian>
#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

namespace inkvale::test {
namespace {

// ---------------------------------------------------------------- fixtures

QByteArray quickPng(int width = 8, int height = 8) {
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has undefined pixels. Filling it makes the bytes the same on each call, which
    // lets a test pick the identical picture twice.
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Bitwise CRC-32 as PNG chunks use it, starting from all ones and inverted at the end. The term 0u
// - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is mixed
// in without a branch.
quint32 quickPngCrc(const char *data, int length) {
    quint32 crc = 0xffffffffu;
    for (int i = 0; i < length; ++i) {
        // The cast keeps bytes of 0x80 and above from being sign-extended, which would flip the
        // upper 24 bits of the sum wherever char is signed.
        crc ^= quint8(data[i]);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

// A well-formed PNG header declaring a size its data does not hold.
QByteArray quickPngDeclaring(int width, int height) {
    QByteArray png = quickPng(4, 4);
    // The 8-byte signature, the chunk length and the chunk type take 4 + 4 more bytes, so the
    // header's width starts at 16 and its height at 20. PNG stores both big-endian.
    qToBigEndian<quint32>(quint32(width), png.data() + 16);
    qToBigEndian<quint32>(quint32(height), png.data() + 20);
    // The checksum covers the 4 type bytes and the 13 header bytes, 17 from offset 12, and is
    // stored right after them at 29. It has to be computed after both sizes are written; with a
    // stale one the picture could be refused for its checksum instead of its size.
    qToBigEndian<quint32>(quickPngCrc(png.constData() + 12, 17), png.data() + 29);
    return png;
}

// Gives its scripted bytes, or cancels; while `gate` is set it waits for the gate's name to
// change before answering.
class QuickPicker final : public AppFilePicker {
public:
    // Empty stands for a cancelled pick.
    std::optional<QByteArray> next;
    // Not owned. The object has to outlive a pick that waits on it.
    QObject *gate = nullptr;
    int picks = 0;
    QCoro::Task<std::optional<FilePickResult>> pickSingleFile() override { co_return std::nullopt; }
    QCoro::Task<std::optional<FilePickResult>> pickFiles(FilePickType, bool, QStringList) override {
        // Counted before the wait, so a test can tell that a pick is under way while the gate
        // still holds it. The bytes in `next` are read after the gate, when the answer is made.
        ++picks;
        if (gate) co_await qCoro(gate, &QObject::objectNameChanged);
        std::optional<FilePickResult> result;
        if (next) result = FilePickResult{{PickedFile{QStringLiteral("pick.png"), QString(), *next}}};
        co_return result;
    }
    QCoro::Task<std::optional<FilePickResult>> pickFilePath(QStringList) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickDirectoryPath() override { co_return std::nullopt; }
    bool supportsDirectoryPicker() const override { return false; }
};

// The database store, counting the style writes.
class CountingState final : public ReaderLocalStateRepository {
public:
    explicit CountingState(std::shared_ptr<ReaderLocalStateRepository> inner) : inner(std::move(inner)) {}
    QCoro::Task<std::optional<ReaderProgressSnapshot>> loadProgress(QString w) override { return inner->loadProgress(w); }
    QCoro::Task<> saveProgress(ReaderProgressSnapshot s) override { return inner->saveProgress(s); }
    QCoro::Task<QList<ReaderBookmarkSnapshot>> loadBookmarks(QString w) override { return inner->loadBookmarks(w); }
    QCoro::Task<> upsertBookmark(ReaderBookmarkSnapshot b) override { return inner->upsertBookmark(b); }
    QCoro::Task<> removeBookmark(QString id, QString w) override { return inner->removeBookmark(id, w); }
    QCoro::Task<QList<ReaderAnnotationSnapshot>> loadAnnotations(QString w) override { return inner->loadAnnotations(w); }
    QCoro::Task<> upsertAnnotation(ReaderAnnotationSnapshot a) override { return inner->upsertAnnotation(a); }
    QCoro::Task<> removeAnnotation(QString id, QString w) override { return inner->removeAnnotation(id, w); }
    QCoro::Task<std::optional<ReaderStyleState>> loadStyle() override { return inner->loadStyle(); }
    QCoro::Task<> saveStyle(ReaderStyleState style) override {
        // Counts the calls, not the finished writes. Tests seed their starting style through
        // `database`, the store wrapped here, so those writes do not show up in the count.
        ++styleWrites;
        return inner->saveStyle(style);
    }
    std::shared_ptr<ReaderLocalStateRepository> inner;
    int styleWrites = 0;
};

// Answers with the same book whatever work or chapter is asked for. The member is copied into the
// result, so the book can be loaded again.
class QuickSource final : public ReaderContentSource {
public:
    explicit QuickSource(ReaderBookSnapshot book) : book(std::move(book)) {}
    QCoro::Task<ReaderBookSnapshot> loadBook(QString, QString) override { co_return book; }
    ReaderBookSnapshot book;
};

// Chapters are named c1, c2 and so on, each with its text already loaded. The paragraph count
// decides how many pages a chapter fills: the default 3 keeps it short, and tests that turn pages
// ask for many more.
ReaderBookSnapshot quickBook(int chapters, int paragraphs = 3) {
    ReaderBookSnapshot book;
    book.workId = QStringLiteral("quick-work");
    book.title = QStringLiteral("Harbour Lights");
    for (int i = 0; i < chapters; ++i) {
        ReaderChapterSnapshot chapter;
        chapter.id = QStringLiteral("c%1").arg(i + 1);
        chapter.title = QStringLiteral("Chapter %1").arg(i + 1);
        QStringList texts;
        for (int p = 0; p < paragraphs; ++p) {
            texts << QStringLiteral("Lamps came on along the harbour wall, one after another, paragraph %1.").arg(p + 1);
        }
        chapter.content = texts.join(QStringLiteral("\n\n"));
        chapter.isContentLoaded = true;
        book.chapters << chapter;
    }
    return book;
}

// A catalogue with the system font, a font that loads and one whose file is broken.
struct QuickFonts {
    // The order of these members matters: the loader holds a raw pointer to the catalogue, and the
    // service raw pointers to both. They are built in this order and destroyed in reverse, and a
    // copy of `service` held elsewhere must not be used after this struct is gone.
    std::shared_ptr<MapAssetBundle> bundle = std::make_shared<MapAssetBundle>();
    std::unique_ptr<AppFontCatalog> catalog;
    std::unique_ptr<RuntimeFontLoader> loader;
    std::shared_ptr<CoverFontService> service;
    // Runs while a font file is being registered.
    std::function<void()> duringLoad;

    QuickFonts() {
        bundle->put(AppFontCatalog::assetPath, QByteArray(R"([
            {"id": "system-default", "name": "系统字体", "englishName": "System font", "family": "none", "isSystem": true},
            {"id": "good", "name": "好", "englishName": "Good", "family": "goodfamily", "asset": "fonts/good.ttf"},
            {"id": "broken", "name": "坏", "englishName": "Broken", "family": "brokenfamily", "asset": "fonts/broken.ttf"}
        ])"));
        bundle->put(QStringLiteral("fonts/good.ttf"), QByteArray("good"));
        bundle->put(QStringLiteral("fonts/broken.ttf"), QByteArray("broken"));
        catalog = std::make_unique<AppFontCatalog>(bundle);
        // The callback stands in for registering a font with the platform. It captures `this`, so
        // moving the struct would leave it pointing at the old object.
        loader = std::make_unique<RuntimeFontLoader>(catalog.get(), bundle, [this](const QByteArray &bytes) {
            if (duringLoad) duringLoad();
            // The bytes alone decide the outcome: "good" registers under a family name unlike the
            // catalogue's "goodfamily", and the bytes of the broken font fail.
            return bytes == "good" ? std::optional<QString>(QStringLiteral("Good Real")) : std::nullopt;
        });
        service = std::make_shared<CoverFontService>(catalog.get(), loader.get());
    }
};

// A reader page on a real SQLite file in a window the sheets open over.
class ReaderQuickSheetsTest : public ::testing::Test {
protected:
    ReaderQuickSheetsTest() {
        // The shared preferences are replaced before a page or sheet exists, so code that reads
        // them through AppPreferences gets the same in-memory object the page is handed.
        AppPreferences::setShared(preferences);
        database = std::make_shared<DatabaseReaderLocalStateRepository>(fixture.database, clock);
        state = std::make_shared<CountingState>(database);
        stats = std::make_shared<ReadingStatProvider>(std::make_shared<StatsRepository>(std::make_shared<MemoryAppPreferences>(), clock));
        host.resize(640, 900);
    }
    // The destructor's body runs before the members are destroyed, so the page goes while the host
    // window, the fonts and the stores it uses are still there.
    ~ReaderQuickSheetsTest() override { closePage(); }

    void closePage() {
        // An open sheet is dismissed before the page that opened it is deleted.
        if (AppSheetFrame *frame = AppSheetFrame::topmostIn(&host)) frame->reject();
        delete page;
        // Cleared so that a second call does no harm: a test may close the page itself, and the
        // destructor calls this again.
        page = nullptr;
    }
    // Opens a page on the fixture's stores and keeps it in `page`. A page already open has to be
    // closed with closePage() first, as the pointer is simply overwritten.
    ReaderPage *open(ReaderBookSnapshot book = quickBook(3), const QString &chapterId = {}) {
        ReaderPageInputs inputs;
        // Read before the book is moved into its source below; afterwards the id could be empty.
        inputs.workId = book.workId;
        inputs.chapterId = chapterId;
        inputs.contentSource = std::make_shared<QuickSource>(std::move(book));
        inputs.stateRepository = state;
        ReaderPageServices services;
        services.clock = clock;
        services.readingStats = stats;
        services.preferences = preferences;
        services.fonts = fonts.service;
        services.filePicker = picker;
        page = readerOpenPage(std::move(inputs), services, host, *clock);
        return page;
    }
    bool tickUntil(const std::function<bool()> &condition, int timeoutMs = 8000) {
        return readerTickUntil(*clock, condition, timeoutMs);
    }
    // Waits for the topmost sheet frame to contain a T. When the wait runs out the result is null,
    // so callers assert on it before they use it.
    template <typename T>
    T *waitForSheet() {
        T *found = nullptr;
        tickUntil([&] {
            AppSheetFrame *frame = AppSheetFrame::topmostIn(&host);
            // Set afresh on each poll, so a sheet seen earlier and closed since is not handed
            // back.
            found = frame ? frame->findChild<T *>() : nullptr;
            return found != nullptr;
        }, 5000);
        return found;
    }
    // Reads the row past the counting store and past the page's own state, so a change shows here
    // only after its coalesced write has run.
    std::optional<ReaderStyleState> stored() { return blockingWait(database->loadStyle()); }
    // Lets the coalesced style writes run out.
    void drainWrites() {
        // Twenty steps of 50 ms move the clock on by a full second. The short real wait after each
        // step lets timers and finished database work be handled, so work started by one step can
        // still complete in a later one; a single leap would not give it that chance.
        for (int i = 0; i < 20; ++i) {
            clock->advance(50);
            QTest::qWait(2);
        }
    }
    QString snackText() {
        auto *snack = host.findChild<QLabel *>(QStringLiteral("appSnackBar"));
        // A hidden bar counts as no notice, which is how a test can clear one notice before it
        // looks for the next.
        return snack && snack->isVisible() ? snack->text() : QString();
    }

    // Members are built in this order, so English is in force before the rest of the fixture
    // exists. The constructor's body then fills `database`, `state` and `stats`, which need the
    // file and the clock declared here.
    LocaleScope locale{QStringLiteral("en")};
    WorkspaceFixture fixture;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1'800'000'000'000);
    std::shared_ptr<MemoryAppPreferences> preferences = std::make_shared<MemoryAppPreferences>();
    std::shared_ptr<DatabaseReaderLocalStateRepository> database;
    std::shared_ptr<CountingState> state;
    std::shared_ptr<ReadingStatProvider> stats;
    std::shared_ptr<QuickPicker> picker = std::make_shared<QuickPicker>();
    QuickFonts fonts;
    QWidget host;
    // Null while no page is open. closePage() deletes it.
    ReaderPage *page = nullptr;
};

// The id serves as the family too, so a test row needs one name for both.
CoverFontItem quickFont(const char *id, const char *name, std::optional<QString> asset, bool system = false) {
    CoverFontItem font;
    font.id = QLatin1String(id);
    font.family = QLatin1String(id);
    font.name = QString::fromUtf8(name);
    font.assetPath = std::move(asset);
    font.isSystem = system;
    return font;
}

} // namespace

// ---------------------------------------------------------------- typesetting

// Only the system font and font files the platform loads directly are offered: the system
// font, "openkai", the handwriting font, then the rest by label whatever the catalogue order.
TEST(ReaderFontOptions, KeptFilesAndTheirOrder) {
    const LocaleScope locale(QStringLiteral("zh"));
    const QList<CoverFontItem> fonts = {
        quickFont("zeta", "Zeta", QStringLiteral("z.otf")),
        quickFont("web", "Web", QStringLiteral("w.woff")),
        quickFont("upper", "Alpha", QStringLiteral("A.TTF")),
        quickFont("fernhillshouxietiyi", "Hand", QStringLiteral("hand.ttc")),
        quickFont("nofile", "Bare", std::nullopt),
        quickFont("openkai", "Kai", QStringLiteral("kai.ttf")),
        quickFont("beta", "Beta", QStringLiteral("b.Ttf")),
        quickFont("system-default", "System", std::nullopt, true),
    };
    // "web" drops out for its .woff file and "nofile" for having no file, while the system font
    // needs none. "A.TTF" and "b.Ttf" stay, as the extension is matched whatever its case.
    const QList<ReaderFontOption> options = readerFontOptions(fonts, ReaderFontCatalogue::reader);
    QStringList ids;
    for (const ReaderFontOption &option : options) ids << option.id;
    // The last three follow their labels Alpha, Beta, Zeta; by id, "beta" would come before
    // "upper".
    EXPECT_EQ(ids, (QStringList{"system-default", "openkai", "fernhillshouxietiyi", "upper", "beta", "zeta"}));
    EXPECT_EQ(options.at(0).preset, ReaderFontFamilyPreset::system);
    EXPECT_TRUE(options.at(0).isSystem);
    // Just the system font maps to a preset. The other options carry none.
    for (qsizetype i = 1; i < options.size(); ++i) EXPECT_EQ(options.at(i).preset, std::nullopt) << i;
    EXPECT_EQ(options.at(3).previewSvg, std::nullopt) << "no preview is nothing, not an empty path";
    // Fonts without a place of their own share this rank, which leaves their order to the label.
    EXPECT_EQ(_readerQuickFontRank(QStringLiteral("anything")), 100);
}

// The selected font: the sheet's own id when an option has it, the system font without a
// custom family, the option of that family or id, else the catalogue's font of that code or
// the family text itself.
TEST_F(ReaderQuickSheetsTest, TheSelectedFontFollowsTheFourRules) {
    blockingWait(fonts.service->initialize());
    const struct {
        const char *name;
        std::optional<QString> family;
        QString expected;
    } cases[] = {
        {"no family", std::nullopt, "system-default"},
        {"blank family", QStringLiteral("  "), "system-default"},
        {"by family", QStringLiteral("goodfamily"), "good"},
        {"by id", QStringLiteral("broken"), "broken"},
        {"unknown", QStringLiteral("Elsewhere"), "Elsewhere"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ReaderStyleState style;
        style.customFontFamily = c.family;
        ReaderTypesetSheet sheet(_readerQuickTypesetLook(ReaderColors::fromPreset(ReaderThemePreset::warmPaper)), style, {},
                                 fonts.service);
        // The options have to be loaded before the selected id is asked for, since two of the
        // rules look for the family or the id among them.
        ASSERT_EQ(blockingWait(sheet.fontOptions()).size(), 3);
        EXPECT_EQ(sheet._resolveSelectedFontId(), c.expected);
        int marked = 0;
        // The id and the marked card are checked separately: "Elsewhere" is still reported as the
        // selected id, but no card has it, so none may be marked. In the other rows exactly one
        // is.
        for (SharedFontCard *card : sheet.fontStrip()->cards()) marked += card->isSelected();
        EXPECT_EQ(marked, c.expected == QLatin1String("Elsewhere") ? 0 : 1);
    }
}

// The font cards of the typesetting sheet opened from the bottom bar show whole, their bottoms
// and borders included.
TEST_F(ReaderQuickSheetsTest, TheTypesetSheetsFontCardsShowWhole) {
    open();
    page->chrome()->button(QStringLiteral("reader-open-typeset"))->click();
    ReaderTypesetSheet *sheet = waitForSheet<ReaderTypesetSheet>();
    ASSERT_TRUE(sheet);
    // The cards appear once the options have loaded. Without this wait the loop below could run
    // over an empty strip and pass without checking a card.
    ASSERT_TRUE(tickUntil([&] { return sheet->fontStrip() && sheet->fontStrip()->cards().size() == 3; }));
    readerSettle(*clock, page);
    for (SharedFontCard *card : sheet->fontStrip()->cards()) {
        // What is left after taking the visible region from the card's own rectangle is the part
        // that is clipped or covered. A card of 100 by 80 whose lowest two rows are cut off leaves
        // a strip of 100 by 2 and fails.
        EXPECT_TRUE((QRegion(card->rect()) - card->visibleRegion()).isEmpty()) << card->objectName().toStdString() << " is cut";
    }
}

// Each control of the typesetting sheet opened from the bottom bar changes the page's style at
// once and writes the style row once; the stepper stays within 13 to 32 and still writes; the
// pickers highlight only an exact value; a new page reads the style back.
TEST_F(ReaderQuickSheetsTest, TheTypesetSheetWritesEachChangeOnce) {
    // Each value starts on an edge: 32 is the largest font size, 1.5 lies between two choices of
    // the line height picker, and the catalogue has no font named "Elsewhere".
    ReaderStyleState start;
    start.fontSize = 32;
    start.lineHeight = 1.5;
    start.customFontFamily = QStringLiteral("Elsewhere");
    blockingWait(database->saveStyle(start));
    open();
    QToolButton *typeset = page->chrome()->button(QStringLiteral("reader-open-typeset"));
    ASSERT_TRUE(typeset && typeset->isEnabled());
    typeset->click();
    ReaderTypesetSheet *sheet = waitForSheet<ReaderTypesetSheet>();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(blockingWait(sheet->fontOptions()).size(), 3);
    // Counts the style writes caused by one change. Writes still pending from earlier steps are
    // drained first, so they are not charged to this change; the second drain lets its own
    // coalesced write happen before the difference is taken.
    const auto writesAfter = [&](const std::function<void()> &change) {
        drainWrites();
        const int before = state->styleWrites;
        change();
        drainWrites();
        return state->styleWrites - before;
    };

    EXPECT_EQ(writesAfter([&] { sheet->fontSizeStepper()->increaseButton()->click(); }), 1) << "at 32 still written";
    EXPECT_DOUBLE_EQ(page->styleController()->state().fontSize, 32);
    // From 32 down to 13 is 19 points, and 25 clicks must still end on exactly 13. Their writes
    // are not counted, because writesAfter drains them before it starts the next count.
    for (int i = 0; i < 25; ++i) sheet->fontSizeStepper()->decreaseButton()->click();
    EXPECT_DOUBLE_EQ(sheet->draftFontSize(), 13);
    EXPECT_EQ(writesAfter([&] { sheet->fontSizeStepper()->decreaseButton()->click(); }), 1);
    EXPECT_DOUBLE_EQ(stored()->fontSize, 13);

    // 1.5 is as near to 1.4 as to 1.6, and the picker marks neither rather than choosing a
    // neighbour.
    EXPECT_FALSE(QVariantList({1.4, 1.6, 1.8}).contains(sheet->lineHeightPicker()->selected()));
    EXPECT_EQ(writesAfter([&] { sheet->lineHeightPicker()->segments().at(1)->click(); }), 1);
    EXPECT_EQ(sheet->lineHeightPicker()->selected(), QVariant(1.6));
    EXPECT_DOUBLE_EQ(stored()->lineHeight, 1.6);
    EXPECT_EQ(writesAfter([&] { sheet->paragraphSpacingPicker()->segments().at(2)->click(); }), 1);
    EXPECT_DOUBLE_EQ(stored()->paragraphSpacing, page->styleController()->state().paragraphSpacing);

    // A catalogue font becomes the custom family and keeps the preset; the system font clears
    // it and sets the preset, each of its two changes written.
    const ReaderFontFamilyPreset preset = page->styleController()->state().fontFamilyPreset;
    // Finds a loaded option by id. An unknown id records a failure and returns an empty option, so
    // the test goes on and reports the rest.
    const auto option = [&](const QString &id) {
        for (const ReaderFontOption &candidate : sheet->loadedFontOptions()) {
            if (candidate.id == id) return candidate;
        }
        ADD_FAILURE() << id.toStdString();
        return ReaderFontOption{};
    };
    // A font that fails to load must leave no trace: no write, no loading mark left on the card,
    // and the former family still in place.
    EXPECT_EQ(writesAfter([&] { blockingWait(sheet->_selectFont(option(QStringLiteral("broken")))); }), 0);
    EXPECT_EQ(sheet->loadingFontId(), std::nullopt);
    EXPECT_EQ(page->styleController()->state().customFontFamily, QStringLiteral("Elsewhere"));
    EXPECT_EQ(writesAfter([&] { blockingWait(sheet->_selectFont(option(QStringLiteral("good")))); }), 1);
    EXPECT_EQ(stored()->customFontFamily, page->styleController()->state().customFontFamily);
    EXPECT_TRUE(stored()->customFontFamily.has_value());
    EXPECT_EQ(page->styleController()->state().fontFamilyPreset, preset);
    EXPECT_EQ(sheet->selectedFontId(), QStringLiteral("good"));
    // At least one write is asked for, not an exact number: clearing the family and setting the
    // preset are two changes, and coalesced writes may carry both in one row.
    EXPECT_GE(writesAfter([&] { blockingWait(sheet->_selectFont(option(QStringLiteral("system-default")))); }), 1);
    EXPECT_EQ(stored()->customFontFamily, std::nullopt);
    EXPECT_EQ(stored()->fontFamilyPreset, ReaderFontFamilyPreset::system);

    for (QWidget *control : sheet->findChildren<QWidget *>()) {
        if (qobject_cast<QAbstractButton *>(control)) {
            EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
        }
    }
    // The font cards are named, and the keyboard chooses one as a click does.
    for (SharedFontCard *card : sheet->fontStrip()->cards()) EXPECT_FALSE(card->accessibleName().isEmpty());
    QWidget *good = sheet->fontStrip()->findChild<QWidget *>(QStringLiteral("font-card-good"));
    ASSERT_TRUE(good);
    EXPECT_EQ(good->accessibleName(), QStringLiteral("Good"));
    QTest::keyClick(good, Qt::Key_Space);
    // The system font has just cleared the custom family, so a family in the stored row can come
    // from nothing but the key press. The wait also makes sure the row is written before the page
    // is closed.
    ASSERT_TRUE(tickUntil([&] { return stored()->customFontFamily.has_value(); }));
    // After a restart the page reads the same style.
    const ReaderStyleState last = page->styleController()->state();
    closePage();
    open();
    EXPECT_EQ(page->styleController()->state(), last);
}

// A sheet closed while a font loads changes nothing when the load ends.
TEST_F(ReaderQuickSheetsTest, AFontLoadEndingAfterTheSheetClosedChangesNothing) {
    open();
    // The sheet is shown by a task of the page. It is detached, not waited for, because the test
    // has to act while the sheet is open.
    detachTask(page, page->_showTypesetSheet(), QStringLiteral("test"));
    ReaderTypesetSheet *sheet = waitForSheet<ReaderTypesetSheet>();
    ASSERT_TRUE(sheet);
    const QList<ReaderFontOption> options = blockingWait(sheet->fontOptions());
    ReaderFontOption good;
    for (const ReaderFontOption &option : options) {
        if (option.id == QLatin1String("good")) good = option;
    }
    ASSERT_EQ(good.id, QStringLiteral("good"));
    const ReaderStyleState before = page->styleController()->state();
    // Becomes null by itself when the sheet is deleted. It serves as the handle inside the hook
    // and as the sign that the hook has run.
    QPointer<ReaderTypesetSheet> guarded(sheet);
    // Runs in the middle of the load, when _selectFont has marked the font as loading but has no
    // result yet. Closing and deleting the sheet at this moment means that whatever _selectFont
    // does afterwards must not touch the sheet or send its choice on to the page.
    fonts.duringLoad = [&] {
        EXPECT_EQ(guarded->loadingFontId(), QStringLiteral("good"));
        AppSheetFrame::topmostIn(&host)->reject();
        delete guarded.data();
    };
    detachTask(sheet, sheet->_selectFont(good), QStringLiteral("test"));
    ASSERT_TRUE(tickUntil([&] { return !guarded; }));
    drainWrites();
    EXPECT_EQ(page->styleController()->state(), before);
    // An absolute zero works here because nothing was saved through the counting store before, and
    // opening a page must not write the style either.
    EXPECT_EQ(state->styleWrites, 0);
}

// ---------------------------------------------------------------- brightness and background

// Themes, backgrounds and the opacity in the sheet opened from the bottom bar: the sepia card
// sets the sepia page and recolours the sheet at once; the selection rules of the backgrounds;
// the opacity moves only for a real picture and still shows the stored value otherwise.
TEST_F(ReaderQuickSheetsTest, TheBrightnessSheetsThemesBackgroundsAndOpacity) {
    // Following the app's background is not a picture of the reader's own, so the opacity control
    // starts disabled, yet it must still show the stored 0.15 as 15%.
    ReaderStyleState start;
    start.themePreset = ReaderThemePreset::warmPaper;
    start.backgroundOpacity = 0.15;
    start.backgroundImagePath = QString(ReaderStyleState::followAppBackground);
    blockingWait(database->saveStyle(start));
    open();
    QToolButton *brightness = page->chrome()->button(QStringLiteral("reader-open-brightness"));
    ASSERT_TRUE(brightness && brightness->isEnabled());
    brightness->click();
    ReaderBrightnessSheet *sheet = waitForSheet<ReaderBrightnessSheet>();
    ASSERT_TRUE(sheet);
    SharedAppearanceSheet *appearance = sheet->appearance();
    EXPECT_EQ(appearance->opacityText(), QStringLiteral("15%"));
    EXPECT_FALSE(appearance->isOpacityEnabled());

    const QColor before = sheet->sheetColors().surface;
    QTest::mouseClick(appearance->themeCard(QStringLiteral("reader_sepia")), Qt::LeftButton);
    // The controller, the sheet's draft and its palette are checked right after the click with no
    // wait, so the change has to arrive within the click itself. Just the stored row is given
    // time.
    EXPECT_EQ(page->styleController()->state().themePreset, ReaderThemePreset::sepia);
    EXPECT_EQ(sheet->draftThemePreset(), ReaderThemePreset::sepia);
    EXPECT_NE(sheet->sheetColors().surface, before);
    EXPECT_EQ(sheet->palette().color(QPalette::Window), sheet->sheetColors().surface);
    ASSERT_TRUE(tickUntil([&] { return stored()->themePreset == ReaderThemePreset::sepia; }));

    const struct {
        const char *tapped;
        std::optional<QString> path;
        bool opacity;
    } taps[] = {
        {"none", std::nullopt, false},
        {"paper", QStringLiteral("paper-texture.webp"), true},
        {"follow_app_background", QString(ReaderStyleState::followAppBackground), false},
        {"night_sky", QStringLiteral("night-sky.webp"), true},
    };
    for (const auto &t : taps) {
        SCOPED_TRACE(t.tapped);
        QTest::mouseClick(appearance->backgroundCard(QLatin1String(t.tapped)), Qt::LeftButton);
        const std::optional<QString> path = page->styleController()->state().backgroundImagePath;
        // The file name is compared as an ending, so the folder in front of it is left open. With
        // no expected path this check passes for whatever is there, and the next line, which asks
        // whether a path is set at all, does the work.
        EXPECT_EQ(path.value_or(QString()).endsWith(t.path.value_or(QString())), true) << path.value_or("-").toStdString();
        EXPECT_EQ(path.has_value() && !path->isEmpty(), t.path.has_value());
        EXPECT_EQ(appearance->selectedBackgroundIds(), QStringList{QLatin1String(t.tapped)});
        EXPECT_EQ(appearance->isOpacityEnabled(), t.opacity);
        // Changing the background must leave the stored opacity alone, whether or not the control
        // is enabled.
        EXPECT_EQ(appearance->opacityText(), QStringLiteral("15%"));
    }
    // The path rules, with a picture of the author's own: the custom card.
    const struct {
        std::optional<QString> path;
        const char *selected;
    } rules[] = {{std::nullopt, "none"}, {QStringLiteral(""), "none"}, {QStringLiteral("/pictures/mine.png"), "custom"},
                 {QString(ReaderStyleState::followAppBackground), "follow_app_background"}};
    for (const auto &r : rules) {
        // The rule is tried against each option of the reader scene, and exactly one may claim a
        // path. Stopping at the first match would hide two cards lit for the same path.
        int matches = 0;
        QString matched;
        for (const SharedAppearanceBackgroundOption &option : SharedAppearanceCatalog::backgroundsForScene(SharedAppearanceScene::reader)) {
            if (SharedAppearanceSheet::isBackgroundSelected(option, r.path)) {
                ++matches;
                matched = option.id;
            }
        }
        EXPECT_EQ(matches, 1) << r.path.value_or("-").toStdString();
        EXPECT_EQ(matched, QLatin1String(r.selected));
    }
    // Every card is named by its tooltip; an unknown background option is "Background".
    EXPECT_EQ(appearance->themeCard(QStringLiteral("reader_sepia"))->toolTip(), ReaderCopy::themeName(ReaderThemePreset::sepia));
    EXPECT_EQ(appearance->backgroundCard(QStringLiteral("scrapbook"))->toolTip(), ReaderCopy::scrapbookBackgroundPreset());
    EXPECT_EQ(appearance->backgroundCard(QStringLiteral("custom"))->toolTip(), ReaderCopy::customBackgroundPreset());
    EXPECT_EQ(_readerSharedBackgroundLabel(SharedAppearanceBackgroundOption{QStringLiteral("other")}), ReaderCopy::backgroundPanel());
    EXPECT_FALSE(sheet->brightnessSlider()->accessibleName().isEmpty());
}

// A night theme chosen in the brightness sheet of a light page recolours all of it: the panel
// around the sheet takes the night surface (no light frame stays), and the brightness value
// reads at 4.5:1 on its chip; as it does in a sheet opened in that theme.
TEST_F(ReaderQuickSheetsTest, ANightChosenInTheBrightnessSheetRecoloursThePanelAndTheValue) {
    // The first pass switches to night in an open sheet and the second opens it in night, so both
    // ways must end in the same colours.
    for (const bool chosenInTheSheet : {true, false}) {
        SCOPED_TRACE(chosenInTheSheet ? "night chosen in the sheet" : "opened in night");
        ReaderStyleState start;
        start.themePreset = chosenInTheSheet ? ReaderThemePreset::warmPaper : ReaderThemePreset::nightVoyage;
        start.immersive = false;
        blockingWait(database->saveStyle(start));
        open();
        page->chrome()->button(QStringLiteral("reader-open-brightness"))->click();
        ReaderBrightnessSheet *sheet = waitForSheet<ReaderBrightnessSheet>();
        ASSERT_TRUE(sheet);
        if (chosenInTheSheet) QTest::mouseClick(sheet->appearance()->themeCard(QStringLiteral("night_voyage")), Qt::LeftButton);
        ASSERT_EQ(page->styleController()->state().themePreset, ReaderThemePreset::nightVoyage);
        readerSettle(*clock, page);
        const QImage shown = host.grab().toImage();
        QWidget *surface = AppSheetFrame::topmostIn(&host)->surface();
        // The panel's margin beside the sheet.
        const QPoint edge = surface->mapTo(&host, QPoint(6, surface->height() / 2));
        const QColor night = ReaderColors::fromReaderTheme(ReaderThemePreset::nightVoyage).surface;
        EXPECT_EQ(QColor(shown.pixel(edge)).name(), night.name()) << "the panel around the sheet keeps another colour";
        QLabel *value = sheet->brightnessValueLabel();
        // The label's rectangle in the picture's coordinates. The ground colour is taken from it
        // first, since finding the ink depends on knowing the ground.
        const QRect chip(value->mapTo(&host, QPoint(0, 0)), value->size());
        const QColor ground = groundOf(shown, chip);
        const QColor ink = inkOn(shown, chip, ground);
        EXPECT_GE(AppThemeContrast::ratio(ink, ground), 4.5)
            << value->text().toStdString() << ": " << ink.name().toStdString() << " on " << ground.name().toStdString();
        // The next pass stores another style, which a new page has to load.
        closePage();
    }
}

// The brightness slider sends each position and once more at the release, clamped to 0.1–1;
// while the thumb is held a newer style does not move it, afterwards it does.
TEST_F(ReaderQuickSheetsTest, TheBrightnessDragSendsEachMoveAndTheRelease) {
    ReaderStyleState start;
    start.pageBrightness = 0.02;
    blockingWait(database->saveStyle(start));
    open();
    detachTask(page, page->_showBrightnessSheet(), QStringLiteral("test"));
    ReaderBrightnessSheet *sheet = waitForSheet<ReaderBrightnessSheet>();
    ASSERT_TRUE(sheet);
    // The stored 0.02 lies below the allowed range, and the sheet shows it raised to 0.1.
    EXPECT_DOUBLE_EQ(sheet->draftBrightness(), 0.1);
    QSlider *slider = sheet->brightnessSlider();
    QList<double> sent;
    // Records the brightness at each change of the controller, wherever the change comes from, so
    // the direct update below is recorded along with those of the slider.
    QObject::connect(page->styleController(), &ReaderStyleController::changed, sheet,
                     [&] { sent << page->styleController()->state().pageBrightness; });
    slider->setSliderDown(true);
    slider->setValue(slider->maximum() / 2);
    slider->setValue(slider->maximum());
    EXPECT_TRUE(sheet->isDragging());
    // Stands for a change from elsewhere during the drag. The controller takes 0.3, but the sheet
    // keeps the 1.0 under the thumb.
    page->styleController()->updatePageBrightness(0.3);
    EXPECT_DOUBLE_EQ(sheet->draftBrightness(), 1.0) << "held: the newer style waits";
    slider->setSliderDown(false);
    EXPECT_FALSE(sheet->isDragging());
    // The four are 0.55 and 1.0 from the two moves, 0.3 from the direct update and 1.0 from the
    // release. Half the slider's travel over 0.1 to 1 is 0.1 + 0.9 / 2 = 0.55. The release has to
    // send its value again, or the 0.3 would stand against what the slider shows.
    ASSERT_EQ(sent.size(), 4);
    EXPECT_NEAR(sent.at(0), 0.55, 0.001);
    EXPECT_DOUBLE_EQ(sent.at(1), 1.0);
    EXPECT_DOUBLE_EQ(sent.at(3), 1.0) << "the release sends the value again";
    ASSERT_TRUE(tickUntil([&] { return stored()->pageBrightness == 1.0; }));
    page->styleController()->updatePageBrightness(0.4);
    EXPECT_DOUBLE_EQ(sheet->draftBrightness(), 0.4);
    EXPECT_EQ(sheet->brightnessValueLabel()->text(), QStringLiteral("40%"));
}

// A custom picture: a cancelled pick does nothing; a stored one is applied and selected with
// a new file for each pick; bytes that are not an image or declare 120 megapixels are refused
// with the notice and nothing stored; a sheet closed mid-pick still gets the picture applied.
TEST_F(ReaderQuickSheetsTest, CustomBackgroundPictures) {
    open();
    const auto files = [] { return QDir(EditorLocalCoverImages::folder()).entryList(QDir::Files | QDir::NoDotAndDotDot); };
    // Files are counted against this list, so pictures already in the folder do not matter.
    const QStringList filesBefore = files();
    // The last row declares 12000 x 10000 = 120 million pixels in front of the data of a 4 x 4
    // picture.
    const struct {
        const char *name;
        std::optional<QByteArray> picked;
        bool applied;
        bool notice;
    } cases[] = {
        {"cancelled", std::nullopt, false, false},
        {"stored", quickPng(), true, false},
        {"same picture again", quickPng(), true, false},
        {"not an image", QByteArray("plain words, not a picture"), false, true},
        {"120 megapixels", quickPngDeclaring(12000, 10000), false, true},
    };
    QStringList storedPaths;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a picture. Otherwise the path left by the case before would
        // meet the wait for an applied picture before the new one is stored.
        page->styleController()->updateBackgroundImagePath(std::nullopt);
        detachTask(page, page->_showBrightnessSheet(), QStringLiteral("test"));
        ReaderBrightnessSheet *sheet = waitForSheet<ReaderBrightnessSheet>();
        ASSERT_TRUE(sheet);
        picker->next = c.picked;
        // Noted before the click, so the wait for one more pick shows that this click reached the
        // picker.
        const int picks = picker->picks;
        QTest::mouseClick(sheet->appearance()->backgroundCard(QStringLiteral("custom")), Qt::LeftButton);
        ASSERT_TRUE(tickUntil([&] { return picker->picks == picks + 1; }));
        // The picture is written off the window's thread: wait for the outcome.
        tickUntil([&] {
            const std::optional<QString> shown = page->styleController()->state().backgroundImagePath;
            // An applied picture is waited for until its path is set and the custom card is
            // selected, a refused one until its notice shows. A cancelled pick has no sign to wait
            // for and passes at once; the drain that follows gives an unwanted change the time to
            // appear.
            if (c.applied) return shown && !shown->isEmpty() && sheet->appearance()->selectedBackgroundIds() == QStringList{"custom"};
            return !c.notice || !snackText().isEmpty();
        }, 5000);
        drainWrites();
        const std::optional<QString> path = page->styleController()->state().backgroundImagePath;
        EXPECT_EQ(path.has_value() && !path->isEmpty(), c.applied);
        if (c.applied) {
            EXPECT_TRUE(path->startsWith(EditorLocalCoverImages::folder())) << path->toStdString();
            EXPECT_EQ(sheet->appearance()->selectedBackgroundIds(), QStringList{QStringLiteral("custom")});
            EXPECT_TRUE(sheet->appearance()->isOpacityEnabled());
            EXPECT_EQ(stored()->backgroundImagePath, path);
            storedPaths << *path;
        }
        EXPECT_EQ(snackText(), c.notice ? ReaderCopy::backgroundSaveFailed() : QString());
        AppSheetFrame::topmostIn(&host)->reject();
        // The frame has to be gone before the next case, which looks for its sheet in the topmost
        // frame.
        tickUntil([&] { return !AppSheetFrame::topmostIn(&host); }, 2000);
        // The next case reads its own notice.
        if (auto *snack = host.findChild<QLabel *>(QStringLiteral("appSnackBar"))) snack->hide();
    }
    ASSERT_EQ(storedPaths.size(), 2);
    // Both stored cases picked identical bytes, so the file name cannot depend on the content
    // alone.
    EXPECT_NE(storedPaths.at(0), storedPaths.at(1)) << "each pick is a new file";
    EXPECT_EQ(files().size(), filesBefore.size() + 2) << "refused pictures leave no file";

    // Closed while the picker is open: the page still applies and stores the picture.
    QObject gate;
    // The gate is in place before the click, so the pick stops there and the sheet can be closed
    // while it is still waiting for its answer.
    picker->gate = &gate;
    picker->next = quickPng(6, 6);
    page->styleController()->updateBackgroundImagePath(std::nullopt);
    detachTask(page, page->_showBrightnessSheet(), QStringLiteral("test"));
    ReaderBrightnessSheet *sheet = waitForSheet<ReaderBrightnessSheet>();
    ASSERT_TRUE(sheet);
    const int picks = picker->picks;
    QTest::mouseClick(sheet->appearance()->backgroundCard(QStringLiteral("custom")), Qt::LeftButton);
    // Goes on only when the picker has been called. Closing the sheet any earlier would test a
    // pick that never started.
    ASSERT_TRUE(tickUntil([&] { return picker->picks == picks + 1; }));
    AppSheetFrame::topmostIn(&host)->reject();
    ASSERT_TRUE(tickUntil([&] { return !AppSheetFrame::topmostIn(&host); }, 3000));
    // objectNameChanged is sent only when the name differs from the old one. The gate has no name
    // yet, so this releases the picker.
    gate.setObjectName(QStringLiteral("go"));
    // Paths from the earlier cases are ruled out, so an older row cannot pass for the new picture.
    ASSERT_TRUE(tickUntil([&] {
        const std::optional<ReaderStyleState> row = stored();
        return row && row->backgroundImagePath && row->backgroundImagePath->startsWith(EditorLocalCoverImages::folder()) &&
               !storedPaths.contains(*row->backgroundImagePath);
    }));
    picker->gate = nullptr;
}

// ---------------------------------------------------------------- reading controls

// The progress label of each mode, page count and position.
TEST(ReaderReadingControls, ProgressLabels) {
    const LocaleScope locale(QStringLiteral("en"));
    const QString suffix = ReaderCopy::pageSuffix();
    const QString prefix = ReaderCopy::remainingPrefix();
    const struct {
        ReaderProgressMode mode;
        int pages;
        int index;
        QString label;
    } cases[] = {
        {ReaderProgressMode::percentage, 10, 4, "44%"},
        {ReaderProgressMode::percentage, 1, 0, "0%"},
        {ReaderProgressMode::chapterPage, 10, 4, "5/10 " + suffix},
        {ReaderProgressMode::chapterPage, 10, 9, "10/10 " + suffix},
        {ReaderProgressMode::chapterPage, 1, 0, "1/1 " + suffix},
        {ReaderProgressMode::chapterPage, 0, 0, "1/1 " + suffix},
        {ReaderProgressMode::remainingPages, 10, 4, prefix + " 6 " + suffix},
        {ReaderProgressMode::remainingPages, 10, 9, prefix + " 0 " + suffix},
        {ReaderProgressMode::remainingPages, 1, 0, prefix + " 1 " + suffix},
    };
    for (const auto &c : cases) {
        // The first page is 0 and the last is 1, so page index 4 of 10 is 4/9 = 0.44. With one
        // page or none the division would be by zero or less, and the progress is 0.
        const double progress = c.pages > 1 ? double(c.index) / (c.pages - 1) : 0.0;
        // The label gets the progress and not the index, so it has to work the page back out: 4/9
        // x 9 + 1 = 5. The remaining 6 agrees with (1 - 4/9) x 10 = 5.6 rounded, not with the 5
        // pages after index 4. No pages at all still reads as page 1 of 1.
        EXPECT_EQ(_buildDraftProgressLabel(progress, c.mode, c.pages), c.label) << int(c.mode) << " " << c.pages << " " << c.index;
    }
}

// Opened from the bottom bar: the slider moves only the label until it is released, then the
// page jumps; the chapter buttons follow the position, close the sheet and move the page.
TEST_F(ReaderQuickSheetsTest, TheReadingControlsJumpAtReleaseAndMoveBetweenChapters) {
    ReaderStyleState start;
    start.progressMode = ReaderProgressMode::chapterPage;
    blockingWait(database->saveStyle(start));
    open(quickBook(3, 60), QStringLiteral("c1"));
    // With fewer pages the jump to the end would prove little, so the 60 paragraphs have to fill
    // at least three.
    ASSERT_GT(page->pageCount(), 2);
    QToolButton *controls = page->chrome()->button(QStringLiteral("reader-open-controls"));
    ASSERT_TRUE(controls && controls->isEnabled());
    controls->click();
    ReaderReadingControlsSheet *sheet = waitForSheet<ReaderReadingControlsSheet>();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->previousButton()->isEnabled()) << "first chapter";
    EXPECT_TRUE(sheet->nextButton()->isEnabled());
    EXPECT_EQ(sheet->progressLabel()->text(), QStringLiteral("1/%1 ").arg(page->pageCount()) + ReaderCopy::pageSuffix());

    QSlider *slider = sheet->slider();
    slider->setSliderDown(true);
    slider->setValue(slider->maximum());
    // arg() replaces both places of %1 with the page count, so the label must already read as the
    // last page while the thumb is held.
    EXPECT_EQ(sheet->progressLabel()->text(),
              QStringLiteral("%1/%1 ").arg(page->pageCount()) + ReaderCopy::pageSuffix());
    // Gives a mistaken jump the time to happen before the page is checked.
    readerSettle(*clock, page);
    EXPECT_EQ(page->pageIndex(), 0) << "no jump while held";
    slider->setSliderDown(false);
    ASSERT_TRUE(tickUntil([&] { return page->pageIndex() == page->pageCount() - 1; }));
    EXPECT_TRUE(AppSheetFrame::topmostIn(&host)) << "the sheet stays open";

    sheet->nextButton()->click();
    // Both halves are needed: the chapter has changed and the sheet has closed. The old `sheet`
    // pointer must not be used after this, so the next part fetches a new one.
    ASSERT_TRUE(tickUntil([&] { return page->chapterIndex() == 1 && !AppSheetFrame::topmostIn(&host); }));
    readerSettle(*clock, page);
    EXPECT_EQ(page->pageIndex(), 0);

    detachTask(page, page->_showReadingControls(), QStringLiteral("test"));
    sheet = waitForSheet<ReaderReadingControlsSheet>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->previousButton()->isEnabled());
    sheet->previousButton()->click();
    ASSERT_TRUE(tickUntil([&] { return page->chapterIndex() == 0 && !AppSheetFrame::topmostIn(&host); }));
    readerSettle(*clock, page);
    EXPECT_EQ(page->pageIndex(), page->pageCount() - 1) << "the previous chapter opens at its end";

    // Chapters count from 0, so 2 is the last of the three. The page is moved directly, with no
    // sheet open.
    page->_goToChapter(2, 0);
    readerSettle(*clock, page);
    detachTask(page, page->_showReadingControls(), QStringLiteral("test"));
    sheet = waitForSheet<ReaderReadingControlsSheet>();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->nextButton()->isEnabled()) << "last chapter";
    EXPECT_TRUE(sheet->previousButton()->isEnabled());
    for (QWidget *control : sheet->findChildren<QWidget *>()) {
        // Sliders and buttons are what a reader operates here, and each needs a name for a screen
        // reader.
        if (qobject_cast<QSlider *>(control) || qobject_cast<QAbstractButton *>(control)) {
            EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
        }
    }
}

// The three sheets as a reader sees them, warm paper and night voyage, English and Chinese
// (saved as pictures when INKVALE_SCREENSHOT_DIR is set).
TEST_F(ReaderQuickSheetsTest, TheSheetsInBothThemesAndLanguages) {
    for (const auto &[preset, themeName] : {std::pair{ReaderThemePreset::warmPaper, "warm-paper"},
                                            std::pair{ReaderThemePreset::nightVoyage, "night-voyage"}}) {
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
            LocaleScope scope(language);
            ReaderStyleState style;
            style.themePreset = preset;
            style.immersive = false;
            // Written before the page opens, as the page takes its theme from the stored row.
            // Immersive is off, as in the other picture tests.
            blockingWait(database->saveStyle(style));
            open(quickBook(3, 30));
            const QString suffix = QStringLiteral("%1-%2").arg(QLatin1String(themeName), language);
            // Held as functions rather than started tasks, so each sheet opens when its turn in
            // the loop comes and not while the list is built. They read `page` when called.
            const std::pair<std::function<UiTask<>()>, QString> sheets[] = {
                {[this] { return page->_showTypesetSheet(); }, QStringLiteral("reader-quick-typeset-")},
                {[this] { return page->_showBrightnessSheet(); }, QStringLiteral("reader-quick-brightness-")},
                {[this] { return page->_showReadingControls(); }, QStringLiteral("reader-quick-controls-")},
            };
            for (const auto &[show, name] : sheets) {
                detachTask(page, show(), QStringLiteral("test"));
                ASSERT_TRUE(tickUntil([&] { return AppSheetFrame::topmostIn(&host) != nullptr; }));
                readerSettle(*clock, page);
                EXPECT_FALSE(screenshot(host, name + suffix).isNull());
                AppSheetFrame::topmostIn(&host)->reject();
                // The wait keeps the next sheet from being mistaken for this one, as the loop
                // takes whatever frame is topmost.
                tickUntil([&] { return !AppSheetFrame::topmostIn(&host); }, 2000);
            }
            // A new page is made for each pairing, so its texts and colours are built under the
            // language and theme of that pass.
            closePage();
        }
    }
}

} // namespace inkvale::test
