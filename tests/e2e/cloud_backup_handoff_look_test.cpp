// The top bar's hand-off in the running program, signed in against the fake back end: the
// work is backed up on the engine (prepare, the missing objects, the commit), the hand-off
// service makes a ticket and the dialog shows its link as a QR code that reads back as the
// link; a second try finds nothing new to send.
#include "accessible_controls.h"
#include "e2e_demo_session.h"
#include "context_story_fixture.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"
#include "qr_decode.h"

#include "app/app_loom.h"
#include "app/startup/app_engine.h"
#include "features/social_core/domain/user_session_controller.h"
#include "test_support.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace inkvale;

namespace cloud_backup_handoff_look_test {

using e2e::Look;

class CloudBackupHandoffLookTest : public ::testing::TestWithParam<Look> {};

int requestsEndingWith(test::FakeBackEnd &backEnd, const QString &method, const QString &ending) {
    int count = 0;
    for (const test::FakeRequest &request : backEnd.requests()) {
        if (request.method == method && request.apiPath.startsWith(QStringLiteral("/inkvale/cloud-backups")) &&
            request.apiPath.endsWith(ending)) {
            ++count;
        }
    }
    return count;
}

TEST_P(CloudBackupHandoffLookTest, TheTopBarBacksTheWorkUpAndShowsTheLinkAsAQrCode) {
    const Look look = GetParam();
    const QString tag = e2e::lookTag(look);
    const auto t = [&](const char *en, const char *zh) { return e2e::inLookLanguage(look, en, zh); };
    test::ContextStory story;
    test::FakeBackEnd backEnd;
    const QString work = story.newWork(t("Lantern Harbour", "雾港夜航"));
    story.addChapter(work, t("The Letter", "旧信"), t("She opened the letter by the lamp.", "她在灯下拆开了那封旧信。"));
    story.addChapter(work, t("The Harbour", "港口"), t("The ferry left at dawn.", "渡船在黎明时离港。"));
    e2e::DemoSession demo(backEnd);
    ASSERT_TRUE(demo.start());
    MainLoomWindow *window = demo.window.get();
    demo.applyLook(look.preset, look.chinese);

    const auto handOff = [&]() -> QWidget * {
        QWidget *sync = e2e::waitEnabled(window, QStringLiteral("desktop-top-sync"));
        EXPECT_TRUE(sync) << "the top bar offers no hand-off";
        if (!sync) return nullptr;
        e2e::click(sync);
        QWidget *qr = nullptr;
        EXPECT_TRUE(test::waitUntil(
            [&] {
                qr = nullptr;
                for (QWidget *code : window->findChildren<QWidget *>(QStringLiteral("handoff-ready-qr"))) {
                    if (code->isVisible()) qr = code;
                }
                return qr != nullptr;
            },
            30000));
        return qr;
    };
    QWidget *qr = handOff();
    ASSERT_TRUE(qr);
    // The work's own title, never the tab's placeholder; the link is the service's, and the
    // code on white reads back as it in every theme.
    auto *workLabel = qobject_cast<QLabel *>(e2e::waitObject(window, QStringLiteral("handoff-work-title")));
    ASSERT_TRUE(workLabel);
    EXPECT_EQ(workLabel->text(), t("Lantern Harbour", "雾港夜航"));
    const QString link = QStringLiteral("https://inkvale.app/writing/handoff/") + backEnd.writingHandoff().lastToken;
    EXPECT_EQ(qr->accessibleDescription(), link);
    EXPECT_EQ(test::decodeQrCode(qr->grab().toImage()), link);
    e2e::windowPicture(*window, QStringLiteral("cloud-handoff-") + tag + QStringLiteral("-qr"));
    // Its close and retry are named for a screen reader.
    QWidget *dialog = e2e::waitObject(window, QStringLiteral("desktop-writing-handoff-dialog"));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(test::unreachableControls(dialog), QStringList());
    EXPECT_EQ(requestsEndingWith(backEnd, QStringLiteral("POST"), QStringLiteral("/prepare")), 1);
    const int objects = requestsEndingWith(backEnd, QStringLiteral("PUT"), QString());
    EXPECT_GE(objects, 3) << "the manifest, the work and its chapters";
    EXPECT_EQ(requestsEndingWith(backEnd, QStringLiteral("POST"), QStringLiteral("/commit")), 1);
    const QString account = window->engine()->rootView()->runtime()->services().get<UserSessionController>()->state().identity->id;
    EXPECT_EQ(backEnd.cloudBackup().account(account).works.value(work).revisionToken, QStringLiteral("r-1"));

    // Closed and asked again: the copy is verified, nothing travels.
    e2e::click(e2e::waitObject(window, QStringLiteral("handoff-close")));
    ASSERT_TRUE(test::waitUntil([&] {
        for (QWidget *dialog : window->findChildren<QWidget *>(QStringLiteral("desktop-writing-handoff"))) {
            if (dialog->isVisible()) return false;
        }
        return true;
    }));
    ASSERT_TRUE(handOff());
    EXPECT_EQ(requestsEndingWith(backEnd, QStringLiteral("PUT"), QString()), objects);
    EXPECT_EQ(requestsEndingWith(backEnd, QStringLiteral("POST"), QStringLiteral("/commit")), 1);
}

INSTANTIATE_TEST_SUITE_P(Looks, CloudBackupHandoffLookTest,
                         e2e::everyLook(), e2e::lookTestName);

} // namespace cloud_backup_handoff_look_test
