/*
 * Helpers that give a test its own data root, assets from memory, captured console lines, image
 * checks and ways to wait for asynchronous work. TempDataRoot and ConsoleCapture change state of
 * the whole process (shared preferences, data root path, console sink), so they must exist before
 * the code that reads it runs. A typical test starts a task with startDetached and then turns the
 * event loop in waitUntil until the shared result is set.
 */
#include "test_support.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_paths.h"
#include "app/platform/app_preferences.h"
#include "app/shell/app_sheet.h"
#include "features/story/data/writing_session_store.h"
#include "shared/domain/app_exception.h"

#include <QBuffer>
#include <QWidget>
#include <QColor>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>

namespace inkvale::test {

void markIntroductionDone(AppPreferences &preferences) {
    preferences.setValue(QStringLiteral("onboarding_completed_v1"), true);
}

TempDataRoot::TempDataRoot(Start start) : _start(start) {
    // The writing positions this process remembers belong to the preferences they were
    // written to, which a new root replaces: an earlier test's would answer this one's reads.
    WritingSessionStore::resetForTesting();
    // The flag is set before the preferences are shared, so no reader sees them without it.
    auto shared = std::make_shared<MemoryAppPreferences>();
    if (_start == Start::pastIntroduction) markIntroductionDone(*shared);
    AppPreferences::setShared(shared);
    _prepare();
}

void TempDataRoot::_prepare() {
    AppPaths::setDataRoot(path());
    if (_start != Start::pastIntroduction) return;
    FileAppPreferences file(AppPaths::preferencesDirectory() + QStringLiteral("/preferences.ini"));
    markIntroductionDone(file);
    // Written out at once, because a child process reads the file and not this object's memory.
    file.sync();
}

// The body runs before the members are destroyed, so the path is given up before QTemporaryDir
// removes the folder. The shared preferences stay in place until another root replaces them.
TempDataRoot::~TempDataRoot() { AppPaths::setDataRoot({}); }

void TempDataRoot::useSubfolder(const QString &folder) {
    // Set first, because path() builds on it. The shared preferences are kept; only the
    // preferences file is written again in the new folder.
    _folder = folder;
    QDir().mkpath(path());
    _prepare();
}

QByteArray MapAssetBundle::load(const QString &path) const {
    // Counted before the lookup, so a read that throws counts too.
    _reads[path] += 1;
    const auto it = _assets.constFind(path);
    if (it == _assets.constEnd()) {
        throw AppException(QStringLiteral("asset_missing"), QStringLiteral("Unable to load asset: ") + path);
    }
    return *it;
}

ConsoleCapture::ConsoleCapture() : _lines(std::make_shared<QStringList>()) {
    // The sink holds its own reference to the list and none to this object.
    auto lines = _lines;
    AppDiagnostics::setDebugConsoleSink([lines](const QString &text) { lines->append(text); });
}

ConsoleCapture::~ConsoleCapture() { AppDiagnostics::setDebugConsoleSink(nullptr); }

QByteArray pngBytes(QSize size, const QColor &colour) {
    // This format has no alpha, so the picture is opaque whatever alpha the colour has.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
    file.write(bytes);
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that cannot be opened gives the same result as an empty one.
        return {};
    }
    return file.readAll();
}

QStringList logMessages(const QString &logPath) {
    static const QRegularExpression prefix(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3,6} \\[[A-Z]\\] "));
    QStringList messages;
    for (const QString &line : QString::fromUtf8(readFile(logPath)).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = prefix.match(line);
        // The pattern is anchored at the start, so the length of the match is where the message
        // begins. A line without the prefix, such as the second line of a long message, is kept
        // whole.
        messages << (match.hasMatch() ? line.mid(match.capturedLength()) : line);
    }
    return messages;
}

QImage windowWithSheets(QWidget &window, const QString &name) {
    // Handling one event can post others, hence several rounds. Deferred deletions are sent by
    // name because processEvents alone may leave them waiting.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    QImage image = window.grab().toImage();
    // A sheet inside the window is in the grab already; one on a layer window of its own is not.
    for (auto *frame : window.findChildren<AppSheetFrame *>()) {
        if (!frame->isVisible() || frame->window() == &window) continue;
        QPainter painter(&image);
        // The difference of the global positions is the place inside the window: a sheet at (140,
        // 90) over a window at (100, 50) is drawn at (40, 40).
        painter.drawImage(frame->mapToGlobal(QPoint()) - window.mapToGlobal(QPoint()), frame->grab().toImage());
    }
    const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
    if (!folder.isEmpty() && !name.isEmpty()) {
        QDir().mkpath(folder);
        image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
    return image;
}

int largestChannelDifference(const QImage &a, const QImage &b) {
    if (a.size() != b.size()) return 255;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            largest = std::max({largest, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                                std::abs(p.blue() - q.blue())});
        }
    }
    return largest;
}

bool partOfShown(const QWidget *widget, const QWidget *ancestor) {
    for (const QWidget *at = widget; at && at != ancestor; at = at->parentWidget()) {
        // isHidden() is also true of a child that was simply not shown yet; the attribute tells
        // that show or hide was called on it. The walk stops before the ancestor, whose own state
        // does not count.
        if (at->isHidden() && at->testAttribute(Qt::WA_WState_ExplicitShowHide)) return false;
    }
    return true;
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // limit of 0.
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

std::shared_ptr<bool> startDetached(QCoro::Task<> task) {
    auto done = std::make_shared<bool>(false);
    // Task and flag are parameters, which the coroutine frame keeps; captures would be gone with
    // the temporary lambda at the first suspension. If the task throws, the flag stays false.
    detachTask([](QCoro::Task<> task, std::shared_ptr<bool> done) -> QCoro::Task<> {
        co_await std::move(task);
        *done = true;
    }(std::move(task), done));
    return done;
}

std::shared_ptr<bool> startDetached(UiTask<> task) {
    auto done = std::make_shared<bool>(false);
    detachTask([](UiTask<> task, std::shared_ptr<bool> done) -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (const OwnerGone &) {
        }
        *done = true;
    }(std::move(task), done));
    return done;
}

} // namespace inkvale::test
