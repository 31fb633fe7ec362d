#pragma once

#include "app/shell/app_file_picker.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace inkvale::e2e {

// The file dialog of a whole-program test: every kind of pick hands over the file the test
// chose last (its bytes too where the program asks for them); with none chosen the program's
// own dialog opens, for a stage that answers it by keyboard. A pick uses its file up.
class ScriptedFilePicker final : public AppFilePicker {
public:
    std::optional<QString> nextPath;
    int picks = 0;

    QCoro::Task<std::optional<FilePickResult>> pickSingleFile() override {
        if (!nextPath) co_return co_await _dialog.pickSingleFile();
        co_return take(false);
    }
    QCoro::Task<std::optional<FilePickResult>> pickFiles(FilePickType type, bool many, QStringList extensions) override {
        if (!nextPath) co_return co_await _dialog.pickFiles(type, many, extensions);
        co_return take(true);
    }
    QCoro::Task<std::optional<FilePickResult>> pickFilePath(QStringList extensions) override {
        if (!nextPath) co_return co_await _dialog.pickFilePath(extensions);
        co_return take(false);
    }
    QCoro::Task<std::optional<QString>> pickDirectoryPath() override {
        if (!nextPath) co_return co_await _dialog.pickDirectoryPath();
        ++picks;
        co_return std::exchange(nextPath, std::nullopt);
    }
    bool supportsDirectoryPicker() const override { return true; }
    QCoro::Task<std::optional<QString>> pickSavePath(QString suggested, QStringList extensions) override {
        if (!nextPath) co_return co_await _dialog.pickSavePath(suggested, extensions);
        ++picks;
        co_return std::exchange(nextPath, std::nullopt);
    }

private:
    DialogFilePicker _dialog;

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
