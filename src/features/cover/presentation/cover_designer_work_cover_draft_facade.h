#pragma once

#include "features/cover/application/work_cover_draft_facade.h"

#include <QObject>

#include <memory>

namespace inkvale {

class CoverLegacyCatalog;

// The work pages' covers as real cover design documents: the default paper cover, a random
// image template laid over it, the title refitted on rename, a background picture, and the
// page painted by the cover painter. Covers saved in the earlier plain format are converted
// when read and written in the document form at the next save.
class CoverDesignerWorkCoverDraftFacade final : public WorkCoverDraftFacade {
public:
    static constexpr QLatin1StringView plainDesignFormat{"inkvale-plain-cover"};

    // The shared catalogue when none is given.
    explicit CoverDesignerWorkCoverDraftFacade(std::shared_ptr<CoverLegacyCatalog> catalog = nullptr);
    ~CoverDesignerWorkCoverDraftFacade() override;

    WorkCoverDraft defaultDraft(const QString &title, const QString &author,
                                const QString &fallbackAuthorName) const override;
    QCoro::Task<WorkCoverDraft> randomImageTemplateDraft(QString title, QString fallbackAuthorName) override;
    QString toDesignJson(const WorkCoverDraft &draft) const override;
    WorkCoverDraft fromDesignJson(const QString &designJson) const override;
    std::optional<WorkCoverDraft> withTitle(const WorkCoverDraft &draft, const QString &title) const override;
    WorkCoverDraft withBackgroundImage(const WorkCoverDraft &draft, const QString &imagePath) const override;
    QCoro::Task<QByteArray> renderPng(WorkCoverDraft draft) override;

    // A design of the plain format as a cover document.
    static Json convertPlainDesign(const Json &plain);

private:
    std::shared_ptr<CoverLegacyCatalog> _catalog;
    // Stands for the facade in the picture wait, which ends when it is gone.
    std::unique_ptr<QObject> _owner;
};

} // namespace inkvale
