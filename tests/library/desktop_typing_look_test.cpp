/*
 * Walks the typing candidate dialog and the AI cards through four pairs of theme and language,
 * checks names and enabled states, and takes a screenshot of each state. A round applies the
 * appearance, shows a window, opens and filters the dialog, closes it with Escape, then opens the
 * AI sheet once with a launcher and once without. Dialog and sheet run as detached coroutines that
 * set a bool at their end. The test must wait for that bool before it goes on, because the bool
 * and the window live on its stack.
 */
#include "shared_kit_test_support.h"
#include "test_support.h"

#include "app/app_background.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "features/editor/presentation/novel_ai_menu.h"
#include "features/library/presentation/desktop_typing_candidate_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Being available is what enables the cards. No card is pressed in this test, so the empty answer
// is not used.
class ReadyAiPanel : public AiPanelLauncher {
public:
    bool isAvailable() const override { return true; }
    QCoro::Task<std::optional<QString>> showAiPanel(AiPanelRequest) override { co_return std::nullopt; }
};

} // namespace

// The typing dialog with results and with nothing matching, and the AI cards ready and
// unavailable, in the light and night themes and both languages; every control is named.
TEST(DesktopTypingLook, DialogsAndCardsInThemesAndLanguages) {
    // An empty preset keeps the default look and appears in the tag as warm_paper, so the first
    // row's pictures end in "warm_paper-en".
    const struct {
        const char *preset;
        const char *locale;
    } rows[] = {{"", "en"}, {"night_voyage", "zh"}, {"night_voyage", "en"}, {"", "zh"}};
    for (const auto &row : rows) {
        const QString tag = QStringLiteral("%1-%2").arg(*row.preset ? row.preset : "warm_paper", row.locale);
        SCOPED_TRACE(tag.toStdString());
        LocaleScope locale(QString::fromLatin1(row.locale));
        ThemeService *themes = ThemeService::instance();
        // Starts from the defaults in every round, so that the preset of the row before does not
        // carry over.
        auto appearance = AppAppearanceState::defaults().copyWith({.background = AppBackgroundSpec::noBackground()});
        if (*row.preset) appearance = appearance.copyWith({.presetId = QString::fromLatin1(row.preset)});
        themes->apply(appearance);

        auto *page = new QWidget;
        AppRootBackground root(page);
        root.resize(760, 560);
        root.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
        // A field can only hold the focus in the active window, and the wait for the search field
        // depends on it.
        QApplication::setActiveWindow(&root);

        bool done = false;
        // The context and the flag are parameters because a coroutine copies those into its own
        // frame, while captures would stay in the closure object.
        auto dialog = [](QWidget *context, bool *done) -> QCoro::Task<> {
            QCoro::Task<DesktopTypingCandidateResult> shown = showDesktopTypingCandidateDialog(
                context, QStringLiteral("#"),
                {QStringLiteral("Before dawn"), QStringLiteral("客厅"), QStringLiteral("青云宗"), QStringLiteral("后院")},
                {{QStringLiteral("Before dawn"), QStringLiteral("Time")},
                 {QStringLiteral("客厅"), QStringLiteral("Location")},
                 {QStringLiteral("青云宗"), QStringLiteral("Faction")}});
            co_await std::move(shown);
            *done = true;
        };
        detachTask(dialog(page, &done));
        QLineEdit *search = nullptr;
        // The condition also sets the search pointer used below, so nothing may touch it before
        // this wait succeeds.
        ASSERT_TRUE(waitUntil([&] {
            search = root.findChild<QLineEdit *>(QStringLiteral("desktop-typing-candidate-search"));
            return search && search->hasFocus();
        }));
        EXPECT_FALSE(search->accessibleName().isEmpty());
        screenshot(root, QStringLiteral("typing-dialog-results-") + tag);
        // Matches none of the four candidates, which brings up the button that inserts the typed
        // text itself.
        search->setText(QStringLiteral("码头"));
        auto *create = root.findChild<QPushButton *>(QStringLiteral("desktop-typing-candidate-create"));
        ASSERT_TRUE(create);
        EXPECT_FALSE(create->accessibleName().isEmpty());
        screenshot(root, QStringLiteral("typing-dialog-no-match-") + tag);
        QTest::keyClick(search, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return done; }));

        for (const bool available : {true, false}) {
            NovelAiMenuSetup setup;
            if (available) setup.launcher = std::make_shared<ReadyAiPanel>();
            bool closed = false;
            auto sheet = [](QWidget *context, NovelAiMenuSetup setup, bool *closed) -> QCoro::Task<> {
                AppSheetConfig config;
                config.title = QStringLiteral("AI");
                config.maxWidth = 520;
                // The builder holds its own copy of the setup, so it does not depend on how long
                // the coroutine's parameter lives.
                const AppSheet::Builder builder = [setup](AppSheetFrame &) -> QWidget * {
                    auto *menu = new NovelAiMenu(setup);
                    menu->setMinimumHeight(420);
                    return menu;
                };
                QCoro::Task<std::optional<QVariant>> shown = AppSheet::show(context, config, builder);
                co_await std::move(shown);
                *closed = true;
            };
            detachTask(sheet(page, setup, &closed));
            NovelAiMenu *menu = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (menu = root.findChild<NovelAiMenu *>()) && menu->isVisible(); }));
            for (const QAbstractButton *card : menu->findChildren<QAbstractButton *>()) {
                EXPECT_FALSE(card->accessibleName().isEmpty());
                // Without a launcher the cards stay in place but are disabled.
                EXPECT_EQ(card->isEnabled(), available);
            }
            screenshot(root, QStringLiteral("ai-cards-%1-").arg(available ? "ready" : "unavailable") + tag);
            AppSheetFrame::topmostIn(&root)->reject();
            ASSERT_TRUE(waitUntil([&] { return closed; }));
            // Deletes the closed sheet now, since a deferred delete can otherwise stay pending.
            // The next search for a NovelAiMenu could then find the old one.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // The theme service is shared by the whole process, so the defaults are put back for the tests
    // that follow.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}
