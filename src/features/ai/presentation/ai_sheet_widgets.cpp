#include "features/ai/presentation/ai_sheet_widgets.h"

#include "app/app_theme.h"
#include "app/app_theme_tokens.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "shared/domain/credit_format.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_rounded_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTextCursor>
#include <QTextEdit>
#include <QtMath>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace inkvale {

namespace {

const AppColorScheme &kitScheme() { return ThemeService::instance()->theme().scheme; }

QLabel *kitLabel(const QString &text, const char *role, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setProperty("appText", QString::fromLatin1(role));
    return label;
}

QLabel *kitPixmap(const QIcon &icon, int size, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setPixmap(icon.pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

// The caret bar; its opacity is the animation's value.
class AiStreamingCaret : public QWidget {
public:
    explicit AiStreamingCaret(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    void setOpacity(double value) {
        _opacity = value;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setOpacity(_opacity);
        painter.fillRect(rect(), kitScheme().primary);
    }

private:
    double _opacity = 1;
};

} // namespace

// ---- Header

AiSheetHeader::AiSheetHeader(const QString &icon, const QString &title, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("aiSheetHeader"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(kitPixmap(sharedLineIcon(icon, kitScheme().primary, 22), 22, this));
    _title = kitLabel(title, "titleLarge", this);
    _title->setWordWrap(false);
    row->addWidget(_title, 1);
    if (onClose) {
        _close = new QToolButton(this);
        _close->setObjectName(QStringLiteral("aiSheetClose"));
        _close->setIcon(sharedLineIcon(QStringLiteral("close"), kitScheme().onSurfaceVariant, 20));
        _close->setAutoRaise(true);
        const QString closeText = appText(MessageKeys::close);
        _close->setToolTip(closeText);
        _close->setAccessibleName(closeText);
        connect(_close, &QToolButton::clicked, this, [onClose] { onClose(); });
        row->addWidget(_close);
    }
}

// ---- State card

AiStateCard::AiStateCard(const QString &icon, const QString &title, const QString &message,
                         std::optional<QString> actionLabel, std::function<void()> onAction, bool loading,
                         QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("aiStateCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *box = new SharedRoundedBox(this);
    box->setLook(kitScheme().surfaceContainerLow, kitScheme().outlineVariant, 16);
    outer->addWidget(box);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(8);
    column->setAlignment(Qt::AlignHCenter);
    if (loading) {
        _spinner = new SharedProgressRing(28, kitScheme().primary, box);
        column->addWidget(_spinner, 0, Qt::AlignHCenter);
    } else {
        _icon = kitPixmap(sharedLineIcon(icon, kitScheme().primary, 22), 22, box);
        column->addWidget(_icon, 0, Qt::AlignHCenter);
    }
    QLabel *titleLabel = kitLabel(title, "titleMedium", box);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    titleLabel->setAlignment(Qt::AlignHCenter);
    column->addWidget(titleLabel);
    QLabel *messageLabel = kitLabel(message, "bodySmall", box);
    messageLabel->setAlignment(Qt::AlignHCenter);
    column->addWidget(messageLabel);
    if (onAction && actionLabel && !TextRules::isBlank(*actionLabel)) {
        const QString label = TextRules::trim(*actionLabel);
        _action = new QPushButton(sharedLineIcon(QStringLiteral("restart"), kitScheme().primary, 18), label, box);
        _action->setProperty("appButton", QStringLiteral("outlined"));
        _action->setAccessibleName(label);
        connect(_action, &QPushButton::clicked, this, [onAction] { onAction(); });
        column->addWidget(_action, 0, Qt::AlignHCenter);
    }
}

AiStateCard *AiStateCard::loadingCard(const QString &title, const QString &message, QWidget *parent) {
    return new AiStateCard(QStringLiteral("autoAwesome"), title, message, std::nullopt, {}, true, parent);
}

// ---- Status banner

AiStatusBanner::AiStatusBanner(const QString &message, AiStatusTone tone, int margin,
                               std::optional<QString> actionLabel, std::function<void()> onAction, QWidget *parent)
    : QWidget(parent), _tone(tone) {
    setObjectName(QStringLiteral("aiStatusBanner"));
    const AppColorScheme &colors = kitScheme();
    // The scheme has no error container: the error colour itself, as the theme falls back.
    const QColor foreground = tone == AiStatusTone::error ? colors.onError : colors.onTertiaryContainer;
    _box = tone == AiStatusTone::error ? colors.error : colors.tertiaryContainer;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(margin, margin, margin, margin);
    auto *box = new SharedRoundedBox(this);
    box->setLook(_box, Qt::transparent, 12);
    outer->addWidget(box);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    const QIcon icon = style()->standardIcon(tone == AiStatusTone::error ? QStyle::SP_MessageBoxCritical
                                                                         : QStyle::SP_MessageBoxWarning);
    row->addWidget(kitPixmap(sharedTintedIcon(icon, foreground, 18), 18, box), 0, Qt::AlignTop);
    _message = kitLabel(message, "bodySmall", box);
    _message->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(foreground)));
    row->addWidget(_message, 1);
    if (actionLabel && !TextRules::isBlank(*actionLabel)) {
        _action = new QPushButton(*actionLabel, box);
        _action->setFlat(true);
        _action->setAccessibleName(*actionLabel);
        _action->setEnabled(bool(onAction));
        if (onAction) connect(_action, &QPushButton::clicked, this, [onAction] { onAction(); });
        row->addWidget(_action);
    }
}

// ---- Streaming text

AiStreamingText::AiStreamingText(const QString &text, bool streaming, std::optional<double> fontSize, QWidget *parent)
    : QWidget(parent), _streaming(streaming) {
    setObjectName(QStringLiteral("aiStreamingText"));
    _caretSize = QSizeF(2, 1.2 * fontSize.value_or(14));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _view = new QTextEdit(this);
    _view->setObjectName(QStringLiteral("aiStreamingTextView"));
    _view->setReadOnly(true);
    _view->setAcceptRichText(false);
    _view->setFrameShape(QFrame::NoFrame);
    _view->viewport()->setAutoFillBackground(false);
    _view->setAccessibleName(appText(MessageKeys::aiGeneratedDisclosure));
    if (fontSize) {
        QFont font = _view->font();
        font.setPixelSize(qRound(*fontSize));
        _view->setFont(font);
    }
    // Qt lays out a paragraph whole; a word longer than the line would otherwise be measured
    // as one unbreakable piece.
    _view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    _view->setTextInteractionFlags(streaming ? Qt::NoTextInteraction
                                             : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    _view->setFocusPolicy(streaming ? Qt::NoFocus : Qt::StrongFocus);
    column->addWidget(_view);
    _showBeginning(text);
    if (!streaming) return;
    auto *caret = new AiStreamingCaret(_view->viewport());
    _caret = caret;
    caret->resize(qCeil(_caretSize.width()), qCeil(_caretSize.height()));
    _animation = new QVariantAnimation(this);
    // 0 → 1 → 0 in 500 ms each way, for as long as the view lives.
    _animation->setDuration(1000);
    _animation->setKeyValueAt(0, 0.0);
    _animation->setKeyValueAt(0.5, 1.0);
    _animation->setKeyValueAt(1, 0.0);
    _animation->setLoopCount(-1);
    connect(_animation, &QVariantAnimation::valueChanged, caret,
            [caret](const QVariant &value) { caret->setOpacity(value.toDouble()); });
    _animation->start();
    _placeCaret();
}

AiStreamingText *AiStreamingText::completed(const QString &text, std::optional<double> fontSize, QWidget *parent) {
    return new AiStreamingText(text, false, fontSize, parent);
}

bool AiStreamingText::isSelectable() const {
    return _view->textInteractionFlags().testFlag(Qt::TextSelectableByMouse);
}

void AiStreamingText::appendChunk(const QString &chunk) {
    _showBeginning(chunk);
    _placeCaret();
}

void AiStreamingText::_showBeginning(const QString &more) {
    _text += more;
    if (_shownChars < maxShownChars) {
        qsizetype take = std::min(more.size(), maxShownChars - _shownChars);
        // Never half a surrogate pair at the cut.
        if (take > 0 && take < more.size() && more.at(take - 1).isHighSurrogate()) --take;
        if (take > 0) {
            QTextCursor end(_view->document());
            end.movePosition(QTextCursor::End);
            end.insertText(more.left(take));
            _shownChars += take;
        }
        if (take < more.size()) _shownChars = maxShownChars;
    }
    if (_text.size() <= _shownChars) return;
    if (!_cutNote) {
        _cutNote = kitLabel(QString(), "bodySmall", this);
        _cutNote->setObjectName(QStringLiteral("aiStreamingTextCutNote"));
        layout()->addWidget(_cutNote);
    }
    _cutNote->setText(appText(MessageKeys::aiResultCutForDisplay,
                              {{QStringLiteral("shown"), QString::number(_shownChars)},
                               {QStringLiteral("count"), QString::number(_text.size())}}));
}

void AiStreamingText::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _placeCaret();
}

void AiStreamingText::_placeCaret() {
    if (!_caret) return;
    QTextCursor end(_view->document());
    end.movePosition(QTextCursor::End);
    const QRect at = _view->cursorRect(end);
    _caret->move(at.right() + 1, at.center().y() - _caret->height() / 2);
    _caret->show();
}

QString aiLabelText(const QString &text, qsizetype limit) {
    constexpr qsizetype longestRun = 40;
    QStringView kept(text);
    const bool cut = kept.size() > limit;
    if (cut) {
        kept = kept.left(limit);
        if (kept.back().isHighSurrogate()) kept.chop(1);
    }
    QString out;
    out.reserve(kept.size() + kept.size() / longestRun + 1);
    qsizetype run = 0;
    for (const QChar c : kept) {
        if (TextRules::isWhitespace(c.unicode())) {
            run = 0;
        } else if (run == longestRun && !c.isLowSurrogate()) {
            out += QChar(0x200B);
            run = 0;
        }
        out += c;
        if (!TextRules::isWhitespace(c.unicode())) ++run;
    }
    if (cut) out += QChar(0x2026);
    return out;
}

// ---- Result actions

AiResultActions::AiResultActions(std::function<void()> onAccept, std::function<void()> onReject,
                                 std::function<void()> onRetry, const QString &rejectLabelKey,
                                 const QString &retryLabelKey, const QString &acceptLabelKey, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("aiResultActions"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const auto iconButton = [this](const QString &icon, const QString &key, const QString &name,
                                   const std::function<void()> &onTap) {
        auto *button = new QToolButton(this);
        button->setObjectName(name);
        button->setIcon(sharedLineIcon(icon, kitScheme().onSurfaceVariant, 20));
        button->setMinimumSize(48, 40);
        button->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 12px; }")
                                  .arg(AppColors::css(kitScheme().outlineVariant)));
        const QString text = appText(key);
        button->setToolTip(text);
        button->setAccessibleName(text);
        button->setEnabled(bool(onTap));
        if (onTap) connect(button, &QToolButton::clicked, this, [onTap] { onTap(); });
        return button;
    };
    _reject = iconButton(QStringLiteral("close"), rejectLabelKey, QStringLiteral("aiResultReject"), onReject);
    _retry = iconButton(QStringLiteral("restart"), retryLabelKey, QStringLiteral("aiResultRetry"), onRetry);
    const QString acceptText = appText(acceptLabelKey);
    _accept = new QPushButton(sharedLineIcon(QStringLiteral("check"), kitScheme().onPrimary, 18), acceptText, this);
    _accept->setObjectName(QStringLiteral("aiResultAccept"));
    _accept->setProperty("appButton", QStringLiteral("filled"));
    _accept->setAccessibleName(acceptText);
    _accept->setEnabled(bool(onAccept));
    if (onAccept) connect(_accept, &QPushButton::clicked, this, [onAccept] { onAccept(); });
    row->addWidget(_reject);
    row->addSpacing(10);
    row->addWidget(_retry);
    row->addSpacing(10);
    row->addWidget(_accept, 1);
}

// ---- Billing feedback

QString aiBillingSettlementMessage(const AiBillingResult &result) {
    const QString units = formatCredits(result.billedUnits);
    if (!result.balance) return appText(MessageKeys::aiBillingSettled, {{QStringLiteral("units"), units}});
    return appText(MessageKeys::aiBillingSettledWithBalance,
                   {{QStringLiteral("units"), units}, {QStringLiteral("balance"), formatCredits(*result.balance)}});
}

void showAiBillingSettlementFeedback(QWidget *context, const AiBillingResult &result) {
    AppSnackBar::show(context, aiBillingSettlementMessage(result));
}

} // namespace inkvale
