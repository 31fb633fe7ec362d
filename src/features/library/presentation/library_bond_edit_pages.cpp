/*
 * Lets the user edit a lane's relationship or one of its events, on two pages built over a common
 * frame with a title bar, a stacked body and a save button. Each constructor starts _load, which
 * resolves the ids through LibraryBondLaneScope, replaces the spinner with the editor or a
 * not-found message, and emits loaded. The save button starts _save, and a successful write closes
 * the page with true. The relationship page keeps its state in a few flags that _redraw turns into
 * widget state, while the event page leaves fields, checks and writing to the embedded inspector.
 */
#include "features/library/presentation/library_bond_edit_pages.h"

#include "app/navigation/app_route_result.h"
#include "app/navigation/app_router.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/library/presentation/library_bond_page_support.h"
#include "features/library/presentation/library_widgets.h"
#include "features/story/data/story_repository.h"
#include "features/story/domain/bond_graph_format.h"
#include "features/story/graph/bond_event_inspector_sheet.h"
#include "features/story/graph/story_graph_sheet_support.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_action_bar.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <exception>

namespace inkvale {

namespace {

constexpr QLatin1StringView saveKey{"bondMvp.save"};
constexpr QLatin1StringView requiredKey{"bondMvp.requiredField"};
constexpr int saveIconSize = 20;

// The scroll area takes ownership of the content, which leaves its earlier parent. The area itself
// is returned without a parent, so the caller must pass it on; here setBody puts it in the stack.
QScrollArea *scrolling(QWidget *content, const QString &name) {
    auto *scroll = new QScrollArea;
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    return scroll;
}

// Makes a hidden label in the theme's error colour. A palette holds a fixed colour, so paint runs
// again on each theme change; the label is the connection's context, which ends the connection
// when the label goes.
QLabel *errorLabel(QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    const auto paint = [label] {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, ThemeService::instance()->theme().scheme.error);
        label->setPalette(palette);
    };
    paint();
    QObject::connect(ThemeService::instance(), &ThemeService::changed, label, paint);
    label->hide();
    return label;
}

} // namespace

// ---------------------------------------------------------------- frame

LibraryBondEditPageFrame::LibraryBondEditPageFrame(const QString &title, QWidget *parent) : QWidget(parent) {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Null until libraryRouteTopBar sets it to the bar's row, to which the title is then added.
    QHBoxLayout *barRow = nullptr;
    QWidget *bar = libraryRouteTopBar(this, QStringLiteral("library-bond-edit-back"), barRow);
    _title = new QLabel(title, bar);
    _title->setObjectName(QStringLiteral("library-bond-edit-title"));
    _title->setTextFormat(Qt::PlainText);
    _title->setProperty("appText", QStringLiteral("titleLarge"));
    barRow->addWidget(_title, 1);
    outer->addWidget(bar);

    _body = new QStackedWidget(this);
    // The first widget added to a stack is its current one, so the spinner shows until a page
    // calls setBody.
    _body->addWidget(libraryBondSpinner(_body));
    outer->addWidget(_body, 1);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("library-bond-edit-bottom-bar"));
    bottom->setFixedHeight(bottomBarHeight);
    // Without this a plain child widget would not paint the window colour that paintBottom sets.
    bottom->setAutoFillBackground(true);
    const auto paintBottom = [bottom] {
        QPalette palette = bottom->palette();
        palette.setColor(QPalette::Window, SharedSchemeColors::current().surface);
        bottom->setPalette(palette);
    };
    paintBottom();
    connect(ThemeService::instance(), &ThemeService::changed, bottom, paintBottom);
    auto *bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(0, 0, 12, 0);
    bottomRow->addStretch(1);
    _save = new QPushButton(bottom);
    _save->setObjectName(QStringLiteral("library-bond-edit-save"));
    _save->setProperty("appButton", QStringLiteral("filled"));
    // The radius is half the fixed size of 40, which makes the button a circle.
    _save->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; min-height: 0px; border-radius: 20px; }"));
    _save->setFixedSize(40, 40);
    _save->setIconSize(QSize(saveIconSize, saveIconSize));
    sharedBindLineIcon(_save, QStringLiteral("check"), [this] { return SharedSchemeColors::of(this).onPrimary; },
                       saveIconSize);
    // The ring lies in a layout inside the button, centred where the icon is drawn. The button's
    // size is fixed, so showing or hiding the ring does not move anything in the bar.
    auto *inButton = new QHBoxLayout(_save);
    inButton->setContentsMargins(0, 0, 0, 0);
    _progress = new SharedProgressRing(18, QColor(), _save);
    _progress->setStrokeWidth(2);
    _progress->hide();
    inButton->addWidget(_progress, 0, Qt::AlignCenter);
    bottomRow->addWidget(_save);
    outer->addWidget(bottom);

    connectRetranslate(this, [this] {
        _save->setToolTip(appText(saveKey));
        // The button shows just an icon, so a screen reader needs the name as text.
        _save->setAccessibleName(_save->toolTip());
    });
}

// Adds the widget on its first use, which gives the stack ownership of it, then brings it to the
// front. A widget already in the stack is found by indexOf and not added again. The spinner stays
// in the stack behind it.
void LibraryBondEditPageFrame::setBody(QWidget *body) {
    if (_body->indexOf(body) < 0) _body->addWidget(body);
    _body->setCurrentWidget(body);
}

// Changes the look alone; enabling or disabling the button is left to the page, as _redraw does
// for the relationship.
void LibraryBondEditPageFrame::setSaving(bool saving) {
    // The ring takes the icon's place.
    _save->setIconSize(saving ? QSize(0, 0) : QSize(saveIconSize, saveIconSize));
    _progress->setVisible(saving);
}

// The true reaches LibraryBondEventsPage through _openEventEdit; a newly added event is kept on
// that answer and removed on any other.
void LibraryBondEditPageFrame::closeSaved() { AppRouteResult::pop(this, true); }

// ---------------------------------------------------------------- relationship

LibraryBondRelationshipEditPage::LibraryBondRelationshipEditPage(std::shared_ptr<StoryRepository> repository,
                                                                 QString workId, QString graphId, QString laneId,
                                                                 QWidget *parent)
    : LibraryBondEditPageFrame(appText(QStringLiteral("bondMvp.editRelationship")), parent),
      _repository(std::move(repository)), _workId(std::move(workId)), _graphId(std::move(graphId)),
      _laneId(std::move(laneId)) {
    setObjectName(QStringLiteral("library-bond-relationship-edit-page"));
    _form = new QWidget(this);
    // Until _load puts it in the stack, the form is a child of the page outside any layout and
    // would be drawn over the frame. A widget hidden explicitly stays hidden when it gets a new
    // parent, so _load has to call show on it.
    _form->hide();
    _type = new QLineEdit(_form);
    _type->setObjectName(QStringLiteral("library-bond-relationship-type"));
    _state = new QLineEdit(_form);
    _state->setObjectName(QStringLiteral("library-bond-relationship-state"));
    _summary = new QPlainTextEdit(_form);
    _summary->setObjectName(QStringLiteral("library-bond-relationship-summary"));
    _summary->setProperty("appField", true);
    // Tab leaves the field instead of typing a tab character, so the keyboard can get past it.
    _summary->setTabChangesFocus(true);
    const int line = _summary->fontMetrics().lineSpacing();
    // Room for three to six lines plus 24 pixels: with a line spacing of 20 the field is between
    // 84 and 144 high.
    _summary->setMinimumHeight(line * 3 + 24);
    _summary->setMaximumHeight(line * 6 + 24);
    _typeError = errorLabel(_form);
    _stateError = errorLabel(_form);

    auto *column = new QVBoxLayout(_form);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    QList<QLabel *> labels;
    // Stacks a label, its field and, where given, an error line, and adds the label to labels. The
    // summary passes no error because it may stay empty.
    const auto group = [&](QWidget *field, QLabel *error) {
        auto *box = new QVBoxLayout;
        box->setSpacing(4);
        auto *label = new QLabel(_form);
        label->setTextFormat(Qt::PlainText);
        label->setBuddy(field);
        labels << label;
        box->addWidget(label);
        box->addWidget(field);
        if (error) box->addWidget(error);
        column->addLayout(box);
    };
    // The order of these calls is the order of labels. The retranslate step below pairs labels,
    // keys and fields by index, so a new or moved group must change in all three places.
    group(_type, _typeError);
    group(_state, _stateError);
    group(_summary, nullptr);
    column->addStretch(1);

    _notFound = libraryBondMessage(QString(), this);
    _notFound->setObjectName(QStringLiteral("library-bond-relationship-not-found"));
    // Shown only once the body takes it.
    _notFound->hide();

    connectRetranslate(this, [this, labels] {
        titleLabel()->setText(appText(QStringLiteral("bondMvp.editRelationship")));
        const QStringList keys = {QStringLiteral("bondMvp.relationshipType"), QStringLiteral("bondMvp.currentState"),
                                  QStringLiteral("bondMvp.relationshipSummary")};
        const QList<QWidget *> fields = {_type, _state, _summary};
        for (int i = 0; i < labels.size(); ++i) {
            labels[i]->setText(appText(keys[i]));
            fields[i]->setAccessibleName(labels[i]->text());
        }
        // The error texts are set whether or not an error shows; the missing flags decide
        // visibility in _redraw.
        _typeError->setText(appText(requiredKey));
        _stateError->setText(appText(requiredKey));
        _notFound->setText(LibraryBondPageTexts::current().relationshipNotFound());
        // The accessible descriptions are copies of the error texts, so they have to be taken
        // again after a language change.
        _redraw();
    });

    // The return key moves on to the next field.
    connect(_type, &QLineEdit::returnPressed, _state, qOverload<>(&QWidget::setFocus));
    // The chain ends at the summary, where the return key starts a new line.
    connect(_state, &QLineEdit::returnPressed, _summary, qOverload<>(&QWidget::setFocus));
    // textEdited fires for the user's typing and not for setText, so filling the field in _load
    // does not come through here. The first edit after a failed check takes the error away without
    // testing the new text; _save tests it again.
    connect(_type, &QLineEdit::textEdited, this, [this] {
        if (!_typeMissing) return;
        _typeMissing = false;
        _redraw();
    });
    connect(_state, &QLineEdit::textEdited, this, [this] {
        if (!_stateMissing) return;
        _stateMissing = false;
        _redraw();
    });
    connect(saveButton(), &QPushButton::clicked, this, [this] { libraryRunBondFlow(this, _save()); });
    // Brings the widgets in line with the starting flags: nothing is loaded yet, so the save
    // button is disabled.
    _redraw();
    // Started last because _load writes to the fields, the not-found label and the body built
    // above.
    libraryRunBondFlow(this, _load());
}

Json LibraryBondRelationshipEditPage::_decode(const QString &payloadJson) {
    return StoryGraphSheetSupport::decodePayload(payloadJson);
}

// Fills the form from the lane's stored payload, or shows the not-found message when the ids lead
// to no lane.
UiTask<> LibraryBondRelationshipEditPage::_load() {
    const LibraryBondLaneScope scope = co_await LibraryBondLaneScope::load(_repository, _workId, _graphId, _laneId);
    _laneFound = scope.laneFound();
    if (scope.lane) {
        const Json payload = _decode(scope.lane->payloadJson);
        // A value missing from the payload leaves its field empty; an empty type or state must
        // then be filled in before saving.
        _type->setText(bond::text(payload, "relationshipType").value_or(QString()));
        _state->setText(bond::text(payload, "currentState").value_or(QString()));
        _summary->setPlainText(bond::text(payload, "relationshipSummary").value_or(QString()));
    }
    // Cleared before _redraw, which keeps the save button disabled while this flag is set.
    _loading = false;
    if (_laneFound) {
        setBody(scrolling(_form, QStringLiteral("library-bond-relationship-form")));
        _form->show();
    } else {
        setBody(_notFound);
    }
    _redraw();
    // Covers a page that is already on screen when the load ends. For one shown later, showEvent
    // sets the focus.
    if (_laneFound && isVisible()) _type->setFocus();
    emit loaded();
}

// If the page is shown before the load ends, _laneFound is still false and the focus is left to
// _load. Showing the page again later returns the focus to the type field, unless a save is
// running.
void LibraryBondRelationshipEditPage::showEvent(QShowEvent *event) {
    LibraryBondEditPageFrame::showEvent(event);
    if (_laneFound && !_saving) _type->setFocus();
}

// Derives the widget state from the flags, so code that changes a flag calls this afterwards
// instead of touching the widgets itself.
void LibraryBondRelationshipEditPage::_redraw() {
    _type->setEnabled(!_saving);
    _state->setEnabled(!_saving);
    _summary->setEnabled(!_saving);
    // With the lane found and loading over, a save in progress turns this from true to false, and
    // its end turns it back.
    saveButton()->setEnabled(_laneFound && !_loading && !_saving);
    setSaving(_saving);
    _typeError->setVisible(_typeMissing);
    _stateError->setVisible(_stateMissing);
    // Cleared along with the flag, so a screen reader does not go on reading an error that is no
    // longer shown.
    _type->setAccessibleDescription(_typeMissing ? _typeError->text() : QString());
    _state->setAccessibleDescription(_stateMissing ? _stateError->text() : QString());
}

// Checks the fields, writes them to the lane and closes the page. A failed check or write leaves
// the page open with the text as typed.
UiTask<> LibraryBondRelationshipEditPage::_save() {
    if (_saving || _loading || !_laneFound) co_return;
    // Trimmed before the check, so a type of three spaces counts as missing.
    const QString type = TextRules::trim(_type->text());
    const QString state = TextRules::trim(_state->text());
    if (type.isEmpty() || state.isEmpty()) {
        // Both flags are set at once: with both fields blank, both errors appear after one click.
        _typeMissing = type.isEmpty();
        _stateMissing = state.isEmpty();
        _redraw();
        co_return;
    }
    // Set before the write is awaited, so that a second call in the meantime returns at the first
    // line.
    _saving = true;
    _redraw();
    // These copies live in the coroutine's own frame and stay valid for as long as the write is
    // awaited.
    const std::shared_ptr<StoryRepository> repository = _repository;
    const QString laneId = _laneId;
    const QString summary = TextRules::trim(_summary->toPlainText());
    // A save from here drops the chapter that sourced the state: it is the author's own now.
    const std::optional<QString> stateSource;
    std::exception_ptr failure;
    try {
        QCoro::Task<> writing = repository->updateBondCharacter(state, laneId, summary, type, stateSource);
        co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    _saving = false;
    _redraw();
    if (failure) {
        AppSnackBar::show(this, appText(QStringLiteral("bondMvp.saveFailed"),
                                        {{QStringLiteral("error"), describeException(failure)}}));
        co_return;
    }
    closeSaved();
}

// ---------------------------------------------------------------- event

LibraryBondEventEditPage::LibraryBondEventEditPage(std::shared_ptr<StoryRepository> repository, QString workId,
                                                   QString graphId, QString laneId, QString eventId, QWidget *parent)
    : LibraryBondEditPageFrame(appText(QStringLiteral("bondMvp.editEvent")), parent),
      _repository(std::move(repository)), _workId(std::move(workId)), _graphId(std::move(graphId)),
      _laneId(std::move(laneId)), _eventId(std::move(eventId)) {
    setObjectName(QStringLiteral("library-bond-event-edit-page"));
    _notFound = libraryBondMessage(QString(), this);
    _notFound->setObjectName(QStringLiteral("library-bond-event-not-found"));
    _notFound->hide();
    connectRetranslate(this, [this] {
        titleLabel()->setText(appText(QStringLiteral("bondMvp.editEvent")));
        _notFound->setText(appText(QStringLiteral("bondMvp.eventNotFound")));
    });
    // The frame's button stands in for a save button in the inspector, which is reached through
    // _save.
    connect(saveButton(), &QPushButton::clicked, this, [this] { libraryRunBondFlow(this, _save()); });
    libraryRunBondFlow(this, _load());
}

// Looks up the lane and the event in one go. An event that is not found leaves scope.event empty,
// and the page shows the message instead of an editor.
UiTask<> LibraryBondEventEditPage::_load() {
    const std::optional<QString> eventId = _eventId;
    const LibraryBondLaneScope scope =
        co_await LibraryBondLaneScope::load(_repository, _workId, _graphId, _laneId, eventId);
    _event = scope.event;
    _loading = false;
    if (_event) {
        // Made without a parent; scrolling and setBody then pass it to the scroll area and the
        // stack, so it is deleted with the page.
        _inspector = new BondEventInspectorSheet(_repository, *_event, [] {}, false);
        setBody(scrolling(_inspector, QStringLiteral("library-bond-event-form")));
    } else {
        setBody(_notFound);
    }
    emit loaded();
}

// Closes the page once the inspector reports a save. When it reports none, the page stays open.
UiTask<> LibraryBondEventEditPage::_save() {
    const QPointer<BondEventInspectorSheet> inspector = _inspector;
    // There is no inspector before the load ends or when the event was not found, and a click then
    // does nothing.
    if (!inspector) co_return;
    // The inspector validates, writes and shows its own failures.
    const bool saved = co_await inspector->save();
    if (saved) closeSaved();
}

// Defined here because turning the QPointer into a plain pointer needs the complete type, which
// the header only declares.
BondEventInspectorSheet *LibraryBondEventEditPage::inspector() const { return _inspector; }

} // namespace inkvale
