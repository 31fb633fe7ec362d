#pragma once

#include "features/online_store/domain/online_store_publication_records.h"
#include "features/submission/domain/publication_package.h"

#include <QByteArray>
#include <QString>

namespace inkvale::test {

// A package as the store serves it: the file and the descriptor that names it.
struct ServedPackage {
    QByteArray bytes;
    OnlineStorePublicationPackageDescriptor descriptor;
};

// A valid three-unit package of the store item built by the package builder; `edition`
// changes its text, so each edition has its own digests.
ServedPackage servedPackage(const QString &storeItemId, int edition = 1);

// The descriptor of these bytes for the store item: digest, size and download path match.
OnlineStorePublicationPackageDescriptor descriptorOf(const QByteArray &bytes, const QString &storeItemId,
                                                     const QString &revisionId, const QString &contentHash);

// The document the package of that edition holds.
OnlineStorePublicationDocument documentOf(int edition = 1);

} // namespace inkvale::test
