/*
 * Builds the form for a chapter's title and summary and shows it in an app sheet, through a
 * coroutine that ends with the trimmed pair or with nothing. The form reports through two signals,
 * which the sheet's builder turns into the frame's pop or reject. The pair crosses the sheet as a
 * list of two strings, summary first, so packing and unpacking must keep the same order.
 */
#include "features/story/presentation/chapter_meta_editor_sheet.h"

#include "app/platform/platform_profile.h"
#include "app/shell/app_sheet.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace inkvale {

QString ChapterMetaEditor::text(const QString &key, const QWidget *) { return appText(key); }

ChapterMetaEditor::ChapterMetaEditor(const QString &summary, const QString &title, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chapter-meta-content"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    _titleLabel = new QLabel(this);
    _titleField = new QLineEdit(title, this);
    _titleField->setObjectName(QStringLiteral("chapter-meta-title-field"));
    _titleLabel->setBuddy(_titleField);
    column->addWidget(_titleLabel);
    column->addWidget(_titleField);

    _summaryLabel = new QLabel(this);
    _summaryField = new QPlainTextEdit(summary, this);
    _summaryField->setObjectName(QStringLiteral("chapter-meta-summary-field"));
    // The field's height stays between four and twelve text lines plus 16 pixels: a line spacing
    // of 15 gives 76 to 196.
    const int line = _summaryField->fontMetrics().lineSpacing();
    _summaryField->setMinimumHeight(line * 4 + 16);
    _summaryField->setMaximumHeight(line * 12 + 16);
    _summaryLabel->setBuddy(_summaryField);
    column->addWidget(_summaryLabel);
    column->addWidget(_summaryField);

    _summaryHint = new QLabel(this);
    _summaryHint->setWordWrap(true);
    _summaryHint->setForegroundRole(QPalette::PlaceholderText);
    _summaryHint->setMaximumHeight(_summaryHint->fontMetrics().lineSpacing() * 3 + 2);
    column->addWidget(_summaryHint);

    _buttons = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Ok, this);
    _save = _buttons->button(QDialogButtonBox::Ok);
    _save->setObjectName(QStringLiteral("chapter-meta-save"));
    connect(_buttons, &QDialogButtonBox::accepted, this, [this] {
        // The test is repeated here so that an accept that does not come from a click on the
        // button cannot save a blank title.
        if (_save->isEnabled()) emit saved(result());
    });
    connect(_buttons, &QDialogButtonBox::rejected, this, &ChapterMetaEditor::cancelled);
    column->addWidget(_buttons);

    connect(_titleField, &QLineEdit::textChanged, this, [this] { _updateSave(); });
    // The title was set before the connection was made, so its first check has to be run by hand.
    _updateSave();
    connectRetranslate(this, [this] { _retranslate(); });
    QPointer<QLineEdit> field(_titleField);
    // The focus waits for the event loop, because the form is still being built and is not in its
    // sheet yet; the guarded pointer covers a field deleted before then.
    QTimer::singleShot(0, this, [field] {
        if (field) field->setFocus(Qt::OtherFocusReason);
    });
}

ChapterMetaEdit ChapterMetaEditor::result() const {
    // The order follows the struct's members. Both are strings, so a swap would still compile.
    return ChapterMetaEdit{TextRules::trim(_summaryField->toPlainText()), TextRules::trim(_titleField->text())};
}

void ChapterMetaEditor::_updateSave() { _save->setEnabled(!TextRules::isBlank(_titleField->text())); }

void ChapterMetaEditor::_retranslate() {
    _titleLabel->setText(text(MessageKeys::chapterDetail_titleLabel, this));
    _summaryLabel->setText(text(MessageKeys::chapterDetail_editSummary, this));
    const QString hint = text(MessageKeys::chapterDetail_summaryHint, this);
    _summaryField->setPlaceholderText(hint);
    _summaryHint->setText(hint);
}

// The texts are taken by value so that the coroutine keeps its own copies while it is suspended.
QCoro::Task<std::optional<ChapterMetaEdit>> showChapterMetaEditorSheet(QWidget *context, QString summary, QString title) {
    AppSheetConfig config;
    config.title = ChapterMetaEditor::text(MessageKeys::chapterDetail_editMeta, context);
    config.maxWidth = 620;
    config.showDragHandle = true;
    config.showHeader = true;
    // One fraction serves as both bounds, which pins the sheet's height whatever the form's own
    // size.
    const double fraction = appSheetContentHeightFraction(context);
    config.maxHeightFraction = fraction;
    config.minHeightFraction = fraction;
    config.contentKey = QStringLiteral("chapter-meta-sheet");
    config.dismissible = true;
    config.dragEnabled = true;
    config.headerSpacing = 12;
    AppSheet::Builder builder = [summary, title](AppSheetFrame &frame) -> QWidget * {
        auto *editor = new ChapterMetaEditor(summary, title);
        // The frame is the connection's context, so the captured reference is not used after the
        // frame is gone.
        QObject::connect(editor, &ChapterMetaEditor::saved, &frame, [&frame](const ChapterMetaEdit &edit) {
            frame.pop(QStringList{edit.summary, edit.title});
        });
        QObject::connect(editor, &ChapterMetaEditor::cancelled, &frame, [&frame] { frame.reject(); });
        return editor;
    };
    const std::optional<QVariant> result = co_await AppSheet::show(context, config, std::move(builder));
    if (!result) co_return std::nullopt;
    const QStringList pair = result->toStringList();
    // A list of any other size counts as closed without saving, which keeps both reads below in
    // range.
    if (pair.size() != 2) co_return std::nullopt;
    co_return ChapterMetaEdit{pair.at(0), pair.at(1)};
}

} // namespace inkvale
