// Runs the fake back end alone, so the application can be tried against it:
//
//   build/bin/inkvale_fake_back_end --port 8787 [--analysis-delay-ms 300] [--cover-image-delay-ms 20000]
//                                   [--release-version 9.9.9]
//                                   [--invitees 45] [--invite-rewards-pending]
//       [--cloud-quota-bytes 1000000] [--cloud-expire-after-uploads 2] [--cloud-delay-ms 3000]
//       [--checkin-delay-ms 6000]
//       [--checkin-fail] [--cash-drop-withdraw-answer] [--growth-disabled] [--no-community-home]
//       [--no-follow-feed] [--legacy-linked] [--legacy-backup-files 501]
//       [--legacy-sample-folder /tmp/legacy-samples] &
//   INKVALE_API_BASE_URL=http://127.0.0.1:8787/api/inkvale build/bin/inkvale
//
// It prints the environment lines that point the application at it, the two photo services
// included (their keys are made up, in the services' shapes).
//
// It holds the demo account writer@example.org / inkvale-demo (phone 13800000001) with a few
// messages, a second writer reader@example.org / inkvale-demo to write to, eighteen academies
// (the writer's own 青灯书院 "c-qingdeng" with twelve members, seven listed store works and the
// reader's join request waiting in the writer's messages; 夜航书院 "c-night" with the writer as
// a member; 松风书院 "c-pine" and fifteen more public ones; --no-community-home makes
// "/community/home" answer 404), the calls
// administrator staff@example.org / inkvale-demo with calls for works to review, the legacy
// account old@example.org / legacy-pass with four cloud backups and the avatar catalogue, and answers the AI gateway
// under the same base URL (canned JSON, streamed text and cover images for a signed-in user).
// Everything lives in memory.

#include "fake_back_end.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>

// Reads and checks the options, opens the port, seeds the fake services, sets their switches,
// prints the addresses and enters the event loop. The exit code is 2 for an option value that
// cannot be used and 1 when the port cannot be opened. The seeding order matters, since later
// seeds are handed the accounts, messages and community filled by earlier ones.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("inkvale-fake-back-end"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The Inkvale fake back end on 127.0.0.1.\n"
        "Community: writer@example.org owns 青灯书院 (c-qingdeng: twelve members, seven listed works, invite code QDSY2345),\n"
        "is a member of 夜航书院 (c-night) and a stranger to 松风书院 (c-pine) and fifteen more public academies."));
    parser.addHelpOption();
    // With the default 0 the system picks the port, so the number in use is known only from the
    // address printed at the end.
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption pendingOption(QStringLiteral("registration-pending"),
                                           QStringLiteral("New accounts must confirm an e-mail code (246810)."));
    const QCommandLineOption quietCodesOption(QStringLiteral("no-debug-codes"),
                                              QStringLiteral("Code answers leave out \"debugCode\", as production does."));
    const QCommandLineOption storageFullOption(QStringLiteral("upload-storage-full"),
                                               QStringLiteral("Uploads are refused with 507, as when the storage is full."));
    const QCommandLineOption analysisDelayOption(
        QStringLiteral("analysis-delay-ms"),
        QStringLiteral("Chapter analyses, child batches, chapter plans and ladder summaries are answered "
                       "after this many ms."),
        QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption coverDelayOption(QStringLiteral("cover-image-delay-ms"),
                                              QStringLiteral("AI cover images are answered after this many ms."),
                                              QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption releaseVersionOption(
        QStringLiteral("release-version"),
        QStringLiteral("The newest release \"/version\" and \"/changelog\" announce (0.0.0: no update)."),
        QStringLiteral("version"), QStringLiteral("0.0.0"));
    const QCommandLineOption inviteesOption(QStringLiteral("invitees"),
                                            QStringLiteral("The writer has this many more invited friends, for paging."),
                                            QStringLiteral("count"), QStringLiteral("0"));
    const QCommandLineOption rewardsPendingOption(QStringLiteral("invite-rewards-pending"),
                                                  QStringLiteral("Inviter bindings and reward retries answer \"pending\"."));
    // This option and the next have no default value, so that leaving them out can be told apart
    // from giving 0.
    const QCommandLineOption cloudQuotaOption(
        QStringLiteral("cloud-quota-bytes"),
        QStringLiteral("Every account's cloud backup space, in bytes (a prepare over it is refused with 507)."),
        QStringLiteral("bytes"));
    const QCommandLineOption cloudExpireOption(
        QStringLiteral("cloud-expire-after-uploads"),
        QStringLiteral("A cloud backup upload expires after this many objects (\"cloud_backup_session_expired\")."),
        QStringLiteral("objects"));
    const QCommandLineOption cloudDelayOption(
        QStringLiteral("cloud-delay-ms"),
        QStringLiteral("Every cloud backup answer (prepare, upload, commit, list, read, download, delete) is sent "
                       "after this many ms."),
        QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption noConversationsOption(
        QStringLiteral("no-conversation-list"),
        QStringLiteral("\"/message/conversations\" answers 404, as a server without conversation lists does."));
    const QCommandLineOption checkinDelayOption(QStringLiteral("checkin-delay-ms"),
                                                QStringLiteral("\"/checkin/status\" is answered after this many ms."),
                                                QStringLiteral("ms"), QStringLiteral("0"));
    parser.addOption(checkinDelayOption);
    const QCommandLineOption checkinFailOption(QStringLiteral("checkin-fail"),
                                               QStringLiteral("\"/checkin/claim\" answers 500 with a message."));
    parser.addOption(checkinFailOption);
    const QCommandLineOption cashDropOption(
        QStringLiteral("cash-drop-withdraw-answer"),
        QStringLiteral("The next cash withdrawal is made, then its connection is closed unanswered."));
    const QCommandLineOption growthOffOption(QStringLiteral("growth-disabled"),
                                             QStringLiteral("Growth points are switched off on the server."));
    parser.addOption(growthOffOption);
    const QCommandLineOption noCommunityHomeOption(
        QStringLiteral("no-community-home"),
        QStringLiteral("\"/community/home\" answers 404, so the home feed loads its parts one by one."));
    parser.addOption(noCommunityHomeOption);
    const QCommandLineOption noFollowFeedOption(QStringLiteral("no-follow-feed"),
                                                QStringLiteral("The store has no feed of followed authors (404)."));
    parser.addOption(noFollowFeedOption);
    const QCommandLineOption legacyLinkedOption(QStringLiteral("legacy-linked"),
                                                QStringLiteral("The writer starts linked to the legacy account 42."));
    const QCommandLineOption legacyFilesOption(
        QStringLiteral("legacy-backup-files"),
        QStringLiteral("The legacy account 42 holds this many more cloud backup files (501 shows the limit)."),
        QStringLiteral("count"), QStringLiteral("0"));
    const QCommandLineOption legacySampleOption(
        QStringLiteral("legacy-sample-folder"),
        QStringLiteral("Writes a legacy export archive and the legacy account's cloud documents into this folder."),
        QStringLiteral("folder"));
    parser.addOptions({legacyLinkedOption, legacyFilesOption, legacySampleOption});
    // An option has to be registered before process() runs, or its use on the command line is an
    // unknown option error. The ones missing from this list were added above.
    parser.addOptions({cashDropOption, portOption, pendingOption, quietCodesOption, storageFullOption, analysisDelayOption, coverDelayOption,
                       releaseVersionOption, inviteesOption, rewardsPendingOption, noConversationsOption,
                       cloudQuotaOption, cloudExpireOption, cloudDelayOption});
    // Ends the program by itself for --help and for unknown options, so the code below sees only a
    // command line that parsed.
    parser.process(app);

    bool ok = false;
    // toUInt() turns down text and negative numbers through ok. The upper bound protects the cast
    // to quint16 further down: 70000 converts well but would wrap to 4464.
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        QTextStream(stderr) << "invalid port: " << parser.value(portOption) << '\n';
        return 2;
    }
    // Every conversion overwrites ok, so it has to be tested before the next one. A value such as
    // -1 converts without error and needs the range test; 600000 ms, ten minutes, is still
    // accepted.
    const int analysisDelay = parser.value(analysisDelayOption).toInt(&ok);
    if (!ok || analysisDelay < 0 || analysisDelay > 600000) {
        QTextStream(stderr) << "invalid delay: " << parser.value(analysisDelayOption) << '\n';
        return 2;
    }
    const int invitees = parser.value(inviteesOption).toInt(&ok);
    if (!ok || invitees < 0 || invitees > 100000) {
        QTextStream(stderr) << "invalid invitee count: " << parser.value(inviteesOption) << '\n';
        return 2;
    }
    // Stays empty when the option is absent, which keeps the service's own default quota. A quota
    // of 0 is a valid value and means something else than no quota given.
    std::optional<qint64> cloudQuota;
    if (parser.isSet(cloudQuotaOption)) {
        // Read as 64 bits, since a quota in bytes can exceed what an int holds. A failed
        // conversion yields 0, so only ok tells "abc" from a real 0.
        cloudQuota = parser.value(cloudQuotaOption).toLongLong(&ok);
        if (!ok || *cloudQuota < 0) {
            QTextStream(stderr) << "invalid quota: " << parser.value(cloudQuotaOption) << '\n';
            return 2;
        }
    }
    // Follows the quota's pattern: empty when not given, while 0 and above are accepted.
    std::optional<int> cloudExpire;
    if (parser.isSet(cloudExpireOption)) {
        cloudExpire = parser.value(cloudExpireOption).toInt(&ok);
        if (!ok || *cloudExpire < 0) {
            QTextStream(stderr) << "invalid upload count: " << parser.value(cloudExpireOption) << '\n';
            return 2;
        }
    }
    const int cloudDelay = parser.value(cloudDelayOption).toInt(&ok);
    if (!ok || cloudDelay < 0 || cloudDelay > 600000) {
        QTextStream(stderr) << "invalid delay: " << parser.value(cloudDelayOption) << '\n';
        return 2;
    }
    // Counts the files added to those the legacy account holds anyway, so the default 0 adds none.
    const int legacyFiles = parser.value(legacyFilesOption).toInt(&ok);
    if (!ok || legacyFiles < 0 || legacyFiles > 5000) {
        QTextStream(stderr) << "invalid backup file count: " << parser.value(legacyFilesOption) << '\n';
        return 2;
    }
    inkvale::test::FakeBackEnd backEnd(static_cast<quint16>(port));
    // The constructor reports a failed listen through port() being 0. A request for port 0 does
    // not clash with this, because a successful listen leaves the number the system chose.
    if (backEnd.port() == 0) {
        QTextStream(stderr) << "cannot listen on 127.0.0.1:" << port << '\n';
        return 1;
    }
    // Comes before the other seeds: the wallet and check-in data need the writer's id, and many of
    // the seeds below take the account store itself.
    backEnd.accounts().seedDemo();
    backEnd.accounts().seedAvatarGallery();
    backEnd.accounts().registrationPending = parser.isSet(pendingOption);
    // The option is worded as a refusal and the field as a permission, so the value is inverted.
    // The switches for conversation lists and the follow feed work the same way.
    backEnd.accounts().sendDebugCodes = !parser.isSet(quietCodesOption);
    backEnd.accounts().uploadStorageFull = parser.isSet(storageFullOption);
    backEnd.ai().analysisDelayMs = analysisDelay;
    // Allows the same range as the analysis delay, 0 to 600000 ms.
    const int coverDelay = parser.value(coverDelayOption).toInt(&ok);
    if (!ok || coverDelay < 0 || coverDelay > 600000) {
        QTextStream(stderr) << "invalid delay: " << parser.value(coverDelayOption) << '\n';
        return 2;
    }
    backEnd.ai().coverImageDelayMs = coverDelay;
    // The text is used as typed apart from spaces at its ends; its form as a version number is not
    // checked.
    backEnd.releases().version = parser.value(releaseVersionOption).trimmed();
    backEnd.messages().seedDemo(QDateTime::currentMSecsSinceEpoch());
    // These two seeds take a user id instead of the account store, so the account is looked up
    // here, and both are skipped if it is not found.
    if (const auto *writer = backEnd.accounts().userByEmail(QStringLiteral("writer@example.org"))) {
        backEnd.wallet().seedDemo(writer->id);
        backEnd.checkins().seedDemo(writer->id);
    }
    // More lenient than the other delays: toInt() gives 0 for unreadable text and max() lifts
    // negative values, so "abc" and "-5" both mean no delay instead of an error.
    backEnd.checkins().statusDelayMs = std::max(0, parser.value(checkinDelayOption).toInt());
    backEnd.checkins().claimFails = parser.isSet(checkinFailOption);
    backEnd.cash().seedDemo(backEnd.accounts());
    backEnd.cash().dropNextWithdrawAnswer = parser.isSet(cashDropOption);
    backEnd.growth().seedDemo(backEnd.accounts());
    // Adds the administrator staff@example.org when it is missing.
    backEnd.calls().seedDemo(backEnd.accounts());
    backEnd.growth().switchedOff = parser.isSet(growthOffOption);
    backEnd.messages().conversationsSupported = !parser.isSet(noConversationsOption);
    // Needs the accounts and messages seeded above. It must also come before the cooperation and
    // submission seeds, which are handed the community.
    backEnd.community().seedDemo(backEnd.accounts(), backEnd.messages(), QDateTime::currentMSecsSinceEpoch());
    backEnd.store().seedDemo(backEnd.accounts(), QDateTime::currentMSecsSinceEpoch());
    backEnd.cooperation().seedDemo(backEnd.accounts(), backEnd.community());
    backEnd.academyMaster().seedDemo(backEnd.accounts());
    backEnd.store().feedSupported = !parser.isSet(noFollowFeedOption);
    // The store builds this notification but the message service delivers it, so it is added once
    // both have been seeded.
    backEnd.messages().add(backEnd.store().readerNotification(QDateTime::currentMSecsSinceEpoch()));
    backEnd.forum().seedDemo(QDateTime::currentMSecsSinceEpoch());
    // Built by a static function, so unlike the store's notification it does not read from the
    // seeded forum object.
    backEnd.messages().add(inkvale::test::FakeForumModel::commentNotification(QDateTime::currentMSecsSinceEpoch()));
    backEnd.submissions().seedDemo(backEnd.accounts(), backEnd.community(), QDateTime::currentMSecsSinceEpoch());
    backEnd.comments().demoThreads = true;
    backEnd.community().homeBroken = parser.isSet(noCommunityHomeOption);
    // After the accounts: the reader's code goes to the reader account seeded there.
    backEnd.invites().seedDemo(backEnd.accounts());
    // Adds to the friends from the seed in the line before, so 0 leaves the demo list as seeded.
    backEnd.invites().addDemoInvitees(invitees);
    // Without the option the service keeps its own default status.
    if (parser.isSet(rewardsPendingOption)) backEnd.invites().settlementStatus = QStringLiteral("pending");
    // Tests whether a value was given, not whether it is nonzero, so a quota of 0 takes effect.
    // The default is left alone otherwise.
    if (cloudQuota) backEnd.cloudBackup().defaultQuotaBytes = *cloudQuota;
    // The optional is handed over whole, so the service itself can see that no limit was given.
    backEnd.cloudBackup().expireUploadsAfter = cloudExpire;
    backEnd.cloudBackup().answerDelayMs = cloudDelay;
    backEnd.legacyMigration().seedDemo(legacyFiles);
    // The first condition keeps the folder from being touched unless the option is present.
    // Writing comes after the legacy seed because the account's cloud documents are part of what
    // is written.
    if (parser.isSet(legacySampleOption) && !backEnd.legacyMigration().writeSampleFolder(parser.value(legacySampleOption))) {
        QTextStream(stderr) << "cannot write the legacy sample folder: " << parser.value(legacySampleOption) << '\n';
        return 2;
    }
    // Changes the account through the pointer from the account store; 42 is the legacy account
    // that the option texts name.
    if (parser.isSet(legacyLinkedOption)) {
        if (auto *writer = backEnd.accounts().userByEmail(QStringLiteral("writer@example.org"))) writer->legacyUserId = 42;
    }

    QTextStream out(stdout);
    // The address can be printed only now, after listening, since port 0 has been replaced by a
    // real one. Lines of the form NAME=value are the settings for the application; the account
    // lines are for the person at the terminal.
    out << "INKVALE_API_BASE_URL=" << backEnd.baseUrl() << '\n' << "demo account: writer@example.org / inkvale-demo\n"
        << "second account: reader@example.org / inkvale-demo\n"
        << "calls administrator: staff@example.org / inkvale-demo\n"
        << "INKVALE_WEBSITE_HOST=" << backEnd.writingHandoff().linkHost << " (hand-off links)\n"
        << "INKVALE_UNSPLASH_API_BASE=" << backEnd.baseUrl() << "/photo/unsplash\n"
        << "INKVALE_UNSPLASH_ACCESS_KEY=" << backEnd.photos().unsplashKey << '\n'
        << "INKVALE_PIXABAY_API_BASE=" << backEnd.baseUrl() << "/photo/pixabay\n"
        << "INKVALE_PIXABAY_API_KEY=" << backEnd.photos().pixabayKey << '\n';
    // exec() does not return while the server runs, and the stream buffers its text. Without the
    // flush, a script waiting for the address could wait forever.
    out.flush();
    return app.exec();
}
