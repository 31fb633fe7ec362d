/*
 * Loads one work of the online store and builds the reader's book from it. loadBook opens the
 * publication once and then takes one of two paths, depending on whether it came as a legacy
 * surface or as a package document. Both paths first turn the units into chapters with their full
 * text, let readerLoadedBook make the book around them, and then fill in title, author, community
 * and comment target. The two builders are static coroutines that take their input by value, so
 * they depend on no state of the source.
 */
#include "features/reader/data/remote_store_reader_content_source.h"

#include "features/online_store/data/online_store_repository.h"
#include "features/online_store/data/open_store_publication.h"
#include "features/reader/domain/reader_copy.h"
#include "features/social_core/domain/social_api_exception.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

// Empty text counts as absent. A true result also means the optional may be dereferenced.
bool hasText(const std::optional<QString> &text) { return text && !text->isEmpty(); }

} // namespace

RemoteStoreReaderContentSource::RemoteStoreReaderContentSource(std::shared_ptr<OnlineStoreRepository> store,
                                                               OnlineStorePublicationPackageCacheFactory cacheFactory,
                                                               QString storeItemId)
    : _store(std::move(store)), _cacheFactory(std::move(cacheFactory)), _storeItemId(std::move(storeItemId)) {}

QCoro::Task<ReaderBookSnapshot> RemoteStoreReaderContentSource::loadBook(QString chapterId, QString workId) {
    // These copies live in the coroutine's frame, so the repository and the id stay valid while
    // the load is suspended, even if the source is destroyed meanwhile. No member is used after
    // the first co_await.
    const std::shared_ptr<OnlineStoreRepository> store = _store;
    const QString storeItemId = _storeItemId;
    const StorePublication publication = co_await openStorePublication(*store, _cacheFactory(), storeItemId);
    // Must be decided first: the package path below dereferences the document, which it expects
    // whenever there is no legacy surface.
    if (publication.legacy) co_return co_await _legacyBook(*publication.legacy, chapterId, workId, storeItemId);
    // Without a descriptor there is no meta, and the revision number passed on is 0.
    const std::optional<OnlineStorePublicationReadMeta> meta =
        publication.descriptor ? publication.descriptor->readMeta : std::optional<OnlineStorePublicationReadMeta>();
    co_return co_await _buildPackageBook(*publication.document, meta, meta ? meta->revisionNo : 0, publication.offline,
                                         chapterId, workId, storeItemId);
}

QCoro::Task<ReaderBookSnapshot> RemoteStoreReaderContentSource::_buildPackageBook(
    OnlineStorePublicationDocument document, std::optional<OnlineStorePublicationReadMeta> meta,
    qint64 revisionNumber, bool offline, QString chapterId, QString workId, QString storeItemId) {
    // The kind is known only from the meta; without it the work is read as a novel.
    const ReaderProfile profile = meta ? readerProfileForKind(meta->kind) : ReaderProfile::novel;
    QList<ReaderChapterSnapshot> chapters;
    for (const OnlineStorePublicationUnit &unit : document.units) {
        ReaderChapterSnapshot chapter;
        chapter.id = unit.id;
        chapter.title = unit.title;
        chapter.wordCount = unit.wordCount;
        chapter.content = unit.body;
        chapter.isContentLoaded = true;
        // Every unit kind other than "chapter" is marked special.
        chapter.isSpecial = unit.kind != QStringLiteral("chapter");
        chapters << chapter;
    }

    // The list is moved away here, so chapters must be complete before this call and not be used
    // after it.
    ReaderBookSnapshot book =
        co_await readerLoadedBook(std::move(chapters), profile, chapterId, workId, ReaderAccessMode::remoteStore);
    // The meta wins unless its text is empty: a meta title "" with the document title "Dawn" gives
    // "Dawn".
    book.title = meta && !meta->title.isEmpty() ? meta->title : document.title;
    book.summary = meta && !meta->summary.isEmpty() ? meta->summary : document.summary;
    book.badgeLabel = ReaderCopy::remoteStore();
    // An offline copy may be older than what the store offers now.
    book.subtitle = offline ? ReaderCopy::cachedOffline() : ReaderCopy::revisionLabel(int(revisionNumber));
    book.storeItemId = storeItemId;
    // A default for a package without meta; the block below replaces it with the real kind.
    book.workKind = QStringLiteral("novel");
    if (meta) {
        book.authorId = meta->ownerId;
        book.authorName = meta->ownerName;
        book.communityId = meta->communityId;
        book.communityName = meta->communityName;
        book.workKind = meta->kind;
        book.favoriteCount = meta->favoriteCount;
        book.isCollected = meta->isCollected;
        book.isAuthorFollowed = meta->isAuthorFollowed;
        // Comments need both a community and an owner. Otherwise the target is left as
        // readerLoadedBook made it.
        if (hasText(meta->communityId) && hasText(meta->ownerId)) {
            book.commentTarget = CommentTarget::storeItem(
                storeItemId, *meta->ownerId, document.title, meta->appId, meta->communityId, document.revisionId,
                meta->workId.isEmpty() ? document.workId : meta->workId);
        }
    }
    co_return book;
}

QCoro::Task<ReaderBookSnapshot> RemoteStoreReaderContentSource::_legacyBook(OnlineStoreReadSurface surface,
                                                                           QString chapterId, QString workId,
                                                                           QString storeItemId) {
    const ReaderProfile profile = readerProfileForKind(surface.work.kind);
    // Trimmed so that an id of nothing but blanks counts as missing and the store item id takes
    // its place.
    const QString trimmedWorkId = TextRules::trim(surface.work.id);
    const QString key = trimmedWorkId.isEmpty() ? storeItemId : trimmedWorkId;
    QList<ReaderChapterSnapshot> chapters;
    for (const OnlineStoreReadSurfaceUnit &unit : surface.revision.units) {
        ReaderChapterSnapshot chapter;
        // Legacy chapters get an id made from the key and the unit's order: work id " w7 " and
        // order 3 give "w7:3", and a blank work id with store item "s1" gives "s1:3". Ids are
        // distinct only as far as the orders are.
        chapter.id = key + QLatin1Char(':') + QString::number(unit.order);
        chapter.title = unit.title;
        chapter.wordCount = unit.content.wordCount;
        chapter.content = unit.content.body;
        chapter.isContentLoaded = true;
        chapters << chapter;
    }

    ReaderBookSnapshot book =
        co_await readerLoadedBook(std::move(chapters), profile, chapterId, workId, ReaderAccessMode::remoteStore);
    book.title = surface.work.title;
    book.badgeLabel = ReaderCopy::remoteStore();
    book.subtitle = ReaderCopy::revisionLabel(int(surface.revision.revisionNo));
    book.authorId = surface.work.ownerId;
    book.authorName = surface.work.ownerName;
    book.summary = surface.work.summary;
    book.communityId = surface.work.communityId;
    book.communityName = surface.work.communityName;
    book.workKind = surface.work.kind;
    book.favoriteCount = surface.work.favoriteCount;
    book.isCollected = surface.work.isCollected;
    book.isAuthorFollowed = surface.work.isAuthorFollowed;
    book.storeItemId = storeItemId;
    // Set without the check of the package path; an absent owner is passed as empty text.
    book.commentTarget = CommentTarget::storeItem(storeItemId, surface.work.ownerId.value_or(QString()),
                                                  surface.work.title, surface.work.appId, surface.work.communityId,
                                                  surface.revision.id, surface.work.id);
    co_return book;
}

} // namespace inkvale
