/*
 * Builds a read-only preview of the context that goes into an AI prompt, as one row per source
 * with a marker for included or left out. The constructor builds the body once, from the manifest
 * when there is one and from the blocks otherwise. Embedded, that body is laid out bare; otherwise
 * it sits in a card whose checkable header shows and hides it. Row texts are assembled from
 * escaped spans, while headings, markers and header labels are plain text. Colours and translated
 * texts are read during construction, and nothing here refreshes them later.
 */
#include "features/ai/presentation/ai_context_preview.h"

#include "app/app_theme.h"
#include "app/app_theme_tokens.h"
#include "app/theme_service.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_rounded_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

const AppColorScheme &previewScheme() { return ThemeService::instance()->theme().scheme; }

// Every piece of story or AI text goes through here before it enters the row's markup.
QString previewSpan(const QString &text, const QColor &color, int pointSize = 0, bool bold = false) {
    // Size and weight are optional: with a pointSize of 0 and bold off the span sets only the
    // colour, and the rest comes from the label's own font.
    QString style = QStringLiteral("color:%1;").arg(AppColors::css(color));
    if (pointSize > 0) style += QStringLiteral("font-size:%1pt;").arg(pointSize);
    if (bold) style += QStringLiteral("font-weight:600;");
    // Escaping has to come before the line breaks are put in, or the break tags would be escaped
    // too and show as text. "a<b", a newline and "c" become "a&lt;b<br/>c".
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    // The two-argument arg() fills both places in one pass, so a "%1" inside story text stays as
    // it is. Chained arg() calls could put a value into it.
    return QStringLiteral("<span style=\"%1\">%2</span>").arg(style, escaped);
}

// Takes the markup as given and renders it as rich text, so callers must build it from previewSpan
// and never pass raw story or AI text.
QLabel *previewRowLabel(const QString &markup, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("aiContextRowText"));
    label->setTextFormat(Qt::RichText);
    label->setText(markup);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

QWidget *previewRow(const QString &marker, const QColor &markerColor, const QString &markup, QWidget *parent) {
    auto *line = new QWidget(parent);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    auto *mark = new QLabel(marker, line);
    mark->setObjectName(QStringLiteral("aiContextMarker"));
    mark->setTextFormat(Qt::PlainText);
    QFont font = mark->font();
    font.setPointSize(12);
    mark->setFont(font);
    mark->setStyleSheet(QStringLiteral("color:%1;").arg(AppColors::css(markerColor)));
    layout->addWidget(mark, 0, Qt::AlignTop);
    // The text takes all the spare width and wraps within it, while the marker stays at the top
    // beside the first line of a tall row.
    layout->addWidget(previewRowLabel(markup, line), 1);
    return line;
}

QLabel *previewHeading(const QString &text, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("aiContextHeading"));
    // Plain text is set explicitly because a QLabel otherwise guesses the format from its content.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color:%1;").arg(AppColors::css(color)));
    return label;
}

// Gives bare digits without grouping, so 12000 reads "12000" in any language.
QString previewNumber(qint64 value) { return QString::number(value); }

} // namespace

QString AiContextPreview::markerFor(bool included) { return included ? QStringLiteral("✓") : QStringLiteral("○"); }

QString AiContextPreview::cutContent(const QString &content) {
    // Exactly 50 units pass unchanged; 51 units give 50 plus the three dots, 53 in all.
    if (content.size() <= 50) return content;
    return content.left(50) + QStringLiteral("...");
}

QString AiContextPreview::sourceName(const QString &key, const QString &label) {
    if (!key.isEmpty()) {
        // The message key is the prefix plus the source key with its first letter raised:
        // "workInfo" gives "aiPromptSourceWorkInfo".
        const QString messageKey = QStringLiteral("aiPromptSource") + key.left(1).toUpper() + key.mid(1);
        const QString name = appText(messageKey);
        // Getting the message key itself back counts as having no name, and the label is tried
        // next.
        if (name != messageKey) return name;
    }
    // An empty label, or one that only repeats the key, gives the general name for other sources,
    // so that a raw key is not shown to the reader.
    if (label.isEmpty() || label == key) return appText(MessageKeys::aiPromptSourceOther);
    return label;
}

QString AiContextPreview::summaryFor(const QList<ContextBlock> &blocks,
                                     const std::optional<AiContextManifest> &manifest) {
    // A manifest wins outright: the blocks are then not counted at all, even when both are given.
    if (manifest) {
        return appText(MessageKeys::aiContextManifestSummary,
                       {{QStringLiteral("included"), previewNumber(manifest->includedEntries().size())},
                        {QStringLiteral("excluded"), previewNumber(manifest->excludedEntries().size())},
                        {QStringLiteral("tokens"), previewNumber(manifest->includedTokenEstimate())}});
    }
    qint64 count = 0;
    qint64 tokens = 0;
    for (const ContextBlock &block : blocks) {
        // Disabled blocks add neither to the count nor to the tokens. Enabled blocks of 120 and 30
        // tokens with a disabled one of 80 give a count of 2 and 150 tokens.
        if (!block.enabled) continue;
        ++count;
        tokens += block.tokens;
    }
    return appText(MessageKeys::aiContextPreviewSummary,
                   {{QStringLiteral("count"), previewNumber(count)}, {QStringLiteral("tokens"), previewNumber(tokens)}});
}

AiContextPreview::AiContextPreview(QList<ContextBlock> blocks, std::optional<AiContextManifest> manifest,
                                   bool embedded, QWidget *parent)
    : QWidget(parent), _blocks(std::move(blocks)), _manifest(std::move(manifest)) {
    setObjectName(QStringLiteral("aiContextPreview"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Both builders read the members, so the blocks and the manifest must already be in place, as
    // the initializer list ensures.
    _body = _manifest ? _manifestBody() : _blockBody();
    if (embedded) {
        outer->addWidget(_body);
        // Embedded, the header, title and summary pointers stay null. The accessors for their
        // texts check for this, and headerButton() returns null.
        return;
    }
    auto *card = new SharedRoundedBox(this);
    card->setLook(previewScheme().surfaceContainerLow, previewScheme().outlineVariant, 14);
    outer->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);
    _header = new QToolButton(card);
    _header->setObjectName(QStringLiteral("aiContextPreviewHeader"));
    _header->setCheckable(true);
    _header->setAutoRaise(true);
    _header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *line = new QHBoxLayout(_header);
    line->setContentsMargins(4, 4, 4, 4);
    line->setSpacing(8);
    auto *icon = new QLabel(_header);
    icon->setPixmap(sharedLineIcon(QStringLiteral("document"), previewScheme().primary, 18).pixmap(18, 18));
    line->addWidget(icon);
    _title = new QLabel(_header);
    _title->setTextFormat(Qt::PlainText);
    _title->setText(_manifest ? appText(MessageKeys::aiContextManifestTitle) : appText(MessageKeys::aiContextPreviewTitle));
    line->addWidget(_title);
    line->addStretch(1);
    _summary = new QLabel(_header);
    _summary->setTextFormat(Qt::PlainText);
    _summary->setText(summaryFor(_blocks, _manifest));
    _summary->setProperty("appText", QStringLiteral("bodySmall"));
    line->addWidget(_summary);
    // A QToolButton takes its size hint from its own text and icon, not from a layout placed
    // inside it. Both are empty here, so the minimum height keeps room for the labels.
    _header->setMinimumHeight(36);
    // The button has no text of its own, so its accessible name is joined from the two labels,
    // which must have their texts by now.
    _header->setAccessibleName(_title->text() + QStringLiteral(" · ") + _summary->text());
    column->addWidget(_header);
    _body->setParent(card);
    // The explicit hide keeps the body closed when the card is shown, and matches the header,
    // which starts unchecked.
    _body->setVisible(false);
    column->addWidget(_body);
    // The signal carries the new checked state straight into setVisible, so checked means open and
    // no separate flag is needed.
    connect(_header, &QToolButton::toggled, _body, &QWidget::setVisible);
}

QString AiContextPreview::titleText() const { return _title ? _title->text() : QString(); }

QString AiContextPreview::summaryText() const { return _summary ? _summary->text() : QString(); }

// Searches the whole body at any depth. A row's marker comes before its text because previewRow
// creates them in that order, so keep that order when changing rows.
QList<QLabel *> AiContextPreview::rowTexts() const { return _body->findChildren<QLabel *>(); }

QWidget *AiContextPreview::_blockBody() {
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("aiContextPreviewBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const AppColorScheme &colors = previewScheme();
    for (const ContextBlock &block : _blocks) {
        QString markup = previewSpan(sourceName(block.key, block.label), colors.onSurface, 0, true);
        if (block.smartFiltered) markup += previewSpan(appText(MessageKeys::aiContextSmartFilterLabel), colors.primary);
        // The count shows only above zero, and exactly one loaded item has its own message for the
        // singular.
        if (block.loaded > 0) {
            markup += previewSpan(
                appText(block.loaded == 1 ? MessageKeys::aiContextLoadedCountOne : MessageKeys::aiContextLoadedCount,
                        {{QStringLiteral("count"), previewNumber(block.loaded)}}),
                colors.onSurfaceVariant, 10);
        }
        // The content is cut before previewSpan escapes it, so the cut cannot land inside an
        // entity such as "&lt;".
        if (!block.content.isEmpty()) markup += QStringLiteral("<br/>") + previewSpan(cutContent(block.content), colors.onSurfaceVariant, 10);
        // Disabled blocks keep their row with the open marker; only the header summary leaves them
        // out.
        column->addWidget(previewRow(markerFor(block.enabled), colors.onSurface, markup, body));
    }
    return body;
}

QWidget *AiContextPreview::_manifestBody() {
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("aiContextPreviewBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const AppColorScheme &colors = previewScheme();
    // Builds the row for both groups; entries left out get the muted colour for text and marker.
    // It captures locals by reference, so it must not outlive this method.
    const auto entryRow = [&](const AiContextManifestEntry &entry) {
        const QColor text = entry.included ? colors.onSurface : colors.onSurfaceVariant;
        QString first = sourceName(entry.key, entry.label);
        if (entry.loaded >= 1) {
            // Count and token estimate are joined to the name before the span is made, so all
            // three share its bold style and are escaped together.
            first +=
                appText(entry.loaded == 1 ? MessageKeys::aiContextLoadedCountOne : MessageKeys::aiContextLoadedCount,
                        {{QStringLiteral("count"), previewNumber(entry.loaded)}});
        }
        if (entry.tokens >= 1) {
            first += appText(MessageKeys::aiContextTokenEstimate, {{QStringLiteral("tokens"), previewNumber(entry.tokens)}});
        }
        QString markup = previewSpan(first, text, 0, true);
        if (entry.smartFiltered) markup += previewSpan(appText(MessageKeys::aiContextSmartFilterSuffix), colors.primary);
        markup += QStringLiteral("<br/>") + previewSpan(entry.reason, colors.onSurfaceVariant, 10);
        // The preview is trimmed first, so one of only white space adds no empty line. Unlike
        // block content it is not cut to 50 units here.
        const QString preview = TextRules::trim(entry.preview);
        if (!preview.isEmpty()) markup += QStringLiteral("<br/>") + previewSpan(preview, colors.onSurfaceVariant, 10);
        return previewRow(markerFor(entry.included), entry.included ? colors.primary : colors.onSurfaceVariant, markup, body);
    };
    // Reads the manifest without a check, so this method may be called only when one is set.
    const QList<AiContextManifestEntry> included = _manifest->includedEntries();
    const QList<AiContextManifestEntry> excluded = _manifest->excludedEntries();
    if (!included.isEmpty()) {
        column->addWidget(previewHeading(appText(MessageKeys::aiContextIncludedTitle), colors.onSurface, body));
        for (const AiContextManifestEntry &entry : included) column->addWidget(entryRow(entry));
    }
    if (!excluded.isEmpty()) {
        // The gap only separates the two groups; with no included entries the second heading
        // starts at the top. A manifest without entries gives an empty body.
        if (!included.isEmpty()) column->addSpacing(8);
        column->addWidget(previewHeading(appText(MessageKeys::aiContextExcludedTitle), colors.onSurfaceVariant, body));
        for (const AiContextManifestEntry &entry : excluded) column->addWidget(entryRow(entry));
    }
    return body;
}

} // namespace inkvale
