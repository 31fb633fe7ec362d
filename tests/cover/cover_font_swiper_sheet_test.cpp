/*
 * Drives the cover font sheet in a real window: how its list is sorted and labelled, that a tapped
 * font is loaded before its id is handed on, and that a closed sheet calls nothing back.
 * FontSheetHost opens the sheet, waits for its fonts and keeps the sheet's task alive. Taps go in
 * through tap() and the ids come out in chosen. SheetFonts supplies the font service and counts
 * registrations.
 */
#include "app/platform/platform_profile.h"
#include "app/shell/app_sheet.h"
#include "features/cover/presentation/cover_font_swiper_sheet.h"
#include "shared/data/app_font_catalog.h"
#include "shared/data/cover_legacy_catalog.h"
#include "shared/data/runtime_font_loader.h"
#include "shared/presentation/shared_font_picker.h"

#include "cover_test_fonts.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using inkvale::test::SheetFonts;

namespace {

// The texts go through fromUtf8 because some names are Chinese. An empty English name stands for a
// font that has none.
CoverFontItem font(const char *id, const char *family, const char *name, const char *english = "") {
    CoverFontItem item;
    item.id = QString::fromUtf8(id);
    item.family = QString::fromUtf8(family);
    item.name = QString::fromUtf8(name);
    item.englishName = QString::fromUtf8(english);
    return item;
}

struct FontSheetHost {
    QWidget window;
    // Both pointers become null when their widget is destroyed, so the destructor and the waits
    // can still test them after a close.
    QPointer<AppSheetFrame> frame;
    QPointer<CoverFontSwiperSheet> sheet;
    QStringList chosen;
    std::optional<QCoro::Task<std::optional<QVariant>>> task;

    FontSheetHost(const SheetFonts &fonts, std::optional<QString> current = std::nullopt) {
        window.resize(1000, 700);
        window.show();
        AppSheetConfig config;
        config.title = QStringLiteral("Font");
        // The builder captures the constructor's parameters by reference, so it has to run before
        // the constructor returns; the wait below gives it time to.
        task.emplace(AppSheet::show(&window, config, [&](AppSheetFrame &opened) -> QWidget * {
            frame = &opened;
            sheet = new CoverFontSwiperSheet(current, [this](const CoverFontItem &f) { chosen << f.id; }, fonts.service);
            return sheet;
        }));
        // A constructor cannot use ASSERT, which returns from the function, so a timeout is
        // recorded and the test goes on.
        EXPECT_TRUE(test::waitUntil([this] { return sheet && sheet->fontsLoaded(); }));
    }
    ~FontSheetHost() {
        if (frame) frame->abandon();
    }
    // Relies on the strip holding its cards in the order of fonts(). An unknown id, or a strip
    // with fewer cards, gives null.
    SharedFontCard *card(const QString &id) const {
        const QList<CoverFontItem> &fonts = sheet->fonts();
        for (int i = 0; i < fonts.size(); ++i) {
            if (fonts[i].id == id) return sheet->swiper()->cards().value(i);
        }
        return nullptr;
    }
    // Taps a card once the strip shows it (a choice rebuilds the strip).
    void tap(const QString &id) {
        // The card is looked up again at each poll, since a pointer from before a rebuild may be
        // stale. The size test keeps the click at (10, 10) inside the card.
        ASSERT_TRUE(test::waitUntil([&] {
            SharedFontCard *shown = card(id);
            return shown && shown->isVisible() && shown->width() > 20 && shown->height() > 20;
        }));
        QTest::mouseClick(card(id), Qt::LeftButton, {}, QPoint(10, 10));
    }
};

} // namespace

TEST(CoverFontSwiperSheetTest, FontsAreOrderedAndLabelledForTheLanguage) {
    const QList<CoverFontItem> sorted = CoverFontSwiperSheet::sortFonts({
        font("zz", "zz", "Zed"),
        font("openkai", "openkai", "开源"),
        font("aa", "aa", "Ant"),
        font("system-default", "none", "系统"),
        font("fernhillshouxietiyi", "fernhill", "手写"),
        font("ab", "ab", "Ant"),
    });
    QStringList ids;
    for (const CoverFontItem &item : sorted) ids << item.id;
    // The three special ids lead in a fixed order, and the rest follow by name. The two fonts
    // named Ant keep aa before ab.
    EXPECT_EQ(ids, QStringList({"system-default", "openkai", "fernhillshouxietiyi", "aa", "ab", "zz"}));

    struct Row {
        const char *locale;
        bool english;
    };
    const Row rows[] = {{"en_US", true}, {"en_GB", true}, {"zh_CN", false}, {"iw", false}};
    // The three fonts show the fallback: when the preferred name is empty the other is used, so 黑体
    // appears in English and Mono in Chinese.
    const CoverFontItem both = font("a", "a", "宋体", "Song");
    const CoverFontItem nameOnly = font("b", "b", "黑体");
    const CoverFontItem englishOnly = font("c", "c", "", "Mono");
    for (const Row &row : rows) {
        AppLanguage::setOverride(QLocale(QString::fromLatin1(row.locale)));
        EXPECT_EQ(coverFontsPreferEnglish(), row.english) << row.locale;
        const bool english = coverFontsPreferEnglish();
        EXPECT_EQ(coverFontDisplayLabel(both, english), row.english ? QStringLiteral("Song") : QStringLiteral("宋体")) << row.locale;
        EXPECT_EQ(coverFontDisplayLabel(nameOnly, english), QStringLiteral("黑体")) << row.locale;
        EXPECT_EQ(coverFontDisplayLabel(englishOnly, english), QStringLiteral("Mono")) << row.locale;
    }
    AppLanguage::setOverride(std::nullopt);
}

TEST(CoverFontSwiperSheetTest, AChosenFontIsLoadedThenHandedOnOnce) {
    const test::LocaleScope english(QStringLiteral("en"));
    SheetFonts fonts;
    FontSheetHost host(fonts);
    ASSERT_TRUE(host.sheet->swiper());
    EXPECT_EQ(host.sheet->fonts().first().id, QStringLiteral("system-default"));
    EXPECT_TRUE(host.card(QStringLiteral("system-default"))->isSelected());
    test::windowWithSheets(host.window, QStringLiteral("cover-font-sheet-en"));

    host.tap(QStringLiteral("caladea"));
    // Read right after the click, while the load is still under way. The id is cleared again by
    // the time the choice arrives.
    EXPECT_EQ(host.sheet->loadingId(), QStringLiteral("caladea"));
    ASSERT_TRUE(test::waitUntil([&] { return !host.chosen.isEmpty(); }));
    EXPECT_EQ(host.chosen, QStringList({"caladea"}));
    EXPECT_EQ(fonts.registrations, 1);
    EXPECT_EQ(host.sheet->loadingId(), std::nullopt);

    // A system font at once; a font whose file is missing is still handed on.
    host.tap(QStringLiteral("system-default"));
    EXPECT_EQ(host.chosen.last(), QStringLiteral("system-default"));
    host.tap(QStringLiteral("broken"));
    ASSERT_TRUE(test::waitUntil([&] { return host.chosen.size() == 3; }));
    EXPECT_EQ(host.chosen.last(), QStringLiteral("broken"));
    // One more turn of the event loop lets a repeated callback show up; the count must stay at
    // three.
    QTest::qWait(0);
    EXPECT_EQ(host.chosen.size(), 3);
}

TEST(CoverFontSwiperSheetTest, ASheetClosedDuringTheLoadCallsNothingBack) {
    SheetFonts fonts;
    FontSheetHost host(fonts, QStringLiteral("caladea"));
    EXPECT_TRUE(host.card(QStringLiteral("caladea"))->isSelected());
    host.tap(QStringLiteral("caladea"));
    host.frame->reject();
    // The load goes on in the service after the sheet is closed. Waiting for it to finish gives a
    // late callback its chance to arrive.
    ASSERT_TRUE(test::waitUntil([&] { return fonts.service->getFont(QStringLiteral("caladea"))->loadState ==
                                             CoverFontLoadState::loaded; }));
    QTest::qWait(0);
    EXPECT_TRUE(host.chosen.isEmpty());

    // With an empty font list the sheet still counts as loaded, or the host's wait would fail, but
    // it builds no strip.
    SheetFonts none(true);
    FontSheetHost empty(none);
    EXPECT_TRUE(empty.sheet->fonts().isEmpty());
    EXPECT_FALSE(empty.sheet->swiper());
}
