/*
 * Computes SHA-256 either through libcrypto, loaded at run time, or through Qt's hash when loading
 * fails. The choice is made once per process and shared by all digests, so an object stays on one
 * path from construction to destruction. In an object, a set `_crypto` means `_context` is in use,
 * and a null one means `_fallback` is. The header keeps both pointers untyped, so the methods here
 * cast them back before use.
 */
#include "shared/domain/sha256_digest.h"

#include <QCryptographicHash>

#include <openssl/evp.h>

#include <dlfcn.h>

#include <optional>
#include <stdexcept>

namespace inkvale {

namespace {

// libcrypto's digest entry points, opened on the first digest: a start hashes nothing, and
// linking the library mapped it into every start.
struct Sha256CryptoLibrary {
    // The types come from the OpenSSL header, but `decltype` doesn't evaluate its operand, so no
    // link-time reference to the library arises.
    decltype(&EVP_MD_fetch) fetch = nullptr;
    decltype(&EVP_MD_CTX_new) newContext = nullptr;
    decltype(&EVP_MD_CTX_free) freeContext = nullptr;
    decltype(&EVP_DigestInit_ex) init = nullptr;
    decltype(&EVP_DigestUpdate) update = nullptr;
    decltype(&EVP_DigestFinal_ex) final = nullptr;
    decltype(&EVP_Digest) digest = nullptr;
    // Fetched once: an implicit fetch on every digest costs more than hashing a short id.
    EVP_MD *method = nullptr;
};

template <typename Function> bool sha256Resolve(void *handle, const char *name, Function &function) {
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    return function != nullptr;
}

std::optional<Sha256CryptoLibrary> sha256OpenCryptoLibrary() {
    // The soname of the OpenSSL 3 ABI the declarations above belong to. Never closed: the
    // method and contexts live as long as the process.
    void *handle = ::dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return std::nullopt;
    Sha256CryptoLibrary library;
    // All or nothing: the chain stops at the first missing symbol, and a partly filled table is
    // never handed out. Callers can therefore call the pointers without testing them.
    const bool resolved = sha256Resolve(handle, "EVP_MD_fetch", library.fetch) &&
                          sha256Resolve(handle, "EVP_MD_CTX_new", library.newContext) &&
                          sha256Resolve(handle, "EVP_MD_CTX_free", library.freeContext) &&
                          sha256Resolve(handle, "EVP_DigestInit_ex", library.init) &&
                          sha256Resolve(handle, "EVP_DigestUpdate", library.update) &&
                          sha256Resolve(handle, "EVP_DigestFinal_ex", library.final) &&
                          sha256Resolve(handle, "EVP_Digest", library.digest);
    if (!resolved) return std::nullopt;
    library.method = library.fetch(nullptr, "SHA256", nullptr);
    if (!library.method) return std::nullopt;
    return library;
}

// Null where libcrypto or its SHA-256 is missing: Qt's digest gives the same bytes, slower.
const Sha256CryptoLibrary *sha256CryptoLibrary() {
    // A function-local static is initialised once, even with several threads arriving together. A
    // failed load is remembered too and not tried again.
    static const std::optional<Sha256CryptoLibrary> library = sha256OpenCryptoLibrary();
    // Points into the static, so the address stays valid while digests hold it in `_crypto`.
    return library ? &*library : nullptr;
}

EVP_MD_CTX *digestContext(void *context) { return static_cast<EVP_MD_CTX *>(context); }

} // namespace

Sha256Digest::Sha256Digest() : _crypto(sha256CryptoLibrary()) {
    if (!_crypto) {
        _fallback = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
        return;
    }
    const auto *crypto = static_cast<const Sha256CryptoLibrary *>(_crypto);
    _context = crypto->newContext();
    if (!_context || crypto->init(digestContext(_context), crypto->method, nullptr) != 1) {
        // The destructor doesn't run for an object whose constructor throws, so the context is
        // released here. Freeing a null context does nothing, which covers a failed allocation.
        crypto->freeContext(digestContext(_context));
        throw std::runtime_error("SHA-256 could not start");
    }
}

// Defined here because the header only forward-declares QCryptographicHash, and `_fallback` needs
// the complete type to delete it.
Sha256Digest::~Sha256Digest() {
    if (_crypto) static_cast<const Sha256CryptoLibrary *>(_crypto)->freeContext(digestContext(_context));
}

void Sha256Digest::addData(QByteArrayView bytes) {
    // An empty view may carry a null pointer, and adding nothing leaves the digest as it was.
    if (bytes.isEmpty()) return;
    if (_fallback) {
        _fallback->addData(bytes);
        return;
    }
    static_cast<const Sha256CryptoLibrary *>(_crypto)->update(digestContext(_context), bytes.data(),
                                                               std::size_t(bytes.size()));
}

QByteArray Sha256Digest::result() {
    if (_fallback) {
        const QByteArray digest = _fallback->result();
        // Reset only after the digest has been read, as it clears the state the digest comes from.
        _fallback->reset();
        return digest;
    }
    const auto *crypto = static_cast<const Sha256CryptoLibrary *>(_crypto);
    // The bytes can start uninitialised because finishing a SHA-256 writes all 32 of them.
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    crypto->final(digestContext(_context), reinterpret_cast<unsigned char *>(digest.data()), &length);
    // A finished context takes no more data until it is initialised again; doing so here lets the
    // same object and context hash the next message.
    crypto->init(digestContext(_context), crypto->method, nullptr);
    return digest;
}

// One call from start to finish, with no `Sha256Digest` object or context to manage; only the
// fetched method is shared.
QByteArray Sha256Digest::hash(QByteArrayView bytes) {
    const Sha256CryptoLibrary *crypto = sha256CryptoLibrary();
    if (!crypto) return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    if (crypto->digest(bytes.data(), std::size_t(bytes.size()), reinterpret_cast<unsigned char *>(digest.data()),
                       &length, crypto->method, nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    return digest;
}

bool Sha256Digest::usesCryptoLibrary() { return sha256CryptoLibrary() != nullptr; }

} // namespace inkvale
