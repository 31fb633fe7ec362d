#pragma once

#include <QFrame>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;

namespace inkvale {

// An outlined row of the new-work form: the label at the left, the chosen value's text (an
// em dash without one) and an expand mark at the right. A click asks for the choice list.
class LibraryNewWorkChoiceTile : public QFrame {
    Q_OBJECT
public:
    explicit LibraryNewWorkChoiceTile(const QString &objectName, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return _labelText; }
    // Empty for no value.
    void setValueText(const QString &text);
    QString valueText() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString _labelText;
    QLabel *_label;
    QLabel *_value;
};

// Dims the page body (black at 18 %) and takes every click and key while an import runs; a
// card at most 360 wide in the middle shows the step, "current/total" when counted, and a
// bar that is determinate exactly then.
class LibraryImportProgressOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxCardWidth = 360;

    explicit LibraryImportProgressOverlay(QWidget *parent);

    void setProgress(const QString &message, std::optional<int> current, std::optional<int> total);
    QString text() const;
    QProgressBar *bar() const { return _bar; }
    QWidget *card() const { return _card; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void _placeCard();

    QFrame *_card;
    QLabel *_message;
    QProgressBar *_bar;
};

} // namespace inkvale
