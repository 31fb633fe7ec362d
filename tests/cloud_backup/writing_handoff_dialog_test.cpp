// The desktop's hand-off dialog: what it shows in each state and language, the QR code read
// back by an independent decoder, and that a closed dialog changes nothing any more.
#include "app/desktop/desktop_work_actions.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_tasks.h"
#include "features/cloud_backup/data/writing_handoff_repository.h"
#include "features/cloud_backup/domain/cloud_backup_remote_records.h"
#include "shared/presentation/qr_code_matrix.h"

#include "cloud_backup_test_session.h"
#include "qr_decode.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace inkvale;
using test::FakeBackEnd;
using State = DesktopWritingHandoffDialog::State;

namespace writing_handoff_dialog_test {

// Serves as the expected label text, accessible description and decoded QR content alike. Inside
// DialogRig's constructor a parameter of the same name hides it.
const QString link = QStringLiteral("https://inkvale.app/writing/handoff/Tk0123456789abcdefghijklmnopqrstuvwxyzABCDE");

WritingHandoffSnapshot snapshotOf(const QString &revision) {
    return WritingHandoffSnapshot{QStringLiteral("w1"), QStringLiteral("c1"), revision, Json::object()};
}

// A preparation that waits until the test lets it go, then answers or fails.
struct HeldPreparation {
    bool held = false;
    // Counted before the wait, so a value of 1 with held still set means that the first run has
    // begun and is now stopped in the middle.
    int runs = 0;
    // Read only after the wait, and in force for later runs too until it is reset.
    std::optional<std::string> failure;
    QString revision = QStringLiteral("r-7");

    // The returned closure keeps a bare pointer to this object, so the object has to outlive any
    // run still going. Its fields are read anew in each run, which lets one dialog succeed, fail
    // and succeed again.
    DesktopWritingHandoffDialog::Prepare operation() {
        return [this]() -> QCoro::Task<WritingHandoffSnapshot> {
            ++runs;
            while (held) co_await AppClock::sleep(AppClock::system(), 5);
            if (failure) throw StateError(QString::fromStdString(*failure));
            co_return snapshotOf(revision);
        };
    }
};

struct DialogRig {
    // An empty link function is allowed and leads to the state without a link. No layout ties the
    // dialog to the window, so the window's size is given to it by hand.
    DialogRig(DesktopWritingHandoffDialog::Prepare prepare, DesktopWritingHandoffDialog::Link link,
              std::optional<QString> work = QStringLiteral("Lantern Harbour"),
              std::optional<QString> chapter = QStringLiteral("The Letter")) {
        window.resize(420, 560);
        dialog = new DesktopWritingHandoffDialog(std::move(prepare), std::move(link), std::move(work), std::move(chapter),
                                                 QStringLiteral("w1"), &window);
        dialog->resize(window.size());
        window.show();
    }
    // Runs one whole sync and returns when finishedRun arrives. It does not suit a held
    // preparation, as nothing could release it during this wait; those tests start the dialog
    // themselves.
    void start() {
        // The spy has to exist before the start: a preparation that answers at once may finish the
        // run inside start(), and the signal would be missed.
        QSignalSpy done(dialog, &DesktopWritingHandoffDialog::finishedRun);
        detachTask(dialog, dialog->start());
        EXPECT_TRUE(test::waitUntil([&] { return !done.isEmpty(); }));
    }
    QString text(const QString &name) const {
        const QLabel *label = dialog->findChild<QLabel *>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }
    QStringList shownTexts() const {
        QStringList texts;
        for (const QLabel *label : dialog->findChildren<QLabel *>()) {
            if (!label->text().isEmpty()) texts << label->text();
        }
        for (const QPushButton *button : dialog->findChildren<QPushButton *>()) texts << button->text();
        return texts;
    }
    QWidget window;
    // Not owning: the window deletes its child. A test that deletes the dialog earlier sets this
    // to null; Qt then takes the child off the window's list, so it is not deleted twice.
    DesktopWritingHandoffDialog *dialog = nullptr;
};

// In each language one dialog goes through three runs: held and then verified, failed by a state
// error, and verified again by the retry. The log is read once, after all languages.
TEST(WritingHandoffDialogTest, EachStateShowsItsTextsInTheInterfaceLanguage) {
    test::TempDataRoot root;
    AppDiagnostics::resetForTesting();
    blockingWait(AppDiagnostics::install());
    // The ja row expects the same texts as the zh row, so a Japanese interface shows Chinese here.
    const struct {
        const char *locale;
        const char *preparing, *busy, *verified, *revision, *again, *retry;
    } rows[] = {
        {"en", "Saving and uploading the latest work…", "Syncing…", "Cloud backup verified. QR handoff is not yet available.",
         "Revision: r-7", "Sync again", "Retry sync"},
        {"zh", "正在保存并同步作品最新版本…", "正在同步…", "作品已同步至云端。扫码接力服务尚未启用。", "云端版本：r-7", "重新同步",
         "重试同步"},
        {"ja", "正在保存并同步作品最新版本…", "正在同步…", "作品已同步至云端。扫码接力服务尚未启用。", "云端版本：r-7", "重新同步",
         "重试同步"},
    };
    for (const auto &row : rows) {
        const test::LocaleScope language(QString::fromLatin1(row.locale));
        HeldPreparation preparation;
        preparation.held = true;
        DialogRig rig(preparation.operation(), {}, QStringLiteral("<b>Lantern</b> Harbour"), std::nullopt);
        detachTask(rig.dialog, rig.dialog->start());
        ASSERT_TRUE(test::waitUntil([&] { return preparation.runs == 1; }));
        EXPECT_EQ(rig.dialog->state(), State::preparing);
        EXPECT_TRUE(rig.shownTexts().contains(QString::fromUtf8(row.preparing))) << row.locale;
        QPushButton *busy = rig.dialog->findChild<QPushButton *>(QStringLiteral("handoff-sync-busy"));
        ASSERT_TRUE(busy) << row.locale;
        EXPECT_EQ(busy->text(), QString::fromUtf8(row.busy));
        EXPECT_FALSE(busy->isEnabled());
        // Titles are the author's text, never markup; no chapter line without a chapter title.
        EXPECT_EQ(rig.text(QStringLiteral("handoff-work-title")), QStringLiteral("<b>Lantern</b> Harbour"));
        EXPECT_FALSE(rig.dialog->findChild<QLabel *>(QStringLiteral("handoff-chapter-title")));

        // Without a link builder: the verified backup and its revision.
        QSignalSpy done(rig.dialog, &DesktopWritingHandoffDialog::finishedRun);
        // The spy was made while the run was still held, so it cannot miss the end. Its sizes 1, 2
        // and 3 below count the finished runs.
        preparation.held = false;
        ASSERT_TRUE(test::waitUntil([&] { return !done.isEmpty(); }));
        EXPECT_EQ(rig.dialog->state(), State::readyWithoutLink);
        EXPECT_TRUE(rig.shownTexts().contains(QString::fromUtf8(row.verified))) << row.locale;
        EXPECT_EQ(rig.text(QStringLiteral("handoff-revision")), QString::fromUtf8(row.revision));
        QPushButton *again = rig.dialog->findChild<QPushButton *>(QStringLiteral("handoff-sync-retry"));
        ASSERT_TRUE(again);
        EXPECT_EQ(again->text(), QString::fromUtf8(row.again));
        EXPECT_FALSE(rig.dialog->findChild<QWidget *>(QStringLiteral("handoff-ready-qr")));

        // A state error shows its bare message; the main button retries.
        preparation.failure = "Bad state: 登录账户已改变，请重新同步。";
        again->click();
        ASSERT_TRUE(test::waitUntil([&] { return done.size() == 2; }));
        EXPECT_EQ(rig.dialog->state(), State::failed);
        EXPECT_EQ(rig.text(QStringLiteral("handoff-sync-error")), QStringLiteral("登录账户已改变，请重新同步。"));
        EXPECT_EQ(rig.dialog->mainButton()->text(), QString::fromUtf8(row.retry));
        preparation.failure.reset();
        rig.dialog->mainButton()->click();
        ASSERT_TRUE(test::waitUntil([&] { return done.size() == 3; }));
        EXPECT_EQ(rig.dialog->state(), State::readyWithoutLink);
        EXPECT_EQ(preparation.runs, 3);
        // text() returns the same string whether or not a label renders markup, so the title check
        // above cannot tell. Qt's default, AutoText, would draw "<b>" as bold type; the plain
        // format shows the tags as written.
        for (const QLabel *label : rig.dialog->findChildren<QLabel *>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    // The flow lines name the work by its id and never its title.
    const QStringList lines = test::logMessages(*AppDiagnostics::logFilePath()).filter(QStringLiteral("[flow] handoff"));
    // One language writes six lines, a start and an end for each of its three runs. The size is
    // asserted first because at() must not get an index past the end.
    ASSERT_GE(lines.size(), 6);
    // Index 0 opens the first run and 1 closes it; 2 opens the second and 3 is its failure. "w1"
    // is the id that DialogRig hands to the dialog.
    EXPECT_TRUE(lines.at(0).endsWith(QStringLiteral("[flow] handoff: sync start work=w1"))) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral("[flow] handoff: ready revision=r-7 qr=false"))) << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(3).contains(QStringLiteral("[flow] handoff: failed "))) << lines.at(3).toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("Lantern")).isEmpty());
    AppDiagnostics::resetForTesting();
}

// Two ways of leaving during a run are tried on one dialog: a click on close, after which the
// object still exists, and deletion. Either way the preparation must finish, and no link may be
// asked for.
TEST(WritingHandoffDialogTest, ClosingWhilePreparingDropsTheResultButNotTheBackup) {
    test::TempDataRoot root;
    AppDiagnostics::resetForTesting();
    blockingWait(AppDiagnostics::install());
    const test::LocaleScope english(QStringLiteral("en"));
    HeldPreparation preparation;
    preparation.held = true;
    bool backedUp = false;
    int links = 0;
    const DesktopWritingHandoffDialog::Prepare prepare = [&]() -> QCoro::Task<WritingHandoffSnapshot> {
        // The closure from operation() is a temporary, and its coroutine reaches the captured
        // pointer through it. It lives until the end of this full expression, so calling and
        // awaiting in one statement keeps it alive for the whole run.
        WritingHandoffSnapshot snapshot = co_await preparation.operation()();
        backedUp = true;
        co_return snapshot;
    };
    const DesktopWritingHandoffDialog::Link linkBuilder = [&](WritingHandoffSnapshot) -> QCoro::Task<QUrl> {
        ++links;
        co_return QUrl(link);
    };
    DialogRig rig(prepare, linkBuilder);
    QSignalSpy closed(rig.dialog, &DesktopWritingHandoffDialog::closeRequested);
    QSignalSpy done(rig.dialog, &DesktopWritingHandoffDialog::finishedRun);
    detachTask(rig.dialog, rig.dialog->start());
    ASSERT_TRUE(test::waitUntil([&] { return preparation.runs == 1; }));
    rig.dialog->findChild<QPushButton *>(QStringLiteral("handoff-close"))->click();
    EXPECT_EQ(closed.size(), 1);
    preparation.held = false;
    ASSERT_TRUE(test::waitUntil([&] { return backedUp; }));
    // backedUp turns true inside the preparation, before the dialog has had its turn. Handling the
    // waiting events lets the dialog go on, so a link request or a signal that followed would be
    // seen by the checks below.
    QCoreApplication::processEvents();
    // The preparation ran to its end; nothing followed it.
    EXPECT_EQ(links, 0);
    EXPECT_EQ(rig.dialog->state(), State::preparing);
    EXPECT_TRUE(done.isEmpty());
    EXPECT_TRUE(test::logMessages(*AppDiagnostics::logFilePath()).filter(QStringLiteral("ready revision")).isEmpty());

    // Deleted while preparing, as when its window goes: the backup still ends, the run ends
    // with the dialog and nothing is reported as failed.
    backedUp = false;
    preparation.held = true;
    const test::ConsoleCapture console;
    // The end is followed through a separate flag, since finishedRun cannot report it once the
    // dialog is deleted.
    auto ended = test::startDetached(rig.dialog->start());
    ASSERT_TRUE(test::waitUntil([&] { return preparation.runs == 2; }));
    delete rig.dialog;
    rig.dialog = nullptr;
    preparation.held = false;
    ASSERT_TRUE(test::waitUntil([&] { return *ended; }));
    EXPECT_TRUE(backedUp);
    EXPECT_EQ(links, 0);
    for (const QString &line : console.lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("unhandled failure"))) << line.toStdString();
    }
    AppDiagnostics::resetForTesting();
}

TEST(WritingHandoffDialogTest, TheQrCodeReadsBackAsTheLinkWithAQuietZoneAtEveryPixelRatio) {
    const test::LocaleScope english(QStringLiteral("en"));
    const DesktopWritingHandoffDialog::Prepare prepare = []() -> QCoro::Task<WritingHandoffSnapshot> {
        co_return snapshotOf(QStringLiteral("r-1"));
    };
    const DesktopWritingHandoffDialog::Link linkBuilder = [](WritingHandoffSnapshot) -> QCoro::Task<QUrl> {
        co_return QUrl(link);
    };
    DialogRig rig(prepare, linkBuilder);
    rig.start();
    ASSERT_EQ(rig.dialog->state(), State::readyWithLink);
    EXPECT_EQ(rig.text(QStringLiteral("handoff-link")), link);
    EXPECT_TRUE(rig.shownTexts().contains(QStringLiteral("Scan with your phone to restore and continue writing.")));
    QWidget *qr = rig.dialog->findChild<QWidget *>(QStringLiteral("handoff-ready-qr"));
    ASSERT_TRUE(qr);
    test::screenshot(rig.window, QStringLiteral("handoff-dialog-qr-en"));
    EXPECT_EQ(qr->size(), QSize(216, 216));
    EXPECT_EQ(qr->accessibleName(), QStringLiteral("QR code for continuing on the phone"));
    EXPECT_EQ(qr->accessibleDescription(), link);
    const int modules = QrCodeMatrix::encode(link)->size();
    for (const qreal ratio : {1.0, 2.0}) {
        QImage image(QSize(216, 216) * ratio, QImage::Format_ARGB32);
        // With the ratio set, the widget's 216 logical units fill the whole image, 432 pixels wide
        // at ratio 2. Left at 1, the drawing would cover only a quarter of it.
        image.setDevicePixelRatio(ratio);
        // Red shows up gaps: a spot that the widget does not paint stays red and fails the
        // black-and-white check below.
        image.fill(Qt::red);
        qr->render(&image);
        image.setDevicePixelRatio(1.0);
        EXPECT_EQ(test::decodeQrCode(image), link) << ratio;
        // Only black and white, never a smoothed grey; the dark modules' box keeps four white
        // modules from every edge.
        QRect dark;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                ASSERT_TRUE(pixel == qRgb(0, 0, 0) || pixel == qRgb(255, 255, 255)) << ratio << " at " << x << "," << y;
                // The box grows from an empty rectangle. A QR code has finder patterns in three of
                // its corners, so its dark pixels touch all four sides and the box ends up as the
                // full symbol without its margin.
                if (pixel == qRgb(0, 0, 0)) dark |= QRect(x, y, 1, 1);
            }
        }
        ASSERT_EQ(dark.width() % modules, 0) << ratio;
        const int module = dark.width() / modules;
        // Four margin modules on each side give the + 8, and the division rounds down to whole
        // pixels. With 37 modules, for example, ratio 1 gives 216 / 45 = 4 pixels and ratio 2
        // gives 432 / 45 = 9.
        EXPECT_EQ(module, int(216 * ratio) / (modules + 8)) << ratio;
        EXPECT_GE(dark.left(), 4 * module) << ratio;
        EXPECT_GE(dark.top(), 4 * module) << ratio;
        // right() is the last dark column itself, hence the - 1. In an image 216 wide with right()
        // at 181, 216 - 1 - 181 = 34 white columns remain.
        EXPECT_GE(image.width() - 1 - dark.right(), 4 * module) << ratio;
        EXPECT_GE(image.height() - 1 - dark.bottom(), 4 * module) << ratio;
    }
}

// The real repository sits behind the link function, so its checks decide what the dialog shows.
// The first run gets a scripted answer, the second the fake service's own.
TEST(WritingHandoffDialogTest, ALinkTheServiceGetsWrongIsAFailureWithoutACode) {
    const test::LocaleScope english(QStringLiteral("en"));
    FakeBackEnd backEnd;
    auto session = std::make_shared<test::CloudBackupTestSession>();
    test::signInDemoWriter(backEnd, *session);
    const auto repository = std::make_shared<WritingHandoffRepository>(test::fakeBackEndConfig(backEnd), session,
                                                                       QStringLiteral("inkvale.app"));
    const DesktopWritingHandoffDialog::Prepare prepare = []() -> QCoro::Task<WritingHandoffSnapshot> {
        co_return snapshotOf(QStringLiteral("r-1"));
    };
    const DesktopWritingHandoffDialog::Link linkBuilder = [repository](WritingHandoffSnapshot snapshot) -> QCoro::Task<QUrl> {
        const WritingHandoffTicket ticket =
            co_await repository->create(snapshot.anchor, snapshot.chapterId, snapshot.revisionToken, snapshot.workId);
        co_return ticket.url;
    };
    // Only the host is wrong in this answer: the repository was built for inkvale.app and the url
    // names elsewhere.example. One reply is scripted, so it serves the first run alone.
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/inkvale/writing-handoff"),
                   {FakeBackEnd::Reply::json(200, Json{{"ok", true},
                                                       {"url", "https://elsewhere.example/writing/handoff/"
                                                               "Tk0123456789abcdefghijklmnopqrstuvwxyzABCDE"},
                                                       {"expiresAt", "2026-12-20T06:10:00Z"},
                                                       {"token", "Tk0123456789abcdefghijklmnopqrstuvwxyzABCDE"}})});
    DialogRig rig(prepare, linkBuilder);
    rig.start();
    EXPECT_EQ(rig.dialog->state(), State::failed);
    EXPECT_EQ(rig.text(QStringLiteral("handoff-sync-error")),
              QStringLiteral("The hand-off service refused: writing_handoff_invalid_response (HTTP 200)."));
    EXPECT_FALSE(rig.dialog->findChild<QWidget *>(QStringLiteral("handoff-ready-qr")));
    // The revision the cloud does not hold: the service's own refusal, in Chinese too.
    const test::LocaleScope chinese(QStringLiteral("zh"));
    // The same dialog runs again with the Chinese scope in force, so the failure is worded in the
    // language of the moment. This test puts no copy of "w1" into the account, so "r-1" matches
    // nothing and the answer is 409.
    rig.start();
    EXPECT_EQ(rig.text(QStringLiteral("handoff-sync-error")),
              QStringLiteral("接力服务未完成请求：writing_handoff_revision_mismatch（HTTP 409）。"));
}

TEST(WritingHandoffDialogTest, FailuresReadInTheAuthorsWordsAndALinkNoCodeHoldsIsRefused) {
    const test::LocaleScope english(QStringLiteral("en"));
    // Each failure the preparation or the link can end in, as the dialog shows it.
    const struct {
        const char *name;
        // Held as functions because the rows throw different types; the handler below passes on
        // whatever arrives as an exception_ptr.
        std::function<void()> fail;
        const char *shown;
    } rows[] = {
        {"cloud backup service", [] { throw CloudBackupRemoteException(QStringLiteral("cloud_backup_failed"), 500); },
         "The cloud backup did not finish. Try again."},
        {"cloud space full", [] { throw CloudBackupRemoteException(QStringLiteral("quota"), 507); },
         "Your cloud space is full. Free up space to keep backing up."},
        {"network", [] { throw AppException(QStringLiteral("network_unavailable"), QStringLiteral("Operation canceled")); },
         "Couldn't reach the hand-off service. Check the connection and try again."},
        {"time-out", [] { throw TimeoutException(QStringLiteral("The hand-off request timed out.")); },
         "The connection timed out. Try again."},
        {"state", [] { throw StateError(QStringLiteral("Bad state: revision not verified")); }, "revision not verified"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Stays empty if fail() does not throw, and the comparison then fails.
        QString shown;
        try {
            row.fail();
        } catch (...) {
            shown = desktopHandoffFailureText(std::current_exception());
        }
        EXPECT_EQ(shown, QString::fromUtf8(row.shown));
        EXPECT_FALSE(shown.contains(QLatin1String("Exception")));
    }

    // A link longer than any QR code holds: a failure that says so, never a blank square.
    const DesktopWritingHandoffDialog::Prepare prepare = []() -> QCoro::Task<WritingHandoffSnapshot> {
        co_return snapshotOf(QStringLiteral("r-1"));
    };
    // The link's 79 characters, 5 of "?pad=" and 4000 of padding make 4084. Lowercase letters need
    // byte mode, in which the largest QR code holds 2953 bytes.
    const QUrl tooLong(link + QStringLiteral("?pad=") + QString(4000, QLatin1Char('a')));
    const DesktopWritingHandoffDialog::Link linkBuilder = [tooLong](WritingHandoffSnapshot) -> QCoro::Task<QUrl> {
        co_return tooLong;
    };
    DialogRig rig(prepare, linkBuilder);
    rig.start();
    // Preparation and link builder both succeed here; the run fails only when the code is to be
    // made.
    EXPECT_EQ(rig.dialog->state(), State::failed);
    EXPECT_EQ(rig.text(QStringLiteral("handoff-sync-error")),
              QStringLiteral("The hand-off link is too long for a QR code. Sync again."));
    EXPECT_FALSE(rig.dialog->findChild<QWidget *>(QStringLiteral("handoff-ready-qr")));
}

} // namespace writing_handoff_dialog_test
