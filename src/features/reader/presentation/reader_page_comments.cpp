// The reader page's comment panels and the store's favourite, follow and community commands.

#include "features/reader/presentation/reader_page.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/navigation/app_auth_navigation.h"
#include "app/navigation/app_router.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "features/online_store/data/online_store_repository.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/reader/presentation/reader_comment_panels.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

const QString commentsSource = QStringLiteral("ReaderComments");

// Matches the kind exactly, case included; an absent kind or an unlisted one such as "novel" ends
// as longNovel, so the caller gets a genre for whatever the book carries.
OnlineStoreGenre storeGenreOfWorkKind(const std::optional<QString> &kind) {
    const QString value = kind.value_or(QString());
    if (value == QLatin1String("mediumShort")) return OnlineStoreGenre::mediumShort;
    if (value == QLatin1String("ebook")) return OnlineStoreGenre::ebook;
    if (value == QLatin1String("article")) return OnlineStoreGenre::article;
    return OnlineStoreGenre::longNovel;
}

} // namespace

// Null means the open book has no comments to offer, and the availability checks below rest on
// that. A remote book uses the repository the route passed in, a book being written uses one over
// the local notes, and a published preview has none even when it carries a comment target. In
// authoring mode the factory runs on each call, including calls that only test for support.
std::shared_ptr<CommentRepository> ReaderPage::_activeCommentRepository() const {
    if (!_book || !_book->commentTarget) return nullptr;
    switch (_book->accessMode) {
    case ReaderAccessMode::remoteStore:
        return _inputs.commentRepository;
    case ReaderAccessMode::authoring:
        if (_services.commentPanels && _services.commentPanels->localAnnotations) {
            return _services.commentPanels->localAnnotations(_inputs.stateRepository);
        }
        return nullptr;
    case ReaderAccessMode::publishedPreview:
        return nullptr;
    }
    // The switch has no default, so a compiler that checks enum switches can point out a newly
    // added mode; until it gets a case, such a mode has no comments.
    return nullptr;
}

bool ReaderPage::_supportsCommentPanel() const { return _activeCommentRepository() != nullptr; }

// Stricter than _supportsCommentPanel(): a repository alone is not enough, the panel factory must
// be there too. _showRemoteComments() tests the same conditions again before it opens the sheet,
// so a change to one belongs in the other.
bool ReaderPage::_commentPanelAvailable() const {
    return _book && _book->commentTarget && _services.commentPanels && _services.commentPanels->panel &&
           _supportsCommentPanel();
}

// Keeps the app, community, owner, revision and work of the book's own target and puts the given
// chapter in. A book without a target gives a chapter target built on default values, so callers
// check commentTarget first.
CommentTarget ReaderPage::_chapterCommentTarget(const ReaderBookSnapshot &book, const QString &chapterId) {
    const CommentTarget source = book.commentTarget.value_or(CommentTarget());
    return CommentTarget::chapter(source.appId, chapterId, source.communityId, source.ownerId, source.revisionId,
                                  book.title, source.workId);
}

// Like the chapter target, plus a paragraph key made of the chapter id and the index: chapter "c7"
// and index 3 give "c7#p3". The index goes in unshifted; changing this format would detach
// comments already stored under the old keys.
CommentTarget ReaderPage::_paragraphCommentTarget(const ReaderBookSnapshot &book, const QString &chapterId,
                                                  int paragraphIndex) {
    const CommentTarget source = book.commentTarget.value_or(CommentTarget());
    return CommentTarget::paragraph(source.appId, chapterId, source.communityId, source.ownerId,
                                    chapterId + QStringLiteral("#p") + QString::number(paragraphIndex),
                                    source.revisionId, book.title, source.workId);
}

// Opens the panel for one paragraph, or for the whole chapter when no index is given, and waits
// until the sheet closes. In authoring mode it then reloads the notes, since the panel may have
// changed them. The chapter id is taken by value because a coroutine's reference parameters may
// dangle once it has suspended.
UiTask<> ReaderPage::_showRemoteComments(QString chapterId, std::optional<int> paragraphIndex) {
    if (!_book || !_book->commentTarget || !_services.commentPanels || !_services.commentPanels->panel) co_return;
    const std::shared_ptr<CommentRepository> repository = _activeCommentRepository();
    if (!repository) co_return;
    const CommentTarget target = paragraphIndex ? _paragraphCommentTarget(*_book, chapterId, *paragraphIndex)
                                                : _chapterCommentTarget(*_book, chapterId);
    if (!isVisible()) co_return;
    // The factory, repository and target are copied into the builder, so building the panel needs
    // nothing from the page.
    const std::function<QWidget *(std::shared_ptr<CommentRepository>, CommentTarget)> panel =
        _services.commentPanels->panel;
    AppSheetConfig config;
    config.title = QString();
    config.maxWidth = 640;
    config.showDragHandle = true;
    config.showHeader = false;
    config.dismissible = true;
    config.contentKey = QStringLiteral("reader-comments");
    const AppSheet::Builder builder = [panel, repository, target](AppSheetFrame &) -> QWidget * {
        return panel(repository, target);
    };
    // The page can be destroyed, or its book replaced, while the sheet is open. The guard covers
    // the first case; reading the mode now covers the second, as _book may be another book or
    // empty afterwards.
    const QPointer<ReaderPage> self(this);
    const ReaderAccessMode mode = _book->accessMode;
    co_await AppSheet::show(this, config, builder);
    // A note deleted in the panel leaves the page as soon as the sheet closes.
    if (!self || mode != ReaderAccessMode::authoring || !self->_inputs.stateRepository) co_return;
    // Both are copied before the next wait: the shared pointer keeps the repository alive during
    // the load, and the id tells afterwards whether the page still shows the same work.
    const std::shared_ptr<ReaderLocalStateRepository> state = self->_inputs.stateRepository;
    const QString workId = self->_inputs.workId;
    QList<ReaderAnnotationSnapshot> annotations = co_await state->loadAnnotations(workId);
    // A second check, because the load is another wait: notes of the former work must not land in
    // a page that has moved to a different one.
    if (!self || self->_inputs.workId != workId) co_return;
    const auto ids = [](const QList<ReaderAnnotationSnapshot> &list) {
        QStringList out;
        for (const ReaderAnnotationSnapshot &annotation : list) out << annotation.id;
        return out;
    };
    // Compares ids in order, so an added, removed or reordered note counts as a change. Equal
    // lists skip the rebuild, which spares the page a new layout after a panel that was merely
    // read.
    if (ids(annotations) == ids(self->_annotations)) co_return;
    self->_annotations = std::move(annotations);
    self->_rebuild();
}

// Builds the item the store's commands expect out of the open book. Gives nothing without a store
// repository or when the store item id or author id is blank after trimming, and
// _setRemoteStoreFlag() then stops without a request.
std::optional<OnlineStoreWorkItem> ReaderPage::_buildRemoteStoreWorkItem(const ReaderBookSnapshot &book) const {
    const QString storeItemId = TextRules::trim(book.storeItemId.value_or(QString()));
    const QString authorId = TextRules::trim(book.authorId.value_or(QString()));
    if (!_inputs.onlineStoreRepository || storeItemId.isEmpty() || authorId.isEmpty()) return std::nullopt;
    OnlineStoreWorkItem item;
    item.id = storeItemId;
    item.storeItemId = storeItemId;
    // With a comment target the work id comes from the target, and stays empty if the target has
    // none; the book's own workId is used only when there is no target.
    if (book.commentTarget) {
        item.workId = book.commentTarget->workId.value_or(QString());
        item.revisionId = book.commentTarget->revisionId;
    } else {
        item.workId = book.workId;
    }
    item.appId = QStringLiteral("plumet");
    item.remoteWorkKind = QStringLiteral("novel");
    item.title = book.title;
    item.authorId = authorId;
    const QString authorName = TextRules::trim(book.authorName.value_or(QString()));
    // The trimmed name serves only as the test: a blank name is replaced by the author id, any
    // other is passed on with its spacing. The dereference holds because an absent name has
    // already counted as empty.
    item.authorName = authorName.isEmpty() ? authorId : *book.authorName;
    item.summary = book.summary.value_or(QString());
    item.genre = storeGenreOfWorkKind(book.workKind);
    // The category keeps the raw kind while the genre is mapped: "ebook" gives ebook in both, an
    // absent kind gives the category "novel" and the genre longNovel.
    item.category = book.workKind.value_or(QStringLiteral("novel"));
    item.communityId = book.communityId.value_or(QString());
    item.communityName = book.communityName.value_or(QString());
    item.favoriteCount = book.favoriteCount;
    item.serialStatus = QStringLiteral("ongoing");
    item.status = QStringLiteral("listed");
    item.updatedAt = QDateTime::fromMSecsSinceEpoch(0);
    item.isCollected = book.isCollected;
    item.isAuthorFollowed = book.isAuthorFollowed;
    return item;
}

// Takes just the favourite count and the two flags from the store's answer; the item was built
// from a few of the book's fields and could not restore chapters or the comment target.
ReaderBookSnapshot ReaderPage::_copyRemoteBookWithState(const ReaderBookSnapshot &book, const OnlineStoreWorkItem &item) {
    ReaderBookSnapshot copy = book;
    copy.favoriteCount = item.favoriteCount;
    copy.isCollected = item.isCollected;
    copy.isAuthorFollowed = item.isAuthorFollowed;
    return copy;
}

UiTask<> ReaderPage::_toggleRemoteFavorite(ReaderBookSnapshot book) {
    return _setRemoteStoreFlag(QPointer<ReaderPage>(this), std::move(book), true);
}

UiTask<> ReaderPage::_toggleRemoteAuthorFollow(ReaderBookSnapshot book) {
    return _setRemoteStoreFlag(QPointer<ReaderPage>(this), std::move(book), false);
}

// Shared by the favourite and follow commands; favorite selects which flag is flipped. self must
// be alive on entry, as it is read before the first wait, and is tested again once the answer has
// come. The book is held by value so it can be compared with the page's book at that point.
UiTask<> ReaderPage::_setRemoteStoreFlag(QPointer<ReaderPage> self, ReaderBookSnapshot book, bool favorite) {
    const std::shared_ptr<OnlineStoreRepository> store = self->_inputs.onlineStoreRepository;
    const std::optional<OnlineStoreWorkItem> item = self->_buildRemoteStoreWorkItem(book);
    if (!store || !item) co_return;
    std::optional<OnlineStoreWorkItem> answer;
    try {
        // Two statements: a co_await inside a conditional expression is miscompiled.
        if (favorite) {
            // Asks for the opposite of what the snapshot shows: isCollected false sends true.
            // Nothing changes on the page until the store has answered.
            answer = co_await store->setFavorite(*item, !item->isCollected);
        } else {
            answer = co_await store->setAuthorFollow(*item, !item->isAuthorFollowed);
        }
    } catch (...) {
        // A thrown error is logged and then handled exactly like an empty answer.
        AppDiagnostics::logError(std::current_exception(), std::nullopt, commentsSource);
        answer.reset();
    }
    if (!answer) {
        // Signed out: the sign-in page; signed in: the retry notice. The book stays as it was.
        co_await openLoginRequiredPage(self);
        co_return;
    }
    // Only the book the frame was built with takes the answer: another load may have replaced it.
    if (!self->_book || self->_book->workId != book.workId || self->_book->storeItemId != book.storeItemId) co_return;
    // The answer is laid over the page's current book, not over the copy passed in, so other
    // changes made to it during the request are kept.
    self->_book = _copyRemoteBookWithState(*self->_book, *answer);
    self->_applyChrome();
}

// Does nothing when the book has no community or the page has no router above it; the trimmed id
// goes into the route.
void ReaderPage::_openRemoteCommunity(const ReaderBookSnapshot &book) {
    const QString communityId = TextRules::trim(book.communityId.value_or(QString()));
    if (communityId.isEmpty()) return;
    if (AppRouter *router = AppRouter::of(this)) {
        router->pushNamed(QStringLiteral("community-detail"), {{QStringLiteral("id"), communityId}});
    }
}

void ReaderPage::_openRemoteAuthorProfile(const ReaderBookSnapshot &book) {
    if (TextRules::isBlank(book.authorId.value_or(QString()))) return;
    if (AppRouter *router = AppRouter::of(this)) {
        // authorId has a value here, since an absent one counted as blank above.
        router->pushNamed(QStringLiteral("community-author-profile"), {{QStringLiteral("authorId"), *book.authorId}});
    }
}

} // namespace inkvale
