#pragma once
// The views' one road up to the shell that holds them: a view asks through a signal
// here and the shell, which connects these signals when it starts, does the work, so
// no view includes a shell header. News the shell has for the views comes down the
// same way. GUI thread only.
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QWidget>

class PedalWidget;
struct stAmpPedalData;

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
    // Every control's and face's edit, on its way to the device: `value` for the
    // parameter `key` of the block record the control was built for, on the edit
    // buffer generation its gesture began on (ZREditRelay makes it). The shell passes
    // it on to the manager.
    void blockValueEdited(int value, QSharedPointer<stAmpPedalData> block, QString key, quint64 generation);

    // Between the editor's rooms, which include only the rooms below them: a lower
    // room says here what a higher one does, and the shell joins each signal to the
    // one panel that acts. The connections are direct, so the panel acts inside the
    // emit, where the lower room used to call it.
    // The amplifier dock's news for the board, which keeps the amplifier's place in
    // the chain: an amplifier was added (its shared record) or deleted.
    void amplifierAdded(QSharedPointer<stAmpPedalData> record);
    void amplifierDeleted();
    // The amplifier's model changed: the expression and LFO pages drop its links.
    void amplifierModelChanged(int category);
    // A face or the chain's empty slot asks for a chooser; the left dock shows it.
    void amplifierChooserRequested(int type, int sub, int id);
    void pedalChooserRequested(PedalWidget* face, int category, int sub, int id);
    void pedalFilterChooserRequested(PedalWidget* face, QMap<int, bool>* allowed);
    // The amplifier the amplifier and cabinet choosers were opened for is not shown
    // any more (another preset, another model): they close, as a pick would act on nothing.
    void amplifierChooserTargetGone();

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
