/*
 * Builds the read-only sheet for one world node and runs it as a coroutine. The constructor lays
 * out a header that stays in place and a scrolling body with chips and a text card, taking what it
 * needs from the node and path while it runs. showWorldReaderSheet finds the path in the outline,
 * hands it to the sheet with the node and turns closeRequested into a reject of the frame.
 */
#include "features/library/presentation/world_outline_reader_sheet.h"

#include "app/app_theme.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTextDocument>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

const AppColorScheme &readerColors() { return ThemeService::instance()->theme().scheme; }

// A QLabel left on its default format renders text that looks like rich text; PlainText shows a
// title's characters as typed. WindowText is the palette role a label draws its text with.
QLabel *plainLabel(const QString &text, QWidget *parent, const QColor &color) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

WorldOutlineReaderSheet::WorldOutlineReaderSheet(const WorldOutlineNode &node, const QList<WorldOutlineNode> &path,
                                                 QWidget *parent)
    : QWidget(parent), _close(new QToolButton(this)) {
    setObjectName(QStringLiteral("world-outline-reader-surface"));
    const AppColorScheme &colors = readerColors();
    const AppTheme &theme = ThemeService::instance()->theme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 12, 12, 16);
    column->setSpacing(8);

    auto *top = new QHBoxLayout;
    auto *heading = new QVBoxLayout;
    heading->setSpacing(4);
    // A path of one node is the world itself and an empty one means the node was not found;
    // neither gets a breadcrumb. Three nodes give three titles with two chevrons between them.
    if (path.size() >= 2) {
        auto *crumbs = new QWidget(this);
        crumbs->setObjectName(QStringLiteral("world-reader-breadcrumb"));
        auto *wrap = new SharedWrapLayout(4, 2, crumbs);
        for (qsizetype i = 0; i < path.size(); ++i) {
            const bool last = i == path.size() - 1;
            _breadcrumb.append(path[i].title);
            wrap->addWidget(plainLabel(path[i].title, crumbs, last ? colors.onSurfaceVariant : colors.primary));
            if (!last) {
                auto *chevron = new QLabel(crumbs);
                chevron->setPixmap(sharedLineIcon(QStringLiteral("chevronRight"), colors.onSurfaceVariant, 14).pixmap(14, 14));
                wrap->addWidget(chevron);
            }
        }
        heading->addWidget(crumbs);
    }
    auto *title = plainLabel(node.title, this, colors.onSurface);
    title->setObjectName(QStringLiteral("world-reader-title"));
    title->setWordWrap(true);
    title->setFont(theme.font(AppTextRole::titleLarge, font()));
    // Measured from the label's own font, so setFont has to come first. A line spacing of 28 caps
    // the title at 2 * 28 + 4 = 60 pixels.
    title->setMaximumHeight(QFontMetrics(title->font()).lineSpacing() * 2 + 4);
    heading->addWidget(title);
    top->addLayout(heading, 1);
    const QString closeText = worldWorkspaceText(QStringLiteral("worldWorkspaceReaderClose"));
    _close->setObjectName(QStringLiteral("world-reader-close"));
    _close->setIcon(sharedLineIcon(QStringLiteral("close"), colors.onSurfaceVariant, 20));
    _close->setAutoRaise(true);
    _close->setToolTip(sharedPlainToolTip(closeText));
    _close->setAccessibleName(closeText);
    connect(_close, &QToolButton::clicked, this, &WorldOutlineReaderSheet::closeRequested);
    top->addWidget(_close, 0, Qt::AlignTop);
    column->addLayout(top);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("world-reader-content"));
    // The body follows the viewport's width, so the card wraps its text anew when the sheet is
    // resized.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(12);
    auto *chipRow = new QWidget(body);
    chipRow->setObjectName(QStringLiteral("world-reader-chips"));
    auto *chipWrap = new SharedWrapLayout(6, 6, chipRow);
    // The world gets one chip, an entry two and a category three, the last with its count. The
    // unassigned group carries the region category for its place in the tree, but is no region, so
    // that chip is left out.
    _chips.append(worldLevelLabel(node.level));
    if (node.category && !node.isUnassignedGroup) _chips.append(worldCategoryLabel(*node.category));
    if (node.level == WorldNodeLevel::category) _chips.append(worldEntryBadgeLabel(node.entryCount()));
    for (const QString &chip : std::as_const(_chips)) {
        auto *label = plainLabel(chip, chipRow, colors.onSecondaryContainer);
        label->setObjectName(QStringLiteral("world-reader-chip"));
        label->setContentsMargins(10, 3, 10, 3);
        // Without this the label would not paint the Window colour set below.
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, colors.secondaryContainer);
        label->setPalette(palette);
        chipWrap->addWidget(label);
    }
    bodyColumn->addWidget(chipRow);

    QString text;
    // An entry shows its own text, even a region that has organizations below it. An entry without
    // text gets a placeholder and still counts as highlighted; nodes without an entry get a
    // summary of their children.
    if (node.node) {
        text = node.content;
        if (text.isEmpty()) text = worldWorkspaceText(QStringLiteral("worldWorkspaceEmptyEntry"));
        _highlighted = true;
    } else {
        text = WorldSettingsOutline::_collectionSummary(node);
    }
    // A read-only text view: the text can be selected and copied, and is never read as markup.
    _card = new QTextBrowser(body);
    _card->setObjectName(_highlighted ? QStringLiteral("world-reader-card-highlighted") : QStringLiteral("world-reader-card"));
    _card->setPlainText(text);
    _card->setOpenLinks(false);
    _card->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    _card->setAccessibleName(node.title);
    _card->setFrameShape(QFrame::NoFrame);
    _card->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette cardPalette = _card->palette();
    cardPalette.setColor(QPalette::Base, _highlighted ? colors.primaryContainer
                                                      : (colors.surfaceContainer.isValid() ? colors.surfaceContainer : colors.surface));
    cardPalette.setColor(QPalette::Text, _highlighted ? colors.onPrimaryContainer : colors.onSurface);
    _card->setPalette(cardPalette);
    _card->document()->setDocumentMargin(14);
    // The card grows to its whole text and leaves scrolling to the outer area, which is why its
    // own scroll bar is off. The document's size includes the margin of 14 on both sides: a text
    // 20 high gives 20 + 28 + 4 = 52. The signal covers later wrapping, the direct call below the
    // first height.
    const auto fitHeight = [card = _card] {
        card->setFixedHeight(int(card->document()->size().height()) + 4);
    };
    connect(_card->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, _card, fitHeight);
    fitHeight();
    bodyColumn->addWidget(_card);
    bodyColumn->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
}

QString WorldOutlineReaderSheet::cardText() const { return _card ? _card->toPlainText() : QString(); }

// Node and root are taken by value because a coroutine can outlive the caller's arguments; the
// builder keeps copies as well. If root does not contain the node's id, the path is empty and the
// sheet opens without a breadcrumb.
QCoro::Task<> showWorldReaderSheet(QWidget *context, WorldOutlineNode node, WorldOutlineNode root) {
    const QList<WorldOutlineNode> path = WorldSettingsOutline::_pathWithin(root, node.id);
    AppSheet::Builder builder = [node, path](AppSheetFrame &frame) -> QWidget * {
        auto *sheet = new WorldOutlineReaderSheet(node, path);
        QObject::connect(sheet, &WorldOutlineReaderSheet::closeRequested, &frame, [frame = &frame] { frame->reject(); });
        return sheet;
    };
    const QString key = QStringLiteral("world-outline-reader-sheet");
    QCoro::Task<std::optional<QVariant>> shown = AppSheet::showContent(context, std::move(builder), key, 0.7);
    co_await std::move(shown);
}

} // namespace inkvale
