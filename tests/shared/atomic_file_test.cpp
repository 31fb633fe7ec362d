/*
 * Exercises the replacing, copying, removing and reading of a file that must never be lost half
 * way. A hook called at each step of a replace lets the tests watch the steps, make one fail or
 * break off as a crash would. Each test then looks at what is left in the folder: the target, a
 * ".bak" or a temporary file. The hook is shared by the whole process, so it has to be cleared
 * before a test prepares files for its next round.
 */
#include "shared/data/atomic_file.h"
#include "shared/data/file_system_exception.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {
// The steps that the failure and crash tests go through one by one. A new step has to be added
// here too, or neither test covers it.
const AtomicFile::Step atomicTestSteps[] = {
    AtomicFile::Step::createFolder, AtomicFile::Step::writeTemporary, AtomicFile::Step::syncTemporary,
    AtomicFile::Step::linkBackup,   AtomicFile::Step::replaceTarget,  AtomicFile::Step::syncFolder,
    AtomicFile::Step::removeBackup,
};
} // namespace

class AtomicFileTest : public ::testing::Test {
protected:
    // Runs even when a test stops at a failed assertion, so its hook can't act on the replaces of
    // a later test.
    void TearDown() override { AtomicFile::setStepHookForTesting(nullptr); }

    QString target() const { return _dir.filePath(QStringLiteral("chapters/c1.md")); }
    // Hidden files are included so that a leftover with a dot name would show, and sorting by name
    // keeps list comparisons stable.
    QStringList entries() const {
        return QDir(_dir.filePath(QStringLiteral("chapters"))).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Makes the given step fail with an ordinary AppException and lets the others run. It stays in
    // force until the hook is set again or cleared.
    void failAt(AtomicFile::Step failing) {
        AtomicFile::setStepHookForTesting([failing](AtomicFile::Step step, const QString &) {
            if (step == failing) throw AppException(QStringLiteral("injected"), AtomicFile::stepName(step));
        });
    }

    QTemporaryDir _dir;
};

// The temporary folder starts empty, so the first call also has to create "chapters". The second
// overwrites an existing file and must write the text as UTF-8.
TEST_F(AtomicFileTest, ReplaceLeavesOnlyTheTargetWithTheNewContent) {
    AtomicFile::replace(target(), "first");
    EXPECT_EQ(entries(), QStringList{QStringLiteral("c1.md")});
    AtomicFile::replaceText(target(), QStringLiteral("第二"));
    EXPECT_EQ(test::readFile(target()), QByteArray("第二"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("c1.md")});
}

TEST_F(AtomicFileTest, TheTargetNeverGoesMissingDuringAReplace) {
    AtomicFile::replace(target(), "old");
    QStringList missingAt;
    // Collects the names of the steps instead of failing at once, so the message lists each gap.
    // The hook holds a reference to the local list and stays set until TearDown, so no replace may
    // run after this test's body.
    AtomicFile::setStepHookForTesting([&](AtomicFile::Step step, const QString &path) {
        if (!QFile::exists(path)) missingAt << AtomicFile::stepName(step);
    });
    AtomicFile::replace(target(), "new");
    EXPECT_TRUE(missingAt.isEmpty()) << missingAt.join(u',').toStdString();
    EXPECT_EQ(test::readFile(target()), QByteArray("new"));
}

// A failure at any step leaves the previous state (content or no file) and no temporary
// file; only a failure to drop the ".bak" after the new content is in place counts as done.
TEST_F(AtomicFileTest, AFailureAtEachStepKeepsThePreviousContent) {
    for (const bool existed : {true, false}) {
        for (const auto step : atomicTestSteps) {
            SCOPED_TRACE((existed ? "replace, " : "create, ") + AtomicFile::stepName(step).toStdString());
            // Removes what the last round left, since a round that fails at removeBackup may leave
            // a ".bak" and the "create" rounds need the target to be absent.
            QFile::remove(target());
            QFile::remove(AtomicFile::backupPath(target()));
            if (existed) AtomicFile::replace(target(), "previous");
            failAt(step);
            // Creating a file links no backup, so that step never runs then.
            const bool committed = step == AtomicFile::Step::removeBackup ||
                                   (!existed && step == AtomicFile::Step::linkBackup);
            // With linkBackup failing, a create ends with "next" and no exception, whereas a
            // replace throws and still reads "previous".
            if (committed) {
                EXPECT_NO_THROW(AtomicFile::replace(target(), "next"));
            } else {
                EXPECT_THROW(AtomicFile::replace(target(), "next"), AppException);
            }
            AtomicFile::setStepHookForTesting(nullptr);

            if (committed) {
                EXPECT_EQ(test::readFile(target()), QByteArray("next"));
            } else if (existed) {
                EXPECT_EQ(test::readFile(target()), QByteArray("previous"));
            } else {
                EXPECT_FALSE(QFile::exists(target()));
            }
            for (const QString &name : entries()) {
                EXPECT_FALSE(name.contains(QStringLiteral(".tmp-"))) << name.toStdString();
                // A ".bak" is allowed only after a commit, where failing to delete it is the very
                // case tested; a failed replace has to clear its own away.
                if (!committed) {
                    EXPECT_FALSE(name.endsWith(QStringLiteral(".bak"))) << name.toStdString();
                }
            }
        }
    }
}

// The process dying between two steps leaves a file that reads as the old or the new text.
TEST_F(AtomicFileTest, ACrashBetweenStepsLeavesAReadableFile) {
    // Starts each round from a new folder, because a crash, unlike a failure, may leave temporary
    // and backup files behind.
    for (const auto step : atomicTestSteps) {
        SCOPED_TRACE(AtomicFile::stepName(step).toStdString());
        QDir(_dir.filePath(QStringLiteral("chapters"))).removeRecursively();
        AtomicFile::replace(target(), "old");
        // Throws a type of its own, which must come out of replace as it is, in place of the
        // AppException that an ordinary failure raises.
        AtomicFile::setStepHookForTesting([step](AtomicFile::Step at, const QString &) {
            if (at == step) throw AtomicFile::SimulatedCrash{};
        });
        EXPECT_THROW(AtomicFile::replace(target(), "new"), AtomicFile::SimulatedCrash);
        AtomicFile::setStepHookForTesting(nullptr);

        const auto readable = AtomicFile::readablePath(target());
        // Has to be ASSERT, as the path is dereferenced on the next line.
        ASSERT_TRUE(readable.has_value());
        const QByteArray content = test::readFile(*readable);
        // The hook runs before its step does its work: breaking off at replaceTarget still reads
        // "old", and the new text is first seen at syncFolder, the step after the rename.
        const bool renamed = step == AtomicFile::Step::syncFolder || step == AtomicFile::Step::removeBackup;
        EXPECT_EQ(content, renamed ? QByteArray("new") : QByteArray("old"));

        // The next replace succeeds and tidies the ".bak" away.
        AtomicFile::replace(target(), "after");
        EXPECT_EQ(test::readFile(target()), QByteArray("after"));
        EXPECT_FALSE(QFile::exists(AtomicFile::backupPath(target())));
    }
}

TEST_F(AtomicFileTest, ReadersFallBackToABackupLeftWithoutItsTarget) {
    test::writeFile(AtomicFile::backupPath(target()), "kept");
    EXPECT_EQ(AtomicFile::readablePath(target()), AtomicFile::backupPath(target()));
    // Removing must drop the backup as well, otherwise readablePath would fall back to it and the
    // deleted text would return. A second remove, with nothing left, is not an error.
    AtomicFile::remove(target());
    EXPECT_FALSE(AtomicFile::readablePath(target()).has_value());
    EXPECT_NO_THROW(AtomicFile::remove(target()));
}

TEST_F(AtomicFileTest, CopiesAndKeepsPermissions) {
    const QString source = _dir.filePath(QStringLiteral("image.png"));
    // 716,800 bytes with one that differs at 12345, so a copy that is cut short or shifted doesn't
    // compare equal.
    QByteArray big(700 * 1024, 'x');
    big[12345] = 'y';
    test::writeFile(source, big);
    AtomicFile::replaceWithCopyOf(target(), source);
    EXPECT_EQ(test::readFile(target()), big);

    QFile::setPermissions(target(), QFile::ReadOwner | QFile::WriteOwner);
    AtomicFile::replace(target(), "next");
    // The new content arrives in another file, so the owner-only permissions have to be carried
    // over; otherwise a private file could become readable by others after a save.
    EXPECT_EQ(QFile::permissions(target()) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    // A missing source must fail without touching the target, which still holds "next".
    EXPECT_THROW(AtomicFile::replaceWithCopyOf(target(), _dir.filePath(QStringLiteral("missing.png"))),
                 FileSystemException);
    EXPECT_EQ(test::readFile(target()), QByteArray("next"));
}
