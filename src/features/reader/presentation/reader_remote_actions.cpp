/*
 * Carries out the reader's comment, favourite, follow and navigation actions for a book. Comments
 * open in a sheet over the host, with a repository chosen by the book's access mode; favourite and
 * follow changes go to the store and come back into the session as a changed copy of the book.
 * Both waiting paths share the session with the rest of the page, so after a wait they check that
 * it still holds the same work before they write to the marks or the book. The signals are emitted
 * after the write, so a listener reads the new state.
 */
#include "features/reader/presentation/reader_remote_actions.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/navigation/app_auth_navigation.h"
#include "app/navigation/app_router.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "features/online_store/data/online_store_repository.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/reader/presentation/reader_book_session.h"
#include "features/reader/presentation/reader_marks.h"
#include "features/reader/presentation/reader_page_inputs.h"
#include "features/reader/presentation/reader_comment_panels.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

// A missing or unknown kind counts as a long novel.
OnlineStoreGenre storeGenreOfWorkKind(const std::optional<QString> &kind) {
    const QString value = kind.value_or(QString());
    if (value == QLatin1String("mediumShort")) return OnlineStoreGenre::mediumShort;
    if (value == QLatin1String("ebook")) return OnlineStoreGenre::ebook;
    if (value == QLatin1String("article")) return OnlineStoreGenre::article;
    return OnlineStoreGenre::longNovel;
}

} // namespace

// Only references are kept, so the host, session, marks and services must all outlive this object
// and any of its tasks still waiting.
ReaderRemoteActions::ReaderRemoteActions(QWidget &host, ReaderBookSession &session, ReaderMarks &marks,
                                         const ReaderPageServices &services)
    : _host(host), _session(session), _marks(marks), _services(services) {}

// Picks where comments live: a store book uses the session's comment repository, an authored one
// gets local annotations over the state repository, and a published preview has none. Null also
// means no book or no comment target. The availability checks come through here as well, so in
// authoring mode each of them calls localAnnotations.
std::shared_ptr<CommentRepository> ReaderRemoteActions::activeCommentRepository() const {
    const std::optional<ReaderBookSnapshot> &book = _session.book();
    if (!book || !book->commentTarget) return nullptr;
    switch (book->accessMode) {
    case ReaderAccessMode::remoteStore:
        return _session.inputs().commentRepository;
    case ReaderAccessMode::authoring:
        if (_services.commentPanels && _services.commentPanels->localAnnotations) {
            return _services.commentPanels->localAnnotations(_session.inputs().stateRepository);
        }
        return nullptr;
    case ReaderAccessMode::publishedPreview:
        return nullptr;
    }
    return nullptr;
}

bool ReaderRemoteActions::supportsCommentPanel() const { return activeCommentRepository() != nullptr; }

bool ReaderRemoteActions::commentPanelAvailable() const {
    return _session.book() && _session.book()->commentTarget && _services.commentPanels &&
           _services.commentPanels->panel && supportsCommentPanel();
}

// The ids come from the book's own target, but the chapter id is the caller's and the title is the
// book's. A book without a target yields empty ids instead of failing, so callers that need a real
// target check for it first.
CommentTarget ReaderRemoteActions::chapterCommentTarget(const ReaderBookSnapshot &book, const QString &chapterId) {
    const CommentTarget source = book.commentTarget.value_or(CommentTarget());
    return CommentTarget::chapter(source.appId, chapterId, source.communityId, source.ownerId, source.revisionId,
                                  book.title, source.workId);
}

CommentTarget ReaderRemoteActions::paragraphCommentTarget(const ReaderBookSnapshot &book, const QString &chapterId,
                                                           int paragraphIndex) {
    // The paragraph's id is made of chapter and index: chapter "c7" and index 3 give "c7#p3".
    // Another form would give the same paragraph a different id.
    const CommentTarget source = book.commentTarget.value_or(CommentTarget());
    return CommentTarget::paragraph(source.appId, chapterId, source.communityId, source.ownerId,
                                    chapterId + QStringLiteral("#p") + QString::number(paragraphIndex),
                                    source.revisionId, book.title, source.workId);
}

// The parameters are taken by value because the coroutine goes on after the caller's own strings
// may be gone. It ends quietly when anything the panel needs is absent, waits until the sheet
// closes, and then brings the marks up to date for an authored book.
UiTask<> ReaderRemoteActions::showComments(QString chapterId, std::optional<int> paragraphIndex) {
    const std::optional<ReaderBookSnapshot> &book = _session.book();
    if (!book || !book->commentTarget || !_services.commentPanels || !_services.commentPanels->panel) co_return;
    const std::shared_ptr<CommentRepository> repository = activeCommentRepository();
    if (!repository) co_return;
    const CommentTarget target = paragraphIndex ? paragraphCommentTarget(*book, chapterId, *paragraphIndex)
                                                : chapterCommentTarget(*book, chapterId);
    // A page that is no longer visible gets no sheet over it.
    if (!_host.isVisible()) co_return;
    const std::function<QWidget *(std::shared_ptr<CommentRepository>, CommentTarget)> panel =
        _services.commentPanels->panel;
    AppSheetConfig config;
    config.title = QString();
    config.maxWidth = 640;
    config.showDragHandle = true;
    config.showHeader = false;
    config.dismissible = true;
    config.contentKey = QStringLiteral("reader-comments");
    // Captures copies, so the builder does not depend on this coroutine's locals, and the shared
    // pointer keeps the repository alive as long as the builder.
    const AppSheet::Builder builder = [panel, repository, target](AppSheetFrame &) -> QWidget * {
        return panel(repository, target);
    };
    // Read before the wait: book refers to the session's own optional, which may hold another
    // book, or none, once the sheet has closed.
    const ReaderAccessMode mode = book->accessMode;
    co_await AppSheet::show(&_host, config, builder);
    // A note deleted in the panel leaves the page as soon as the sheet closes.
    if (mode != ReaderAccessMode::authoring || !_session.inputs().stateRepository) co_return;
    // Own copies of the repository pointer and the work id: the session's inputs may change during
    // the load, and the check after it needs the id the load was started with.
    const std::shared_ptr<ReaderLocalStateRepository> state = _session.inputs().stateRepository;
    const QString workId = _session.inputs().workId;
    QList<ReaderAnnotationSnapshot> annotations = co_await state->loadAnnotations(workId);
    // Another work was opened during the load; these annotations must not replace its marks.
    if (_session.inputs().workId != workId) co_return;
    const auto ids = [](const QList<ReaderAnnotationSnapshot> &list) {
        QStringList out;
        for (const ReaderAnnotationSnapshot &annotation : list) out << annotation.id;
        return out;
    };
    // Compares ids in order. If the marks hold a, b, c and the load gives a, c, the list is
    // replaced; the same ids in the same order count as unchanged, with no signal.
    if (ids(annotations) == ids(_marks.annotations())) co_return;
    _marks.setAnnotations(std::move(annotations));
    emit annotationsReloaded();
}

// Builds the item that the store calls take from what the book snapshot knows. Gives nullopt
// without a store repository or when the item or author id is missing or only spaces. The serial
// status, status and update time are constants, not facts read from the store.
std::optional<OnlineStoreWorkItem> ReaderRemoteActions::buildStoreWorkItem(const ReaderBookSnapshot &book) const {
    const QString storeItemId = TextRules::trim(book.storeItemId.value_or(QString()));
    const QString authorId = TextRules::trim(book.authorId.value_or(QString()));
    if (!_session.inputs().onlineStoreRepository || storeItemId.isEmpty() || authorId.isEmpty()) return std::nullopt;
    OnlineStoreWorkItem item;
    item.id = storeItemId;
    item.storeItemId = storeItemId;
    // The comment target's work and revision ids come first; the book's own work id serves only
    // when there is no target, and the revision is then not set.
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
    // A blank name falls back to the author id. Otherwise the name goes in untrimmed, and reading
    // it directly is sound since a non-blank result proves it is present.
    item.authorName = authorName.isEmpty() ? authorId : *book.authorName;
    item.summary = book.summary.value_or(QString());
    item.genre = storeGenreOfWorkKind(book.workKind);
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

// Takes over only the favourite count and the two flags; everything else stays as in the book,
// whatever the store's item says.
ReaderBookSnapshot ReaderRemoteActions::copyBookWithStoreState(const ReaderBookSnapshot &book,
                                                               const OnlineStoreWorkItem &item) {
    ReaderBookSnapshot copy = book;
    copy.favoriteCount = item.favoriteCount;
    copy.isCollected = item.isCollected;
    copy.isAuthorFollowed = item.isAuthorFollowed;
    return copy;
}

UiTask<> ReaderRemoteActions::toggleFavorite(ReaderBookSnapshot book) { return _setStoreFlag(std::move(book), true); }

UiTask<> ReaderRemoteActions::toggleAuthorFollow(ReaderBookSnapshot book) {
    return _setStoreFlag(std::move(book), false);
}

// Shared by both toggles; favorite chooses which flag to change. The new value is the opposite of
// the one in the book passed in, so a book not yet collected asks for true. Nothing changes on the
// page until the store has answered.
UiTask<> ReaderRemoteActions::_setStoreFlag(ReaderBookSnapshot book, bool favorite) {
    const std::shared_ptr<OnlineStoreRepository> store = _session.inputs().onlineStoreRepository;
    const std::optional<OnlineStoreWorkItem> item = buildStoreWorkItem(book);
    if (!store || !item) co_return;
    std::optional<OnlineStoreWorkItem> answer;
    try {
        // Two statements: a co_await inside a conditional expression is miscompiled.
        if (favorite) {
            answer = co_await store->setFavorite(*item, !item->isCollected);
        } else {
            answer = co_await store->setAuthorFollow(*item, !item->isAuthorFollowed);
        }
    } catch (...) {
        AppDiagnostics::logError(std::current_exception(), std::nullopt, QStringLiteral("ReaderComments"));
        // A failure joins the path of an empty answer below. The sign-in call has to wait until
        // there, because C++ allows no co_await inside a catch handler.
        answer.reset();
    }
    if (!answer) {
        // Signed out: the sign-in page; signed in: the retry notice. The book stays as it was.
        co_await openLoginRequiredPage(&_host);
        co_return;
    }
    // Only the book the frame was built with takes the answer: another load may have replaced it.
    const std::optional<ReaderBookSnapshot> &current = _session.book();
    if (!current || current->workId != book.workId || current->storeItemId != book.storeItemId) co_return;
    // Built on the session's present book, not on the one passed in, so other changes made to it
    // during the wait are kept.
    _session.replaceBook(copyBookWithStoreState(*current, *answer));
    emit bookStateChanged();
}

void ReaderRemoteActions::openCommunity(const ReaderBookSnapshot &book) {
    const QString communityId = TextRules::trim(book.communityId.value_or(QString()));
    if (communityId.isEmpty()) return;
    if (AppRouter *router = AppRouter::of(&_host)) {
        router->pushNamed(QStringLiteral("community-detail"), {{QStringLiteral("id"), communityId}});
    }
}

void ReaderRemoteActions::openAuthorProfile(const ReaderBookSnapshot &book) {
    // A missing id counts as blank, so the id is certain to be present where it is read below.
    if (TextRules::isBlank(book.authorId.value_or(QString()))) return;
    if (AppRouter *router = AppRouter::of(&_host)) {
        router->pushNamed(QStringLiteral("community-author-profile"), {{QStringLiteral("authorId"), *book.authorId}});
    }
}

} // namespace inkvale
