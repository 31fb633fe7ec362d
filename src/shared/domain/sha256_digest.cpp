#include "shared/domain/sha256_digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace inkvale {

namespace {

// Fetched once: an implicit fetch on every digest costs more than hashing a short id.
const EVP_MD *sha256Method() {
    static EVP_MD *method = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (!method) throw std::runtime_error("SHA-256 is not available");
    return method;
}

EVP_MD_CTX *digestContext(void *context) { return static_cast<EVP_MD_CTX *>(context); }

} // namespace

Sha256Digest::Sha256Digest() : _context(EVP_MD_CTX_new()) {
    if (!_context || EVP_DigestInit_ex(digestContext(_context), sha256Method(), nullptr) != 1) {
        EVP_MD_CTX_free(digestContext(_context));
        throw std::runtime_error("SHA-256 could not start");
    }
}

Sha256Digest::~Sha256Digest() { EVP_MD_CTX_free(digestContext(_context)); }

void Sha256Digest::addData(QByteArrayView bytes) {
    if (bytes.isEmpty()) return;
    EVP_DigestUpdate(digestContext(_context), bytes.data(), std::size_t(bytes.size()));
}

QByteArray Sha256Digest::result() {
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    EVP_DigestFinal_ex(digestContext(_context), reinterpret_cast<unsigned char *>(digest.data()), &length);
    EVP_DigestInit_ex(digestContext(_context), sha256Method(), nullptr);
    return digest;
}

QByteArray Sha256Digest::hash(QByteArrayView bytes) {
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), std::size_t(bytes.size()), reinterpret_cast<unsigned char *>(digest.data()), &length,
                   sha256Method(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    return digest;
}

} // namespace inkvale
