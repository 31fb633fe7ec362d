#pragma once

#include "app/shell/app_file_picker.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace inkvale::e2e {

// The file dialog of a whole-program test: every kind of pick hands over the file the test
// chose last (its bytes too where the program asks for them), or nothing, as a cancelled
// dialog does, when none is chosen. A pick uses its file up.
class ScriptedFilePicker final : public AppFilePicker {
public:
    std::optional<QString> nextPath;
    int picks = 0;

    QCoro::Task<std::optional<FilePickResult>> pickSingleFile() override { co_return take(false); }
    QCoro::Task<std::optional<FilePickResult>> pickFiles(FilePickType, bool, QStringList) override { co_return take(true); }
    QCoro::Task<std::optional<FilePickResult>> pickFilePath(QStringList) override { co_return take(false); }
    QCoro::Task<std::optional<QString>> pickDirectoryPath() override {
        ++picks;
        co_return std::exchange(nextPath, std::nullopt);
    }
    bool supportsDirectoryPicker() const override { return true; }
    QCoro::Task<std::optional<QString>> pickSavePath(QString, QStringList) override {
        ++picks;
        co_return std::exchange(nextPath, std::nullopt);
    }

private:
    std::optional<FilePickResult> take(bool withBytes) {
        ++picks;
        const std::optional<QString> path = std::exchange(nextPath, std::nullopt);
        if (!path) return std::nullopt;
        PickedFile file{QFileInfo(*path).fileName(), *path, std::nullopt};
        if (withBytes) {
            QFile source(*path);
            if (!source.open(QIODevice::ReadOnly)) return std::nullopt;
            file.bytes = source.readAll();
        }
        return FilePickResult{{file}};
    }
};

} // namespace inkvale::e2e
