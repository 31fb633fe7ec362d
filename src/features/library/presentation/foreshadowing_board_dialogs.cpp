/*
 * Builds the board's two question forms, one for a payoff and one for a reason, and runs each
 * inside an app sheet. Both take the same path: the static open() makes a shared answer slot, a
 * builder creates the form for the sheet's frame, and the form emits answered(). The connected
 * lambda stores the answer in the slot and then pops the frame with a bool telling whether there
 * is one. The awaiting coroutine resumes with that bool and reads the slot only when it is true,
 * so the slot has to be written before the pop.
 */
#include "features/library/presentation/foreshadowing_board_dialogs.h"

#include "app/shell/app_sheet.h"
#include "features/library/application/foreshadowing_board_loader.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

QString dialogText(QLatin1StringView key) { return appText(QString(key)); }

// A plain text field of about three lines.
QPlainTextEdit *dialogTextField(const QString &key, const QString &label, const QString &hint, QWidget *parent) {
    auto *field = new QPlainTextEdit(parent);
    field->setObjectName(key);
    field->setAccessibleName(label);
    field->setPlaceholderText(hint);
    // A QPlainTextEdit takes Tab as a character by default; this lets the keyboard move on to the
    // buttons instead.
    field->setTabChangesFocus(true);
    const int line = field->fontMetrics().lineSpacing();
    // With a line spacing of 16 the field is 16 * 3 + 18 = 66 pixels high. Only the height is
    // fixed: longer text scrolls and is still answered in full.
    field->setFixedHeight(line * 3 + 18);
    return field;
}

QPushButton *dialogButton(const QString &text, const QString &key, bool filled, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(key);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    if (filled) {
        button->setProperty("appButton", QStringLiteral("filled"));
    } else {
        button->setFlat(true);
    }
    return button;
}

QLabel *dialogCaption(const QString &text, QWidget *buddy, QWidget *parent) {
    auto *caption = new QLabel(text, parent);
    caption->setTextFormat(Qt::PlainText);
    caption->setBuddy(buddy);
    return caption;
}

// Both sheets share these settings and differ in title and content key. Dragging is off and the
// handle hidden.
AppSheetConfig dialogConfig(const QString &title, const QString &key) {
    AppSheetConfig config;
    config.title = title;
    config.maxWidth = 460;
    config.showDragHandle = false;
    config.dragEnabled = false;
    config.contentKey = key;
    return config;
}

} // namespace

ForeshadowingPayoffDialog::ForeshadowingPayoffDialog(QList<StoryChapter> chapters, std::optional<QString> chapterId,
                                                     QString excerpt, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("foreshadowing-payoff-dialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 4, 20, 20);
    column->setSpacing(8);
    const QString chapterLabel = dialogText(MessageKeys::foreshadowingPayoffChapter);
    _chapter = new QComboBox(this);
    _chapter->setObjectName(QStringLiteral("foreshadowing-payoff-chapter"));
    _chapter->setAccessibleName(chapterLabel);
    // The width follows the minimum contents length set below, not the longest chapter label, so a
    // long title cannot widen the form.
    _chapter->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _chapter->setMinimumContentsLength(16);
    // Index -1 means no chapter at all. Otherwise the first chapter is the fallback: with ids a,
    // b, c a given "c" selects index 2, while an id not in the list leaves 0.
    int selected = chapters.isEmpty() ? -1 : 0;
    for (int i = 0; i < chapters.size(); ++i) {
        // The id travels as item data, which is what selectedChapterId() reads back; the label is
        // for display only.
        _chapter->addItem(foreshadowingChapterLabel(chapters.at(i)), chapters.at(i).id);
        if (chapterId && chapters.at(i).id == *chapterId) selected = i;
    }
    _chapter->setCurrentIndex(selected);
    column->addWidget(dialogCaption(chapterLabel, _chapter, this));
    column->addWidget(_chapter);
    column->addSpacing(6);
    const QString excerptLabel = dialogText(MessageKeys::foreshadowingPayoffExcerpt);
    _excerpt = dialogTextField(QStringLiteral("foreshadowing-payoff-excerpt"), excerptLabel,
                               dialogText(MessageKeys::foreshadowingPayoffExcerptHint), this);
    _excerpt->setPlainText(excerpt);
    column->addWidget(dialogCaption(excerptLabel, _excerpt, this));
    column->addWidget(_excerpt);
    column->addSpacing(10);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *cancel = dialogButton(dialogText(MessageKeys::foreshadowingCancel), QStringLiteral("foreshadowing-dialog-cancel"),
                                false, this);
    _confirm = dialogButton(dialogText(MessageKeys::foreshadowingConfirm), QStringLiteral("foreshadowing-dialog-confirm"),
                            true, this);
    // The index signal is connected further down, after the initial selection, so the starting
    // state has to be set by hand.
    _confirm->setEnabled(selected >= 0);
    row->addWidget(cancel);
    row->addWidget(_confirm);
    column->addLayout(row);
    connect(_chapter, &QComboBox::currentIndexChanged, this, [this](int index) { _confirm->setEnabled(index >= 0); });
    connect(cancel, &QPushButton::clicked, this, [this] { emit answered(std::nullopt); });
    connect(_confirm, &QPushButton::clicked, this, [this] {
        const std::optional<QString> chapter = selectedChapterId();
        // Confirm is disabled without a selection; this check keeps the dereference below valid
        // whatever triggers the click.
        if (!chapter) return;
        // An excerpt that trims to nothing is still an answer, since the chapter alone is enough.
        // The reason form treats empty text differently.
        emit answered(ForeshadowingPayoffDraft{*chapter, TextRules::trim(_excerpt->toPlainText())});
    });
}

std::optional<QString> ForeshadowingPayoffDialog::selectedChapterId() const {
    if (_chapter->currentIndex() < 0) return std::nullopt;
    return _chapter->currentData().toString();
}

QCoro::Task<std::optional<ForeshadowingPayoffDraft>> ForeshadowingPayoffDialog::open(QWidget *context,
                                                                                     QList<StoryChapter> chapters,
                                                                                     std::optional<QString> chapterId,
                                                                                     QString excerpt) {
    // Owned jointly by this coroutine and the lambda connected to the form, so the slot lives as
    // long as either can touch it.
    auto answer = std::make_shared<std::optional<ForeshadowingPayoffDraft>>();
    // Captures by value, so the builder keeps its own copies of the chapters, the id and the
    // excerpt as well as a share of the slot.
    AppSheet::Builder builder = [=](AppSheetFrame &frame) -> QWidget * {
        auto *dialog = new ForeshadowingPayoffDialog(chapters, chapterId, excerpt);
        // The frame is not owned here; the guarded pointer turns null if it is destroyed before an
        // answer arrives.
        const QPointer<AppSheetFrame> owner(&frame);
        QObject::connect(dialog, &ForeshadowingPayoffDialog::answered, dialog,
                         [owner, answer](std::optional<ForeshadowingPayoffDraft> draft) {
                             *answer = std::move(draft);
                             // Pops true for a draft and false for Cancel. The slot is already
                             // filled at this point, so whoever wakes up on the pop finds the
                             // final answer.
                             if (owner) owner->pop(answer->has_value());
                         });
        return dialog;
    };
    const std::optional<QVariant> result = co_await AppSheet::show(
        context, dialogConfig(dialogText(MessageKeys::foreshadowingMarkPaidOff), QStringLiteral("foreshadowing-payoff-sheet")),
        std::move(builder));
    // No result means the sheet ended without an answer from the form, and false means Cancel;
    // both become none for the caller.
    if (!result || !result->toBool()) co_return std::nullopt;
    co_return *answer;
}

ForeshadowingReasonDialog::ForeshadowingReasonDialog(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("foreshadowing-reason-dialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 4, 20, 20);
    column->setSpacing(8);
    const QString label = dialogText(MessageKeys::foreshadowingAbandonReasonHint);
    // The form has no caption, so the hint text serves as both the accessible name and the
    // placeholder.
    _reason = dialogTextField(QStringLiteral("foreshadowing-reason-field"), label, label, this);
    column->addWidget(_reason);
    column->addSpacing(10);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *cancel = dialogButton(dialogText(MessageKeys::foreshadowingCancel), QStringLiteral("foreshadowing-dialog-cancel"),
                                false, this);
    auto *confirm = dialogButton(dialogText(MessageKeys::foreshadowingConfirm), QStringLiteral("foreshadowing-dialog-confirm"),
                                 true, this);
    row->addWidget(cancel);
    row->addWidget(confirm);
    column->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, [this] { emit answered(std::nullopt); });
    connect(confirm, &QPushButton::clicked, this, [this] {
        const QString reason = TextRules::trim(_reason->toPlainText());
        // Confirm stays enabled for an empty field. A reason that trims to nothing then closes the
        // sheet just as Cancel does, and the caller abandons nothing.
        emit answered(reason.isEmpty() ? std::nullopt : std::optional<QString>(reason));
    });
}

// Works like the payoff form's open(), with the trimmed reason in the shared slot and a bool as
// the pop value.
QCoro::Task<std::optional<QString>> ForeshadowingReasonDialog::open(QWidget *context) {
    auto answer = std::make_shared<std::optional<QString>>();
    AppSheet::Builder builder = [answer](AppSheetFrame &frame) -> QWidget * {
        auto *dialog = new ForeshadowingReasonDialog;
        const QPointer<AppSheetFrame> owner(&frame);
        QObject::connect(dialog, &ForeshadowingReasonDialog::answered, dialog, [owner, answer](std::optional<QString> reason) {
            *answer = std::move(reason);
            if (owner) owner->pop(answer->has_value());
        });
        return dialog;
    };
    const std::optional<QVariant> result = co_await AppSheet::show(
        context, dialogConfig(dialogText(MessageKeys::foreshadowingAbandon), QStringLiteral("foreshadowing-reason-sheet")),
        std::move(builder));
    // Reading the bool first keeps a dismissed sheet and a cancelled one on the same path.
    if (!result || !result->toBool()) co_return std::nullopt;
    co_return *answer;
}

} // namespace inkvale
