/*
 * Turns a work's stored cover design into an editable draft, and an edited draft back into stored
 * JSON and two PNG files. Loading falls through a chain: the parsed design if it has a page, else
 * a default draft, which for a design without a page also gets the stored picture as its
 * background. Saving waits for the draft's pictures, renders both sizes, encodes them on a pool
 * thread and hands everything to the repository in one request.
 */
#include "features/cover/presentation/cover_route_workflow.h"

#include "app/platform/app_clock.h"
#include "features/cover/domain/cover_default_draft_factory.h"
#include "features/cover/domain/cover_draft_workflow.h"
#include "features/cover/domain/cover_legacy_json_adapter.h"
#include "features/cover/domain/cover_metadata.h"
#include "features/cover/presentation/cover_stored_background.h"
#include "features/story/data/story_workspace_repository.h"
#include "shared/data/path_segment.h"
#include "shared/domain/app_exception.h"

#include <QBuffer>
#include <QUuid>
#include <QtConcurrent/QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace inkvale {

namespace {

// Cover and thumbnail share the 2:3 shape, the thumbnail being exactly half as large on each side,
// so both renderings show the same layout.
constexpr int routeCoverWidth = 512;
constexpr int routeCoverHeight = 768;
constexpr int routeThumbWidth = 256;
constexpr int routeThumbHeight = 384;

// An empty array stands for a failed encoding; saveDraft turns it into an exception. It touches
// nothing but its argument, so it can run on a pool thread.
QByteArray routeEncodePng(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return {};
    return bytes;
}

} // namespace

CoverRouteWorkflow::CoverRouteWorkflow(std::shared_ptr<StoryWorkspaceRepository> repository, QString workId,
                                       UuidGenerator uuid, std::shared_ptr<AppClock> clock)
    : _repository(std::move(repository)), _workId(std::move(workId)), _uuid(std::move(uuid)),
      _clock(clock ? std::move(clock) : AppClock::system()) {
    // Calling an empty std::function would throw, so a generator is put in place before saveDraft
    // can need one.
    if (!_uuid) _uuid = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
}

QCoro::Task<std::optional<CoverDesignDraft>> CoverRouteWorkflow::loadDraft() {
    if (!isValidPathSegment(_workId)) co_return std::nullopt;
    // The coroutine works on its own copies of the repository pointer and the id, which stay valid
    // across each suspension.
    const std::shared_ptr<StoryWorkspaceRepository> repository = _repository;
    if (!repository) throw StateError(QStringLiteral("The works library is not available."));
    const QString workId = _workId;
    const std::optional<PlumetWork> work = co_await repository->getWork(workId);
    // A cover is never made for a work that is not there.
    if (!work) co_return std::nullopt;
    const std::optional<QString> designJson = co_await repository->readWorkCoverDesignJson(workId);
    // Holding `work` by reference is fine here: it lives in the coroutine frame, as the lambda
    // does.
    const auto defaultDraft = [&work] { return CoverDefaultDraftFactory::create(work->author, work->title); };
    if (!designJson || designJson->isEmpty()) co_return defaultDraft();
    std::optional<CoverDesignDraft> parsed;
    try {
        // A design that does not parse leaves `parsed` empty and ends in the default draft below
        // instead of failing the load.
        parsed = CoverLegacyJsonAdapter::fromJsonString(*designJson);
    } catch (...) {
        qCDebug(lcCover).noquote() << "CoverRouteWorkflow: 旧封面设计稿解析失败，回退默认稿: "
                                   << describeException(std::current_exception());
    }
    if (!parsed) co_return defaultDraft();
    if (coverCurrentPage(*parsed)) co_return *parsed;
    // A flat cover (one picture, no design): the default cover over that picture.
    CoverDesignDraft draft = defaultDraft();
    const std::optional<StoryWorkCover> index = co_await repository->getWorkCoverIndex(workId);
    // Without an index entry there is no cover id, and so no picture file to look for.
    if (!index) co_return draft;
    const QString caller = QStringLiteral("CoverRouteWorkflow");
    std::optional<QString> picture = co_await coverWarmStoredBackground(repository, workId, index->coverId, caller);
    // This second step writes the background file, so it runs just when the stored one could not
    // be warmed.
    if (!picture) picture = co_await coverFlatCoverBackground(repository, workId, index->coverId, caller);
    if (picture) draft = CoverDraftWorkflow::applyBackgroundImage(draft, *picture);
    co_return draft;
}

QCoro::Task<> CoverRouteWorkflow::saveDraft(CoverDesignDraft draft, QString source, QPointer<QObject> owner) {
    validatePathSegment(_workId, QStringLiteral("work id"));
    const std::shared_ptr<StoryWorkspaceRepository> repository = _repository;
    if (!repository) throw StateError(QStringLiteral("The works library is not available."));
    const QString workId = _workId;
    const std::shared_ptr<AppClock> clock = _clock;
    const UuidGenerator uuid = _uuid;
    const std::optional<StoryWorkCover> index = co_await repository->getWorkCoverIndex(workId);
    co_await CoverStaticPreviewCapture::waitForResourcesReady(draft, owner, _waitBounds);
    // The pictures are functions of the draft: no frame of a shown preview is needed.
    const QImage cover = CoverStaticPreviewCapture::renderSizedImage(draft, routeCoverWidth, routeCoverHeight);
    const QImage thumbnail = CoverStaticPreviewCapture::renderSizedImage(draft, routeThumbWidth, routeThumbHeight);
    const auto encode = [cover, thumbnail] { return std::make_pair(routeEncodePng(cover), routeEncodePng(thumbnail)); };
    // The images are captured by value, so the worker holds its own references to the pixels while
    // the coroutine is suspended.
    QFuture<std::pair<QByteArray, QByteArray>> encoding = QtConcurrent::run(encode);
    const std::pair<QByteArray, QByteArray> pngs = co_await encoding;
    // Checked before the repository is touched: if one of the two PNGs is empty, the stored cover
    // stays as it was.
    if (pngs.first.isEmpty() || pngs.second.isEmpty()) {
        throw AppException(QStringLiteral("cover_export_failed"), QStringLiteral("Cover export failed."));
    }
    WorkCoverSave request;
    request.workId = workId;
    // Reusing the indexed id makes a second save replace the same cover; a UUID is drawn just for
    // a work that has no cover yet.
    request.coverId = index ? index->coverId : uuid();
    request.designJson = CoverLegacyJsonAdapter::toJsonString(draft);
    request.imagePng = pngs.first;
    request.thumbnailPng = pngs.second;
    request.metadata = coverMetadata(source, QStringLiteral("manual"), clock);
    co_await repository->saveWorkCover(request);
}

} // namespace inkvale
