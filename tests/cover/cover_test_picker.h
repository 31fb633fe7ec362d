#pragma once

#include "app/shell/app_file_picker.h"

#include <optional>

namespace inkvale::test {

// A file picker that hands over the file a test set, or nothing (a cancelled dialog).
class ScriptedPicker final : public AppFilePicker {
public:
    std::optional<PickedFile> next;

    QCoro::Task<std::optional<FilePickResult>> pickSingleFile() override { co_return std::nullopt; }
    QCoro::Task<std::optional<FilePickResult>> pickFiles(FilePickType, bool, QStringList) override {
        std::optional<FilePickResult> result;
        if (next) result = FilePickResult{{*next}};
        co_return result;
    }
    QCoro::Task<std::optional<FilePickResult>> pickFilePath(QStringList) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickDirectoryPath() override { co_return std::nullopt; }
    bool supportsDirectoryPicker() const override { return false; }
};

} // namespace inkvale::test
