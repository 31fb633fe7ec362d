/*
 * Builds the pieces that surround a graph on its page: a placeholder card, a frame for the canvas,
 * an add/edit toolbar and a first-use guide card. A graph kind is resolved to a descriptor that
 * gives title, subtitle, icon and colour, and each helper has a fallback for when the descriptor
 * or the localizations are absent. Texts are read once during construction, while the toolbar
 * icons get a callback for their colour. The toolbar holds no body pointer; it asks its callback
 * for one at each click.
 */
#include "features/library/presentation/library_graph_page_chrome.h"

#include "app/platform/app_tasks.h"
#include "app/theme_service.h"
#include "features/library/presentation/library_graph_detail_body.h"
#include "features/library/presentation/library_labels.h"
#include "features/story/presentation/story_design_graph_catalogue.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/one_time_page_notice_card.h"
#include "shared/presentation/shared_line_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Without loaded localizations the title comes from the kind itself, so a title never depends on
// the localizations being ready.
QString descriptorTitle(const StoryDesignGraphDescriptor &descriptor) {
    const std::optional<AppLocalizations> l10n = AppLocalizations::of();
    return l10n ? descriptor.localizedTitle(*l10n) : storyDesignGraphKindText(descriptor.kind);
}

QString descriptorSubtitle(const StoryDesignGraphDescriptor &descriptor) {
    const std::optional<AppLocalizations> l10n = AppLocalizations::of();
    return l10n ? descriptor.localizedSubtitle(*l10n) : QString();
}

// Accepts null, unlike the two helpers above: a kind without a descriptor takes the primary colour
// of the theme in force at the time of the call.
QColor descriptorColor(const StoryDesignGraphDescriptor *descriptor) {
    return descriptor ? QColor::fromRgba(descriptor->accentColor) : ThemeService::instance()->theme().scheme.primary;
}

} // namespace

GraphDetailPlaceholder::GraphDetailPlaceholder(const StoryDesignGraphDescriptor *descriptor, const QString &kind,
                                               QWidget *parent)
    : QWidget(parent), _title(descriptor ? descriptorTitle(*descriptor) : kind) {
    // The title was settled in the initializer, so title() and the label below show the same text;
    // with a null descriptor that is the raw kind string.
    setObjectName(QStringLiteral("graph-body-placeholder"));
    auto *outer = new QVBoxLayout(this);
    // This stretch and the one added last share the spare height equally, which keeps the card
    // vertically centred.
    outer->addStretch(1);
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("graph-placeholder-card"));
    card->setFrameShape(QFrame::StyledPanel);
    card->setMaximumWidth(420);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    const QColor tint = descriptorColor(descriptor);
    auto *icon = new QLabel(card);
    icon->setFixedSize(56, 56);
    icon->setAlignment(Qt::AlignCenter);
    QColor wash = tint;
    wash.setAlphaF(0.14);
    // The ARGB form is needed here: the default colour name leaves out the alpha, and the wash
    // would turn into a solid block of the tint behind an icon of the same colour.
    icon->setStyleSheet(QStringLiteral("background:%1;border-radius:16px;").arg(wash.name(QColor::HexArgb)));
    icon->setPixmap(sharedLineIcon(descriptor ? descriptor->icon : QStringLiteral("hub"), tint, 28).pixmap(28, 28));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = new QLabel(_title, card);
    title->setObjectName(QStringLiteral("graph-placeholder-title"));
    // Plain text keeps a kind or a translation that contains markup characters from being
    // interpreted as rich text.
    title->setTextFormat(Qt::PlainText);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto *body = new QLabel(appText(QStringLiteral("designGraphPlaceholderBody")), card);
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignCenter);
    column->addWidget(body);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}

GraphCanvasShell::GraphCanvasShell(QWidget *child, QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("graph-canvas-shell"));
    setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(this);
    // The one pixel margin leaves the frame's own line visible; with zero the child would be laid
    // over it. Adding the child to the layout also makes this shell its parent.
    column->setContentsMargins(1, 1, 1, 1);
    column->addWidget(child);
}

GraphBottomToolbar::GraphBottomToolbar(std::function<LibraryGraphDetailBody *()> body, QWidget *parent)
    : QWidget(parent), _add(new QPushButton(appText(QStringLiteral("designGraphAddNode")), this)),
      _edit(new QPushButton(appText(QStringLiteral("designGraphActionEditNode")), this)) {
    setObjectName(QStringLiteral("graph-bottom-toolbar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    // Sets up one button and appends it to the row, so the call order is the visual order.
    // Capturing by reference is fine because the helper runs only inside this constructor; the
    // colour callback outlives it and therefore copies `primary`.
    const auto chip = [&](QPushButton *button, const char *key, const QString &icon, bool primary) {
        button->setObjectName(QString::fromLatin1(key));
        button->setAccessibleName(button->text());
        button->setCursor(Qt::PointingHandCursor);
        button->setProperty("appButton", primary ? QStringLiteral("filled") : QStringLiteral("outlined"));
        sharedBindLineIcon(button, icon, [primary] {
            const AppColorScheme scheme = ThemeService::instance()->theme().scheme;
            return primary ? scheme.onPrimary : scheme.onSurface;
        }, 18);
        row->addWidget(button);
    };
    chip(_add, "graph-toolbar-add", QStringLiteral("add"), true);
    chip(_edit, "graph-toolbar-edit", QStringLiteral("pencil"), false);
    row->addStretch(1);
    // The body is looked up at the click, so a body replaced since construction is still reached
    // and a null one makes the click do nothing. The same pointer is passed along as the owner of
    // the detached task.
    connect(_add, &QPushButton::clicked, this, [body] {
        if (LibraryGraphDetailBody *state = body()) detachTask(state, state->addNode(), QStringLiteral("graph-toolbar"));
    });
    connect(_edit, &QPushButton::clicked, this, [body] {
        if (LibraryGraphDetailBody *state = body()) detachTask(state, state->editSelectedNode(), QStringLiteral("graph-toolbar"));
    });
}

// Chooses the title and first line in a fixed order: "bond" has its own texts even if a descriptor
// exists, then the descriptor's, then the page title. An unknown kind with an empty page title
// shows the kind string as title and the hint alone as body.
GraphGuideTexts graphGuideTexts(const QString &guideKind, const QString &pageTitle) {
    const StoryDesignGraphDescriptor *descriptor = findStoryDesignGraphDescriptor(guideKind);
    const StoryDesignGraphGuideStrings strings;
    GraphGuideTexts texts;
    QString line;
    if (guideKind == QLatin1String("bond")) {
        texts.title = appText(QStringLiteral("designGraphGuideBondTitle"));
        line = appText(QStringLiteral("designGraphGuideBondLine"));
    } else if (descriptor) {
        texts.title = descriptorTitle(*descriptor);
        line = descriptorSubtitle(*descriptor);
    } else {
        texts.title = pageTitle.isEmpty() ? guideKind : pageTitle;
    }
    const QString hint = strings.hintForKind(guideKind);
    // The line break is added only when there is a first line, so a body made of the hint alone
    // does not begin with an empty row.
    texts.body = line.isEmpty() ? hint : line + QLatin1Char('\n') + hint;
    return texts;
}

// Looks the descriptor up a second time because graphGuideTexts returns only texts, while the icon
// and tint are needed here. A kind without a descriptor gets the "hub" icon in the primary colour,
// and `onDismiss` is moved into the card.
QWidget *buildGraphGuideCard(const QString &guideKind, const QString &pageTitle, std::function<void()> onDismiss,
                             QWidget *parent) {
    const StoryDesignGraphDescriptor *descriptor = findStoryDesignGraphDescriptor(guideKind);
    const GraphGuideTexts texts =
        graphGuideTexts(guideKind, pageTitle);
    const QColor tint = descriptorColor(descriptor);
    QColor wash = tint;
    wash.setAlphaF(0.10);
    auto *card = new OneTimePageNoticeCard(sharedLineIcon(descriptor ? descriptor->icon : QStringLiteral("hub"), tint),
                                           texts.title, texts.body, {}, std::move(onDismiss), wash, parent);
    card->setObjectName(QStringLiteral("graph-guide-card"));
    return card;
}

} // namespace inkvale
