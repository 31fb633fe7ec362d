/*
 * Wires a line edit to two optional callbacks, keeps one hint in step across the field and its
 * search button, and takes the focus once, on the first show.
 */
#include "shared/presentation/app_bar_search_field.h"

#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QAction>
#include <QTimer>
#include <QToolButton>

namespace inkvale {

AppBarSearchField::AppBarSearchField(QString hint, std::function<void(const QString &)> onSubmitted,
                                     std::function<void(const QString &)> onChanged, bool autofocus, QWidget *parent)
    : QLineEdit(parent), _autofocus(autofocus) {
    setObjectName(QStringLiteral("appBarSearchField"));
    setPlaceholderText(hint);
    setFrame(false);
    setTextMargins(0, 0, 0, 0);
    setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    setStyleSheet(QStringLiteral("QLineEdit#appBarSearchField { background: transparent; border: none; padding: 0px; }"));
    setAccessibleName(hint);
    // The search button is recognised as the child that was not there before the call; setHint
    // renames it later and skips it when none was found.
    const QList<QToolButton *> before = findChildren<QToolButton *>();
    sharedAddSearchGlyph(this, SharedSchemeColors::of(this).onSurfaceVariant, 18, hint);
    for (QToolButton *glyph : findChildren<QToolButton *>()) {
        if (!before.contains(glyph)) _glyph = glyph;
    }
    // textEdited fires for typing but not for setText, so filling the field from code reports
    // nothing.
    if (onChanged) connect(this, &QLineEdit::textEdited, this, [onChanged](const QString &text) { onChanged(text); });
    if (onSubmitted) connect(this, &QLineEdit::returnPressed, this, [this, onSubmitted] { onSubmitted(text()); });
}

void AppBarSearchField::setHint(const QString &hint) {
    setPlaceholderText(hint);
    setAccessibleName(hint);
    if (_glyph) _glyph->setAccessibleName(hint);
}

void AppBarSearchField::showEvent(QShowEvent *event) {
    QLineEdit::showEvent(event);
    if (_autofocus) {
        // Cleared at once, so a later show does not take the focus again; the zero timer defers
        // the call to the event loop and is dropped if the field dies first.
        _autofocus = false;
        QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
    }
}

} // namespace inkvale
