#pragma once

#include <QImage>
#include <QSize>

namespace inkvale {

// The application's icon, read as the PNG it is, at `scaledTo` when given. A picture read
// without its format named makes Qt load every image format plugin (and their libraries) to
// ask each one whether it knows the file.
QImage readAppIconPicture(QSize scaledTo = {});

} // namespace inkvale
