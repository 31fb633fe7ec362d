#pragma once

#include "features/ai/data/ai_service.h"

#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTextEdit;
class QToolButton;
class QVariantAnimation;

namespace inkvale {

class SharedProgressRing;

// The title line of an AI sheet: icon, title and, with `onClose`, a close button.
class AiSheetHeader : public QWidget {
    Q_OBJECT
public:
    AiSheetHeader(const QString &icon, const QString &title, std::function<void()> onClose = {},
                  QWidget *parent = nullptr);

    QLabel *titleLabel() const { return _title; }
    QToolButton *closeButton() const { return _close; }

private:
    QLabel *_title = nullptr;
    QToolButton *_close = nullptr;
};

// A framed box for a loading, empty or failed state.
class AiStateCard : public QWidget {
    Q_OBJECT
public:
    AiStateCard(const QString &icon, const QString &title, const QString &message,
                std::optional<QString> actionLabel = std::nullopt, std::function<void()> onAction = {},
                bool loading = false, QWidget *parent = nullptr);
    static AiStateCard *loadingCard(const QString &title, const QString &message, QWidget *parent = nullptr);

    bool isLoading() const { return _spinner != nullptr; }
    SharedProgressRing *spinner() const { return _spinner; }
    QLabel *iconLabel() const { return _icon; }
    QPushButton *actionButton() const { return _action; }

private:
    SharedProgressRing *_spinner = nullptr;
    QLabel *_icon = nullptr;
    QPushButton *_action = nullptr;
};

enum class AiStatusTone { error, warning };

// One line of warning or error: the tone's icon, the message and an optional action.
class AiStatusBanner : public QWidget {
    Q_OBJECT
public:
    AiStatusBanner(const QString &message, AiStatusTone tone, int margin = 0,
                   std::optional<QString> actionLabel = std::nullopt, std::function<void()> onAction = {},
                   QWidget *parent = nullptr);

    AiStatusTone tone() const { return _tone; }
    QLabel *messageLabel() const { return _message; }
    QPushButton *actionButton() const { return _action; }
    QColor boxColor() const { return _box; }

private:
    AiStatusTone _tone;
    QLabel *_message = nullptr;
    QPushButton *_action = nullptr;
    QColor _box;
};

// Streamed AI text with a blinking caret after its last character; once completed, plain
// selectable text. The text is always shown as plain text, never as markup. An answer is
// outside input: only its beginning is laid out, with a note saying so, and a run without
// spaces wraps anywhere, so no answer can hold the window in text layout.
class AiStreamingText : public QWidget {
    Q_OBJECT
public:
    // Several screens of the output box; the rest is kept (and applied), never shown.
    static constexpr qsizetype maxShownChars = 10'000;

    // `fontSize`: the body style's size in logical pixels; the caret's height follows it.
    AiStreamingText(const QString &text, bool streaming, std::optional<double> fontSize = std::nullopt,
                    QWidget *parent = nullptr);
    static AiStreamingText *completed(const QString &text, std::optional<double> fontSize = std::nullopt,
                                      QWidget *parent = nullptr);

    void appendChunk(const QString &chunk);
    QString text() const { return _text; }
    bool isStreaming() const { return _streaming; }
    bool isSelectable() const;
    // 2 wide, 1.2 times the font size tall (14 when the style names none).
    QSizeF caretSize() const { return _caretSize; }
    QWidget *caret() const { return _caret; }
    QVariantAnimation *caretAnimation() const { return _animation; }
    QTextEdit *textView() const { return _view; }
    // Shown while the text is longer than what is laid out; none before.
    QLabel *cutNote() const { return _cutNote; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _placeCaret();
    void _showBeginning(const QString &more);

    QString _text;
    qsizetype _shownChars = 0;
    QLabel *_cutNote = nullptr;
    bool _streaming;
    QSizeF _caretSize;
    QTextEdit *_view = nullptr;
    QWidget *_caret = nullptr;
    QVariantAnimation *_animation = nullptr;
};

// Reject, retry and accept in one line; a missing callback disables its button.
class AiResultActions : public QWidget {
    Q_OBJECT
public:
    AiResultActions(std::function<void()> onAccept, std::function<void()> onReject, std::function<void()> onRetry,
                    const QString &rejectLabelKey, const QString &retryLabelKey, const QString &acceptLabelKey,
                    QWidget *parent = nullptr);

    QToolButton *rejectButton() const { return _reject; }
    QToolButton *retryButton() const { return _retry; }
    QPushButton *acceptButton() const { return _accept; }

private:
    QToolButton *_reject = nullptr;
    QToolButton *_retry = nullptr;
    QPushButton *_accept = nullptr;
};

// An AI text as a label shows it: at most `limit` characters, cut with an ellipsis, and a
// run of more than 40 characters without a space given a break point every 40, so one long
// word wraps instead of widening (and stalling) the sheet.
inline constexpr qsizetype aiLabelTextLimit = 2'000;
QString aiLabelText(const QString &text, qsizetype limit = aiLabelTextLimit);

// The snack bar text of what an AI call cost.
QString aiBillingSettlementMessage(const AiBillingResult &result);
// Shows it in the window of `context`, whatever the amount (0 too).
void showAiBillingSettlementFeedback(QWidget *context, const AiBillingResult &result);

} // namespace inkvale
