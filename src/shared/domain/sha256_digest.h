#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

class QCryptographicHash;

namespace inkvale {

// SHA-256 through libcrypto, which uses the processor's SHA instructions where it has them:
// several times faster than QCryptographicHash on the megabytes a plan fingerprint or an
// import's chapter digests hash. The digests are the same bytes. libcrypto is opened on the
// first digest; where it cannot be, QCryptographicHash computes them.
class Sha256Digest {
public:
    Sha256Digest();
    ~Sha256Digest();
    Sha256Digest(const Sha256Digest &) = delete;
    Sha256Digest &operator=(const Sha256Digest &) = delete;

    void addData(QByteArrayView bytes);
    // The 32-byte digest of everything added; the digest starts over afterwards.
    QByteArray result();

    static QByteArray hash(QByteArrayView bytes);
    // Lower-case hex of the digest.
    static QByteArray hashHex(QByteArrayView bytes) { return hash(bytes).toHex(); }
    // Whether the digests come from libcrypto (false: from Qt's).
    static bool usesCryptoLibrary();

private:
    const void *_crypto = nullptr;
    void *_context = nullptr;
    std::unique_ptr<QCryptographicHash> _fallback;
};

} // namespace inkvale
