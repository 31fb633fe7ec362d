/*
 * Shows a form for writing or editing a forum article and hands the outcome back as a draft,
 * without saving anything itself. showForumArticleEditorSheet opens the sheet and waits; the
 * widget built inside it fills its fields from the given draft. Submitting checks title and body
 * together and either shows the problems and stays open, or pops the frame with a new draft.
 * Cancel pops an empty value instead, which the waiting coroutine turns into nullopt. Tags have no
 * input in the form: they travel as comma-joined text and are split again on submit.
 */
#include "features/forum/presentation/forum_article_editor_sheet.h"

#include "app/app_theme_tokens.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/form_input_rules.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_app_button.h"
#include "shared/presentation/shared_input_limiter.h"
#include "shared/presentation/shared_panel_sheet_scroll.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocument>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Plain text is forced because QLabel would otherwise guess the format and could render markup
// found in a text.
QLabel *forumEditorLabel(const QString &text, const QString &role, const QString &name, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("appText", role);
    return label;
}

// Replaces the label's whole style sheet, so a second call overrides the first. QColor::name()
// gives "#rrggbb", which drops any alpha.
void forumEditorTint(QLabel *label, const QColor &color) { label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name())); }

// Without a theme service the colour is default-constructed and therefore invalid; that case and
// an invalid theme colour both end in the fixed red, so the style sheet always gets a usable
// value.
QColor forumEditorErrorColor() {
    const QColor error = ThemeService::instance() ? ThemeService::instance()->theme().scheme.error : QColor();
    return error.isValid() ? error : QColor(0xB3, 0x26, 0x1E);
}

} // namespace

// The tag text is read from _draft because the parameter has already been moved from. Members
// initialise in declaration order, so _draft has to stay declared ahead of _tagsText. isEditing
// changes only the heading and the submit button's wording; submitting works the same either way.
ForumArticleEditorSheet::ForumArticleEditorSheet(AppSheetFrame &frame, ForumArticleDraft draft, bool isEditing, QWidget *parent)
    : QWidget(parent), _frame(&frame), _draft(std::move(draft)), _tagsText(_draft.tags.join(QStringLiteral(", "))) {
    setObjectName(QStringLiteral("forum-article-editor"));
    const SharedSchemeColors colors = SharedSchemeColors::current();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Grows to the whole form, so Publish shows without scrolling wherever the window has room.
    auto *scroll = new SharedPanelSheetScroll(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so the word-wrapped labels break into lines
    // instead of needing the horizontal bar that is switched off below.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(6);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    column->addWidget(forumEditorLabel(appText(isEditing ? MessageKeys::communityForumEditorEditTitle
                                                         : MessageKeys::communityForumEditorCreateTitle),
                                       QStringLiteral("titleLarge"), QStringLiteral("forum-article-editor-heading"), content));
    column->addSpacing(8);

    // The title.
    auto *titleLabel = forumEditorLabel(appText(MessageKeys::communityForumFieldTitle), QStringLiteral("labelLarge"),
                                        QStringLiteral("forum-article-editor-title-label"), content);
    _title = new QLineEdit(content);
    _title->setObjectName(QStringLiteral("forum-article-editor-title"));
    _title->setPlaceholderText(appText(MessageKeys::communityForumTitleHint));
    _title->setAccessibleName(appText(MessageKeys::communityForumFieldTitle));
    // Filled before the limiter is attached further down, so this first setText does not pass
    // through it.
    _title->setText(_draft.title);
    titleLabel->setBuddy(_title);
    auto *titleNoteRow = new QHBoxLayout;
    auto *titleNote = forumEditorLabel(appText(MessageKeys::communityForumTitleHint), QStringLiteral("bodySmall"),
                                       QStringLiteral("forum-article-editor-title-note"), content);
    forumEditorTint(titleNote, colors.onSurfaceVariant);
    auto *titleCounter = forumEditorLabel(QString(), QStringLiteral("bodySmall"), QStringLiteral("forum-article-editor-title-counter"), content);
    forumEditorTint(titleCounter, colors.onSurfaceVariant);
    new SharedInputLimiter(_title, maxTitleCharacters, titleCounter);
    titleNoteRow->addWidget(titleNote, 1);
    titleNoteRow->addWidget(titleCounter);
    _titleError = forumEditorLabel(QString(), QStringLiteral("bodySmall"), QStringLiteral("forum-article-editor-title-error"), content);
    forumEditorTint(_titleError, forumEditorErrorColor());
    // A hidden widget takes no room in the layout, so the error line opens a gap under the field
    // only after a failed submit.
    _titleError->hide();
    column->addWidget(titleLabel);
    column->addWidget(_title);
    column->addWidget(_titleError);
    column->addLayout(titleNoteRow);
    column->addSpacing(10);

    // The body: a stored body over the cap opens whole and has to be shortened before saving.
    auto *contentLabel = forumEditorLabel(appText(MessageKeys::communityForumFieldContent), QStringLiteral("labelLarge"),
                                          QStringLiteral("forum-article-editor-content-label"), content);
    _content = new QPlainTextEdit(content);
    _content->setObjectName(QStringLiteral("forum-article-editor-content"));
    _content->setPlaceholderText(appText(MessageKeys::communityForumContentHint));
    _content->setAccessibleName(appText(MessageKeys::communityForumFieldContent));
    // Tab moves on to the next control instead of typing a tab character, so the buttons stay
    // reachable by keyboard.
    _content->setTabChangesFocus(true);
    _content->setPlainText(_draft.content);
    const QFontMetrics metrics(_content->font());
    // Space beyond the text lines: the document margin at top and bottom plus 6. With a document
    // margin of 4 this is 14, so at a line spacing of 20 the field is between 8 * 20 + 14 = 174
    // and 14 * 20 + 14 = 294 pixels high. The font is measured once, here; a later font change
    // does not adjust the limits.
    const int margin = 2 * int(_content->document()->documentMargin()) + 6;
    _content->setMinimumHeight(metrics.lineSpacing() * 8 + margin);
    _content->setMaximumHeight(metrics.lineSpacing() * 14 + margin);
    contentLabel->setBuddy(_content);
    auto *contentNoteRow = new QHBoxLayout;
    auto *contentNote = forumEditorLabel(appText(MessageKeys::communityForumContentLengthHint), QStringLiteral("bodySmall"),
                                         QStringLiteral("forum-article-editor-content-note"), content);
    forumEditorTint(contentNote, colors.onSurfaceVariant);
    auto *contentCounter =
        forumEditorLabel(QString(), QStringLiteral("bodySmall"), QStringLiteral("forum-article-editor-content-counter"), content);
    forumEditorTint(contentCounter, colors.onSurfaceVariant);
    new SharedInputLimiter(_content, maxContentCharacters, contentCounter);
    contentNoteRow->addWidget(contentNote, 1);
    contentNoteRow->addWidget(contentCounter);
    _contentError = forumEditorLabel(QString(), QStringLiteral("bodySmall"), QStringLiteral("forum-article-editor-content-error"), content);
    forumEditorTint(_contentError, forumEditorErrorColor());
    _contentError->hide();
    column->addWidget(contentLabel);
    column->addWidget(_content);
    column->addWidget(_contentError);
    column->addLayout(contentNoteRow);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 14, 0, 0);
    row->addStretch(1);
    auto *cancel = sharedAppButton(appText(MessageKeys::cancel), QStringLiteral("forum-article-editor-cancel"), QStringLiteral("text"), content);
    connect(cancel, &QPushButton::clicked, this, [this] {
        // An empty QVariant cannot convert to a draft, which is how the opener tells cancelling
        // from submitting.
        if (_frame) _frame->pop(QVariant());
    });
    _submit = sharedAppButton(appText(isEditing ? MessageKeys::communityForumActionSave : MessageKeys::communityForumActionPublish),
                              QStringLiteral("forum-article-editor-submit"), QStringLiteral("filled"), content);
    connect(_submit, &QPushButton::clicked, this, &ForumArticleEditorSheet::_handleSubmit);
    row->addWidget(cancel);
    row->addWidget(_submit);
    column->addLayout(row);
    // Takes up spare height at the bottom, so the form stays together at the top.
    column->addStretch(1);
}

// Keeps order and duplicates and drops blank pieces: "qt, , c++ ,qt" gives "qt", "c++", "qt".
// Empty text gives an empty list.
QStringList ForumArticleEditorSheet::_parseTags(const QString &text) {
    QStringList tags;
    for (const QString &piece : text.split(QLatin1Char(','))) {
        const QString tag = TextRules::trim(piece);
        if (!tag.isEmpty()) tags << tag;
    }
    return tags;
}

// Returns the message to show, or nullopt when the title is acceptable. Blank is tested first so
// that an empty field asks for a title instead of calling it invalid.
std::optional<QString> ForumArticleEditorSheet::_titleProblem(const QString &text) {
    if (TextRules::isBlank(text)) return appText(MessageKeys::communityForumTitleRequired);
    if (!FormInputRules::isForumTitle(text)) return appText(MessageKeys::communityForumTitleInvalid);
    return std::nullopt;
}

std::optional<QString> ForumArticleEditorSheet::_contentProblem(const QString &text) {
    if (TextRules::isBlank(text)) return appText(MessageKeys::communityForumContentRequired);
    if (!FormInputRules::isForumContent(text)) return appText(MessageKeys::communityForumContentInvalid);
    return std::nullopt;
}

void ForumArticleEditorSheet::_handleSubmit() {
    // Both fields are checked before anything is shown, so one submit reports both problems.
    const std::optional<QString> titleProblem = _titleProblem(_title->text());
    const std::optional<QString> contentProblem = _contentProblem(_content->toPlainText());
    // Also clears: a field that has since been corrected gets an empty text and its label is
    // hidden again.
    const auto show = [](QLabel *label, const std::optional<QString> &problem) {
        label->setText(problem.value_or(QString()));
        label->setVisible(problem.has_value());
    };
    show(_titleError, titleProblem);
    show(_contentError, contentProblem);
    // Focus goes to the first field with a problem, the title winning when both fail. The cast
    // gives the two unrelated widget types a common pointer type for the conditional.
    if (titleProblem || contentProblem) {
        (titleProblem ? static_cast<QWidget *>(_title) : _content)->setFocus();
        return;
    }
    // Built afresh, so a field added to ForumArticleDraft must be copied here too or it comes back
    // with its default. The ids pass through unchanged.
    ForumArticleDraft result;
    result.articleId = _draft.articleId;
    result.forumId = _draft.forumId;
    result.communityId = _draft.communityId;
    // Trimming happens only now; the checks above saw the text as typed.
    result.title = TextRules::trim(_title->text());
    result.content = TextRules::trim(_content->toPlainText());
    result.tags = _parseTags(_tagsText);
    if (_frame) _frame->pop(QVariant::fromValue(result));
}

QCoro::Task<std::optional<ForumArticleDraft>> showForumArticleEditorSheet(QWidget *context, ForumArticleDraft draft,
                                                                            bool isEditing) {
    AppSheetConfig config;
    config.maxWidth = 640;
    config.showDragHandle = true;
    // The form draws its own heading, worded for creating or editing.
    config.showHeader = false;
    config.dismissible = true;
    config.dragEnabled = true;
    config.headerSpacing = 0;
    config.contentKey = QStringLiteral("forum-article-editor-sheet");
    // The builder is a local: a temporary with captures inside a co_await is not safe here.
    const AppSheet::Builder builder = [draft, isEditing](AppSheetFrame &frame) -> QWidget * {
        // The builder holds its own copy of the draft, so what is typed never alters the caller's.
        // The widget is made without a parent and handed over through the return value.
        return new ForumArticleEditorSheet(frame, draft, isEditing);
    };
    const std::optional<QVariant> result = co_await AppSheet::show(context, config, builder);
    // Covers both a sheet that ended with no result and one that returned something other than a
    // draft, such as Cancel's empty value. Callers see nullopt for each and need not tell them
    // apart.
    if (!result || !result->canConvert<ForumArticleDraft>()) co_return std::nullopt;
    co_return result->value<ForumArticleDraft>();
}

} // namespace inkvale
