#pragma once

#include <QString>

namespace inkvale {

// Where the application keeps its data. One root can be set (the INKVALE_DATA_ROOT
// environment variable, or setDataRoot in tests and benchmarks) so nothing touches the
// user's own folders.
class AppPaths {
public:
    // The application-support folder: database, workspace, logs.
    static QString applicationSupportDirectory();
    // The folder of the key-value preferences file.
    static QString preferencesDirectory();
    // The application's own cache folder: files it can make again, kept between runs.
    static QString cacheDirectory();

    static void setDataRoot(const QString &root);
    static QString dataRoot();
};

} // namespace inkvale
