/*
 * Runs the bar above the chapter editor, where a title can be renamed in place and the save state
 * and word count are shown. Setters and user actions change the inputs or the two flags for
 * editing and saving, then call _refresh(), which derives texts, visibility, cursors and enabled
 * states from them. A rename goes from beginTitleEdit() through commitTitleEdit() into a detached
 * coroutine, which reopens or closes the editor by the callback's answer. The bar itself does not
 * store a new title: the shown one changes when setInputs() brings it.
 */
#include "features/library/presentation/desktop_chapter_editor_header.h"

#include "app/platform/app_tasks.h"
#include "app/app_theme.h"
#include "app/theme_service.h"
#include "features/library/presentation/library_labels.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// A plain area that answers a left click; the header gives it its cursor and tooltip.
class DesktopHeaderTapArea : public QWidget {
public:
    explicit DesktopHeaderTapArea(std::function<void()> onTap, QWidget *parent = nullptr)
        : QWidget(parent), _onTap(std::move(onTap)) {}

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        // The release must still lie inside the area, so a press can be called off by dragging
        // away. An empty callback is passed over.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap) _onTap();
    }

private:
    std::function<void()> _onTap;
};

QColor desktopHeaderTint(QColor color, double alpha) {
    color.setAlphaF(alpha);
    return color;
}

} // namespace

// ---- DesktopTitleEditAction

DesktopTitleEditAction::DesktopTitleEditAction(const QString &icon, bool highlighted, QWidget *parent)
    : QToolButton(parent), _icon(icon), _highlighted(highlighted), _spinner(new QTimer(this)) {
    setFixedSize(26, 26);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    _spinner->setInterval(60);
    connect(_spinner, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 60 ms make one turn in 720 ms; the modulo keeps the angle
        // between 0 and 330.
        _spin = (_spin + 30) % 360;
        update();
    });
}

void DesktopTitleEditAction::setBusy(bool busy) {
    // _refresh() calls this on each pass. Without the early return a refresh during a save would
    // start the timer's interval over again.
    if (_busy == busy) return;
    _busy = busy;
    if (busy) {
        _spinner->start();
    } else {
        _spinner->stop();
    }
    update();
}

void DesktopTitleEditAction::paintEvent(QPaintEvent *) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor iconColor = _highlighted ? colors.primary : colors.onSurfaceVariant;
    if (_highlighted) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(desktopHeaderTint(colors.primary, 0.14));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    if (_busy) {
        QPen pen(iconColor, 2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // 6.5 + 13 + 6.5 fills the 26 of the button, so the ring is centred. Pulling it in by 1,
        // half the pen width, keeps the stroke inside that square.
        const QRectF ring(6.5, 6.5, 13, 13);
        // Qt counts arcs in sixteenths of a degree, counter-clockwise when positive. The minus
        // sign therefore makes the ring turn clockwise, and 270 * 16 draws three quarters of it.
        painter.drawArc(ring.adjusted(1, 1, -1, -1), -_spin * 16, 270 * 16);
        // Leaves before the fading below, so a button that is both busy and disabled, as the
        // confirm button is during a rename, shows its ring at full strength.
        return;
    }
    QColor color = iconColor;
    // This method replaces the button's own drawing, so the disabled look has to be made here.
    if (!isEnabled()) color.setAlphaF(0.4);
    const QPixmap pixmap = sharedLineIcon(_icon, color, 16).pixmap(16, 16, QIcon::Normal);
    painter.drawPixmap(5, 5, pixmap);
}

// ---- DesktopChapterEditorHeader

DesktopChapterEditorHeader::DesktopChapterEditorHeader(Inputs inputs, RenameCallback onRename,
                                                       std::function<void()> onRetrySave, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)), _onRename(std::move(onRename)),
      _onRetrySave(std::move(onRetrySave)) {
    setObjectName(QStringLiteral("desktop-editor-header"));
    setFixedHeight(barHeight);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    const SharedSchemeColors colors = SharedSchemeColors::current();

    // The side margins are not set here: _refresh() takes them from the insets.
    auto *row = new QHBoxLayout(this);
    row->setSpacing(18);

    auto *left = new QWidget(this);
    auto *column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addStretch(1);
    _label = new SharedText(QString(), sharedTextFont(SharedTextRole::labelSmall), colors.onSurfaceVariant, 1, left);
    _label->setColorSource([] { return SharedSchemeColors::current().onSurfaceVariant; });
    column->addWidget(_label);

    // The title area and the editor below sit in the same column, and _refresh() shows one or the
    // other by _editingTitle.
    _titleArea = new DesktopHeaderTapArea([this] { beginTitleEdit(); }, left);
    _titleArea->setObjectName(QStringLiteral("desktop-chapter-title"));
    auto *titleRow = new QHBoxLayout(_titleArea);
    titleRow->setContentsMargins(0, 0, 0, 0);
    _title = new SharedText(QString(), sharedTextFont(SharedTextRole::headlineMedium, 600), colors.onSurface, 1,
                            _titleArea);
    _title->setColorSource([] { return SharedSchemeColors::current().onSurface; });
    titleRow->addWidget(_title);
    column->addWidget(_titleArea);

    _editor = new QWidget(left);
    _editor->setObjectName(QStringLiteral("desktop-chapter-title-editor"));
    _editor->setMaximumSize(380, 40);
    _editor->setAttribute(Qt::WA_StyledBackground);
    auto *editorRow = new QHBoxLayout(_editor);
    editorRow->setContentsMargins(8, 2, 6, 2);
    editorRow->setSpacing(4);
    _field = new QLineEdit(_editor);
    _field->setObjectName(QStringLiteral("desktop-chapter-title-input"));
    _field->setMaxLength(titleMaxLength);
    _field->setFrame(false);
    _field->setFont(sharedSizedFont(22, 600));
    // The box around the field is the frame; the application's field style would add another.
    _field->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; padding: 0; }"));
    // Lets eventFilter() see Escape before the field does.
    _field->installEventFilter(this);
    connect(_field, &QLineEdit::returnPressed, this, [this] { commitTitleEdit(); });
    editorRow->addWidget(_field, 1);
    _confirm = new DesktopTitleEditAction(QStringLiteral("check"), true, _editor);
    connect(_confirm, &QToolButton::clicked, this, [this] { commitTitleEdit(); });
    editorRow->addWidget(_confirm);
    _cancel = new DesktopTitleEditAction(QStringLiteral("close"), false, _editor);
    connect(_cancel, &QToolButton::clicked, this, [this] { cancelTitleEdit(); });
    editorRow->addWidget(_cancel);
    _editor->hide();
    column->addWidget(_editor);
    column->addStretch(1);
    row->addWidget(left, 1);

    _statusArea = new DesktopHeaderTapArea(
        [this] {
            // Tested at the moment of the click, so one area serves all states and a click does
            // nothing unless the last save failed.
            if (_inputs.saveFailed && _onRetrySave) _onRetrySave();
        },
        this);
    _statusArea->setObjectName(QStringLiteral("desktop-editor-save-status"));
    _statusArea->setFixedSize(20, 20);
    auto *dotBox = new QHBoxLayout(_statusArea);
    dotBox->setContentsMargins(0, 0, 0, 0);
    _dot = new EditorSaveStatusDot(EditorSaveStatus::saved, 8, _statusArea);
    // Lets clicks on the dot fall through to the area around it, which handles them.
    _dot->setAttribute(Qt::WA_TransparentForMouseEvents);
    dotBox->addWidget(_dot, 0, Qt::AlignCenter);
    row->addWidget(_statusArea, 0, Qt::AlignVCenter);
    // With the row's spacing of 18 this comes to -2, which brings the gap between the status area
    // and the word count down to 16.
    row->addSpacing(16 - row->spacing());
    _words = new SharedText(QString(), sharedTextFont(SharedTextRole::bodySmall), colors.onSurfaceVariant, 1, this);
    _words->setColorSource([] { return SharedSchemeColors::current().onSurfaceVariant; });
    row->addWidget(_words, 0, Qt::AlignVCenter);

    if (ThemeService *theme = ThemeService::instance()) {
        // The editor's border colour is written into a style sheet, so a theme change needs a full
        // refresh and not just a repaint.
        connect(theme, &ThemeService::changed, this, [this] { _refresh(); });
    }
    // _refresh() never writes the field's text, since that could overwrite typing, so the first
    // title is set here.
    _field->setText(_inputs.title);
    // The language picks the texts, so a change of it redraws them.
    connectRetranslate(this, [this] { _refresh(); });
}

QString DesktopChapterEditorHeader::statusText(bool saving, bool saveFailed, bool dirty) {
    if (saving) return appText(QStringLiteral("libraryEditorHeaderSaving"));
    if (saveFailed) return appText(QStringLiteral("libraryEditorHeaderSaveFailed"));
    if (dirty) return appText(QStringLiteral("libraryEditorHeaderUnsaved"));
    return appText(QStringLiteral("libraryEditorHeaderSaved"));
}

// Failed and dirty share one dot. With saveFailed and dirty both set, the dot says unsaved while
// statusText() says that saving failed.
EditorSaveStatus DesktopChapterEditorHeader::dotStatus(bool saving, bool saveFailed, bool dirty) {
    if (saving) return EditorSaveStatus::saving;
    if (saveFailed || dirty) return EditorSaveStatus::unsaved;
    return EditorSaveStatus::saved;
}

QString DesktopChapterEditorHeader::wordCountText(int count) {
    // Only exactly 1 takes the singular text; 0 goes with the larger counts.
    return appText(count == 1 ? QStringLiteral("libraryEditorHeaderWordCountOne") : QStringLiteral("libraryEditorHeaderWordCount"),
                   {{QStringLiteral("count"), QString::number(count)}});
}

void DesktopChapterEditorHeader::setInputs(Inputs inputs) {
    if (inputs == _inputs) return;
    // Must be compared before the move below replaces the old inputs.
    const bool titleChanged = inputs.title != _inputs.title;
    _inputs = std::move(inputs);
    // What the author is typing wins over a title arriving meanwhile.
    if (titleChanged && !_editingTitle) _field->setText(_inputs.title);
    // A chapter that turns read-only closes an open editor, but not during a rename: _rename()
    // still has to come back and settle both flags itself.
    if (_inputs.titleReadOnly && _editingTitle && !_savingTitle) cancelTitleEdit();
    _refresh();
}

// Derives the whole look from _inputs, _editingTitle and _savingTitle, so callers change these
// first and call this last. It can be run at any time after construction and repeated without
// harm.
void DesktopChapterEditorHeader::_refresh() {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    layout()->setContentsMargins(_inputs.leftInset, 0, _inputs.rightInset, 0);

    const QString label = TextRules::trim(_inputs.labelLine);
    _label->setText(label);
    // Hidden when blank, so that the column keeps no empty line or spacing for it.
    _label->setVisible(!label.isEmpty());

    _title->setText(_inputs.title);
    _titleArea->setVisible(!_editingTitle);
    if (_inputs.titleReadOnly) {
        _titleArea->setCursor(Qt::ArrowCursor);
        _titleArea->setToolTip(sharedPlainToolTip(_inputs.title));
        _titleArea->setAccessibleName(_inputs.title);
    } else {
        _titleArea->setCursor(Qt::PointingHandCursor);
        const QString hint = appText(QStringLiteral("libraryEditorHeaderRenameHint"));
        _titleArea->setToolTip(hint);
        _titleArea->setAccessibleName(_inputs.title + QStringLiteral(", ") + hint);
    }

    _editor->setVisible(_editingTitle);
    _editor->setStyleSheet(QStringLiteral("#desktop-chapter-title-editor { border: 1px solid %1; border-radius: 8px; }")
                               .arg(colors.primary.name(QColor::HexArgb)));
    const QString hint = appText(QStringLiteral("libraryEditorHeaderTitlePlaceholder"));
    _field->setPlaceholderText(hint);
    _field->setAccessibleName(hint);
    // Disabling the field during a rename stops typing and also takes its focus away, which is why
    // _rename() gives the focus back after a failure.
    _field->setEnabled(!_savingTitle);
    _confirm->setToolTip(appText(QStringLiteral("libraryEditorHeaderSaveTitle")));
    _confirm->setAccessibleName(_confirm->toolTip());
    _confirm->setEnabled(!_savingTitle);
    _confirm->setBusy(_savingTitle);
    _cancel->setToolTip(appText(QStringLiteral("libraryEditorHeaderCancel")));
    _cancel->setAccessibleName(_cancel->toolTip());
    _cancel->setEnabled(!_savingTitle);

    const QString status = statusText(_inputs.saving, _inputs.saveFailed, _inputs.dirty);
    _dot->setStatus(dotStatus(_inputs.saving, _inputs.saveFailed, _inputs.dirty));
    _statusArea->setAccessibleName(status);
    // Tooltip and cursor look at saveFailed alone, the same test as the click, so the retry hint
    // appears exactly when the inputs call for a retry.
    _statusArea->setToolTip(_inputs.saveFailed ? appText(QStringLiteral("libraryEditorHeaderRetrySave")) : status);
    _statusArea->setCursor(_inputs.saveFailed ? Qt::PointingHandCursor : Qt::ArrowCursor);
    _words->setText(wordCountText(_inputs.wordCount));
    update();
}

void DesktopChapterEditorHeader::beginTitleEdit() {
    if (_inputs.titleReadOnly || _savingTitle) return;
    // Each edit starts from the current title, dropping text left over from an earlier one.
    _field->setText(_inputs.title);
    _editingTitle = true;
    _refresh();
    // Focus waits for the next turn of the event loop, after the field has been shown. The edit
    // may have been cancelled by then, hence the second check; with this as context, the call is
    // dropped if the header is destroyed.
    QTimer::singleShot(0, this, [this] {
        if (!_editingTitle || !isVisible()) return;
        _field->setFocus(Qt::OtherFocusReason);
        _field->selectAll();
    });
}

void DesktopChapterEditorHeader::cancelTitleEdit() {
    _field->setText(_inputs.title);
    // Given up before _refresh() hides the field, because Qt moves the focus of a widget being
    // hidden on to the next one in tab order.
    _field->clearFocus();
    _editingTitle = false;
    _savingTitle = false;
    _refresh();
}

void DesktopChapterEditorHeader::commitTitleEdit() {
    // Enter and the confirm button both end up here; a second commit while one is running is
    // dropped, so one edit cannot start two renames at once.
    if (_savingTitle) return;
    const QString title = TextRules::trim(_field->text());
    if (title.isEmpty()) {
        cancelTitleEdit();
        return;
    }
    // Both sides are trimmed: with the title "Dawn", typing " Dawn " closes the editor without
    // calling the rename callback.
    if (title == TextRules::trim(_inputs.title)) {
        _field->clearFocus();
        _editingTitle = false;
        _refresh();
        return;
    }
    // Set and shown before the task starts, so the fields are already locked when the callback
    // begins to run.
    _savingTitle = true;
    _refresh();
    detachTask(_rename(QPointer<DesktopChapterEditorHeader>(this), title), QStringLiteral("DesktopChapterEditorHeader"));
}

// Static, with a guarded pointer and the title by value, because the header may be destroyed while
// the callback is awaited. Without a callback renamed stays false and the editor remains open.
QCoro::Task<> DesktopChapterEditorHeader::_rename(QPointer<DesktopChapterEditorHeader> self, QString title) {
    bool renamed = false;
    if (self->_onRename) {
        // The page reports its own failures; here a failure only keeps the editor open.
        try {
            renamed = co_await self->_onRename(title);
        } catch (...) {
            renamed = false;
        }
    }
    // After the wait this check has to come before any use of self.
    if (!self) co_return;
    self->_savingTitle = false;
    if (renamed) {
        self->_editingTitle = false;
        // Only the field gets the new title here. The title text is still drawn from _inputs until
        // setInputs() delivers the change.
        self->_field->setText(title);
        self->_field->clearFocus();
    }
    self->_refresh();
    // Comes after _refresh(), since a disabled field cannot take focus. An edit that was closed in
    // the meantime does not get it back.
    if (!renamed && self->_editingTitle) self->_field->setFocus(Qt::OtherFocusReason);
}

bool DesktopChapterEditorHeader::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _field && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        cancelTitleEdit();
        // Consumes the key, so Escape closes the title editor and does not also act on something
        // around the header.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void DesktopChapterEditorHeader::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const SharedSchemeColors colors = SharedSchemeColors::current();
    painter.fillRect(rect(), _inputs.background.isValid() ? _inputs.background : colors.surface);
    QColor line = colors.outlineVariant;
    if (const ThemeService *theme = ThemeService::instance()) line = theme->theme().scheme.outline;
    line.setAlphaF(0.16);
    // The bottom line spans only the space between the insets: a width of 1000 with insets of 30
    // and 20 gives a line of 950 starting at 30.
    painter.fillRect(QRect(_inputs.leftInset, height() - 1, width() - _inputs.leftInset - _inputs.rightInset, 1), line);
}

} // namespace inkvale
