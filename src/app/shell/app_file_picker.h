#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace inkvale {

struct PickedFile {
    QString name;
    QString path;
    std::optional<QByteArray> bytes; // loaded only by pickFiles
};

struct FilePickResult {
    QList<PickedFile> files;
};

enum class FilePickType { custom, image };

class AppFilePicker {
public:
    virtual ~AppFilePicker() = default;
    // One works backup archive (".ivbackup" or ".zip"); paths only.
    virtual QCoro::Task<std::optional<FilePickResult>> pickSingleFile() = 0;
    virtual QCoro::Task<std::optional<FilePickResult>> pickFiles(FilePickType type, bool allowMultiple = false,
                                                                 QStringList allowedExtensions = {}) = 0;
    // One file of the extensions, by name and path only: nothing is read, so the caller can
    // check its size first and read it off the UI thread.
    virtual QCoro::Task<std::optional<FilePickResult>> pickFilePath(QStringList allowedExtensions) = 0;
    virtual QCoro::Task<std::optional<QString>> pickDirectoryPath() = 0;
    virtual bool supportsDirectoryPicker() const = 0;
    // Where to save a new file, starting at the suggested path; nothing when cancelled. A
    // picker that cannot ask answers nothing.
    virtual QCoro::Task<std::optional<QString>> pickSavePath(QString suggestedPath, QStringList allowedExtensions);
};

// The desktop's file dialogs. Under the test harness no dialog opens and every pick is
// cancelled.
class DialogFilePicker final : public AppFilePicker {
public:
    QCoro::Task<std::optional<FilePickResult>> pickSingleFile() override;
    QCoro::Task<std::optional<FilePickResult>> pickFiles(FilePickType type, bool allowMultiple,
                                                         QStringList allowedExtensions) override;
    QCoro::Task<std::optional<FilePickResult>> pickFilePath(QStringList allowedExtensions) override;
    QCoro::Task<std::optional<QString>> pickDirectoryPath() override;
    bool supportsDirectoryPicker() const override { return true; }
    QCoro::Task<std::optional<QString>> pickSavePath(QString suggestedPath, QStringList allowedExtensions) override;

    // The dialog's name filter for a set of extensions ("Files (*.ivbackup *.zip)").
    static QString nameFilter(FilePickType type, const QStringList &extensions);
};

} // namespace inkvale
