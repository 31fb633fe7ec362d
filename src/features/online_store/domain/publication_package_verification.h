#pragma once

#include "features/online_store/domain/online_store_publication_records.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

namespace inkvale {

// Checks downloaded or cached package bytes against the descriptor the server gave and
// answers the document they hold; nothing of a package is read before its checksum matched.
// Fails, in the order of the checks, with "publication_package_checksum_invalid",
// "publication_package_size_invalid", a codec error ("gzip_invalid", "utf8_invalid",
// "json_invalid"), "publication_package_invalid", "publication_package_hash_invalid" or
// "publication_package_unit_invalid". Runs off the UI thread and resumes on the caller's.
QCoro::Task<OnlineStorePublicationDocument> verifyPublicationPackage(QByteArray bytes,
                                                                     OnlineStorePublicationPackageDescriptor descriptor);
// The same on the calling thread.
OnlineStorePublicationDocument verifyPublicationPackageNow(const QByteArray &bytes,
                                                           const OnlineStorePublicationPackageDescriptor &descriptor);

// Bytes that verified in full against this descriptor before: their size and digest are
// checked again (so they are those bytes) and their document read within the same size limits
// and shape checks, without the text, nesting, content hash, word count and id checks that held
// for them then.
QCoro::Task<OnlineStorePublicationDocument>
readVerifiedPublicationPackage(QByteArray bytes, OnlineStorePublicationPackageDescriptor descriptor);
OnlineStorePublicationDocument readVerifiedPublicationPackageNow(const QByteArray &bytes,
                                                                 const OnlineStorePublicationPackageDescriptor &descriptor);

} // namespace inkvale
