#pragma once

#include <QObject>
#include <QString>

namespace inkvale {

// What the workspace needs of the writing modes: to tell them that the author was taken away
// from the text, and to know and end immersion. Until the writing modes exist, the workspace
// holds this inert form, which is never immersive.
class DesktopWritingModeSurface : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isImmersive() const { return false; }
    // A dialog, panel, menu, navigation or tab change happened: immersion ends.
    virtual void onPeripheralAction() {}
    virtual void exitImmersive(const QString &reason) { Q_UNUSED(reason); }

signals:
    void changed();
};

} // namespace inkvale
