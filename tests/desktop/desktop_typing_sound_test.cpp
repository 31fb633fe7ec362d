/*
 * Checks the typing sound pool, the shipped sound files and the listener widget that tells an
 * engine when to prepare. SoundRig gives the pool its own player factory and file reader, so the
 * pool tests need no audio device or real file, and their players write to one shared log. A load
 * reads the file, makes players and waits for them to settle, which happens only when a test calls
 * settleAll, so checks on a loaded style come after that call. The sound-file test reads the real
 * assets, and the listener test uses an engine that records its calls.
 */
#include "app/desktop/desktop_typing_sound_listener.h"
#include "app/desktop/desktop_typing_sound_pool.h"
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_tasks.h"
#include "shared/domain/app_exception.h"
#include "test_support.h"

#include <QPointer>
#include <QSet>
#include <QtEndian>

#include <algorithm>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// A player that records what it is asked; the test decides when its warm-up ends.
class RecordingSoundPlayer final : public DesktopTypingSoundPlayer {
public:
    RecordingSoundPlayer(int number, QStringList *log) : number(number), log(log) {}
    // Also runs while the rig is torn down, so the log must outlive the player.
    ~RecordingSoundPlayer() override { log->append(QStringLiteral("release %1").arg(number)); }
    void warmUp(const QString &identity, const QByteArray &wav) override {
        this->identity = identity;
        this->wav = wav;
    }
    // Holds no value while the warm-up is still running, an empty text after success and the error
    // text after a failure.
    std::optional<QString> outcome() const override { return _outcome; }
    void setVolume(double volume) override { volumes << volume; }
    void restart() override { log->append(QStringLiteral("play %1").arg(number)); }
    void settle(const QString &error = {}) {
        // Stored before the signal goes out, so a receiver that reads outcome() at once sees the
        // result.
        _outcome = error;
        emit settled(error);
    }

    const int number;
    QStringList *log;
    QString identity;
    QByteArray wav;
    QList<double> volumes;

private:
    std::optional<QString> _outcome;
};

struct SoundRig {
    // Members are destroyed in reverse order, so this log is still there when the pool, declared
    // last, releases its players and their destructors append to it.
    QStringList log;
    QStringList reads;
    QStringList missing;
    // A QPointer turns null when its player is deleted, so an entry keeps its index and also tells
    // whether the player is alive.
    QList<QPointer<RecordingSoundPlayer>> players;
    DesktopTypingSoundPool pool{[this] {
                                    // The list size before the append becomes the number, so "play
                                    // 8" in the log means players[8]. Ownership goes to the pool;
                                    // the list only watches.
                                    auto player = std::make_unique<RecordingSoundPlayer>(int(players.size()), &log);
                                    players << player.get();
                                    return player;
                                },
                                [this](const QString &path) {
                                    // Noted before the check below, so a read that fails is listed
                                    // too.
                                    reads << path;
                                    for (const QString &name : std::as_const(missing)) {
                                        if (path.contains(name)) throw AppException(QStringLiteral("asset_missing"), path);
                                    }
                                    // The path itself serves as the sound data, which lets a test
                                    // see from a player's bytes which file it was given.
                                    return path.toUtf8();
                                }};

    // Ends every warm-up as it starts, as a device that answers would.
    void settleAll(const QString &error = {}) {
        // A resumed load may make its next player only a few event rounds later.
        for (int round = 0, idle = 0; round < 200 && idle < 5; ++round) {
            bool any = false;
            // Settling a player can resume a load that appends to this list, so the loop uses an
            // index, reads the size again each time and works on a copy of the pointer.
            for (qsizetype i = 0; i < players.size(); ++i) {
                const QPointer<RecordingSoundPlayer> player = players.at(i);
                if (player && !player->outcome()) {
                    player->settle(error);
                    any = true;
                }
            }
            QCoreApplication::processEvents();
            // Five quiet rounds in a row end the wait, and any settled player starts the count
            // again. The limit of 200 rounds stops a load that never finishes from hanging the
            // test.
            idle = any ? 0 : idle + 1;
        }
    }
    int alive() const {
        return int(std::count_if(players.begin(), players.end(), [](const auto &player) { return !player.isNull(); }));
    }
};

TEST(DesktopTypingSoundTest, RequestsForOneStyleShareOneLoadAndAPlayWaitsForIt) {
    SoundRig rig;
    rig.pool.prepare(EditorKeySoundStyle::wood);
    rig.pool.prepare(EditorKeySoundStyle::wood);
    rig.pool.play(EditorKeySoundStyle::wood, 0.5);
    // No player has settled yet, so the key pressed during the load must not have sounded.
    EXPECT_TRUE(rig.log.isEmpty());
    rig.settleAll();
    EXPECT_EQ(rig.reads, QStringList({"assets/sounds/typing/wood.wav"}));
    ASSERT_EQ(rig.players.size(), 4);
    EXPECT_EQ(rig.pool.loadedStyle(), EditorKeySoundStyle::wood);
    EXPECT_EQ(rig.players[0]->wav, QByteArray("assets/sounds/typing/wood.wav"));
    EXPECT_EQ(rig.players[3]->identity, QStringLiteral("typing-wood")) << "one sound file for the four players";
    // The waiting key sounds once the load is in.
    EXPECT_EQ(rig.log, QStringList({"play 0"}));
    // Loaded: a prepare ends at once and loads nothing.
    blockingWait(rig.pool.prepareAsync(EditorKeySoundStyle::wood));
    EXPECT_EQ(rig.reads.size(), 1);
}

TEST(DesktopTypingSoundTest, OnlyTheNewestOfQuickStyleChangesStaysLoaded) {
    SoundRig rig;
    rig.pool.prepare(EditorKeySoundStyle::soft);
    rig.settleAll();
    // B starts loading at once; A asked again waits for it, and B's players go unused.
    rig.pool.prepare(EditorKeySoundStyle::retro);
    rig.pool.prepare(EditorKeySoundStyle::soft);
    rig.settleAll();
    EXPECT_EQ(rig.reads, QStringList({"assets/sounds/typing/soft.wav", "assets/sounds/typing/retro.wav",
                                      "assets/sounds/typing/soft.wav"}));
    // Each of the three loads made four players: 0 to 3 for the first soft, 4 to 7 for retro, 8 to
    // 11 for soft again. Soft is read twice because its first players are not kept for reuse.
    ASSERT_EQ(rig.players.size(), 12) << rig.log.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(rig.pool.loadedStyle(), EditorKeySoundStyle::soft);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(rig.players[i].isNull()) << i;
    for (int i = 8; i < 12; ++i) EXPECT_FALSE(rig.players[i].isNull()) << i;
    EXPECT_EQ(rig.pool.players().size(), 4u);
    // The pool is the newest load's.
    blockingWait(rig.pool.playAsync(EditorKeySoundStyle::soft, 0.3));
    // The turn starts afresh with each load, so the first key goes to the first of the new
    // players.
    EXPECT_EQ(rig.log.last(), QStringLiteral("play 8"));
}

TEST(DesktopTypingSoundTest, KeysTakeThePlayersInTurnAtAClampedVolume) {
    SoundRig rig;
    rig.pool.prepare(EditorKeySoundStyle::typewriter);
    rig.settleAll();
    rig.log.clear();
    const double volumes[] = {1.5, -0.2, 0.35, 0.8, 1.0};
    // No throttling: five keys at once all sound, the fifth restarting the first player.
    for (const double volume : volumes) rig.pool.play(EditorKeySoundStyle::typewriter, volume);
    // No event round runs between the keys and this check, so play on a loaded style has to reach
    // the players directly.
    EXPECT_EQ(rig.log, QStringList({"play 0", "play 1", "play 2", "play 3", "play 0"}));
    // The first 1.0 is 1.5 clamped; the second is the fifth key's own volume. For player 1, −0.2
    // becomes 0.
    EXPECT_EQ(rig.players[0]->volumes, QList<double>({1.0, 1.0}));
    EXPECT_EQ(rig.players[1]->volumes, QList<double>({0.0}));
    EXPECT_EQ(rig.players[2]->volumes, QList<double>({0.35}));
}

TEST(DesktopTypingSoundTest, AFailedLoadLeavesNothingLoadedPlaysNothingAndSaysSo) {
    const struct {
        const char *name;
        bool missingFile;
        QString playerError;
        // Counts the players made by the failing load. A missing file stops it before the first
        // player, and an error from the first player stops it before the second.
        int playersMade;
    } rows[] = {
        {"missing file", true, {}, 0},
        {"player error", false, QStringLiteral("no output device"), 1},
    };
    for (const auto &row : rows) {
        SoundRig rig;
        rig.pool.prepare(EditorKeySoundStyle::wood);
        rig.settleAll();
        ASSERT_EQ(rig.pool.loadedStyle(), EditorKeySoundStyle::wood);
        // Matched as part of the path, so only the mechanical file fails and the soft load at the
        // end still works.
        if (row.missingFile) rig.missing << QStringLiteral("mechanical");
        // Capture starts after the good load, so the single line expected below belongs to the
        // failure.
        test::ConsoleCapture console;
        rig.pool.play(EditorKeySoundStyle::mechanical, 0.5);
        rig.settleAll(row.playerError);
        EXPECT_FALSE(rig.pool.loadedStyle()) << row.name;
        EXPECT_TRUE(rig.pool.players().empty()) << row.name;
        EXPECT_EQ(rig.players.size(), 4 + row.playersMade) << row.name;
        // The wood players are gone as well: a failed load does not fall back to the style loaded
        // before it.
        EXPECT_EQ(rig.alive(), 0) << row.name;
        EXPECT_FALSE(rig.log.contains(QStringLiteral("play 0"))) << row.name;
        ASSERT_EQ(console.lines().size(), 1) << row.name;
        EXPECT_TRUE(console.lines()[0].startsWith(QStringLiteral("[AUDIO-DIAG] load error: "))) << row.name;
        if (!row.missingFile) {
            EXPECT_TRUE(console.lines()[0].contains(row.playerError));
        }
        // A later style that loads plays again.
        rig.pool.play(EditorKeySoundStyle::soft, 0.5);
        rig.settleAll();
        // The soft load adds four players, so its first has the number size − 4: 4 after the
        // missing file, 5 after the player error.
        EXPECT_EQ(rig.log.last(), QStringLiteral("play %1").arg(rig.players.size() - 4)) << row.name;
    }
}

// The shipped sounds: five different short 16-bit mono PCM clicks.
TEST(DesktopTypingSoundTest, EachSoundFileIsAShortMonoClick) {
    ResourceAssetBundle::ensureRegistered();
    QSet<QByteArray> seen;
    for (const EditorKeySoundStyle style : {EditorKeySoundStyle::typewriter, EditorKeySoundStyle::mechanical,
                                            EditorKeySoundStyle::soft, EditorKeySoundStyle::wood,
                                            EditorKeySoundStyle::retro}) {
        const QString path = QStringLiteral("assets/") + desktopTypingSoundAssetPath(style);
        const QByteArray wav = AppAssetBundle::shared()->load(path);
        // The checks below read at fixed offsets in a 44-byte header, so a shorter file has to
        // stop the test here.
        ASSERT_GT(wav.size(), 44) << path.toStdString();
        const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(wav.constData() + at); };
        const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(wav.constData() + at); };
        EXPECT_EQ(wav.left(4), "RIFF");
        EXPECT_EQ(wav.mid(8, 4), "WAVE");
        EXPECT_EQ(wav.mid(12, 4), "fmt ");
        EXPECT_EQ(u16(20), 1) << "PCM";
        EXPECT_EQ(u16(22), 1) << "mono";
        EXPECT_EQ(u16(34), 16) << "bits";
        EXPECT_EQ(wav.mid(36, 4), "data");
        const quint32 bytes = u32(40);
        // The samples must run to the very end of the file, with no further chunk after them.
        EXPECT_EQ(qsizetype(bytes) + 44, wav.size());
        // A mono 16-bit sample takes two bytes: for example, 4410 bytes at 44100 samples a second
        // are 2205 samples, or 0.05 seconds.
        const double seconds = double(bytes) / 2 / u32(24);
        EXPECT_GT(seconds, 0.02) << path.toStdString();
        EXPECT_LT(seconds, 0.2) << path.toStdString();
        // Not silent.
        qint16 peak = 0;
        // The test on at + 1 keeps both bytes of a sample inside the buffer.
        for (quint32 at = 44; at + 1 < quint32(wav.size()); at += 2) {
            peak = std::max<qint16>(peak, qAbs(qFromLittleEndian<qint16>(wav.constData() + at)));
        }
        EXPECT_GT(peak, 3000) << path.toStdString();
        // Only the samples go in, so two files with the same sound and different headers would
        // count once and the total would fall below five.
        seen.insert(wav.mid(44));
    }
    EXPECT_EQ(seen.size(), 5);
}

class RecordingSoundEngine final : public DesktopTypingSoundEngine {
public:
    void prepare(EditorKeySoundStyle style) override { prepared << style; }
    void play(EditorKeySoundStyle, double) override { ++plays; }
    QList<EditorKeySoundStyle> prepared;
    int plays = 0;
};

TEST(DesktopTypingSoundTest, TheListenerPreparesOnFirstShowAndWhenTheSoundIsTurnedOnOrChanged) {
    using S = EditorKeySoundStyle;
    for (const bool enabledAtFirst : {true, false}) {
        // Declared before the window, so the engine outlives the listener, which refers to it and
        // is deleted with the window.
        RecordingSoundEngine engine;
        QWidget window;
        auto *editor = new QWidget;
        auto *listener = new DesktopTypingSoundListener(engine, enabledAtFirst, S::wood, editor, &window);
        // The style changes before the first show, so the show must prepare soft, the latest
        // style, and not the wood given to the constructor.
        listener->update(enabledAtFirst, S::soft);
        EXPECT_TRUE(engine.prepared.isEmpty());
        window.resize(400, 300);
        listener->resize(400, 300);
        window.show();
        ASSERT_TRUE(test::waitUntil([&] { return editor->isVisible(); }));
        EXPECT_EQ(editor->parentWidget(), listener);
        EXPECT_EQ(editor->geometry(), listener->rect());
        EXPECT_EQ(engine.prepared, enabledAtFirst ? QList<S>{S::soft} : QList<S>{}) << enabledAtFirst;
        // From here only new requests count: hiding, showing again and repeating the same settings
        // must add none.
        engine.prepared.clear();
        listener->hide();
        listener->show();
        listener->update(enabledAtFirst, S::soft);
        EXPECT_TRUE(engine.prepared.isEmpty());

        listener->update(true, S::soft);
        listener->update(true, S::retro);
        listener->update(false, S::typewriter);
        listener->update(true, S::typewriter);
        listener->update(true, S::typewriter);
        // When the sound was on, the first update changes nothing; when it was off, it turns the
        // sound on and prepares soft. Retro is a change of style. Typewriter arrives while the
        // sound is off and is prepared only when it comes on again, and the repeat adds nothing.
        const QList<S> expected = enabledAtFirst ? QList<S>{S::retro, S::typewriter} : QList<S>{S::soft, S::retro, S::typewriter};
        EXPECT_EQ(engine.prepared, expected) << enabledAtFirst;
        EXPECT_EQ(engine.plays, 0);
    }
}

} // namespace
