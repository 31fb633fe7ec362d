#pragma once

#include "data/database/story_published_revisions_table.h"
#include "data/database/story_published_units_table.h"
#include "features/story/domain/plumet_work.h"
#include "features/submission/domain/publication_package.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

namespace inkvale {

// Turns a published revision into its publication package. Stateless.
class PublicationPackageBuilder {
public:
    // Builds off the UI thread and resumes on the caller's. Without a cover URL the work's
    // cover reference is used. Fails with "publication_package_chapter_duplicate",
    // "publication_package_unit_count_invalid" or "publication_package_compressed_size_invalid".
    static QCoro::Task<PublicationPackage> build(StoryPublishedRevisionBundle bundle, std::optional<QString> coverUrl,
                                                 PlumetWork work);
    // The same on the calling thread.
    static PublicationPackage buildNow(const StoryPublishedRevisionBundle &bundle,
                                       const std::optional<QString> &coverUrl, const PlumetWork &work);

    // The cover address a package may carry: a trimmed http(s) address with a host, and no
    // signed, expiring storage link (those stop working and must not travel).
    static std::optional<QString> packageCoverUrl(const QString &text);
    // A query parameter named "signature", "expires" or "ossaccesskeyid", in any letter case.
    static bool isSignedLink(const QUrl &url);
};

} // namespace inkvale
