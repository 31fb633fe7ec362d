#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace inkvale {

// Where the author wants the picture; nothing when cancelled.
using PngSavePathPicker = std::function<QCoro::Task<std::optional<QString>>(QString suggestedPath)>;

// Saves a PNG where the author picks (suggested: the Pictures folder with that file name). The
// file is replaced whole through a temporary sibling, so a failed write leaves no partial file
// and an older file as it was. False when the author cancelled; a failed write throws.
QCoro::Task<bool> exportPngToDeviceImpl(QByteArray bytes, QString fileName, PngSavePathPicker pickPath);

// The name suggested for a picture: trimmed, "cover.png" when blank, and "/", backslash and control
// characters replaced by "_".
QString exportPngFileName(const QString &fileName);

// The suggested path of a file name: inside the Pictures folder, else the home folder.
QString suggestedPicturePath(const QString &fileName);

} // namespace inkvale
