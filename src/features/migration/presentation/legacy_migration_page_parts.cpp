#include "features/migration/presentation/legacy_migration_page_parts.h"

#include "app/app_theme_tokens.h"
#include "app/theme_service.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_feature_scaffold.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_panels.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QApplication>
#include <QCheckBox>
#include <QScrollArea>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

#include <algorithm>

namespace inkvale {

QString legacyMigrationWrappable(const QString &text) {
    // A break opportunity (U+200B) inside every long unbroken run, so an id or path of
    // thousands of characters wraps instead of widening the page.
    QString out;
    out.reserve(text.size() + text.size() / 24);
    int run = 0;
    for (const QChar c : text) {
        out.append(c);
        run = c.isSpace() ? 0 : run + 1;
        if (run >= 24 && !c.isHighSurrogate()) {
            out.append(QChar(0x200B));
            run = 0;
        }
    }
    return out;
}

QLabel *legacyMigrationLabel(const QString &text, const char *role, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(legacyMigrationWrappable(text));
    label->setAccessibleName(text);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setProperty("appText", QString::fromLatin1(role));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QPushButton *legacyMigrationButton(const QString &text, const QString &objectName, const char *style, const QString &icon,
                                   QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    const QString kind = QString::fromLatin1(style);
    button->setProperty("appButton", kind);
    if (!icon.isEmpty()) {
        const bool filled = kind == QLatin1String("filled");
        sharedBindLineIcon(button, icon, [button, filled] {
            const SharedSchemeColors colors = SharedSchemeColors::of(button);
            return filled ? colors.onPrimary : colors.primary;
        }, 18);
    }
    return button;
}

namespace {

// A tick whose label wraps: a phone's column (and the settings panel) is narrower than the
// acknowledgement sentences, and a plain check box would widen the whole page to fit one.
class LegacyMigrationWrappingCheckBox final : public QCheckBox {
public:
    LegacyMigrationWrappingCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QSize sizeHint() const override {
        return {_textLeft() + fontMetrics().boundingRect(text()).width() + 4, heightForWidth(QWIDGETSIZE_MAX)};
    }
    QSize minimumSizeHint() const override { return {_textLeft() + 48, _rowHeight() + 2}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return _textTop() + _textHeight(width) + 1; }

protected:
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        const QRect indicator = _indicator();
        // The box beside the first line of the label.
        option.rect = QRect(indicator.left(), 1 + (_rowHeight() - indicator.height()) / 2, indicator.width(), indicator.height());
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, this);
        const QRect area(_textLeft(), _textTop(), std::max(1, width() - _textLeft()), _textHeight(width()));
        style()->drawItemText(&painter, area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, palette(), isEnabled(), text(),
                              QPalette::WindowText);
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = area.adjusted(-2, -1, 2, 1);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }

private:
    QRect _indicator() const {
        QStyleOptionButton option;
        initStyleOption(&option);
        return style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this).translated(-option.rect.topLeft());
    }
    int _rowHeight() const { return std::max(_indicator().height(), fontMetrics().height()); }
    int _textTop() const { return 1 + (_rowHeight() - fontMetrics().height()) / 2; }
    int _textLeft() const {
        QStyleOptionButton option;
        initStyleOption(&option);
        return _indicator().right() + 1 + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
    }
    int _textHeight(int width) const {
        const int room = std::max(1, width - _textLeft());
        return fontMetrics().boundingRect(QRect(0, 0, room, 1 << 20), Qt::AlignLeft | Qt::TextWordWrap, text()).height();
    }
};

} // namespace

QCheckBox *legacyMigrationCheckBox(const QString &text, const QString &objectName, QWidget *parent) {
    auto *box = new LegacyMigrationWrappingCheckBox(text, parent);
    box->setObjectName(objectName);
    box->setAccessibleName(text);
    box->setCursor(Qt::PointingHandCursor);
    // The platform's box is nearly invisible on a night card, and the tick is what every
    // import waits on: drawn in the theme's inks, again whenever the theme changes.
    const auto draw = [box] {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        box->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: 16px; height: 16px; border: 2px solid %1; "
                                          "border-radius: 4px; background: transparent; }"
                                          "QCheckBox::indicator:checked { background: %2; border-color: %2; }")
                               .arg(AppColors::css(colors.onSurfaceVariant), AppColors::css(colors.primary)));
    };
    draw();
    if (ThemeService *theme = ThemeService::instance()) QObject::connect(theme, &ThemeService::changed, box, draw);
    return box;
}

QWidget *legacyMigrationCard(const QString &title, const QList<QWidget *> &children, const QString &objectName) {
    auto *card = new SharedFeatureSectionCard(legacyMigrationWrappable(title), nullptr, children);
    if (auto *panel = card->findChild<SharedPanelSectionCard *>()) {
        if (QLabel *heading = panel->titleLabel()) {
            heading->setWordWrap(true);
            heading->setAccessibleName(title);
        }
    }
    if (!objectName.isEmpty()) card->setObjectName(objectName);
    return card;
}

QWidget *legacyMigrationProgress(const QString &objectName) {
    auto *holder = new QWidget;
    holder->setObjectName(objectName);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 12, 0, 12);
    row->addStretch(1);
    row->addWidget(new SharedProgressRing(28, QColor(), holder));
    row->addStretch(1);
    return holder;
}

} // namespace inkvale

namespace inkvale {

void legacyMigrationShow(SharedFeatureScaffold *scaffold, QWidget *content) {
    static const char *const waitingFor = "legacyMigrationFocusName";
    QWidget *focused = QApplication::focusWidget();
    const bool inside = focused && scaffold->scrollArea() && scaffold->scrollArea()->isAncestorOf(focused);
    // A stage without the focused control (a progress ring) leaves the keyboard on the scaffold,
    // which keeps the control's name so the next stage that has it gives the keyboard back to it.
    const bool parked = focused && !inside && (focused == scaffold || scaffold->isAncestorOf(focused));
    const QString name = inside ? focused->objectName() : parked ? scaffold->property(waitingFor).toString() : QString();
    scaffold->setContent(content);
    scaffold->setProperty(waitingFor, QVariant());
    if (name.isEmpty()) return;
    if (auto *again = content->findChild<QWidget *>(name); again && again->isEnabled() && again->focusPolicy() != Qt::NoFocus) {
        again->setFocus(Qt::OtherFocusReason);
    } else {
        scaffold->setFocus(Qt::OtherFocusReason);
        scaffold->setProperty(waitingFor, name);
    }
}

} // namespace inkvale
