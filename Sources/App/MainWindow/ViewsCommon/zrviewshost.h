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
    // Every editor panel and the title bar empty before another preset is shown.
    void editorClearRequested();
    void quickStoreRequested();
    void storeNewRequested();
    void presetNameEdited(const QString& name);
    // Every control's and face's edit, as (value, parameter address), on its way to
    // the device: the shell passes it on to the manager.
    void valueEdited(int value, QString address);

    // Told by the shell.
    void windowCleared();
    void revertBackToOldPresetName(bool revert);
    // The manager's news for the views made after the shell wired it (the zoomed
    // pedal): the preset was rebuilt; a pedal's parameter changed.
    void presetRefreshed();
    void pedalKnobValueChanged(int value, QString componentPath, QString address);
    // Another preset was selected, or the unsaved-edits prompt was dismissed: the
    // edit buffer is not the one an open rename started on.
    void editBufferChanged();
    // A Quick Store (or an accepted Store New) was answered.
    void quickStoreFinished(quint64 id, bool stored);

private:
    using QObject::QObject;
    QPointer<QWidget> m_pMainWidget;
};
