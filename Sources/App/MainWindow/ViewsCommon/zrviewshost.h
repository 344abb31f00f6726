#pragma once
// The views' one road up to the shell that holds them: a view asks through a signal
// here and the shell, which connects these signals when it starts, does the work, so
// no view includes a shell header. News the shell has for the views comes down the
// same way. GUI thread only.
#include <QObject>
#include <QPointer>
#include <QWidget>

class ZRViewsHost : public QObject
{
    Q_OBJECT

public:
    static ZRViewsHost* instance();

    // The window's main widget, which the choosers are placed level with; null until
    // the shell names it.
    QWidget* mainWidget() const { return m_pMainWidget.data(); }
    void setMainWidget(QWidget* widget) { m_pMainWidget = widget; }

signals:
    // Asked by a view, done by the shell.
    void messageBoxRequested(const QString& text);
    void titleClearRequested();
    void quickStoreRequested();
    void storeNewRequested();
    void presetNameEdited(const QString& name);

    // Told by the shell.
    void windowCleared();
    void revertBackToOldPresetName(bool revert);

private:
    using QObject::QObject;
    QPointer<QWidget> m_pMainWidget;
};
