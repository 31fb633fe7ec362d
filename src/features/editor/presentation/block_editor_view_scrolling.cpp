/*
 * Scrolls the editor to a block or a pixel position, at once or with an animation. One animation
 * at a time drives the vertical bar, and a new request replaces the one under way.
 */
#include "features/editor/presentation/block_editor_view.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QVariantAnimation>

namespace inkvale {

void BlockEditorView::scrollBlockIntoView(const NodePath &path, double alignment, int durationMs) {
    const std::optional<int> index = _projector.entryIndex(path);
    if (!index) return;
    const QTextBlock block = document()->findBlock(_projector.entryStart(*index));
    if (!block.isValid()) return;
    const QRectF bounds = document()->documentLayout()->blockBoundingRect(block);
    // Alignment is the share of the viewport left above the block: a top of 1000, an alignment of
    // 0.25 and a height of 800 give a target of 800.
    animateVerticalScroll(int(std::lround(bounds.top() - alignment * viewport()->height())), durationMs);
}

void BlockEditorView::animateVerticalScroll(int target, int durationMs, std::function<void()> done) {
    static const QString name = QStringLiteral("editor-scroll-animation");
    // The running animation is found by its object name, so the name must match the one set below.
    if (auto *running = findChild<QVariantAnimation *>(name, Qt::FindDirectChildrenOnly)) {
        running->stop();
        delete running;
    }
    QScrollBar *bar = verticalScrollBar();
    const int to = std::clamp(target, bar->minimum(), bar->maximum());
    if (durationMs <= 0 || to == bar->value()) {
        bar->setValue(to);
        if (done) done();
        return;
    }
    auto *animation = new QVariantAnimation(this);
    animation->setObjectName(name);
    animation->setStartValue(bar->value());
    animation->setEndValue(to);
    animation->setDuration(durationMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, bar, [bar](const QVariant &value) { bar->setValue(value.toInt()); });
    // Tied to destruction and not to finished, so the callback also runs when a newer scroll
    // deletes this animation midway.
    connect(animation, &QObject::destroyed, this, [done] {
        if (done) done();
    });
    connect(animation, &QVariantAnimation::finished, animation, &QObject::deleteLater);
    animation->start();
}

} // namespace inkvale
