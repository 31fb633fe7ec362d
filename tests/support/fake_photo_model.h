#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace inkvale::test {

// The two public photo services as the fake back end answers them, under its base path:
// "/photo/unsplash" (search and random photos) and "/photo/pixabay" ("/api/"), with the
// pictures they name at "/photo/files/<n>.jpg" (1200 × 800) and "<n>_thumb.jpg" (400 × 300).
// A request with another key gets 401; the query "none" finds nothing.
struct FakePhotoModel {
    // Made up, in the services' own shapes: 64 lower-case hexadecimal characters, and 7
    // digits, a hyphen and 25 lower-case hexadecimal characters.
    QString unsplashKey = QStringLiteral("5f0c1a9e3b7d42c8a6e1f09b3d5c7a2e8b4f6d0c1e3a5b7d9f2c4e6a8b0d1f3e");
    QString pixabayKey = QStringLiteral("4817263-9c2e5a7f1b3d8e0c6a4f2b9d7");
    int photoCount = 24;

    // The generated JPEG of photo n (1-based), made once.
    QByteArray photo(int n, bool thumbnail);

private:
    QHash<QString, QByteArray> _made;
};

} // namespace inkvale::test
