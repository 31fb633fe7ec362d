/*
 * Turns a picture, picked from disk or made by the AI, into a work's flat cover. Both routes end
 * in saveFlatCover, which renders cover and thumbnail off the UI thread and then stores them.
 * openAi first checks access, work and story context, then shows a sheet whose operations are free
 * coroutines over copied services and weak pointers, while openAi itself owns the client and
 * generator until the sheet closes. The coordinator's own coroutines read its members after
 * suspending, so the coordinator has to outlive them.
 */
#include "features/cover/presentation/cover_action_coordinator.h"

#include "app/modular/app_service_registry.h"
#include "app/platform/app_clock.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "app/shell/desktop_mobile_utility_navigator.h"
#include "data/database/app_database.h"
#include "features/ai/data/ai_access_token_reader.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/data/direct_cover_image_generator.h"
#include "app/desktop/desktop_rail_popup.h"
#include "shared/data/png_device_export.h"
#include "features/community/presentation/community_category_label.h"
#include "features/story/data/story_repository.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_graphs_table.h"
#include "features/story/domain/story_character_profile.h"
#include "l10n/app_localizations.h"
#include "shared/domain/text_rules.h"
#include <QHostAddress>
#include <QUrl>
#include "features/ai/domain/cover_prompt_inputs.h"
#include "features/cover/data/cover_image_picker.h"
#include "features/cover/domain/cover_metadata.h"
#include "shared/domain/plumet_genre.h"
#include "features/story/domain/plumet_work.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/social_core/domain/user_session_controller.h"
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

// Result of one rendering as plain data, so that a failure can cross from the worker thread as
// text. An empty error stands for success.
struct CoverPngOutcome {
    QByteArray png;
    QString error;
};

// Keeps a std::exception from leaving the worker function; coverPngInBackground turns the text
// back into an exception for its awaiter.
CoverPngOutcome coverPngSafely(const QByteArray &bytes, int width, int height) {
    try {
        return {CoverActionCoordinator::_coverPng(bytes, width, height), {}};
    } catch (const std::exception &error) {
        return {{}, QString::fromUtf8(error.what())};
    }
}

// Decoding and encoding run off the UI thread; a failure comes back as an exception here.
QCoro::Task<QByteArray> coverPngInBackground(QByteArray bytes, int width, int height) {
    // The lambda copies the bytes, so the worker depends on nothing in the calling coroutine.
    QFuture<CoverPngOutcome> future =
        QtConcurrent::run([bytes, width, height] { return coverPngSafely(bytes, width, height); });
    const CoverPngOutcome outcome = co_await future;
    if (!outcome.error.isEmpty()) throw std::runtime_error(outcome.error.toStdString());
    co_return outcome.png;
}

// Maps a stored genre to a message key, not to the label itself; the caller translates it. The
// long novel leaves the switch and shares the final return with values that match no case.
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

// A flat cover of the work from the picture: the index's cover id, else a fresh one.
QCoro::Task<> saveFlatCover(CoverActionServices services, QString workId, QByteArray bytes, QString source) {
    // Checked before the pictures are rendered, so that a missing repository costs no decoding.
    if (!services.repository) throw std::runtime_error("No works repository");
    const std::shared_ptr<StoryWorkspaceRepository> repository = services.repository;
    const QByteArray cover = co_await coverPngInBackground(bytes, CoverActionCoordinator::coverWidth,
                                                           CoverActionCoordinator::coverHeight);
    // The thumbnail is made from the finished cover, not from the source picture. 512x768 halves
    // exactly to 256x384, so it shows the same framing and gains no further borders.
    const QByteArray thumbnail = co_await coverPngInBackground(cover, CoverActionCoordinator::thumbnailWidth,
                                                               CoverActionCoordinator::thumbnailHeight);
    const std::optional<StoryWorkCover> index = co_await repository->getWorkCoverIndex(workId);
    WorkCoverSave save;
    save.workId = workId;
    // A work that already has a cover keeps its id. Otherwise the id is the work id plus the
    // clock's microseconds, such as "w1_1700000000000000" for work "w1".
    save.coverId = index ? index->coverId : workId + QLatin1Char('_') + QString::number(services.clock->nowMicros());
    save.designJson = QStringLiteral("{}");
    save.imagePng = cover;
    save.thumbnailPng = thumbnail;
    save.metadata = coverMetadata(source, source, services.clock);
    co_await repository->saveWorkCover(save);
}

// The sheet's operations run as free coroutines over copies of what they need: the sheet,
// the coordinator and the client may all be gone before one of them ends.
struct CoverAiSession {
    // Weak on purpose: operations copied into the sheet must not keep the client or generator
    // alive after openAi lets go of them. Each operation locks what it needs when it runs.
    std::weak_ptr<BackendAiService> client;
    std::weak_ptr<DirectCoverImageGenerator> generator;
};

QCoro::Task<CoverAiGeneration> coverAiGenerate(CoverAiSession session, std::shared_ptr<AppDatabase> database,
                                               std::shared_ptr<AppClock> clock, CoverPromptInputs inputs,
                                               CoverAiGenerateRequest request) {
    // Used as it stands when there is no database. Otherwise the tier is read again for each run,
    // so a setting changed while the sheet is open counts for the next generation.
    QString tier = QStringLiteral("standard");
    if (database) {
        const std::shared_ptr<AiPromptConfigStore> settings = AiAccess::settings(database, clock);
        tier = co_await settings->loadQualityTier();
    }
    const std::shared_ptr<DirectCoverImageGenerator> generator = session.generator.lock();
    // Tested after the settings were read, because the sheet can close during that wait.
    // Generating then fails with an error, whereas coverAiRecover answers with an empty list.
    if (!generator || !session.client.lock()) throw StateError(QStringLiteral("The cover sheet was closed"));
    // A repeat hands the previous run's operation ids to the generator; a new run hands over an
    // empty list. They are read before generate() is called, while they still describe that
    // previous run.
    const QStringList retry = request.repeatLastRun ? generator->lastOperationIds() : QStringList();
    CoverAiGeneration generation;
    try {
        generation.candidates = co_await generator->generate(request.count, request.drawAuthor, request.excludePeople,
                                                             inputs, tier, request.notes, retry);
    } catch (const AiImageTimeoutException &) {
        // Every variant timed out: all of them are asked for again, not only the first.
        if (generator->pendingOperationIds().isEmpty()) throw;
        throw CoverAiGenerationTimeout(generator->pendingOperationIds());
    }
    // Read after generate() has returned, so the candidates travel together with the ids that are
    // pending at that moment.
    generation.pendingOperationIds = generator->pendingOperationIds();
    co_return generation;
}

// Fetches the pictures of an operation started earlier. An empty list can mean that the client is
// gone, that there was no answer, or that the answer held no candidates; the caller can't tell
// these apart.
QCoro::Task<QList<CoverImageCandidate>> coverAiRecover(CoverAiSession session, QString operationId) {
    const std::shared_ptr<BackendAiService> client = session.client.lock();
    if (!client) co_return QList<CoverImageCandidate>();
    const std::optional<Json> answer = co_await client->fetchCoverImagesByOperation(operationId);
    if (!answer) co_return QList<CoverImageCandidate>();
    co_return CoverImageCandidateParser::parse(*answer);
}

QCoro::Task<> coverAiApply(CoverActionServices services, QString workId, CoverImageCandidate candidate) {
    // The download comes first, so a failure here throws before the stored cover is touched.
    const QByteArray bytes = co_await downloadCoverCandidate(std::move(candidate), services.download);
    // Named first: this compiler destroys temporaries of a co_await expression twice.
    const QString source = QStringLiteral("ai");
    co_await saveFlatCover(std::move(services), std::move(workId), bytes, source);
}

QCoro::Task<bool> coverAiStoreToGallery(CoverActionServices services, QString workId, CoverImageCandidate candidate) {
    // Downloaded before a path is asked for, so the save dialog does not open for a picture that
    // could not be fetched.
    const QByteArray bytes = co_await downloadCoverCandidate(std::move(candidate), services.download);
    const std::shared_ptr<AppFilePicker> picker = services.filePicker;
    const PngSavePathPicker pick = [picker](QString suggested) -> QCoro::Task<std::optional<QString>> {
        // Without a file picker the answer is the same as for no chosen path.
        if (!picker) co_return std::nullopt;
        const QStringList extensions(QStringLiteral("png"));
        co_return co_await picker->pickSavePath(suggested, extensions);
    };
    // The time in milliseconds keeps suggested names apart, for example
    // "cover_w1_1700000000000.png" for work "w1".
    const QString name = QStringLiteral("cover_%1_%2.png").arg(workId).arg(services.clock->nowMs());
    co_return co_await exportPngToDeviceImpl(bytes, name, pick);
}

bool isLoopbackHttpAddress(const QString &address) {
    const QUrl url(address.trimmed());
    const QHostAddress host(url.host());
    return url.scheme() == QLatin1String("http") && !host.isNull() && host.isLoopback();
}

} // namespace

// Looks up each service only if it is registered and leaves the others null, which the actions
// test for before use. The clock is the exception: it falls back to the system clock. The timings
// and download options keep their defaults.
CoverActionServices CoverActionServices::fromRegistry(AppServiceRegistry &registry) {
    CoverActionServices services;
    if (registry.contains<StoryWorkspaceRepository>()) services.repository = registry.get<StoryWorkspaceRepository>();
    if (registry.contains<AppDatabase>()) services.database = registry.get<AppDatabase>();
    if (registry.contains<AppFilePicker>()) services.filePicker = registry.get<AppFilePicker>();
    services.ai = AiSheetServices::fromRegistry(registry);
    services.clock = registry.contains<AppClock>() ? registry.get<AppClock>() : AppClock::system();
    if (registry.contains<UserSessionController>()) services.user = registry.get<UserSessionController>();
    return services;
}

CoverActionCoordinator::CoverActionCoordinator(CoverActionServices services, QString workId, CoverPanelHost panelHost)
    : _services(std::move(services)), _workId(std::move(workId)), _panelHost(std::move(panelHost)) {
    // Services put together by hand may lack a clock, and later code dereferences it without a
    // test.
    if (!_services.clock) _services.clock = AppClock::system();
}

QByteArray CoverActionCoordinator::_coverPng(const QByteArray &bytes, int width, int height) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // Read from the header before decoding. If the format does not tell its size, the picture is
    // decoded in full and scaled only when it is drawn.
    const QSize source = reader.size();
    // Large pictures are decoded straight at the size they are drawn, keeping their proportions.
    if (source.isValid() && (source.width() > width || source.height() > height)) {
        // The lower bound of one pixel matters for extreme shapes: 10000x5 fitted into 512x768
        // would round to a height of 0.
        reader.setScaledSize(source.scaled(width, height, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    const QImage frame = reader.read();
    if (frame.isNull()) throw std::runtime_error("Cover image could not be decoded");

    QImage canvas(width, height, QImage::Format_ARGB32);
    // The opaque fill shows in the borders and through transparent parts of the picture.
    canvas.fill(QColor(0x15, 0x15, 0x15));
    // The smaller ratio keeps the whole picture visible. A 1000x1000 source is decoded at 512x512,
    // gets scale 1 and is drawn at (0, 128) on a 512x768 canvas. A 256x256 source gets scale 2 and
    // fills the same area.
    const double scale = std::min(double(width) / frame.width(), double(height) / frame.height());
    const QSizeF drawn(frame.width() * scale, frame.height() * scale);
    {
        // The inner block ends the painter before the canvas is encoded.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF((width - drawn.width()) / 2, (height - drawn.height()) / 2), drawn), frame);
    }
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!canvas.save(&out, "PNG") || png.isEmpty()) throw std::runtime_error("Cover encoding failed");
    return png;
}

QCoro::Task<> CoverActionCoordinator::_saveFlatCover(QByteArray bytes, QString source) {
    co_await saveFlatCover(_services, _workId, std::move(bytes), std::move(source));
}

QCoro::Task<QByteArray> CoverActionCoordinator::_downloadCoverCandidate(CoverImageCandidate candidate) {
    co_return co_await downloadCoverCandidate(std::move(candidate), _services.download);
}

QCoro::Task<CoverPromptInputs> CoverActionCoordinator::_collectCoverPromptInputs(QWidget *context, PlumetWork work) {
    // Guards against the calling widget going away during the story reads; the inputs gathered so
    // far are then returned.
    const QPointer<QWidget> caller(context);
    CoverPromptInputs inputs;
    inputs.title = work.title;
    inputs.summary = work.summary;
    // A missing or blank tag leaves the type label empty instead of looking up a label for
    // nothing.
    const QString typeTag = work.typeTag.value_or(QString()).trimmed();
    if (!typeTag.isEmpty()) inputs.typeLabel = libraryTypeTagLabel(AppLocalizations(LocalizationRuntime::current()), typeTag);
    inputs.genreLabel = appText(coverGenreLabelKey(work.primaryGenre));
    inputs.authorName = work.author;
    inputs.wordCount = work.wordCount;
    const std::shared_ptr<StoryRepository> story =
        _services.repository ? _services.repository->sharedStoryRepository() : std::shared_ptr<StoryRepository>();
    // Without a story repository the work's own fields are the whole answer.
    if (!story) co_return inputs;
    try {
        const QList<StoryCharacterProfile> profiles = co_await story->listCharacterProfiles(_workId);
        for (const StoryCharacterProfile &profile : profiles) {
            // The first lead in list order is the protagonist; the break below ignores further
            // leads.
            if (profile.roleTier != StoryCharacterRoleTier::lead) continue;
            inputs.protagonistName = TextRules::trim(profile.characterName);
            const std::optional<StoryCharacterGender> gender = profile.genderValue();
            // These words are fixed and do not follow the app language, unlike the genre and type
            // labels. Any other gender, or none, leaves the field empty.
            inputs.protagonistGender = gender == StoryCharacterGender::male     ? QStringLiteral("男")
                                       : gender == StoryCharacterGender::female ? QStringLiteral("女")
                                                                                : QString();
            inputs.protagonistStage = TextRules::trim(profile.powerStageName.value_or(QString()));
            inputs.protagonistSummary = TextRules::trim(profile.summary);
            inputs.protagonistTags = profile.tags.mid(0, 3);
            break;
        }
    } catch (const std::exception &error) {
        // Unreadable characters do not stop the prompt: the work's fields stay and the world rules
        // are still tried.
        qWarning().noquote() << "cover prompt: characters of" << _workId << "unreadable:" << error.what();
    }
    if (!caller) co_return inputs;
    try {
        const QList<StoryGraph> graphs = co_await story->listGraphs(_workId);
        for (const StoryGraph &graph : graphs) {
            // Only the first world graph is read, even if it holds no usable rule.
            if (graph.kind != QLatin1String("world")) continue;
            const QList<StoryBlock> blocks = co_await story->listGraphBlocks(graph.id);
            for (const StoryBlock &block : blocks) {
                // The limit counts accepted notes, not blocks. Of five rules with a blank second
                // one, the first, third and fourth are taken.
                if (inputs.worldNotes.size() == 3) break;
                if (block.kind != QLatin1String("world_rule")) continue;
                if (const QString note = TextRules::trim(block.summary); !note.isEmpty()) inputs.worldNotes << note;
            }
            break;
        }
    } catch (const std::exception &error) {
        // Drops notes already collected, so that a failed read leaves no partial set.
        inputs.worldNotes.clear();
        qWarning().noquote() << "cover prompt: world rules of" << _workId << "unreadable:" << error.what();
    }
    co_return inputs;
}

QCoro::Task<> CoverActionCoordinator::importImage(QWidget *context) {
    const QPointer<QWidget> caller(context);
    const std::optional<CoverPickedImage> picked = co_await pickCoverImage(_services.filePicker);
    // A cancelled pick ends without a message. The pick is outside the try block, so an exception
    // from it reaches the caller instead of the snack bar.
    if (!caller || !picked) co_return;
    bool saved = true;
    try {
        const QString source = QStringLiteral("upload");
        co_await _saveFlatCover(picked->bytes, source);
    } catch (const std::exception &error) {
        qWarning().noquote() << "cover import failed for" << _workId << ":" << error.what();
        saved = false;
    }
    // The save has already run its course here; a closed context only loses the message.
    if (!caller) co_return;
    AppSnackBar::show(caller, appText(saved ? QStringLiteral("i18nCoverUpdated") : QStringLiteral("i18nCoverImportFailed")));
}

// Runs in stages, each followed by a check that the caller still exists: access, work, prompt
// inputs, then the sheet. A failed check of client, work or story context shows its own message
// and ends before a generator is made.
QCoro::Task<> CoverActionCoordinator::openAi(QWidget *context, bool desktopDialog) {
    const QPointer<QWidget> caller(context);
    // One client for the life of one sheet. Image charges reach the wallet's view and, while
    // the sheet is open, a notice under it.
    const auto shown = std::make_shared<QPointer<QWidget>>();
    // The callback is needed for the client before the sheet exists, so it shares a pointer that
    // makeSheet fills in later. Until then, and after the sheet is gone, the pointer is null and
    // the visibility test answers false.
    const AiBillingCallback billing = [notifier = _services.ai.billingNotifier, shown](const AiBillingResult &result) {
        const QPointer<QWidget> sheet = *shown;
        aiSheetBillingCallback(notifier, sheet, [sheet] { return sheet && sheet->isVisible(); })(result);
    };
    QString baseUrl;
    std::shared_ptr<BackendAiService> client;
    if (_services.database) {
        // The sign-in counts at each request.
        AiAccessRequest request;
        request.database = _services.database;
        request.clock = _services.clock;
        request.onBillingSettled = billing;
        request.checkEnabled = false;
        request.checkSignedIn = false;
        // Not needed here, since coverAiGenerate reads the tier itself at each run.
        request.readQualityTier = false;
        const AiAccess access = _services.ai.access;
        const AiAccessGrant grant = co_await access.open(std::move(request));
        baseUrl = grant.baseUrl;
        client = grant.service;
    }
    if (!caller) co_return;
    // Reached without a database, or when the grant carries no service.
    if (!client) {
        AppSnackBar::show(caller, appText(MessageKeys::aiErrorBackendNotConfigured));
        co_return;
    }
    std::optional<PlumetWork> work;
    if (_services.repository) work = co_await _services.repository->getWork(_workId);
    if (!caller) co_return;
    if (!work) {
        AppSnackBar::show(caller, appText(QStringLiteral("i18nWorkNotFound")));
        co_return;
    }
    const CoverPromptInputs inputs = co_await _collectCoverPromptInputs(caller, *work);
    if (!caller) co_return;
    if (!inputs.hasEnoughStoryContext()) {
        AppSnackBar::show(caller, appText(QStringLiteral("coverAiNeedStoryContext"),
                                          {{QStringLiteral("min"), QString::number(CoverPromptInputs::minimumStoryChars)}}));
        co_return;
    }

    // This local and client are the owners for the sheet's lifetime; the session made from them
    // holds only weak pointers.
    auto generator = std::make_shared<DirectCoverImageGenerator>(*client);
    const CoverAiSession session{client, generator};
    // A copy, so that the loopback permission below applies to this sheet's downloads and not to
    // the coordinator's own options.
    CoverActionServices services = _services;
    // A back end on this machine may hand out pictures over plain http.
    if (isLoopbackHttpAddress(baseUrl)) services.download.allowLoopbackHttp = true;
    const QString workId = _workId;
    CoverAiOperations operations;
    // The inputs are captured by value: each generation from this sheet uses the story as it was
    // read before opening.
    operations.generate = [session, services, inputs](CoverAiGenerateRequest request) {
        return coverAiGenerate(session, services.database, services.clock, inputs, std::move(request));
    };
    operations.recover = [session](QString operationId) { return coverAiRecover(session, std::move(operationId)); };
    operations.apply = [services, workId](CoverImageCandidate candidate) {
        return coverAiApply(services, workId, std::move(candidate));
    };
    operations.gallery = [services, workId](CoverImageCandidate candidate) {
        return coverAiStoreToGallery(services, workId, std::move(candidate));
    };
    // Shared by the three ways of hosting, which differ only in how finishing closes the host.
    // Recording the sheet in shown is what lets billing notices find it.
    const auto makeSheet = [operations, services, shown](std::function<void(bool)> finished) {
        auto *sheet = new CoverAiOptionsSheet(operations, services.clock, services.aiTimings);
        sheet->onFinished = std::move(finished);
        *shown = sheet;
        return sheet;
    };

    const QString title = appText(QStringLiteral("i18nCoverSourceAi"));
    std::optional<bool> applied;
    std::exception_ptr failure;
    try {
        if (desktopDialog && _panelHost) {
            CoverPanelContent content = [makeSheet](CoverPanelComplete complete) -> QWidget * {
                return makeSheet([complete](bool done) { complete(done); });
            };
            const QString panelKey = QStringLiteral("desktop-cover-ai-dialog");
            // The host's answer is used directly, as it is already an optional bool; the other two
            // branches have to unpack a QVariant.
            applied = co_await _panelHost(std::move(content), panelKey, title);
        } else if (desktopDialog) {
            std::function<QWidget *(DesktopRailPopup &)> builder = [makeSheet](DesktopRailPopup &popup) -> QWidget * {
                const QPointer<DesktopRailPopup> host(&popup);
                CoverAiOptionsSheet *sheet = makeSheet([host](bool done) {
                    if (host) host->close(QVariant(done));
                });
                // mayClose() decides while the sheet exists. A sheet that is already gone must not
                // hold the popup open.
                popup.closeGuard = [sheet = QPointer<CoverAiOptionsSheet>(sheet)] { return !sheet || sheet->mayClose(); };
                return sheet;
            };
            const std::optional<QVariant> result = co_await showRailPopup(caller, title, std::move(builder));
            // Any result other than a bool leaves applied empty, which counts as nothing applied.
            if (result && result->typeId() == QMetaType::Bool) applied = result->toBool();
        } else {
            AppSheetConfig config;
            config.title = title;
            config.maxWidth = 640;
            config.contentKey = QStringLiteral("cover-ai-options");
            // Together with the disabled drag, this leaves closing to paths that ask canPop or to
            // the sheet finishing by itself.
            config.dismissible = false;
            config.dragEnabled = false;
            config.headerSpacing = 12;
            AppSheet::Builder builder = [makeSheet](AppSheetFrame &frame) -> QWidget * {
                const QPointer<AppSheetFrame> host(&frame);
                CoverAiOptionsSheet *sheet = makeSheet([host](bool done) {
                    if (host) host->pop(QVariant(done));
                });
                const QPointer<CoverAiOptionsSheet> guarded(sheet);
                frame.canPop = [guarded] { return !guarded || guarded->mayClose(); };
                // Not closed by a tap outside, but Escape still asks, as the close button does.
                frame.escapeAction = [host] {
                    if (host) host->requestClose();
                };
                return sheet;
            };
            const std::optional<QVariant> result = co_await AppSheet::show(caller, config, std::move(builder));
            if (result && result->typeId() == QMetaType::Bool) applied = result->toBool();
        }
    } catch (...) {
        // Held back so that the generator and client are released before the exception goes on to
        // the caller.
        failure = std::current_exception();
    }
    // Disposed once the sheet has closed, also when showing it failed.
    generator.reset();
    // Released after the generator, which was built from this client.
    client.reset();
    if (failure) std::rethrow_exception(failure);
    // False and no result both end silently; the message needs an applied cover and a caller that
    // still exists.
    if (applied == true && caller) AppSnackBar::show(caller, appText(QStringLiteral("i18nCoverSavedAi")));
}

} // namespace inkvale
