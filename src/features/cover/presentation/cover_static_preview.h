#pragma once

#include "app/platform/ui_task.h"
#include "features/cover/domain/cover_design_document.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace inkvale {

// Loads the pictures a page needs that are not decoded yet, each once, and says when one
// arrives, so whatever paints the page can paint it again.
class CoverPageImageLoads : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void startMissing(const CoverDesignDraft &draft);

signals:
    void arrived();

private:
    static UiTask<> _load(QPointer<CoverPageImageLoads> self, QString source);

    QSet<QString> _loading;
};

// A draft's current page as a fixed picture: contained in the widget, transparent around it.
// Pictures not resolved yet are loaded and the page repaints as each arrives.
class CoverStaticPreview : public QWidget {
    Q_OBJECT
public:
    explicit CoverStaticPreview(CoverDesignDraft draft = {}, QWidget *parent = nullptr);

    const CoverDesignDraft &draft() const { return _draft; }
    void setDraft(CoverDesignDraft draft);
    // The page rectangle inside the widget.
    QRectF pageRect() const;

signals:
    void imageArrived();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CoverDesignDraft _draft;
    CoverPageImageLoads *_loads;
};

} // namespace inkvale
