#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <optional>

namespace inkvale::gzip {

// Compresses a stream of bytes into one gzip member (RFC 1952). The header carries no time
// stamp and an unknown system, so equal input gives equal bytes.
class Writer {
public:
    // Once the output passes `maxOutputBytes` the writer stops compressing and says so.
    explicit Writer(qint64 maxOutputBytes = -1);
    ~Writer();

    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    void write(QByteArrayView bytes);
    // The whole member; empty once the output passed its cap.
    QByteArray finish();
    bool exceeded() const;

private:
    struct State;
    std::unique_ptr<State> _state;
};

QByteArray compress(QByteArrayView bytes);

// The uncompressed size the member's trailer declares: the last four bytes as a
// little-endian unsigned integer. Only a claim: the stream may inflate to more.
quint32 declaredSize(const QByteArray &bytes);

// Inflates exactly one gzip member in chunks of 64 KiB. Nothing when the output would pass
// `maxOutputBytes` (tested before each chunk is taken, whatever the trailer says); throws an
// AppException "gzip_invalid" for a damaged stream, a failed check or bytes after the member.
std::optional<QByteArray> inflateBounded(const QByteArray &bytes, qint64 maxOutputBytes);

} // namespace inkvale::gzip
