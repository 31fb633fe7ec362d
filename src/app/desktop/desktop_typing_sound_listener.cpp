/*
 * Wraps the editor without margins and turns the first show and later setting changes into prepare
 * calls on an engine that must outlive the widget.
 */
#include "app/desktop/desktop_typing_sound_listener.h"

#include "app/desktop/desktop_typing_sound_engine.h"

#include <QVBoxLayout>

namespace inkvale {

DesktopTypingSoundListener::DesktopTypingSoundListener(DesktopTypingSoundEngine &engine, bool enabled,
                                                       EditorKeySoundStyle style, QWidget *child, QWidget *parent)
    : QWidget(parent), _engine(engine), _enabled(enabled), _style(style), _child(child) {
    setObjectName(QStringLiteral("desktopTypingSoundListener"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child) layout->addWidget(child);
}

// The old values are kept for comparison, so repeating the same settings prepares nothing. This
// name hides QWidget::update(), so a repaint has to be asked for as QWidget::update().
void DesktopTypingSoundListener::update(bool enabled, EditorKeySoundStyle style) {
    const bool wasEnabled = _enabled;
    const EditorKeySoundStyle previous = _style;
    _enabled = enabled;
    _style = style;
    // Before the first show the show itself prepares.
    if (_shownOnce && enabled && (!wasEnabled || style != previous)) _engine.prepare(style);
}

void DesktopTypingSoundListener::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Widgets are shown again after being hidden; only the first show counts.
    if (_shownOnce) return;
    _shownOnce = true;
    if (_enabled) _engine.prepare(_style);
}

} // namespace inkvale
