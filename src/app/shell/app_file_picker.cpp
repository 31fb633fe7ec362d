/*
 * Asks the user for files, folders and save locations through Qt's static file dialogs and returns
 * the answers as coroutine results. The dialogs block in their own event loop and nothing here is
 * awaited, so a pick is finished by the time its task is returned, and it must be started on the
 * UI thread. An empty path from a dialog means cancelled and becomes an empty optional.
 */
#include "app/shell/app_file_picker.h"

#include "app/platform/runtime_environment.h"
#include "shared/domain/app_exception.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace inkvale {

// Images use a fixed list and ignore the extensions passed in. Extensions are given without their
// dot, since "*." is put in front: "zip" becomes "*.zip". An empty list lets the user choose any
// file.
QString DialogFilePicker::nameFilter(FilePickType type, const QStringList &extensions) {
    if (type == FilePickType::image) {
        return QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.gif *.bmp)");
    }
    if (extensions.isEmpty()) return QStringLiteral("All files (*)");
    QStringList globs;
    for (const QString &extension : extensions) globs << QStringLiteral("*.") + extension;
    return QStringLiteral("Files (%1)").arg(globs.join(QLatin1Char(' ')));
}

QCoro::Task<std::optional<FilePickResult>> DialogFilePicker::pickSingleFile() {
    if (RuntimeEnvironment::isTestHarness()) co_return std::nullopt;
    const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), QString(),
                                                      nameFilter(FilePickType::custom, {QStringLiteral("ivbackup"),
                                                                                        QStringLiteral("zip")}));
    if (path.isEmpty()) co_return std::nullopt;
    FilePickResult result;
    // The bytes stay unset, which tells the caller that nothing was read, as opposed to an empty
    // file.
    result.files << PickedFile{QFileInfo(path).fileName(), path, std::nullopt};
    co_return result;
}

QCoro::Task<std::optional<FilePickResult>> DialogFilePicker::pickFiles(FilePickType type, bool allowMultiple,
                                                                       QStringList allowedExtensions) {
    if (RuntimeEnvironment::isTestHarness()) co_return std::nullopt;
    const QString filter = nameFilter(type, allowedExtensions);
    QStringList paths;
    if (allowMultiple) {
        paths = QFileDialog::getOpenFileNames(QApplication::activeWindow(), QString(), QString(), filter);
    } else {
        const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), QString(), filter);
        if (!path.isEmpty()) paths << path;
    }
    // Covers both branches: a cancelled single pick adds no path, so the list is empty there too.
    if (paths.isEmpty()) co_return std::nullopt;
    FilePickResult result;
    for (const QString &path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // One unreadable file fails the whole pick, and the files already read are dropped
            // with the result. The exception reaches the caller when it awaits the task.
            throw AppException(QStringLiteral("file_read_failed"), file.errorString());
        }
        // Whole contents are held in memory, for all the chosen files at once; pickFilePath()
        // suits large files better.
        result.files << PickedFile{QFileInfo(path).fileName(), path, file.readAll()};
    }
    co_return result;
}

QCoro::Task<std::optional<FilePickResult>> DialogFilePicker::pickFilePath(QStringList allowedExtensions) {
    if (RuntimeEnvironment::isTestHarness()) co_return std::nullopt;
    const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), QString(),
                                                      nameFilter(FilePickType::custom, allowedExtensions));
    if (path.isEmpty()) co_return std::nullopt;
    FilePickResult result;
    result.files << PickedFile{QFileInfo(path).fileName(), path, std::nullopt};
    co_return result;
}

QCoro::Task<std::optional<QString>> DialogFilePicker::pickDirectoryPath() {
    if (RuntimeEnvironment::isTestHarness()) co_return std::nullopt;
    const QString path = QFileDialog::getExistingDirectory(QApplication::activeWindow());
    if (path.isEmpty()) co_return std::nullopt;
    co_return path;
}

QCoro::Task<std::optional<QString>> AppFilePicker::pickSavePath(QString, QStringList) { co_return std::nullopt; }

// Returns the chosen path and creates nothing; writing the file is up to the caller.
QCoro::Task<std::optional<QString>> DialogFilePicker::pickSavePath(QString suggestedPath, QStringList allowedExtensions) {
    if (RuntimeEnvironment::isTestHarness()) co_return std::nullopt;
    const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), suggestedPath,
                                                      nameFilter(FilePickType::custom, allowedExtensions));
    if (path.isEmpty()) co_return std::nullopt;
    co_return path;
}

} // namespace inkvale
