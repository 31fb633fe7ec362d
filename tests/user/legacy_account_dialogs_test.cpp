/*
 * Opens the legacy sign-in method sheet and the credentials dialog over a plain window, and checks
 * what each answers for the ways of closing it and whether its texts fit in two themes and two
 * languages. Showing a dialog returns a task at once while the sheet stays open, so a test keeps
 * the task, works the widgets by object name and then waits for the answer. The credentials dialog
 * passes its input to a callback, which here suspends on a gate until the test emits a signal; in
 * between, the busy state can be inspected.
 */
#include "app/app_appearance.h"
#include "app/app_background.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "features/user/presentation/legacy_dav_odure_credentials_dialog.h"
#include "features/user/presentation/legacy_method_sheet.h"
#include "l10n/localization_runtime.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Releases a waiting verification with an answer, or with a failure.
struct VerificationGate : detail::TaskRaceSignal {
    // Both flags are read when the waiting callback resumes, so they have to be set before
    // finished is emitted.
    bool answer = false;
    bool fail = false;
    // Filled before the callback suspends, so it can be checked while a verification is still
    // running.
    QList<std::pair<QString, QString>> calls;
};

class LegacyAccountDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(1100, 760);
        auto *column = new QVBoxLayout(&window);
        column->addWidget(new QLabel(QStringLiteral("Account security")));
        // openFrame() goes by isVisible(), which stays false for the children of a window that is
        // not shown.
        window.show();
    }
    void TearDown() override {
        // Ends sheets that a failed assertion left open, while their window still exists.
        for (AppSheetFrame *frame : window.findChildren<AppSheetFrame *>()) frame->reject();
        // The theme service is one instance for the whole process, so a preset left in place would
        // carry over into later tests.
        ThemeService::instance()->apply(AppAppearanceState::defaults());
    }

    // The open sheet's frame; closed ones may linger until their deferred deletion.
    AppSheetFrame *openFrame() {
        for (AppSheetFrame *frame : window.findChildren<AppSheetFrame *>()) {
            if (frame->isVisible()) return frame;
        }
        return nullptr;
    }
    // Gives null when no sheet is open or the name does not match. Callers that use the result
    // directly rely on a sheet being open.
    template <typename T> T *find(const char *name) {
        AppSheetFrame *frame = openFrame();
        return frame ? frame->findChild<T *>(QLatin1String(name)) : nullptr;
    }

    // The callback holds the gate by reference and reads it again after resuming, so the gate has
    // to outlive any verification that is still waiting.
    LegacyCredentialsSubmit submitThrough(VerificationGate &gate) {
        return [&gate](QString email, QString password) -> QCoro::Task<bool> {
            gate.calls.append({email, password});
            co_await qCoro(&gate, &VerificationGate::finished);
            if (gate.fail) throw StateError(QStringLiteral("verification broke"));
            co_return gate.answer;
        };
    }

    // The window with the open sheet over it, as the author sees them.
    QImage look(const QString &name) {
        QImage image = window.grab().toImage();
        // grab() leaves out children that are windows of their own, so the frame is painted on at
        // its position within the window.
        if (AppSheetFrame *frame = openFrame()) {
            QPainter painter(&image);
            painter.drawPixmap(frame->mapTo(&window, QPoint()), frame->grab());
        }
        const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        }
        return image;
    }

    QWidget window;
};

TEST_F(LegacyAccountDialogsTest, MethodSheetAnswersWithTheTappedMethod) {
    test::LocaleScope english(QStringLiteral("en"));
    for (const char *method : {"email", "wechat", "qq"}) {
        auto chosen = LegacyMethodSheet::show(&window);
        ASSERT_TRUE(openFrame());
        EXPECT_EQ(openFrame()->findChild<QLabel *>(QStringLiteral("appSheetTitle"))->text(),
                  appText(QStringLiteral("migrationLegacyMethodSheetTitle")));
        // The three tiles in order, each named for assistive technology, then cancel.
        QStringList labels;
        for (auto *tile : openFrame()->findChildren<LegacyMethodTile *>()) labels << tile->accessibleName();
        EXPECT_EQ(labels, QStringList({appText(QStringLiteral("migrationLegacyMethodPassword")),
                                       appText(QStringLiteral("migrationLegacyMethodWechat")),
                                       appText(QStringLiteral("migrationLegacyMethodQq"))}));
        // The object name is the prefix plus the answer the tile gives, so "email" is looked up as
        // legacy-method-email.
        QTest::mouseClick(find<LegacyMethodTile>((std::string("legacy-method-") + method).c_str()), Qt::LeftButton);
        EXPECT_EQ(blockingWait(std::move(chosen)), QString::fromLatin1(method));
    }

    auto cancelled = LegacyMethodSheet::show(&window);
    auto *cancel = find<QPushButton>("legacy-method-cancel");
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->text(), appText(QStringLiteral("cancel")));
    cancel->click();
    // Cancel and Escape both give no value, which cannot be confused with a method name.
    EXPECT_EQ(blockingWait(std::move(cancelled)), std::nullopt);

    auto dismissed = LegacyMethodSheet::show(&window);
    QTest::keyClick(openFrame(), Qt::Key_Escape);
    EXPECT_EQ(blockingWait(std::move(dismissed)), std::nullopt);
}

TEST_F(LegacyAccountDialogsTest, CredentialsDialogVerifiesThroughTheCallback) {
    test::LocaleScope english(QStringLiteral("en"));
    VerificationGate gate;
    auto result = showLegacyDavOdureCredentialsDialog(&window, submitThrough(gate));
    auto *email = find<QLineEdit>("legacy-credentials-email");
    auto *password = find<QLineEdit>("legacy-credentials-password");
    auto *verify = find<QPushButton>("legacy-credentials-verify");
    auto *cancel = find<QPushButton>("legacy-credentials-cancel");
    // The raw pointers are used for as long as this dialog is open, so a missing widget has to end
    // the test here.
    ASSERT_TRUE(email && password && verify && cancel);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(email->accessibleName().isEmpty());

    // Not an e-mail, or no password: nothing happens and nothing is shown.
    email->setText(QStringLiteral("old.example.org"));
    password->setText(QStringLiteral("legacy-pass"));
    verify->click();
    email->setText(QStringLiteral(" old@example.org "));
    password->clear();
    verify->click();
    EXPECT_TRUE(gate.calls.isEmpty());

    // A tap outside and Escape do not close it.
    QTest::mouseClick(openFrame(), Qt::LeftButton, {}, QPoint(4, 4));
    QTest::keyClick(openFrame(), Qt::Key_Escape);
    ASSERT_TRUE(openFrame());

    // A verification that fails leaves the dialog open for another try.
    password->setText(QStringLiteral(" legacy-pass"));
    verify->click();
    // No wait is needed: the callback has run up to its suspension by the time click() returns.
    ASSERT_EQ(gate.calls.size(), 1);
    // The address reaches the callback without its outer spaces, the password exactly as typed,
    // leading space included.
    EXPECT_EQ(gate.calls.first(),
              (std::pair<QString, QString>(QStringLiteral("old@example.org"), QStringLiteral(" legacy-pass"))));
    EXPECT_FALSE(verify->isEnabled());
    EXPECT_FALSE(cancel->isEnabled());
    // A request to close must be ignored while the verification runs, just as the cancel button is
    // disabled.
    openFrame()->requestClose();
    EXPECT_TRUE(openFrame());
    // gate.answer is still false, so the released callback reports a refusal.
    emit gate.finished();
    EXPECT_TRUE(test::waitUntil([&] { return verify->isEnabled(); }));
    EXPECT_TRUE(cancel->isEnabled());
    EXPECT_TRUE(openFrame());

    // A callback that throws must not trap the user in a busy dialog.
    gate.fail = true;
    // The fields still hold the input of the failed try, so a click alone submits it again.
    verify->click();
    EXPECT_FALSE(verify->isEnabled());
    emit gate.finished();
    EXPECT_TRUE(test::waitUntil([&] { return verify->isEnabled(); }));

    gate.fail = false;
    gate.answer = true;
    // Return in the password field submits like the button. This is the third call, after the
    // refusal and the throw; the two tries with unusable input never reached the callback.
    QTest::keyClick(password, Qt::Key_Return);
    ASSERT_EQ(gate.calls.size(), 3);
    emit gate.finished();
    EXPECT_TRUE(blockingWait(std::move(result)));

    auto cancelled = showLegacyDavOdureCredentialsDialog(&window, submitThrough(gate));
    find<QPushButton>("legacy-credentials-cancel")->click();
    // The gate would still answer true, so a false result can only come from the cancel button.
    EXPECT_FALSE(blockingWait(std::move(cancelled)));
    EXPECT_EQ(gate.calls.size(), 3);
}

// Pictures for looking at: set INKVALE_SCREENSHOT_DIR to keep them.
TEST_F(LegacyAccountDialogsTest, RenderInEveryThemeAndLanguage) {
    for (const QString &locale : {QStringLiteral("en"), QStringLiteral("zh")}) {
        test::LocaleScope scope(locale);
        for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
            ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
                {.presetId = preset, .background = AppBackgroundSpec::noBackground()}));
            auto sheet = LegacyMethodSheet::show(&window);
            find<LegacyMethodTile>("legacy-method-wechat")->setFocus();
            // A condition that never holds turns this into a short pause with a limit of 30, which
            // lets layout and painting settle before the picture is taken.
            test::waitUntil([] { return false; }, 30);
            EXPECT_FALSE(look(QStringLiteral("legacy-method-sheet-%1-%2").arg(locale, preset)).isNull());
            // Every label fits its tile.
            for (auto *tile : openFrame()->findChildren<LegacyMethodTile *>()) {
                // The text has to fit into what remains after 100 pixels are taken off: a tile 300
                // wide passes with a label of up to 199.
                EXPECT_GT(tile->width() - 100, tile->fontMetrics().horizontalAdvance(tile->text()));
            }
            find<QPushButton>("legacy-method-cancel")->click();
            // Finishes this sheet before the next dialog opens, so the lookups by name do not meet
            // the old frame.
            blockingWait(std::move(sheet));

            // Never released, because the dialog is cancelled before anything is submitted.
            VerificationGate gate;
            auto dialog = showLegacyDavOdureCredentialsDialog(&window, submitThrough(gate));
            find<QLineEdit>("legacy-credentials-email")->setText(QStringLiteral("old@example.org"));
            find<QLineEdit>("legacy-credentials-password")->setText(QStringLiteral("legacy-pass"));
            test::waitUntil([] { return false; }, 30);
            EXPECT_FALSE(look(QStringLiteral("legacy-credentials-%1-%2").arg(locale, preset)).isNull());
            auto *verify = find<QPushButton>("legacy-credentials-verify");
            EXPECT_GT(verify->width(), verify->fontMetrics().horizontalAdvance(verify->text()));
            find<QPushButton>("legacy-credentials-cancel")->click();
            EXPECT_FALSE(blockingWait(std::move(dialog)));
        }
    }
}

} // namespace
