/*
 * Lets the author pick a name or tag from a filtered list, or insert typed text that matches none.
 * The search field keeps the keyboard throughout: its text drives _rebuild(), and an event filter
 * on it turns arrows, Enter and Escape into moves and signals. Keys that arrive before the dialog
 * has been on screen are passed to another widget, and the dialog then closes. The function at the
 * end places the dialog in a modal layer, ties its three signals to closing that layer and awaits
 * the result.
 */
#include "features/library/presentation/desktop_typing_candidate_dialog.h"

#include "app/desktop/desktop_modal_layer.h"
#include "app/theme_service.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"

#include <QAction>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace inkvale {

namespace {

QString typingText(const char *key) {
    return appText(QString::fromLatin1(key));
}

} // namespace

DesktopTypingCandidateDialog::DesktopTypingCandidateDialog(const QString &trigger, QStringList candidates,
                                                           QHash<QString, QString> labels,
                                                           QWidget *parent)
    : QWidget(parent), _candidates(std::move(candidates)), _labels(std::move(labels)),
      _search(new QLineEdit(this)), _area(new QStackedWidget(this)), _results(new QListWidget(this)),
      _empty(new QLabel(this)), _create(new QPushButton(this)) {
    setObjectName(QStringLiteral("desktop-typing-candidate-dialog"));
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    // Only "@" selects the character texts; any other trigger gets those for scene tags.
    const bool mention = trigger == QLatin1String("@");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 12);
    layout->setSpacing(10);

    auto *title = new QLabel(mention ? typingText("libraryTypingInsertCharacter")
                                     : typingText("libraryTypingInsertSceneTag"),
                             this);
    title->setObjectName(QStringLiteral("desktop-typing-candidate-title"));
    QFont titleFont = title->font();
    titleFont = desktopScaledFont(titleFont, 1.15);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    layout->addWidget(title);

    _search->setObjectName(QStringLiteral("desktop-typing-candidate-search"));
    _search->setPlaceholderText(mention ? typingText("libraryTypingSearchCharacters")
                                        : typingText("libraryTypingSearchSceneTags"));
    _search->setAccessibleName(_search->placeholderText());
    sharedAddSearchGlyph(_search, scheme.onSurfaceVariant, 18, _search->placeholderText());
    _search->installEventFilter(this);
    layout->addWidget(_search);

    _results->setObjectName(QStringLiteral("desktop-typing-candidate-results"));
    _results->setAccessibleName(title->text());
    // Neither the list nor the create button takes focus, so after a click on them the keys still
    // go to the search field and its filter.
    _results->setFocusPolicy(Qt::NoFocus);
    _results->setFrameShape(QFrame::NoFrame);
    _results->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"
                                           "QListWidget::item { border-radius: 8px; }"
                                           "QListWidget::item:selected { background: %1; }")
                                .arg(scheme.primaryContainer.name()));
    connect(_results, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int row = _results->row(item);
        // Rows and _shown have the same order because _rebuild() fills the list from _shown, so
        // the row serves as index into the untrimmed names.
        if (row >= 0 && row < _shown.size()) emit chosen(_shown.at(row));
    });
    // The order of adding matters: _rebuild() switches by index, 0 for the results and 1 for the
    // empty page.
    _area->addWidget(_results);

    auto *emptyPage = new QWidget(this);
    auto *emptyColumn = new QVBoxLayout(emptyPage);
    emptyColumn->addStretch(1);
    _empty->setObjectName(QStringLiteral("desktop-typing-candidate-empty"));
    _empty->setText(typingText("libraryTypingNoMatches"));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.onSurfaceVariant.name()));
    emptyColumn->addWidget(_empty);
    _create->setObjectName(QStringLiteral("desktop-typing-candidate-create"));
    _create->setIcon(sharedLineIcon(QStringLiteral("addCircle"), scheme.primary, 18));
    _create->setFocusPolicy(Qt::NoFocus);
    // The button is visible only while nothing matches, where selectCurrent() sends the typed
    // text.
    connect(_create, &QPushButton::clicked, this, &DesktopTypingCandidateDialog::selectCurrent);
    emptyColumn->addWidget(_create, 0, Qt::AlignCenter);
    emptyColumn->addStretch(1);
    _area->addWidget(emptyPage);
    layout->addWidget(_area, 1);

    auto *footer = new QLabel(typingText("libraryTypingKeysHint"),
                              this);
    footer->setObjectName(QStringLiteral("desktop-typing-candidate-footer"));
    footer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const QFont small = desktopScaledFont(footer->font(), 0.85);
    footer->setFont(small);
    footer->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.onSurfaceVariant.name()));
    layout->addWidget(footer);

    connect(_search, &QLineEdit::textChanged, this, [this] {
        // Reset before rebuilding, so each change of the text highlights the first match and not
        // the row number of the previous list.
        _highlighted = 0;
        _rebuild();
    });
    // With the search still empty this first pass lists all candidates.
    _rebuild();
}

QString DesktopTypingCandidateDialog::_query() const { return TextRules::trim(_search->text()); }

// Filters the candidates and builds all rows anew, for a changed text as well as for a moved
// highlight. _highlighted is an index into _shown, so it must be brought into range before a row
// is selected.
void DesktopTypingCandidateDialog::_rebuild() {
    const QString query = _query().toLower();
    _shown.clear();
    for (const QString &candidate : std::as_const(_candidates)) {
        // Matches anywhere in the name, ignoring case and outer spaces: "ROS " becomes "ros" and
        // finds both "Rose" and "Primrose".
        if (query.isEmpty() || candidate.toLower().contains(query)) _shown << candidate;
    }
    // Index 4 with three matches becomes 2; with no match it becomes 0.
    if (_highlighted >= _shown.size()) _highlighted = std::max(0, int(_shown.size()) - 1);
    _results->clear();
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    for (int row = 0; row < _shown.size(); ++row) {
        const QString &candidate = _shown.at(row);
        auto *item = new QListWidgetItem(_results);
        // Made without a parent because setItemWidget() below hands it over to the list.
        auto *cell = new QWidget;
        auto *column = new QVBoxLayout(cell);
        column->setContentsMargins(10, 6, 10, 6);
        column->setSpacing(1);
        auto *text = new QLabel(cell);
        // Only the label is shortened. _shown and the accessible text keep the whole name, so a
        // long candidate is still inserted in full.
        text->setText(text->fontMetrics().elidedText(candidate, Qt::ElideRight, dialogWidth - 80));
        column->addWidget(text);
        if (_labels.contains(candidate)) {
            auto *label = new QLabel(_labels.value(candidate), cell);
            label->setObjectName(QStringLiteral("desktop-typing-candidate-label"));
            label->setFont(desktopScaledFont(label->font(), 0.85));
            label->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.onSurfaceVariant.name()));
            column->addWidget(label);
        }
        // The list does not size a row by the widget placed in it; without this hint a cell with a
        // second line would be cut off.
        item->setSizeHint(cell->sizeHint());
        // The item has no text of its own, as the labels do the drawing, so the name is given to
        // screen readers here.
        item->setData(Qt::AccessibleTextRole, candidate);
        _results->setItemWidget(item, cell);
    }
    if (!_shown.isEmpty()) {
        _results->setCurrentRow(_highlighted);
        _results->scrollToItem(_results->item(_highlighted));
        _area->setCurrentIndex(0);
        return;
    }
    _area->setCurrentIndex(1);
    const QString typed = _query();
    // A blank search offers nothing to insert, which happens when the candidate list itself is
    // empty.
    _create->setVisible(!typed.isEmpty());
    _create->setText(appText(QStringLiteral("libraryTypingInsertTyped"), {{QStringLiteral("text"), typed}}));
    _create->setAccessibleName(_create->text());
    // Lay the button out for its new label now, not at the next pass of the event loop.
    if (QLayout *column = _create->parentWidget()->layout()) column->activate();
}

void DesktopTypingCandidateDialog::selectCurrent() {
    if (_shown.isEmpty()) {
        const QString typed = _query();
        // With no match and a blank search Enter does nothing and the dialog stays open.
        if (!typed.isEmpty()) emit chosen(typed);
        return;
    }
    emit chosen(_shown.at(std::clamp(_highlighted, 0, int(_shown.size()) - 1)));
}

bool DesktopTypingCandidateDialog::event(QEvent *event) {
    // Only the first paint starts the count; later repaints leave _onScreen alone.
    if (event->type() == QEvent::Paint && !_painted) {
        _painted = true;
        // Two turns after the first paint: keys that came in while it was drawn were typed
        // before the author could see it.
        const QPointer<DesktopTypingCandidateDialog> self(this);
        QTimer::singleShot(0, this, [self] {
            QTimer::singleShot(0, self, [self] {
                if (self) self->_onScreen = true;
            });
        });
    }
    return QWidget::event(event);
}

// Answers true when the event was passed on and must not reach the search field. Once the dialog
// is on screen, or when no target was set, it answers false and the keys are handled as usual.
bool DesktopTypingCandidateDialog::_handEarlyKey(QEvent *event) {
    if (_onScreen || !_earlyKeyTarget) return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The target gets an event of its own with the same codes, text and repeat state, so
        // whether it accepts the key does not alter the original.
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                       key->nativeModifiers(), key->text(), key->isAutoRepeat(), ushort(key->count()), key->device());
        QCoreApplication::sendEvent(_earlyKeyTarget, &copy);
        break;
    }
    case QEvent::InputMethod: {
        const auto *input = static_cast<QInputMethodEvent *>(event);
        QInputMethodEvent copy(input->preeditString(), input->attributes());
        // The constructor takes only the preedit text and attributes. The committed text has to be
        // added separately, or finished input from an input method would be lost.
        copy.setCommitString(input->commitString(), input->replacementStart(), input->replacementLength());
        QCoreApplication::sendEvent(_earlyKeyTarget, &copy);
        break;
    }
    default:
        return false;
    }
    // A release may belong to a key pressed before the dialog had the keyboard, so it is passed on
    // without closing the dialog.
    if (event->type() != QEvent::KeyRelease) emit typedPast();
    return true;
}

bool DesktopTypingCandidateDialog::eventFilter(QObject *watched, QEvent *event) {
    // Comes first, so that even early arrows, Enter and Escape go to the text and do not steer a
    // dialog not yet seen.
    if (watched == _search && _handEarlyKey(event)) return true;
    if (watched == _search && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int code = key->key();
        const bool ours = code == Qt::Key_Up || code == Qt::Key_Down || code == Qt::Key_Return ||
                          code == Qt::Key_Enter || code == Qt::Key_Escape;
        // All other keys go on to the field; what they type comes back through textChanged.
        if (!ours) return QWidget::eventFilter(watched, event);
        // Releases and repeats of the dialog's own keys are swallowed: holding Down moves one row,
        // and a held Enter does not choose again.
        if (event->type() == QEvent::KeyRelease || key->isAutoRepeat()) return true;
        switch (code) {
        case Qt::Key_Down:
        case Qt::Key_Up:
            if (!_shown.isEmpty()) {
                // Stops at the ends without wrapping: with three rows, Down on index 2 stays at 2
                // and Up on 0 stays at 0.
                _highlighted = std::clamp(_highlighted + (code == Qt::Key_Down ? 1 : -1), 0, int(_shown.size()) - 1);
                _rebuild();
            }
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            selectCurrent();
            return true;
        default:
            // Escape is the only key left here. The text is sent as typed, without trimming, so
            // the caller can get it back exactly.
            emit cancelled(_search->text());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<DesktopTypingCandidateResult> showDesktopTypingCandidateDialog(QWidget *context, QString trigger,
                                                                           QStringList candidates,
                                                                           QHash<QString, QString> labels,
                                                                           QWidget *earlyKeyTarget) {
    auto *layer = new DesktopModalLayer(DesktopModalLayer::hostOf(context), true, 0.16);
    auto *surface = new DesktopDialogSurface(18);
    surface->setObjectName(QStringLiteral("desktop-typing-candidate-surface"));
    auto *column = new QVBoxLayout(surface);
    column->setContentsMargins(0, 0, 0, 0);
    auto *dialog = new DesktopTypingCandidateDialog(trigger, std::move(candidates), std::move(labels), surface);
    column->addWidget(dialog);
    // The layer may be gone when a signal arrives, so each handler checks this guard before
    // closing it.
    const QPointer<DesktopModalLayer> guarded(layer);
    QObject::connect(dialog, &DesktopTypingCandidateDialog::chosen, layer, [guarded](const QString &text) {
        if (guarded) guarded->pop(text);
    });
    // Rejecting the layer carries no value, so the text typed before Escape travels beside it.
    // Shared ownership keeps the string alive for both the handler and this coroutine.
    const auto returned = std::make_shared<QString>();
    QObject::connect(dialog, &DesktopTypingCandidateDialog::cancelled, layer, [guarded, returned](const QString &typed) {
        *returned = typed;
        if (guarded) guarded->reject();
    });
    dialog->handEarlyKeysTo(earlyKeyTarget);
    QObject::connect(dialog, &DesktopTypingCandidateDialog::typedPast, layer, [guarded] {
        // Nothing is stored in returned here, because the early keys have already gone to their
        // target and would otherwise count twice.
        if (guarded) guarded->reject();
    });
    layer->setContent(surface, [](QSize window) {
        const int width = DesktopTypingCandidateDialog::dialogWidth;
        const int height = DesktopTypingCandidateDialog::dialogHeight;
        return QRect((window.width() - width) / 2, (window.height() - height) / 2, width, height);
    });
    const QPointer<QLineEdit> focus(dialog->searchField());
    // Waits one turn of the event loop, so that the layer started below can be shown first.
    QTimer::singleShot(0, dialog, [focus] {
        // Keys typed early may have closed the layer already: focus on a hidden field would
        // take the keyboard from the text.
        if (focus && focus->isVisible()) focus->setFocus(Qt::PopupFocusReason);
    });
    // From here on only the result and the shared string are read, not the dialog or its layer,
    // which may no longer exist.
    const std::optional<QVariant> result = co_await DesktopModalLayer::run(layer);
    DesktopTypingCandidateResult outcome;
    // Left unset when the layer closes without a value. Text in returned then means Escape after
    // typing; with both empty, nothing was typed or the keys went elsewhere.
    if (result) outcome.chosen = result->toString();
    outcome.returned = *returned;
    co_return outcome;
}

} // namespace inkvale
