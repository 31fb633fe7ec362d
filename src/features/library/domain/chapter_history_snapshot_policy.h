#pragma once

#include <QString>

#include <optional>

namespace inkvale {

// When the chapter editor keeps a history snapshot: only when the text changed since the
// last one, and, once the editor has taken one in this run (and unless forced), only after
// 600 seconds and a change of at least 100 words.
struct ChapterHistorySnapshotPolicy {
    qint64 minimumIntervalMs = 600'000;
    qint64 minimumWordDelta = 100;

    struct Inputs {
        QString currentHash;
        qint64 currentWordCount = 0;
        bool force = false;
        // 0 when the editor has taken no snapshot yet.
        qint64 lastSnapshotAtMs = 0;
        std::optional<QString> lastHash;
        qint64 lastWordCount = 0;
        qint64 nowMs = 0;
    };

    bool shouldPersist(const Inputs &inputs) const;

    // The one instance the editor uses.
    static const ChapterHistorySnapshotPolicy standard;
};

} // namespace inkvale
