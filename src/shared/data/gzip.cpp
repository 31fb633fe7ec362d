/*
 * Compresses and inflates single gzip members with zlib. Writer::write feeds input slices to
 * State::pump, which runs deflate into a growing buffer, and Writer::finish completes the member
 * and hands that buffer over. Once the cap is passed or the member is finished, further writes are
 * ignored. inflateBounded is independent of Writer and takes its whole input in one call.
 */
#include "shared/data/gzip.h"

#include "shared/domain/app_exception.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace inkvale::gzip {

namespace {

constexpr int gzipChunkBytes = 64 * 1024;
// zlib counts in unsigned int; longer input is fed in slices.
constexpr qsizetype gzipSliceBytes = qsizetype(1) << 30;
// Deflate with a gzip wrapper.
constexpr int gzipWindowBits = 15 + 16;

[[noreturn]] void gzipThrowInvalid(const QString &detail) {
    throw AppException(QStringLiteral("gzip_invalid"), QStringLiteral("The gzip stream is damaged: ") + detail);
}

// zlib leaves msg null for some failures; the numeric result then stands in.
QString gzipZlibMessage(const z_stream &stream, int result) {
    return stream.msg ? QString::fromLatin1(stream.msg) : QStringLiteral("zlib error %1").arg(result);
}

} // namespace

// `output` is sized ahead of its content: only the first `used` bytes are compressed data. A
// negative cap means no limit.
struct Writer::State {
    z_stream stream{};
    gz_header header{};
    QByteArray output;
    qsizetype used = 0;
    qint64 maxOutputBytes = -1;
    bool exceeded = false;
    bool finished = false;

    // Runs deflate until it wants more input (or, finishing, until the member is complete).
    void pump(int flush) {
        for (;;) {
            // Keeps at least one chunk free: with 10000 bytes used of 65536, the buffer grows to
            // 75536. Resizing can move the buffer, so next_out is set afterwards.
            if (output.size() - used < gzipChunkBytes) output.resize(used + gzipChunkBytes);
            stream.next_out = reinterpret_cast<Bytef *>(output.data() + used);
            stream.avail_out = static_cast<uInt>(output.size() - used);
            const uInt before = stream.avail_out;
            const int result = deflate(&stream, flush);
            used += before - stream.avail_out;
            if (result == Z_STREAM_ERROR) throw AppException(QStringLiteral("gzip_failed"), gzipZlibMessage(stream, result));
            // Exactly the cap is allowed. deflate holds data back internally, so the cap may be
            // seen to be passed only during finish().
            if (maxOutputBytes >= 0 && used > maxOutputBytes) {
                exceeded = true;
                output = QByteArray();
                used = 0;
                return;
            }
            // Spare output room means deflate has taken all its input. When finishing, only
            // Z_STREAM_END shows that the trailer is written.
            if (flush == Z_FINISH ? result == Z_STREAM_END : stream.avail_out != 0) return;
        }
    }
};

Writer::Writer(qint64 maxOutputBytes) : _state(std::make_unique<State>()) {
    _state->maxOutputBytes = maxOutputBytes;
    if (deflateInit2(&_state->stream, 6, Z_DEFLATED, gzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw AppException(QStringLiteral("gzip_failed"), QStringLiteral("The compressor could not start."));
    }
    _state->header.time = 0;
    _state->header.os = 255;
    // zlib keeps this pointer until the header is written, so the header lives in State. The call
    // must come after deflateInit2 and before the first deflate.
    deflateSetHeader(&_state->stream, &_state->header);
}

Writer::~Writer() { deflateEnd(&_state->stream); }

void Writer::write(QByteArrayView bytes) {
    if (_state->exceeded || _state->finished) return;
    while (!bytes.isEmpty() && !_state->exceeded) {
        const qsizetype slice = std::min(bytes.size(), gzipSliceBytes);
        _state->stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
        _state->stream.avail_in = static_cast<uInt>(slice);
        _state->pump(Z_NO_FLUSH);
        // The slice can be dropped whole, because pump returns only after consuming it or passing
        // the cap, which ends the loop.
        bytes = bytes.sliced(slice);
    }
}

QByteArray Writer::finish() {
    if (_state->exceeded || _state->finished) return {};
    _state->stream.next_in = nullptr;
    _state->stream.avail_in = 0;
    _state->pump(Z_FINISH);
    _state->finished = true;
    // Tested again because the final flush can itself pass the cap.
    if (_state->exceeded) return {};
    QByteArray result = std::move(_state->output);
    result.resize(_state->used);
    return result;
}

bool Writer::exceeded() const { return _state->exceeded; }

QByteArray compress(QByteArrayView bytes) {
    Writer writer;
    writer.write(bytes);
    return writer.finish();
}

quint32 declaredSize(const QByteArray &bytes) {
    if (bytes.size() < 4) return 0;
    const auto *tail = reinterpret_cast<const unsigned char *>(bytes.constData() + bytes.size() - 4);
    // The bytes 10 27 00 00 (hex) give 0x2710, which is 10000.
    return quint32(tail[0]) | quint32(tail[1]) << 8 | quint32(tail[2]) << 16 | quint32(tail[3]) << 24;
}

std::optional<QByteArray> inflateBounded(const QByteArray &bytes, qint64 maxOutputBytes) {
    if (bytes.size() > qsizetype(UINT_MAX)) gzipThrowInvalid(QStringLiteral("too long"));
    z_stream stream{};
    if (inflateInit2(&stream, gzipWindowBits) != Z_OK) {
        throw AppException(QStringLiteral("gzip_failed"), QStringLiteral("The decompressor could not start."));
    }
    // Releases the inflate state on every way out, including the throws below.
    struct End {
        z_stream *stream;
        ~End() { inflateEnd(stream); }
    } end{&stream};

    QByteArray output;
    // Room for the whole cap at once: the output never moves, so a stream inflating far past
    // what its trailer claims costs no more than the cap, and room never written costs no memory.
    output.reserve(qsizetype(std::max<qint64>(maxOutputBytes, 0)));
    QByteArray chunk(gzipChunkBytes, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk.data());
        stream.avail_out = gzipChunkBytes;
        const int result = inflate(&stream, Z_NO_FLUSH);
        // Z_STREAM_END comes only after the trailer's checksum and length have matched. Input that
        // ends just as a chunk fills makes the next call return Z_BUF_ERROR, which throws here.
        if (result != Z_OK && result != Z_STREAM_END) gzipThrowInvalid(gzipZlibMessage(stream, result));
        const qsizetype produced = gzipChunkBytes - stream.avail_out;
        // With a cap of 100000, a chunk of 65536 and one of 34464 still fit; one more byte gives
        // nothing.
        if (qint64(output.size()) + produced > maxOutputBytes) return std::nullopt;
        output.append(chunk.constData(), produced);
        if (result == Z_STREAM_END) break;
        // All input is given at once: a stream that wants more has been cut short.
        if (stream.avail_in == 0 && stream.avail_out != 0) gzipThrowInvalid(QStringLiteral("unexpected end"));
    }
    // A second member appended to the first is refused too.
    if (stream.avail_in != 0) gzipThrowInvalid(QStringLiteral("bytes after the member"));
    return output;
}

} // namespace inkvale::gzip
