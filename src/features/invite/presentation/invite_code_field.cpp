/*
 * Lays out a label, the caller's text box, an optional scan button and an error line, and keeps
 * their texts, colours and enabled state in step with one Options value. The setters record the
 * new state there before touching the widgets, so a later theme or language change can redraw from
 * it. The text box may be given to another parent, so the methods that change it ask _holdsEdit()
 * first. A language change ends in _applyTheme(), which also redraws the border and the scan icon.
 */
#include "features/invite/presentation/invite_code_field.h"

#include "app/app_theme.h"
#include "app/theme_service.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// A QR-scanner glyph: four corner brackets and the scan line.
QIcon inviteScanIcon(const QColor &color, int size = 22) {
    // The pixmap has twice the pixels but a device ratio of 2, so the path below is drawn in
    // logical units from 0 to size. At size 22 that is 44 pixels a side, with m about 3.5 and arm
    // about 5.3.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    const double s = size;
    const double m = s * 0.16;
    const double arm = s * 0.24;
    QPainterPath path;
    path.moveTo(m, m + arm);
    path.lineTo(m, m);
    path.lineTo(m + arm, m);
    path.moveTo(s - m - arm, m);
    path.lineTo(s - m, m);
    path.lineTo(s - m, m + arm);
    path.moveTo(s - m, s - m - arm);
    path.lineTo(s - m, s - m);
    path.lineTo(s - m - arm, s - m);
    path.moveTo(m + arm, s - m);
    path.lineTo(m, s - m);
    path.lineTo(m, s - m - arm);
    path.moveTo(m + s * 0.06, s / 2);
    path.lineTo(s - m - s * 0.06, s / 2);
    painter.drawPath(path);
    return QIcon(pixmap);
}

} // namespace

InviteCodeField::InviteCodeField(QLineEdit *lineEdit, Options options, QWidget *parent)
    : QWidget(parent), _edit(lineEdit), _options(std::move(options)) {
    setObjectName(QStringLiteral("inviteCodeField"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    _label = new QLabel(this);
    _label->setObjectName(QStringLiteral("inviteCodeFieldLabel"));
    _label->setProperty("appText", QStringLiteral("bodySmall"));
    column->addWidget(_label);

    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    // Becoming the parent here makes _holdsEdit() true for the setters called further down in this
    // constructor.
    _edit->setParent(this);
    _edit->setObjectName(QStringLiteral("inviteCodeFieldInput"));
    _edit->setMinimumHeight(40);
    // Codes are capital letters and digits.
    _edit->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText);
    row->addWidget(_edit, 1);
    // Without a callback _scan stays null, which is why later uses test it first.
    if (_options.onScan) {
        _scan = new QToolButton(this);
        _scan->setObjectName(QStringLiteral("inviteCodeFieldScan"));
        _scan->setAutoRaise(true);
        _scan->setIconSize(QSize(22, 22));
        _scan->setCursor(Qt::PointingHandCursor);
        connect(_scan, &QToolButton::clicked, this, [this] { _options.onScan(); });
        row->addWidget(_scan);
    }
    column->addLayout(row);
    _error = new QLabel(this);
    _error->setObjectName(QStringLiteral("inviteCodeFieldError"));
    // A refusal may carry the server's own words: shown as written, never as markup.
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    column->addWidget(_error);

    if (_options.onChanged) {
        // textEdited comes from the user's typing and not from setText(), so filling the box from
        // code does not call onChanged.
        connect(_edit, &QLineEdit::textEdited, this, [this](const QString &text) { _options.onChanged(text); });
    }
    if (_options.onSubmitted) {
        connect(_edit, &QLineEdit::returnPressed, this, [this] { _options.onSubmitted(_edit->text()); });
    }
    // These two calls reach into _error, _edit and _scan, so they have to follow the layout work
    // above.
    setErrorText(_options.errorText);
    setFieldEnabled(_options.enabled);
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _applyTheme(); });
    connectRetranslate(this, [this] { _retranslate(); });
    _retranslate();
}

void InviteCodeField::setErrorText(const std::optional<QString> &text) {
    _options.errorText = text;
    _error->setText(text.value_or(QString()));
    // An empty text hides the line just as a missing one does; _applyTheme() makes the same test
    // for the border.
    _error->setVisible(text && !text->isEmpty());
    _applyTheme();
}

void InviteCodeField::setFieldEnabled(bool enabled) {
    _options.enabled = enabled;
    if (_holdsEdit()) _edit->setEnabled(enabled);
    if (_scan) _scan->setEnabled(enabled);
}

void InviteCodeField::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (_options.autofocus && !_focusedOnce) {
        // Set even if the text box has moved elsewhere, so hiding and showing the field again does
        // not pull the focus back.
        _focusedOnce = true;
        if (_holdsEdit()) _edit->setFocus(Qt::OtherFocusReason);
    }
}

void InviteCodeField::_applyTheme() {
    const AppTheme &theme = ThemeService::instance()->theme();
    const bool hasError = _options.errorText && !_options.errorText->isEmpty();
    const QColor error = theme.scheme.error;
    _error->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(error.name()));
    // The two styles differ in border colour alone, so the text does not shift when an error comes
    // or goes.
    if (_holdsEdit()) _edit->setStyleSheet(hasError ? QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 8px; padding: 0 10px; }")
                                        .arg(error.name())
                                  : QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 8px; padding: 0 10px; }")
                                        .arg(theme.scheme.outline.name()));
    if (_scan) _scan->setIcon(inviteScanIcon(theme.scheme.onSurfaceVariant));
}

void InviteCodeField::_retranslate() {
    _label->setText(_options.labelText.value_or(QString()));
    _label->setVisible(_options.labelText && !_options.labelText->isEmpty());
    if (_holdsEdit()) {
        _edit->setPlaceholderText(_options.hintText.value_or(QString()));
        // A missing label falls back to the hint, then to an empty name. A label that is present
        // but empty does not fall back.
        _edit->setAccessibleName(_options.labelText.value_or(_options.hintText.value_or(QString())));
    }
    if (_scan) {
        _scan->setToolTip(appText(QString(MessageKeys::inviteScanAction)));
        _scan->setAccessibleName(_scan->toolTip());
    }
    _applyTheme();
}

} // namespace inkvale
