/*
 * Builds the card for one work entirely in its constructor: a top row of cover, texts and an
 * optional chevron, then the summary and the footer at full width. An absent author, tag list or
 * summary gets neither a widget nor its spacing. The cover builder is one value shared by all
 * tiles and is read only while a tile is being built, so it must be set before the first tile that
 * relies on it.
 */
#include "shared/presentation/shared_managed_work_tile.h"

#include "app/theme_service.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// A compact chip: the label in the small label style on an outlined rounded box.
class ManagedTileChip : public QWidget {
public:
    explicit ManagedTileChip(const QString &text, QWidget *parent = nullptr) : QWidget(parent), _text(text) {
        setObjectName(QStringLiteral("sharedManagedWorkChip"));
        // Presses go past the chip to the widgets beneath, so a chip does not swallow a tap meant
        // for the tile.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QString text() const { return _text; }
    // Eight pixels of padding on each side plus one spare: a label 40 wide asks for 57, and
    // painting then has 57 - 16 = 41 for the text, so it is not elided at its natural size. The
    // font must stay the one paintEvent uses.
    QSize sizeHint() const override {
        const QFontMetrics metrics(sharedTextFont(SharedTextRole::labelSmall));
        return {metrics.horizontalAdvance(_text) + 16 + 1, metrics.height() + 8};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colors.outlineVariant, 1));
        painter.setBrush(colors.surfaceContainerLow);
        // The half-pixel inset centres the one-pixel pen inside the widget, so the outline is not
        // cut off at the edges.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.setPen(colors.onSurface);
        const QFont font = sharedTextFont(SharedTextRole::labelSmall);
        painter.setFont(font);
        // Elides only when the layout gives the chip less width than its size hint.
        painter.drawText(QRectF(rect()).adjusted(8, 0, -8, 0), Qt::AlignCenter,
                         QFontMetrics(font).elidedText(_text, Qt::ElideRight, width() - 16));
    }

private:
    QString _text;
};

// The function-local static is created on first use, so no start-up order matters. It is returned
// by reference because the setter assigns through it, and it stays an empty function until then.
SharedManagedWorkCoverBuilder &managedTileCoverBuilder() {
    static SharedManagedWorkCoverBuilder builder;
    return builder;
}

} // namespace

void SharedManagedWorkTile::setCoverBuilder(SharedManagedWorkCoverBuilder builder) {
    managedTileCoverBuilder() = std::move(builder);
}

SharedManagedWorkTile::SharedManagedWorkTile(SharedManagedWorkTileConfig config, QWidget *parent) : SharedInkBox(parent) {
    setObjectName(config.key.isEmpty() ? QStringLiteral("sharedManagedWorkTile") : config.key);
    const auto restyle = [this] {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        setLook(colors.surface, colors.outlineVariant, 18);
    };
    restyle();
    // The same lambda sets the first look and every later one; passing this as the context ends
    // the connection with the tile.
    connect(ThemeService::instance(), &ThemeService::changed, this, restyle);
    setTappable(bool(config.onTap));
    if (config.onTap) connect(this, &SharedInkBox::tapped, this, config.onTap);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    _coverBox = new QWidget(this);
    _coverBox->setObjectName(QStringLiteral("sharedManagedWorkCoverBox"));
    // The fixed size holds even without a cover, so the texts start at the same place in every
    // tile.
    _coverBox->setFixedSize(78, 104);
    auto *coverLayout = new QVBoxLayout(_coverBox);
    coverLayout->setContentsMargins(0, 0, 0, 0);
    QWidget *cover = config.coverView;
    // A given cover view wins, and the builder is not called. The builder may return null, which
    // leaves the box empty.
    if (!cover && managedTileCoverBuilder()) cover = managedTileCoverBuilder()(config.genre, config.coverUrl);
    if (cover) coverLayout->addWidget(cover);
    row->addWidget(_coverBox, 0, Qt::AlignTop);
    row->addSpacing(12);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *title = new SharedText(config.title, sharedTextFont(SharedTextRole::titleMedium, 700), QColor(), 2, this);
    title->setObjectName(QStringLiteral("sharedManagedWorkTitle"));
    title->setColorSource([] { return SharedSchemeColors::current().onSurface; });
    texts->addWidget(title);
    const QString author = config.authorName.value_or(QString());
    // A missing author has become an empty string here, so it takes the same test as one made only
    // of spaces.
    if (!TextRules::isBlank(author)) {
        texts->addSpacing(6);
        auto *line = new QHBoxLayout;
        line->setSpacing(4);
        auto *icon = new QLabel(this);
        sharedBindLineIcon(icon, QStringLiteral("personOutline"), [] { return SharedSchemeColors::current().onSurfaceVariant; }, 14);
        icon->setFixedSize(14, 14);
        line->addWidget(icon);
        auto *name = new SharedText(author, sharedTextFont(SharedTextRole::bodySmall), QColor(), 1, this);
        name->setObjectName(QStringLiteral("sharedManagedWorkAuthor"));
        name->setColorSource([] { return SharedSchemeColors::current().onSurfaceVariant; });
        line->addWidget(name, 1);
        texts->addLayout(line);
    }
    if (!config.tags.isEmpty()) {
        texts->addSpacing(8);
        auto *chips = new QWidget(this);
        auto *wrap = new SharedWrapLayout(6, 5, chips);
        for (const QString &tag : config.tags) {
            auto *chip = new ManagedTileChip(tag, chips);
            wrap->addWidget(chip);
            // The chips belong to their container widget; this list only points at them for
            // chips().
            _chips.append(chip);
        }
        texts->addWidget(chips);
    }
    // Takes up the spare height when the texts are shorter than the cover, which keeps the title
    // at the top.
    texts->addStretch(1);
    row->addLayout(texts, 1);
    // The chevron appears under the same condition that makes the tile tappable, so the two must
    // change together.
    if (config.onTap) {
        auto *chevron = new QLabel(this);
        sharedBindLineIcon(chevron, QStringLiteral("chevronRight"), [] { return SharedSchemeColors::current().onSurfaceVariant; }, 20);
        chevron->setObjectName(QStringLiteral("sharedManagedWorkChevron"));
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(chevron, 0, Qt::AlignTop);
    }
    column->addLayout(row);
    const QString summary = config.summary.value_or(QString());
    if (!TextRules::isBlank(summary)) {
        column->addSpacing(8);
        auto *text = new SharedText(summary, sharedTextFont(SharedTextRole::bodySmall), QColor(), 2, this);
        text->setObjectName(QStringLiteral("sharedManagedWorkSummary"));
        text->setColorSource([] { return SharedSchemeColors::current().onSurfaceVariant; });
        column->addWidget(text);
    }
    column->addSpacing(10);
    // The layout gives the footer this tile as its parent, so the tile deletes it.
    if (config.footer) column->addWidget(config.footer);
}

} // namespace inkvale
