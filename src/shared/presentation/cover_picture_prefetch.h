#pragma once

#include <QString>

namespace inkvale {

// Starts decoding a bundled picture on a worker; a CoverResolvedImage shown later with that
// source takes the result (waiting for it if need be) in place of decoding on the window's
// thread. Sources that name no bundled picture are left alone.
void prefetchBundledCoverPicture(const QString &source);

} // namespace inkvale
