#pragma once

#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_tasks.h"
#include "app/platform/ui_task.h"

#include <QDir>
#include <QHash>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {
class AppPreferences;
}

class QWidget;

namespace inkvale::test {

// A fresh data root for one test: logs, database, workspace and preferences live here, and
// the writing positions of earlier tests are forgotten. The first-run introduction counts as
// done there (in the shared preferences and in the root's
// preferences file, which child processes read), unless the test asks for a first run.
class TempDataRoot {
public:
    enum class Start { pastIntroduction, firstRun };
    explicit TempDataRoot(Start start = Start::pastIntroduction);
    ~TempDataRoot();
    QString path() const { return _folder.isEmpty() ? _dir.path() : _dir.filePath(_folder); }
    QString file(const QString &relative) const { return QDir(path()).filePath(relative); }
    // Moves the data root into a new folder of this name (one with blanks, say).
    void useSubfolder(const QString &folder);

private:
    void _prepare();

    QTemporaryDir _dir;
    QString _folder;
    Start _start;
};

// Marks the first-run introduction as done in these preferences.
void markIntroductionDone(AppPreferences &preferences);

// Assets served from memory, counting the reads of each path.
class MapAssetBundle : public AppAssetBundle {
public:
    QByteArray load(const QString &path) const override;
    void put(const QString &path, const QByteArray &bytes) { _assets.insert(path, bytes); }
    int reads(const QString &path) const { return _reads.value(path); }

private:
    QHash<QString, QByteArray> _assets;
    mutable QHash<QString, int> _reads;
};

// Collects "[diagnostics] ..." and other debug-console lines for the life of the object.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    const QStringList &lines() const { return *_lines; }

private:
    std::shared_ptr<QStringList> _lines;
};

void writeFile(const QString &path, const QByteArray &bytes);
// A PNG of that size in one colour.
QByteArray pngBytes(QSize size, const QColor &colour);
QByteArray readFile(const QString &path);

// The messages of a diagnostics log, each line without its time stamp and level, so a check on
// a message never matches the digits of the clock.
QStringList logMessages(const QString &logPath);

// The largest difference in any colour channel between two images of one size; 255 when their
// sizes differ.
int largestChannelDifference(const QImage &a, const QImage &b);

// The window as the author sees it, with every sheet layer that is a window of its own drawn
// over it, after deferred deletions and posted events ran; saved as "<name>.png" in
// INKVALE_SCREENSHOT_DIR when that is set and the name is not empty.
QImage windowWithSheets(QWidget &window, const QString &name);

// Runs the event loop until the condition holds or the limit passes. The default limit is
// generous: it only costs time when a test fails, and a loaded machine must not fail a wait.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 20000);

// Whether a widget under `ancestor` is shown or will be: a control built on a page already
// shown is shown one turn later, so only one that it or a widget between them hid on purpose
// is not.
bool partOfShown(const QWidget *widget, const QWidget *ancestor);

// Runs the task without waiting for it; what it gives is set once it finishes, so a test can
// act while it is suspended and then wait for the result.
template <typename T>
std::shared_ptr<std::optional<T>> startDetached(QCoro::Task<T> task) {
    auto result = std::make_shared<std::optional<T>>();
    detachTask([](QCoro::Task<T> task, std::shared_ptr<std::optional<T>> result) -> QCoro::Task<> {
        *result = co_await std::move(task);
    }(std::move(task), result));
    return result;
}

// The same for a task that gives nothing: true once it finished.
std::shared_ptr<bool> startDetached(QCoro::Task<> task);

// The same for owner-bound work: its value once it has one.
template <typename T>
std::shared_ptr<std::optional<T>> startDetached(UiTask<T> task) {
    return startDetached(inkvale::detail::awaitUiTask(std::move(task)));
}

// True once the work ended, also when it ended because its owner went.
std::shared_ptr<bool> startDetached(UiTask<> task);

} // namespace inkvale::test
