#pragma once

#include "features/ai/data/backend_ai_service.h"
#include "features/ai/domain/cover_image_candidate.h"
#include "features/ai/domain/cover_prompt_inputs.h"
#include "features/ai/presentation/ai_sheet_services.h"
#include "features/cover/data/cover_candidate_download.h"
#include "features/cover/presentation/cover_ai_options_sheet.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace inkvale {

class AppClock;
class AppDatabase;
class AppFilePicker;
class AppServiceRegistry;
class StoryWorkspaceRepository;
class UserSessionController;
struct PlumetWork;

// Finishes a hosted panel with a result; later calls change nothing.
using CoverPanelComplete = std::function<void(std::optional<bool>)>;
// Builds a hosted panel's content, handing it the way to finish.
using CoverPanelContent = std::function<QWidget *(CoverPanelComplete complete)>;
// Shows content beside the desktop rail until it completes (true from the content, false when
// closed, none when replaced or gone).
using CoverPanelHost =
    std::function<QCoro::Task<std::optional<bool>>(CoverPanelContent content, QString panelKey, QString title)>;

// What every coordinator of one application shares.
struct CoverActionServices {
    std::shared_ptr<StoryWorkspaceRepository> repository;
    // Where the AI settings are read; without it the AI service counts as not set up.
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<AppFilePicker> filePicker;
    // Who is signed in, and where image charges go.
    AiSheetServices ai;
    std::shared_ptr<AppClock> clock;
    CoverAiTimings aiTimings;
    CoverDownloadOptions download;
    // The signed-in user's session, whose name a cover without a real author takes.
    std::weak_ptr<UserSessionController> user;

    // The registered services; any of them may be missing.
    static CoverActionServices fromRegistry(AppServiceRegistry &registry);
};

// The two cover actions of one work that do not open the designer: a picked local image, or
// the AI, as a flat cover (an empty design over one picture). Each action tells the author its
// outcome in a snack bar on the calling context and ends silently once that context is gone.
class CoverActionCoordinator {
public:
    CoverActionCoordinator(CoverActionServices services, QString workId, CoverPanelHost panelHost = {});

    static constexpr int coverWidth = 512;
    static constexpr int coverHeight = 768;
    static constexpr int thumbnailWidth = 256;
    static constexpr int thumbnailHeight = 384;

    QCoro::Task<> importImage(QWidget *context);
    // desktopDialog: called from the desktop workspace, which hosts the options beside its rail.
    QCoro::Task<> openAi(QWidget *context, bool desktopDialog = false);

    // Renders the image as cover and thumbnail and stores them with the source word.
    QCoro::Task<> _saveFlatCover(QByteArray bytes, QString source);
    // The image decoded at most at width x height (never enlarged), drawn centred and whole on
    // an opaque #151515 canvas of that size, as PNG. Throws when it cannot be decoded or encoded.
    static QByteArray _coverPng(const QByteArray &bytes, int width, int height);
    // What the AI is told of the work: its own fields, the first lead character and up to three
    // world rules. A story read that fails leaves its fields empty.
    QCoro::Task<CoverPromptInputs> _collectCoverPromptInputs(QWidget *context, PlumetWork work);
    // The candidate's picture within the download limits.
    QCoro::Task<QByteArray> _downloadCoverCandidate(CoverImageCandidate candidate);

private:
    CoverActionServices _services;
    QString _workId;
    CoverPanelHost _panelHost;
};

} // namespace inkvale
