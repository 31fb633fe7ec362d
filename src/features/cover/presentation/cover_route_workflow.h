#pragma once

#include "features/cover/domain/cover_design_document.h"
#include "features/cover/presentation/cover_page_painter.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class AppClock;
class StoryWorkspaceRepository;

// Loads and saves the cover draft of one work for the cover routes that edit it without the
// designer (the collection pages).
class CoverRouteWorkflow {
public:
    using UuidGenerator = std::function<QString()>;

    // A version-4 UUID generator and the system clock when none are given.
    CoverRouteWorkflow(std::shared_ptr<StoryWorkspaceRepository> repository, QString workId, UuidGenerator uuid = {},
                       std::shared_ptr<AppClock> clock = nullptr);

    const QString &workId() const { return _workId; }
    // How long a save waits for pictures still loading.
    void setResourceWaitBounds(CoverResourceWaitBounds bounds) { _waitBounds = bounds; }

    // The stored design, or the work's default cover when there is none, it does not parse or
    // it has no page. None when the work does not exist or its id cannot name its files: then
    // nothing else is read.
    QCoro::Task<std::optional<CoverDesignDraft>> loadDraft();
    // Stores the draft (compact JSON) with its 512 × 768 picture and 256 × 384 thumbnail,
    // captured once its pictures are loaded or their wait has ended, under the indexed cover
    // id or a new UUID, with the metadata of a manual cover from `source`. The wait stops
    // when the owner goes.
    QCoro::Task<> saveDraft(CoverDesignDraft draft, QString source, QPointer<QObject> owner = {});

private:
    std::shared_ptr<StoryWorkspaceRepository> _repository;
    QString _workId;
    UuidGenerator _uuid;
    std::shared_ptr<AppClock> _clock;
    CoverResourceWaitBounds _waitBounds;
};

} // namespace inkvale
