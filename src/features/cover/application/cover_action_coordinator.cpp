/*
 * Gives a work its cover, either from a picked picture or through the AI options. importImage()
 * hands the picked bytes to _saveFlatCover(), which has a full cover and a thumbnail drawn on a
 * worker thread and stores both with their metadata. openAi() first checks the backend address,
 * the work and its story context, and ends with a message when one is missing; then it opens a
 * panel or a sheet. Both hold the calling widget in a QPointer and test it after waiting, since it
 * may be closed meanwhile.
 */
#include "features/cover/application/cover_action_coordinator.h"

#include "app/modular/app_service_registry.h"
#include "app/platform/app_clock.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "app/shell/desktop_mobile_utility_navigator.h"
#include "data/database/app_database.h"
#include "features/ai/data/ai_access_token_reader.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/domain/cover_prompt_inputs.h"
#include "features/cover/data/cover_image_picker.h"
#include "features/cover/domain/cover_metadata.h"
#include "features/library/domain/plumet_types.h"
#include "features/library/domain/plumet_work.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/user/application/user_session_controller.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"

#include <QBuffer>
#include <QDebug>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <stdexcept>

namespace inkvale {

namespace {

// An empty error marks success, and only then is png meant to be used.
struct CoverPngOutcome {
    QByteArray png;
    QString error;
};

// Turns an exception into text on the worker thread, so the result crosses the future as a plain
// value. coverPngInBackground throws it again for the awaiting coroutine.
CoverPngOutcome coverPngSafely(const QByteArray &bytes, int width, int height) {
    try {
        return {CoverActionCoordinator::_coverPng(bytes, width, height), {}};
    } catch (const std::exception &error) {
        return {{}, QString::fromUtf8(error.what())};
    }
}

// Decoding and encoding run off the UI thread; a failure comes back as an exception here.
QCoro::Task<QByteArray> coverPngInBackground(QByteArray bytes, int width, int height) {
    // The bytes are captured by value, so the worker keeps its own hold on them; QByteArray shares
    // the data instead of copying it.
    QFuture<CoverPngOutcome> future =
        QtConcurrent::run([bytes, width, height] { return coverPngSafely(bytes, width, height); });
    const CoverPngOutcome outcome = co_await future;
    if (!outcome.error.isEmpty()) throw std::runtime_error(outcome.error.toStdString());
    co_return outcome.png;
}

// Returns a message key, not the text itself; the caller passes it to appText. Long novels take
// the key after the switch.
QString coverGenreLabelKey(const QString &storedGenre) {
    switch (plumetGenreFromStorage(storedGenre)) {
    case PlumetGenre::mediumShort:
        return QStringLiteral("genreMediumShort");
    case PlumetGenre::ebook:
        return QStringLiteral("genreEbook");
    case PlumetGenre::article:
        return QStringLiteral("genreArticle");
    case PlumetGenre::longNovel:
        break;
    }
    return QStringLiteral("genreLong");
}

// The AI cover options come with the cover designer; until then the panel or sheet says so.
QWidget *coverAiOptionsStandIn() {
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("cover-ai-options-stand-in"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 4, 20, 24);
    auto *label = new QLabel(DesktopMobileUtilityNavigator::unavailableText(), content);
    label->setWordWrap(true);
    column->addWidget(label);
    column->addStretch(1);
    return content;
}

} // namespace

// A service that is not registered stays empty rather than failing here. The methods that use the
// repository or the database check for that themselves.
CoverActionServices CoverActionServices::fromRegistry(AppServiceRegistry &registry) {
    CoverActionServices services;
    if (registry.contains<StoryWorkspaceRepository>()) services.repository = registry.get<StoryWorkspaceRepository>();
    if (registry.contains<AppDatabase>()) services.database = registry.get<AppDatabase>();
    if (registry.contains<AppFilePicker>()) services.filePicker = registry.get<AppFilePicker>();
    if (registry.contains<UserSessionController>()) {
        // Held weakly so that the token reader does not keep the session controller alive. Once
        // the controller is gone, the reader sees a default state.
        const std::weak_ptr<UserSessionController> session = registry.get<UserSessionController>();
        services.accessTokenReader = aiAccessTokenReaderFor([session] {
            const std::shared_ptr<UserSessionController> current = session.lock();
            return current ? current->state() : UserSessionState();
        });
    }
    services.clock = AppClock::system();
    return services;
}

CoverActionCoordinator::CoverActionCoordinator(CoverActionServices services, QString workId, CoverPanelHost panelHost)
    : _services(std::move(services)), _workId(std::move(workId)), _panelHost(std::move(panelHost)) {
    // Services put together by hand may lack a clock, yet _saveFlatCover() uses it without a
    // check.
    if (!_services.clock) _services.clock = AppClock::system();
}

// Fits the whole picture into a canvas of exactly the given size, centred on a dark ground,
// without cropping or distortion. Smaller pictures are enlarged to fit. Throws when the bytes
// cannot be decoded or the result cannot be encoded.
QByteArray CoverActionCoordinator::_coverPng(const QByteArray &bytes, int width, int height) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // The size can be invalid when the format does not tell it before decoding. The picture is
    // then decoded in full and scaled only while drawing.
    const QSize source = reader.size();
    // Large pictures are decoded straight at the size they are drawn, keeping their proportions.
    if (source.isValid() && (source.width() > width || source.height() > height)) {
        // The lower bound matters for extreme shapes: 10000 by 1 fitted into 600 by 800 would
        // round to a height of 0, which is raised to 1.
        reader.setScaledSize(source.scaled(width, height, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    const QImage frame = reader.read();
    if (frame.isNull()) throw std::runtime_error("Cover image could not be decoded");

    QImage canvas(width, height, QImage::Format_ARGB32);
    canvas.fill(QColor(0x15, 0x15, 0x15));
    // The smaller ratio wins, so both sides fit. For a 300 by 200 frame on a 600 by 800 canvas the
    // ratios are 2 and 4; scale 2 draws it at 600 by 400.
    const double scale = std::min(double(width) / frame.width(), double(height) / frame.height());
    const QSizeF drawn(frame.width() * scale, frame.height() * scale);
    {
        // The inner block ends the painter before the canvas is saved.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Half of the spare room goes to each side: 600 by 400 on 600 by 800 starts at x 0 and y
        // 200.
        painter.drawImage(QRectF(QPointF((width - drawn.width()) / 2, (height - drawn.height()) / 2), drawn), frame);
    }
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!canvas.save(&out, "PNG") || png.isEmpty()) throw std::runtime_error("Cover encoding failed");
    return png;
}

// Throws on any failed step, and nothing is stored unless both pictures were made. importImage()
// turns the exception into a message.
QCoro::Task<> CoverActionCoordinator::_saveFlatCover(QByteArray bytes, QString source) {
    if (!_services.repository) throw std::runtime_error("No works repository");
    const std::shared_ptr<StoryWorkspaceRepository> repository = _services.repository;
    const QByteArray cover = co_await coverPngInBackground(bytes, coverWidth, coverHeight);
    // Made from the finished cover, not from the source, so it shows the same framing and a large
    // source is decoded only once.
    const QByteArray thumbnail = co_await coverPngInBackground(cover, thumbnailWidth, thumbnailHeight);
    const std::optional<StoryWorkCover> index = co_await repository->getWorkCoverIndex(_workId);
    WorkCoverSave save;
    save.workId = _workId;
    // An existing cover keeps its id, so the save goes to that same id. Otherwise the id is built
    // from the work and the clock: work "w1" at 5000 microseconds gives "w1_5000".
    save.coverId = index ? index->coverId : _workId + QLatin1Char('_') + QString::number(_services.clock->nowMicros());
    save.designJson = QStringLiteral("{}");
    save.imagePng = cover;
    save.thumbnailPng = thumbnail;
    save.metadata = coverMetadata(source, source, _services.clock);
    co_await repository->saveWorkCover(save);
}

// The save runs to its end even if the widget closes; only the message is then dropped. The
// QPointer covers the widget alone, so the coordinator itself has to live until the task ends.
QCoro::Task<> CoverActionCoordinator::importImage(QWidget *context) {
    const QPointer<QWidget> caller(context);
    const std::optional<CoverPickedImage> picked = co_await pickCoverImage(_services.filePicker);
    // Nothing picked ends the action without a message.
    if (!caller || !picked) co_return;
    bool saved = true;
    try {
        co_await _saveFlatCover(picked->bytes, QStringLiteral("upload"));
    } catch (const std::exception &error) {
        qWarning().noquote() << "cover import failed for" << _workId << ":" << error.what();
        saved = false;
    }
    if (!caller) co_return;
    AppSnackBar::show(caller, appText(saved ? QStringLiteral("i18nCoverUpdated") : QStringLiteral("i18nCoverImportFailed")));
}

// The checks run in a fixed order and the first that fails decides the message, so a missing
// backend is reported before a missing work.
QCoro::Task<> CoverActionCoordinator::openAi(QWidget *context, bool desktopDialog) {
    const QPointer<QWidget> caller(context);
    QString baseUrl;
    if (_services.database) {
        AiPromptConfigStore settings(_services.database, _services.clock);
        baseUrl = co_await settings.loadBackendUrl();
    }
    if (!caller) co_return;
    // Without a database the address was never filled, so that case ends here too, as does an
    // address of blanks only.
    if (baseUrl.trimmed().isEmpty()) {
        AppSnackBar::show(caller, appText(MessageKeys::aiErrorBackendNotConfigured));
        co_return;
    }
    std::optional<PlumetWork> work;
    if (_services.repository) work = co_await _services.repository->getWork(_workId);
    if (!caller) co_return;
    // Also reached when there is no repository, since the work then stays unset.
    if (!work) {
        AppSnackBar::show(caller, appText(QStringLiteral("i18nWorkNotFound")));
        co_return;
    }
    CoverPromptInputs inputs;
    inputs.title = work->title;
    inputs.summary = work->summary;
    inputs.typeLabel = work->typeTag.value_or(QString()).trimmed();
    inputs.genreLabel = appText(coverGenreLabelKey(work->primaryGenre));
    inputs.authorName = work->author;
    inputs.wordCount = work->wordCount;
    if (!inputs.hasEnoughStoryContext()) {
        AppSnackBar::show(caller, appText(QStringLiteral("coverAiNeedStoryContext"),
                                          {{QStringLiteral("min"), QString::number(CoverPromptInputs::minimumStoryChars)}}));
        co_return;
    }

    const QString title = appText(QStringLiteral("i18nCoverSourceAi"));
    // Unset means closed without an answer, which is kept apart from an explicit false. Only true
    // leads to the success message below.
    std::optional<bool> applied;
    // A desktop request without a panel host falls back to the sheet.
    if (desktopDialog && _panelHost) {
        CoverPanelContent content = [](CoverPanelComplete) { return coverAiOptionsStandIn(); };
        applied = co_await _panelHost(std::move(content), QStringLiteral("desktop-cover-ai-dialog"), title);
    } else {
        AppSheetConfig config;
        config.title = title;
        config.maxWidth = 640;
        config.contentKey = QStringLiteral("cover-ai-options");
        config.dismissible = false;
        config.dragEnabled = false;
        AppSheet::Builder builder = [](AppSheetFrame &) -> QWidget * { return coverAiOptionsStandIn(); };
        const std::optional<QVariant> result = co_await AppSheet::show(caller, config, std::move(builder));
        // The type is checked first because QVariant would also convert other values: a text such
        // as "x" becomes true.
        if (result && result->typeId() == QMetaType::Bool) applied = result->toBool();
    }
    if (applied == true && caller) AppSnackBar::show(caller, appText(QStringLiteral("i18nCoverSavedAi")));
}

} // namespace inkvale
