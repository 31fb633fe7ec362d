#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;

namespace inkvale {

class LibraryGraphDetailBody;
struct StoryDesignGraphDescriptor;

// What a graph kind without a canvas shows: its icon and title and a line saying so.
class GraphDetailPlaceholder : public QWidget {
    Q_OBJECT
public:
    GraphDetailPlaceholder(const StoryDesignGraphDescriptor *descriptor, const QString &kind,
                           QWidget *parent = nullptr);

    QString title() const { return _title; }

private:
    QString _title;
};

// The outlined, rounded frame around the canvas of graphs without a full-page view.
class GraphCanvasShell : public QFrame {
    Q_OBJECT
public:
    explicit GraphCanvasShell(QWidget *child, QWidget *parent = nullptr);
};

// Add and edit along the bottom of generic graphs; each asks the body when pressed.
class GraphBottomToolbar : public QWidget {
    Q_OBJECT
public:
    explicit GraphBottomToolbar(std::function<LibraryGraphDetailBody *()> body, QWidget *parent = nullptr);

    QPushButton *addChip() const { return _add; }
    QPushButton *editChip() const { return _edit; }

private:
    QPushButton *_add;
    QPushButton *_edit;
};

// The first-use card of a graph kind: title and text by kind, closable.
struct GraphGuideTexts {
    QString title;
    QString body;
};
GraphGuideTexts graphGuideTexts(const QString &guideKind, const QString &pageTitle);
QWidget *buildGraphGuideCard(const QString &guideKind, const QString &pageTitle, std::function<void()> onDismiss,
                             QWidget *parent = nullptr);

} // namespace inkvale
