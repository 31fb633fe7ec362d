#pragma once

#include "app/platform/ui_task.h"
#include "features/editor/domain/node_path.h"
#include "features/editor/presentation/document_image_menu.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

class QPainter;

namespace inkvale {

class BlockEditorView;
class EditorState;

// The bar over an image block under the pointer: copy | replace, delete. Alignment is left
// out while the stored Markdown cannot keep it. Each action is one transaction on the state.
class DocumentImageActionMenu : public QWidget {
    Q_OBJECT
public:
    DocumentImageActionMenu(EditorState *state, const NodePath &path, DocumentImageServices services,
                            QWidget *parent = nullptr);
    EditorState *state() const { return _state; }
    const NodePath &path() const { return _path; }
    void setPath(const NodePath &path) { _path = path; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<EditorState> _state;
    NodePath _path;
    DocumentImageServices _services;
};

// Draws the pictures of image blocks in a document view (web addresses through the network
// image loader, Base64 data, local files) in a box of fixed height, placed by the block's
// "align" and "width", and shows the action bar while the pointer is over a picture.
class DocumentImageBlockView : public QObject {
    Q_OBJECT
public:
    // Height of the line an image block takes in the view.
    static constexpr int boxHeight = 240;

    static DocumentImageBlockView *attach(BlockEditorView *view, DocumentImageServices services);
    static DocumentImageBlockView *of(const BlockEditorView *view);

    // The placeholder's caption while a picture is missing.
    void setCaption(const QString &caption);
    // Where the picture of the block at `path` is drawn, in viewport coordinates.
    std::optional<QRect> pictureRect(const NodePath &path) const;
    // The bar, while the pointer is over a picture.
    DocumentImageActionMenu *actionMenu() const;
    // The loaded picture of an address, if any.
    std::optional<QImage> picture(const QString &url) const;

    // A local file or Base64 data decoded to a picture (null when it is none).
    static QImage decodeLocal(const QString &url);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DocumentImageBlockView(BlockEditorView *view, DocumentImageServices services);
    void _paint(QPainter &painter, const QRect &exposed);
    void _request(const QString &url);
    static UiTask<> _load(QPointer<DocumentImageBlockView> self, QString url);
    std::optional<QRect> _boxRect(const NodePath &path) const;
    void _hover(const QPoint &point);

    QPointer<BlockEditorView> _view;
    // The viewport watched, kept apart: its events come also while the view is being destroyed,
    // when the view may no longer be asked for it.
    QPointer<QWidget> _viewport;
    DocumentImageServices _services;
    QString _caption;
    QHash<QString, QImage> _pictures;
    QSet<QString> _requested;
    QPointer<DocumentImageActionMenu> _menu;
};

} // namespace inkvale
