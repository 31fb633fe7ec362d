#pragma once

#include "features/ai/domain/cover_image_candidate.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

namespace inkvale {

struct CoverDownloadOptions {
    static constexpr qint64 defaultMaxBytes = 20'971'520;
    qint64 maxBytes = defaultMaxBytes;
    // To the first byte of the answer, and between two chunks of it.
    int gapTimeoutMs = 45'000;
    // Plain http to 127.0.0.1 or ::1, for a local stand-in of the back end; https otherwise.
    bool allowLoopbackHttp = false;
};

// The picture of a candidate: its data URI's bytes, else the body of its https address, read
// as a stream against the size cap. Each download has its own network client, closed on every
// path. Fails with "Cover image exceeds 20 MB", "Unsupported cover image URI", "Cover image
// download failed", "Empty cover image" or a time-out.
QCoro::Task<QByteArray> downloadCoverCandidate(CoverImageCandidate candidate, CoverDownloadOptions options = {});

} // namespace inkvale
