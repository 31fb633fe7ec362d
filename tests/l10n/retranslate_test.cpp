/*
 * Checks that text already on screen changes with the locale, once through a real page and once
 * through the bare connectRetranslate hook. The fixture loads a runtime from the shipped tables
 * and makes it the current one before a test builds anything. Each test then calls setLocale on
 * that same runtime and waits for it to finish before looking at the result. Expected texts come
 * from the runtime itself, so rewording a message does not break the page test.
 */
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "features/library/presentation/library_storage_unsupported_page.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "test_support.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

class RetranslateTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtime = std::make_unique<LocalizationRuntime>(std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared());
        inkvale::blockingWait(runtime->initialize(QStringLiteral("en_US")));
        LocalizationRuntime::setCurrent(runtime.get());
    }
    // Runs before the fixture's members are destroyed, so the current pointer is cleared while the
    // runtime it names still exists.
    void TearDown() override { LocalizationRuntime::setCurrent(nullptr); }

    std::unique_ptr<LocalizationRuntime> runtime;
};

TEST_F(RetranslateTest, OpenPageFollowsTheLanguageWithoutRebuilding) {
    // Label object name on the left, message key on the right; they differ in the first row. That
    // row has to stay first, because the window title is compared with the first text.
    const std::vector<std::pair<QString, QString>> labels = {
        {QStringLiteral("libraryStorageUnsupportedTitle"), QStringLiteral("libraryStorageUnsupportedPageTitle")},
        {QStringLiteral("libraryStorageUnsupportedHeadline"), QStringLiteral("libraryStorageUnsupportedHeadline")},
        {QStringLiteral("libraryStorageUnsupportedBody"), QStringLiteral("libraryStorageUnsupportedBody")},
        {QStringLiteral("libraryStorageUnsupportedHint"), QStringLiteral("libraryStorageUnsupportedHint")},
    };
    LibraryStorageUnsupportedPage page;
    page.show();
    auto shownTexts = [&] {
        QStringList texts;
        for (const auto &[objectName, key] : labels) {
            // A label that is not found yields a marker text, so the comparison fails naming it
            // instead of dereferencing null.
            const auto *label = page.findChild<QLabel *>(objectName);
            texts << (label ? label->text() : QStringLiteral("<no label %1>").arg(objectName));
        }
        return texts;
    };
    auto catalogueTexts = [&] {
        QStringList texts;
        for (const auto &[objectName, key] : labels) {
            texts << runtime->lookup(key);
        }
        return texts;
    };

    const QStringList english = catalogueTexts();
    EXPECT_EQ(shownTexts(), english);
    EXPECT_EQ(page.windowTitle(), english.first());

    inkvale::blockingWait(runtime->setLocale(QStringLiteral("zh")));
    const QStringList chinese = catalogueTexts();
    EXPECT_EQ(shownTexts(), chinese);
    EXPECT_EQ(page.windowTitle(), chinese.first());
    for (int i = 0; i < english.size(); ++i) {
        EXPECT_NE(english[i], chinese[i]) << labels[i].second.toStdString();
        // Guards against a raw key standing in for the translation, which would still differ from
        // the English text and pass the check above.
        EXPECT_NE(chinese[i], labels[i].second) << "no Chinese text for " << labels[i].second.toStdString();
    }

    // The start locale was "en_US"; plain "en" has to bring back the very same texts.
    inkvale::blockingWait(runtime->setLocale(QStringLiteral("en")));
    EXPECT_EQ(shownTexts(), english);
}

TEST_F(RetranslateTest, HookEndsWithItsContext) {
    int applied = 0;
    auto context = std::make_unique<QObject>();
    connectRetranslate(context.get(), [&] { ++applied; });
    EXPECT_EQ(applied, 1); // applied at once
    inkvale::blockingWait(runtime->setLocale(QStringLiteral("zh")));
    EXPECT_EQ(applied, 2);
    // With the context gone the next locale change must not reach the lambda, so the count stays
    // at 2.
    context.reset();
    inkvale::blockingWait(runtime->setLocale(QStringLiteral("en")));
    EXPECT_EQ(applied, 2);
}

} // namespace
