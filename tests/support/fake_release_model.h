#pragma once

#include <QString>

namespace inkvale::test {

// The back end's releases: the newest version and its notes. The notes also hold 0.1.0 (a
// list) and 0.0.9.
struct FakeReleaseModel {
    // "0.0.0" is older than every build: no update is offered.
    QString version = QStringLiteral("0.0.0");
    QString releasedAt = QStringLiteral("2026-03-14T09:05:07.123Z");
};

} // namespace inkvale::test
