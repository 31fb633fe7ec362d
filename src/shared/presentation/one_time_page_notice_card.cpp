/*
 * Lays out a notice as a row of icon, text column and close button over a tinted rounded
 * background that paintEvent draws. The colours are read once, while the card is built. Closing
 * only runs the caller's onClose; the card does not hide itself. Chips, when there are some, go
 * under the body in a flow that measures and positions them with the same routine, so the height
 * it reports matches what it later places.
 */
#include "shared/presentation/one_time_page_notice_card.h"

#include "app/app_theme_tokens.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {
// Chips wrap like words: a flow of pills 8 pixels apart both ways.
class OneTimeNoticeChipFlow : public QWidget {
public:
    OneTimeNoticeChipFlow(const QStringList &chips, const SharedSchemeColors &colors, QWidget *parent)
        : QWidget(parent) {
        for (const QString &text : chips) {
            auto *chip = new QLabel(text, this);
            chip->setTextFormat(Qt::PlainText);
            chip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 12px;"
                                               " padding: 6px 10px; }")
                                    .arg(AppColors::css(colors.surfaceContainerHighest),
                                         AppColors::css(colors.onSurfaceVariant)));
            _chips << chip;
        }
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    }
    // The layout asks this first and only then uses heightForWidth, which is how a narrower card
    // gets room for more rows of chips.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return _place(width, false); }
    // The hint assumes a nominal width of 200.
    QSize sizeHint() const override { return {200, heightForWidth(200)}; }

protected:
    void resizeEvent(QResizeEvent *) override { _place(width(), true); }

private:
    // Walks the chips from left to right and returns the total height; only with apply does it
    // move them. In a width of 200, chips 90, 80 and 60 wide and 26 high go to x = 0 and x = 98,
    // and the third, which would end at 246, wraps to y = 34, for a height of 60. No chips give 0.
    int _place(int width, bool apply) const {
        int x = 0;
        int y = 0;
        int line = 0;
        for (QLabel *chip : _chips) {
            const QSize hint = chip->sizeHint();
            // The test for x > 0 keeps a chip wider than the whole row at the start of its line.
            // Without it, such a chip in first place would wrap at once and leave an 8 pixel gap
            // above.
            if (x > 0 && x + hint.width() > width) {
                x = 0;
                y += line + 8;
                line = 0;
            }
            if (apply) chip->setGeometry(x, y, hint.width(), hint.height());
            x += hint.width() + 8;
            // The tallest chip sets the height of its row.
            line = std::max(line, hint.height());
        }
        return y + line;
    }
    QList<QLabel *> _chips;
};
} // namespace

OneTimePageNoticeCard::OneTimePageNoticeCard(QIcon icon, QString title, QString body, QStringList chips,
                                             std::function<void()> onClose, std::optional<QColor> background,
                                             QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("oneTimePageNoticeCard"));
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    // A background given by the caller is used as it is, with its own alpha; only the default is
    // thinned to 0.28.
    _background = background.value_or(AppColors::atAlpha(colors.primaryContainer, 0.28));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 10, 12);
    row->setSpacing(10);
    auto *iconLabel = new QLabel(this);
    iconLabel->setPixmap(icon.pixmap(24, 24));
    row->addWidget(iconLabel, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *titleLabel = new QLabel(title, this);
    // Plain text keeps characters such as "<" in the texts from being read as markup.
    titleLabel->setTextFormat(Qt::PlainText);
    QFont titleFont = titleLabel->font();
    titleFont.setWeight(QFont::Bold);
    titleLabel->setFont(titleFont);
    titleLabel->setWordWrap(true);
    column->addWidget(titleLabel);
    auto *bodyLabel = new QLabel(body, this);
    bodyLabel->setTextFormat(Qt::PlainText);
    bodyLabel->setWordWrap(true);
    QPalette palette = bodyLabel->palette();
    palette.setColor(QPalette::WindowText, colors.onSurfaceVariant);
    bodyLabel->setPalette(palette);
    column->addWidget(bodyLabel);
    // Without chips the extra spacing is left out too, so the card ends right below the body.
    if (!chips.isEmpty()) {
        column->addSpacing(6);
        column->addWidget(new OneTimeNoticeChipFlow(chips, colors, this));
    }
    // The column takes all the spare width, so the icon and the close button keep their own size
    // and the texts wrap between them.
    row->addLayout(column, 1);

    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("oneTimePageNoticeClose"));
    close->setAutoRaise(true);
    close->setIcon(sharedLineIcon(QStringLiteral("close"), colors.onSurfaceVariant, 18));
    close->setToolTip(appText(QStringLiteral("close")));
    // The button shows only an icon, so a screen reader needs the tooltip's text as its name.
    close->setAccessibleName(close->toolTip());
    // Calling an empty std::function throws, so without a callback the click is left unconnected.
    if (onClose) connect(close, &QToolButton::clicked, this, [onClose] { onClose(); });
    row->addWidget(close, 0, Qt::AlignTop);
}

void OneTimePageNoticeCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_background);
    painter.drawRoundedRect(rect(), 18, 18);
}

} // namespace inkvale
