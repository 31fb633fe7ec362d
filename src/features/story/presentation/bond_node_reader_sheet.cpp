/*
 * Builds the scrolling reader for one node of the relationship map. showBondNodeReaderSheet moves
 * its data into a builder, the builder creates the sheet, and the sheet's constructor fills itself
 * through buildBondNodeReaderBody. The body chooses its header by whether a character profile was
 * given, then adds the chips and the cards for the texts that _sections returns. The character
 * card and _sections both test the profile's summary, and the two tests have to agree so that a
 * summary is shown once.
 */
#include "features/story/presentation/bond_node_reader_sheet.h"

#include "app/app_theme.h"
#include "app/app_theme_tokens.h"
#include "app/shell/app_sheet.h"
#include "features/story/presentation/bond_workspace_texts.h"
#include "features/story/presentation/character_list_items.h"
#include "features/story/presentation/node_reader_parts.h"
#include "features/story/presentation/story_character_avatar.h"
#include "features/story/presentation/story_character_strings.h"
#include "features/story/presentation/story_character_visuals.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

// Selectable body text with the copy menu, at a line height of 1.7, as tall as its text.
class BondReaderText : public QTextEdit {
public:
    // The text is fixed at construction. Its height depends on its width, so the size policy,
    // heightForWidth and both size hints work together to make the layout reserve room for every
    // line.
    BondReaderText(const QString &title, const QString &text, QWidget *parent) : QTextEdit(parent) {
        setObjectName(QStringLiteral("bond-reader-section-body"));
        // The keyboard can land in it to select: a screen reader names it after its section.
        setAccessibleName(title);
        setReadOnly(true);
        setFrameShape(QFrame::NoFrame);
        // The outer reader does the scrolling. With no bars here, any height short of the full
        // text would hide lines.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFont(nodeReaderFont(AppTextRole::bodyMedium, this));
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
        // The default document margin would indent the text against the section title above it and
        // add to the measured height.
        document()->setDocumentMargin(0);
        setPlainText(text);
        // Line height belongs to the text blocks, so it is merged over the whole document after
        // setPlainText has created them. Set earlier, it would be lost when the text is replaced.
        QTextCursor cursor(document());
        cursor.select(QTextCursor::Document);
        QTextBlockFormat format;
        // Proportional heights are percentages, so 170 stands for a factor of 1.7.
        format.setLineHeight(170, QTextBlockFormat::ProportionalHeight);
        cursor.mergeBlockFormat(format);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Layouts ask for heightForWidth only when the size policy carries this flag.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        QTextDocument *doc = document();
        // Measuring wraps the widget's own document at the asked width, although the method is
        // const. The lower bound of 1 matters because a negative text width would switch wrapping
        // off and give the height of unwrapped lines.
        doc->setTextWidth(std::max(1, width));
        // The height is rounded up and given two spare pixels, so a document 50.3 high asks for 53
        // and its last line isn't clipped.
        return int(std::ceil(doc->size().height())) + 2;
    }
    // A width of 0 gives nothing to wrap at, so the height is then worked out for 200 pixels.
    QSize sizeHint() const override { return QSize(200, heightForWidth(width() > 0 ? width() : 200)); }
    // The minimum height equals the preferred one. A smaller minimum would let a crowded column
    // squeeze the text and cut it off, while the narrow minimum width still lets the card shrink
    // sideways.
    QSize minimumSizeHint() const override { return QSize(80, heightForWidth(width() > 0 ? width() : 200)); }
};

// A full-width outlined card holding one section; emphasized ones sit on the container colour.
class BondSectionCard : public QFrame {
public:
    // The labels copy what they need from the section here, and only the emphasis is kept, because
    // painting needs it later.
    BondSectionCard(const BondReaderSection &section, QWidget *parent) : QFrame(parent), _emphasize(section.emphasize) {
        setObjectName(QStringLiteral("bond-reader-section"));
        setAccessibleName(section.title);
        const AppColorScheme &colors = nodeReaderScheme();
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(14, 12, 14, 12);
        column->setSpacing(6);
        QLabel *title = nodeReaderLabel(section.title, this, nodeReaderFont(AppTextRole::bodySmall, this, 600), colors.onSurfaceVariant);
        title->setObjectName(QStringLiteral("bond-reader-section-title"));
        column->addWidget(title);
        column->addWidget(new BondReaderText(section.title, section.body, this));
    }
    bool emphasized() const { return _emphasize; }

protected:
    void paintEvent(QPaintEvent *) override {
        // The colours are fetched at each paint and not stored, so the fill follows whatever
        // scheme is current when the card is redrawn.
        const AppColorScheme &colors = nodeReaderScheme();
        QColor fill = colors.surface;
        if (_emphasize) {
            // A scheme without a container colour falls back to its primary colour. At 28 percent
            // either one stays a light tint behind the text.
            fill = AppColors::atAlpha(colors.primaryContainer.isValid() ? colors.primaryContainer : colors.primary, 0.28);
        }
        paintNodeReaderCard(this, fill);
    }

private:
    bool _emphasize;
};

// The character from the library: avatar, name, tier, stage and gender chips, summary,
// backstory and tags.
class BondCharacterSummaryCard : public QFrame {
public:
    // Lays out avatar and name side by side, then the texts below them. Stage, gender, summary,
    // backstory and tags each appear only if the profile has them, while the name and the tier
    // chip are there for every character.
    BondCharacterSummaryCard(const StoryCharacterProfile &profile, QWidget *parent) : QFrame(parent) {
        setObjectName(QStringLiteral("bond-reader-character"));
        setAccessibleName(profile.characterName);
        const AppColorScheme &colors = nodeReaderScheme();
        const StoryCharacterStrings strings = StoryCharacterStrings::of(parent);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(14, 14, 14, 14);
        column->setSpacing(10);
        auto *head = new QHBoxLayout;
        head->setSpacing(12);
        // Top alignment keeps the avatar level with the name when the chips wrap onto more rows.
        head->addWidget(new StoryCharacterAvatar(profile, 48, {}, 24, this), 0, Qt::AlignTop);
        auto *nameColumn = new QVBoxLayout;
        nameColumn->setSpacing(6);
        QLabel *name = nodeReaderLabel(profile.characterName, this, nodeReaderFont(AppTextRole::titleMedium, this, 700), colors.onSurface);
        name->setObjectName(QStringLiteral("bond-reader-character-name"));
        nameColumn->addWidget(name);
        auto *chips = new QWidget(this);
        chips->setObjectName(QStringLiteral("bond-reader-character-chips"));
        auto *wrap = new SharedWrapLayout(6, 6, chips);
        wrap->setContentsMargins(0, 0, 0, 0);
        const QColor tier = StoryCharacterVisuals::tierColor(colors, profile.roleTier);
        // One tier colour serves twice, at full strength and at 12 percent as the softer companion
        // shade.
        wrap->addWidget(new CharacterMetaChip(strings.tierLabel(profile.roleTier), tier, AppColors::atAlpha(tier, 0.12), chips));
        if (const std::optional<QString> stage = StoryCharacterVisuals::powerStageName(profile)) {
            wrap->addWidget(new CharacterMetaChip(strings.powerStageLabel(*stage), colors.primary,
                                                  AppColors::atAlpha(colors.primary, 0.10), chips));
        }
        if (const std::optional<StoryCharacterGender> gender = profile.genderValue()) {
            wrap->addWidget(new CharacterMetaChip(strings.genderFieldLabel() + QLatin1Char(' ') + strings.genderLabel(*gender),
                                                  colors.onSurfaceVariant, colors.surfaceContainerHighest, chips));
        }
        nameColumn->addWidget(chips);
        // The stretch gives the name column all the width the avatar leaves, which the wrapping
        // chips need to fill a row before starting the next.
        head->addLayout(nameColumn, 1);
        column->addLayout(head);
        // This test is the counterpart of the one in BondNodeReaderSheet::_sections, which adds
        // the node's own summary for a protagonist whose profile summary trims to nothing. If one
        // changes alone, the protagonist could show two summaries or none.
        const QString summary = TextRules::trim(profile.summary);
        if (!summary.isEmpty()) {
            QLabel *text = nodeReaderLabel(summary, this, nodeReaderFont(AppTextRole::bodyMedium, this), colors.onSurface);
            text->setObjectName(QStringLiteral("bond-reader-character-summary"));
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            column->addWidget(text);
        }
        // A missing story and one of spaces alone are treated alike, and neither leaves a heading
        // without text.
        const QString story = TextRules::trim(profile.story.value_or(QString()));
        if (!story.isEmpty()) {
            column->addWidget(nodeReaderLabel(strings.backstorySection(), this, nodeReaderFont(AppTextRole::bodySmall, this, 600),
                                          colors.onSurfaceVariant));
            QLabel *text = nodeReaderLabel(story, this, nodeReaderFont(AppTextRole::bodyMedium, this), colors.onSurface);
            text->setObjectName(QStringLiteral("bond-reader-character-story"));
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            column->addWidget(text);
        }
        if (!profile.tags.isEmpty()) column->addWidget(new CharacterTagChips(profile.tags, 12, this));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        paintNodeReaderCard(this, nodeReaderScheme().surface);
    }
};

// The event key is returned after the switch, so a value outside the enumeration still yields a
// usable key.
QString levelKey(BondOutlineLevel level) {
    switch (level) {
    case BondOutlineLevel::protagonist: return QStringLiteral("bondWorkspace.reader.levelProtagonist");
    case BondOutlineLevel::relationship: return QStringLiteral("bondWorkspace.reader.levelRelationship");
    case BondOutlineLevel::event: break;
    }
    return QStringLiteral("bondWorkspace.reader.levelEvent");
}

// The level comes first and is added for every node, so the chip row is never empty. A
// relationship shows its event count even at 0, and an event shows its chapter only when it has a
// label.
QStringList chipTexts(const QWidget *context, const BondOutlineNode &node) {
    QStringList chips{bondWorkspaceText(context, levelKey(node.level))};
    if (node.level == BondOutlineLevel::relationship) {
        chips << bondWorkspaceText(context, QStringLiteral("bondMvp.eventCount"),
                                   {{QStringLiteral("count"), QString::number(node.eventCount)}});
    }
    if (node.level == BondOutlineLevel::event && !node.chapterLabel.isEmpty()) {
        chips << bondEventChapterText(context, node.chapterLabel);
    }
    if (node.isAiGenerated) chips << bondWorkspaceText(context, QStringLiteral("bondMvp.originAi"));
    return chips;
}

// Takes the titles in the order of the path, and leaves that order as it is.
QWidget *breadcrumb(const QList<BondOutlineNode> &path, QWidget *parent) {
    QStringList titles;
    for (const BondOutlineNode &step : path) titles << step.title;
    return nodeReaderBreadcrumb(titles, QStringLiteral("bond-reader"), nodeReaderFont(AppTextRole::bodySmall, parent, 600), 14,
                                parent);
}

} // namespace

// Collects texts by the node's level, so fields that belong to another level are ignored even when
// they are filled. The order of the add calls is the reading order, and each level emphasizes one
// text at most.
QList<BondReaderSection> BondNodeReaderSheet::_sections(const QWidget *context, const BondOutlineNode &node,
                                                        const std::optional<StoryCharacterProfile> &profile,
                                                        const BondRelationshipOutline &outline) {
    QList<BondReaderSection> sections;
    const auto add = [&](const char *key, const QString &text, bool emphasize) {
        const QString body = TextRules::trim(text);
        // Dropping blank texts here is what lets the caller take an empty list as nothing to read.
        // A description of three spaces, for example, gives no card.
        if (!body.isEmpty()) sections.append({bondWorkspaceText(context, QString::fromLatin1(key)), body, emphasize});
    };
    switch (node.level) {
    case BondOutlineLevel::event:
        add("bondInspectorLabelDescription", node.description, true);
        add("bondInspectorLabelLocation", node.location, false);
        add("bondMvp.relationshipChange", node.relationshipChange, false);
        add("bondInspectorLabelRhythmPoint", node.rhythmPoint, false);
        break;
    case BondOutlineLevel::relationship:
        add("bondMvp.relationshipType", node.relationshipType, false);
        add("bondMvp.currentState", node.currentState, false);
        add("bondMvp.relationshipSummary", node.summary, true);
        break;
    case BondOutlineLevel::protagonist:
        // The character card already shows a summary the character has.
        if (!profile || TextRules::trim(profile->summary).isEmpty()) {
            add("bondWorkspace.reader.protagonistSummary", node.summary, true);
        }
        // This text comes from the outline and not from the node, and it is added whether or not
        // there is a profile.
        add("bondWorkspace.reader.overview", outline.workSummary, false);
        break;
    }
    return sections;
}

// The context serves the text lookups and the reader column, while the widgets made here are
// parented to the column's body. What is returned is the scroll area around that body, so the
// caller adds the result to its own layout.
QWidget *buildBondNodeReaderBody(QWidget *context, const std::optional<StoryCharacterProfile> &profile,
                                 const BondOutlineNode &node, const BondRelationshipOutline &outline) {
    const AppColorScheme &colors = nodeReaderScheme();
    const NodeReaderColumn reader = nodeReaderColumn(context, QStringLiteral("bond-reader-content"), 20, 14);
    QWidget *body = reader.body;
    body->setObjectName(QStringLiteral("bond-reader-column"));
    QVBoxLayout *column = reader.column;

    const QList<BondOutlineNode> path = outline.pathTo(node.id);
    // A path of one step has no parent to show and would only repeat the title.
    if (path.size() >= 2) column->addWidget(breadcrumb(path, body));

    // Without a profile the node's title is the header. With one, the character card already
    // carries a name, so a separate title is added only for a relationship, whose title can differ
    // from the character's name.
    if (!profile) {
        QLabel *title = nodeReaderLabel(node.title, body, nodeReaderFont(AppTextRole::headlineMedium, body, 700), colors.onSurface);
        title->setObjectName(QStringLiteral("bond-reader-title"));
        column->addWidget(title);
    } else {
        if (node.level == BondOutlineLevel::relationship) {
            QLabel *title = nodeReaderLabel(node.title, body, nodeReaderFont(AppTextRole::titleMedium, body, 700), colors.onSurface);
            title->setObjectName(QStringLiteral("bond-reader-title"));
            column->addWidget(title);
        }
        column->addWidget(new BondCharacterSummaryCard(*profile, body));
    }

    auto *chips = new QWidget(body);
    chips->setObjectName(QStringLiteral("bond-reader-chips"));
    auto *wrap = new SharedWrapLayout(6, 6, chips);
    wrap->setContentsMargins(0, 0, 0, 0);
    for (const QString &text : chipTexts(context, node)) {
        auto *chip = new CharacterMetaChip(text, colors.onSurfaceVariant, colors.surfaceContainerHighest, chips);
        chip->setObjectName(QStringLiteral("bond-reader-chip"));
        chip->setAccessibleName(text);
        wrap->addWidget(chip);
    }
    column->addWidget(chips);

    // The list is worked out once, and both the cards and the empty text depend on it, so the two
    // can't appear together.
    const QList<BondReaderSection> sections = BondNodeReaderSheet::_sections(context, node, profile, outline);
    for (const BondReaderSection &section : sections) column->addWidget(new BondSectionCard(section, body));
    if (sections.isEmpty()) {
        QLabel *empty = nodeReaderLabel(bondWorkspaceText(context, QStringLiteral("bondWorkspace.reader.empty")), body,
                                    nodeReaderFont(AppTextRole::bodyMedium, body), colors.onSurfaceVariant);
        empty->setObjectName(QStringLiteral("bond-reader-empty"));
        column->addWidget(empty);
    }
    // The stretch takes up spare height, which keeps a short reader at the top and its cards from
    // being pulled apart.
    column->addStretch(1);
    return reader.scroll;
}

// Outline, node and profile are read during construction and not stored. A later change to the map
// doesn't reach an open reader, which has to be built again to show it.
BondNodeReaderSheet::BondNodeReaderSheet(BondRelationshipOutline outline, BondOutlineNode node,
                                         std::optional<StoryCharacterProfile> profile, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("bond-node-reader-sheet"));
    setAccessibleName(node.title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(buildBondNodeReaderBody(this, profile, node, outline));
}

QCoro::Task<> showBondNodeReaderSheet(QWidget *context, std::optional<StoryCharacterProfile> profile,
                                      BondOutlineNode node, BondRelationshipOutline outline) {
    // The builder owns its data by moving it in, so it doesn't depend on the parameters of this
    // coroutine once it has been handed on.
    AppSheet::Builder builder = [profile = std::move(profile), node = std::move(node),
                                 outline = std::move(outline)](AppSheetFrame &) -> QWidget * {
        // The captures are const inside the lambda, so the sheet receives copies and the builder
        // still holds its data after a call.
        return new BondNodeReaderSheet(outline, node, profile);
    };
    QCoro::Task<std::optional<QVariant>> shown = AppSheet::showContent(context, std::move(builder), QString(), 0.7);
    // The reader has no outcome to report, so the value it closes with is dropped and only the
    // closing is awaited.
    co_await std::move(shown);
}

} // namespace inkvale
