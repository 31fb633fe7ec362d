#pragma once

#include <QWidget>

namespace inkvale {

// A small pill that says whether a record was made by the AI or by hand.
class RecordOriginBadge : public QWidget {
    Q_OBJECT
public:
    explicit RecordOriginBadge(bool isAi, QWidget *parent = nullptr);

    bool isAi() const { return _isAi; }
    QString text() const { return _text; }
    // The primary colour for AI records, on-surface-variant for hand-made ones.
    QColor color() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _retranslate();
    QFont _labelFont() const;

    bool _isAi;
    QString _text;
};

} // namespace inkvale
