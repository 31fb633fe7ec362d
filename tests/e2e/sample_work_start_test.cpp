#include "app_delegate.h"
#include "e2e_window_driver.h"
#include "main_loom_window.h"

#include "app/platform/app_preferences.h"
#include "features/model_essay/data/model_essay_importer.h"
#include "features/model_essay/domain/model_essay_analysis_seed.h"
#include "test_support.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// A first start on an empty data folder installs the sample work with no page opened: the
// hidden library home does it, and the bookshelf's Recent shows it.
TEST(SampleWorkStartTest, AFreshDataFolderShowsTheSampleOnTheShelfsRecent) {
    test::TempDataRoot root;
    AppPreferences::shared()->setValue(QStringLiteral("locale"), QStringLiteral("en"));
    ModelEssayImporter::setInstallsAtStartInTests(true);
    {
        AppDelegate delegate;
        std::unique_ptr<MainLoomWindow> window = e2e::startMainWindow(delegate);
        ASSERT_TRUE(window);
        const QString name = QStringLiteral("desktop-work-cover-") + modelEssayEnglishWorkId;
        EXPECT_TRUE(test::waitUntil([&] {
            for (QWidget *cover : window->findChildren<QWidget *>(name)) {
                if (cover->isVisible()) return true;
            }
            return false;
        }, 60000));
    }
    ModelEssayImporter::setInstallsAtStartInTests(false);
}

} // namespace
