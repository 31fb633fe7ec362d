#include "app/app_theme.h"
#include "app/shell/app_snack_bar.h"
#include "app/shell/app_toast_service.h"
#include "shared/presentation/one_time_page_notice_card.h"
#include "shared/presentation/shared_drawers.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_panel_colors.h"
#include "shared/presentation/shared_panels.h"
#include "shared/presentation/shared_text.h"

#include <QFontMetricsF>
#include <QLabel>

#include <algorithm>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Titles, names and messages come from the user's data or from a server: markup in them is
// shown as written, never rendered (an image tag would otherwise load a local file).
TEST(SharedPlainTextTest, TextsFromDataAreShownAsWritten) {
    const QString markup = QStringLiteral("<b>夜航</b> & <img src=\"/etc/passwd\">");
    QWidget window;
    window.resize(900, 700);
    const SharedDrawerColors colors{Qt::black, Qt::gray, Qt::blue};
    SharedDrawerRecordTile::Options record;
    record.title = markup;
    record.meta = markup;
    record.body = markup;
    const QList<QWidget *> views = {
        new SharedPanelCard(markup, markup, QIcon(), nullptr, nullptr, &window),
        new SharedDrawerRecordTile(colors, record, &window),
        new SharedDrawerEmpty(colors, markup, &window),
        new SharedFeatureActionTile(nullptr, markup, markup, nullptr, {}, &window),
        new OneTimePageNoticeCard(QIcon(), markup, markup, {markup}, {}, std::nullopt, &window),
    };
    AppToastOverlay::of(&window)->addToast(AppToastStyle::error, markup, markup);
    ASSERT_TRUE(AppSnackBar::show(&window, markup));
    window.show();

    int shown = 0;
    for (const QLabel *label : window.findChildren<QLabel *>()) {
        if (!label->text().contains(QStringLiteral("夜航"))) continue;
        ++shown;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->parent()->metaObject()->className();
    }
    // Every text above: panel 2, record 3, empty 1, tile 2, notice 3, toast 2, snack bar 1.
    EXPECT_EQ(shown, 14);
}

// A line break in a text (a title over its explanation) starts a new line instead of being
// drawn as a space.
TEST(SharedPlainTextTest, LineBreaksInAWrappedTextStartNewLines) {
    const QFont font = sharedTextFont(SharedTextRole::bodyMedium);
    SharedText one(QStringLiteral("No characters yet"), font, Qt::black, 6);
    SharedText three(QStringLiteral("No characters yet\n\nCreate one here."), font, Qt::black, 6);
    for (SharedText *text : {&one, &three}) text->resize(400, 200);
    EXPECT_NEAR(three.heightForWidth(400), 3 * one.heightForWidth(400), 2);
    EXPECT_EQ(three.shownText(), QStringLiteral("No characters yet\n\nCreate one here."));
}

// A line height below the font's own brings the lines closer, but every line keeps the font's
// whole height to draw in: a single line, or a text's last one, would lose its descenders.
TEST(SharedTextTest, ATightLineHeightKeepsTheWholeFontHeightForEachLine) {
    const QFont font = sharedTextFont(SharedTextRole::bodyMedium);
    const double fontHeight = QFontMetricsF(font).height();
    ASSERT_GT(fontHeight, appFontPixelSize(font) * 1.05) << "the font leaves no room to show the fault";
    for (const double multiple : {1.0, 0.5}) {
        SCOPED_TRACE(multiple);
        SharedText one(QStringLiteral("Gypsy quay"), font, Qt::black);
        one.setLineHeight(multiple);
        EXPECT_GE(one.sizeHint().height(), fontHeight);
        EXPECT_GE(one.minimumSizeHint().height(), fontHeight);

        SharedText three(QStringLiteral("Gypsy quay\njumping\nlegs"), font, Qt::black, 3);
        three.setLineHeight(multiple);
        SharedText loose(three.text(), font, Qt::black, 3);
        const double spacing = std::max(appFontPixelSize(font) * multiple, fontHeight * 0.8);
        EXPECT_NEAR(three.heightForWidth(400), 2 * spacing + fontHeight, 1.0);
        EXPECT_LT(three.heightForWidth(400), loose.heightForWidth(400));
    }
}

} // namespace
