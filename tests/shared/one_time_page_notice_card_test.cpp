/*
 * Builds the notice card once under each interface language and checks that its close button
 * carries the translated word, both as the name a screen reader reads and as the tooltip.
 */
#include "shared/presentation/one_time_page_notice_card.h"
#include "shared_kit_test_support.h"

#include <QAccessible>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The notice sits on every graph page: its close button is read out in the author's language.
TEST(OneTimePageNoticeCardTest, TheCloseButtonIsNamedInTheInterfaceLanguage) {
    const struct {
        const char *locale;
        QString name;
    } cases[] = {{"en", QStringLiteral("Close")}, {"zh", QStringLiteral("关闭")}};
    for (const auto &c : cases) {
        // Declared before the card, so the language is in force while the card is built and until
        // it is destroyed.
        test::LocaleScope locale{QString::fromLatin1(c.locale)};
        OneTimePageNoticeCard card(QIcon(), QStringLiteral("Outline"), QStringLiteral("Tap a card."), {}, [] {},
                                   std::nullopt);
        auto *close = card.findChild<QToolButton *>(QStringLiteral("oneTimePageNoticeClose"));
        ASSERT_NE(close, nullptr);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(close);
        EXPECT_EQ(face->text(QAccessible::Name), c.name) << c.locale;
        EXPECT_EQ(close->toolTip(), c.name) << c.locale;
    }
}

} // namespace
