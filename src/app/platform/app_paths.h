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
    // The application's own temporary folder, "<cache>/tmp", readable by this user alone
    // (0700): never the shared system one, where another user could plant a name first.
    // Created when missing.
    static QString temporaryDirectory();

    static void setDataRoot(const QString &root);
    static QString dataRoot();
};

} // namespace inkvale
