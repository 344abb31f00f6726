#pragma once
// The My Tones panel: the browser of the device's stored presets in the left dock,
// with the tabs "User" and "Factory" of banks of three presets read from the preset
// store. The user picks a preset to load it into the device, is asked about unsaved
// edits before another preset replaces them, renames user presets, copies the
// device's current preset and pastes it over a user preset. When the device itself
// changes preset, the panel follows without sending anything back.
//
// One process-wide instance (the left dock creates it). GUI thread only.
#include "zrpresetwidget.h" // complete, so that callers can reset the guarded row pointers
#include "zrdevicedata.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

class QHeaderView;
class QMessageBox;
class QTabWidget;
class ZRMyTonesContent;
class ZRSqlTableModel;
class ZRTableView;
class ZRWidgetForAllPresets;

class ZRMyTonesWidget : public QWidget
{
    Q_OBJECT

public:
    static ZRMyTonesWidget* getInstance(QString name = QString(), QWidget* parent = nullptr);
    static ZRMyTonesWidget* m_pInstance;

    // A panel of its own, not the process-wide one: with `bankTabs` false it gets
    // no layout, so one of the other two layout builders can lay it out.
    explicit ZRMyTonesWidget(QWidget* parent, bool bankTabs = true);
    ~ZRMyTonesWidget() override;

    // Re-selects the User (1) or Factory (3) model; any other type does nothing.
    void refreshViews(const int& type);
    // The device is connected and its current preset is a user preset (Paste may overwrite it).
    bool deviceHoldsUserPresetNow() const { return deviceHoldsUserPreset(); }
    // A rename still open goes to the device before the selection the user makes
    // next: the name belongs to the preset still in the edit buffer.
    void finishOpenRename();

    // ---- Table and button layouts (not shown by the main window) ----
    void initializeUIComponents(QString);
    void populateAssignedTable(ZRSqlTableModel* model, ZRTableView* view, bool force);
    void populateMyLibraryTable(ZRSqlTableModel* model, ZRTableView* view, bool force);
    void populateFactoryTable(ZRSqlTableModel* model, ZRTableView* view, bool force);
    void hideColumns(ZRSqlTableModel* model, ZRTableView* view);
    void initializeUIComponentsForButtonView();

    // ---- Prompts about unsaved edits ----
    // The preset-switch prompt; returns at once. `oldRow` may be null.
    void showPresetEditedDialog(ZRPresetWidget* newRow, ZRPresetWidget* oldRow);
    void revertBackToOldPresetName(bool revert);

    // Deletes the models that read the preset store, so that closing the store
    // finds its connection unused; the panel shows no rows from then on.
    void releaseModels();

    // ---- Members of the bank tabs ----
    QPointer<ZRSqlTableModel> m_pUserModel;
    QPointer<ZRSqlTableModel> m_pFactoryModel;
    QTabWidget* m_pTabWidget = nullptr;
    ZRWidgetForAllPresets* m_pUserPresetsWidget = nullptr;
    ZRWidgetForAllPresets* m_pFactoryPresetsWidget = nullptr;
    // Rows belong to their banks; these become null when a rebuild destroys them.
    QPointer<ZRPresetWidget> m_pCurrentPresetWidget;
    QPointer<ZRPresetWidget> m_pOldPresetWidget;
    QPointer<ZRPresetWidget> m_pNewPresetWidget;
    QPointer<QMessageBox> m_pPresetEditedBox;
    // The manager's model generation when the unsaved-edits question opened: the
    // edits it names are those of that model.
    quint64 m_iQuestionModel = 0;
    QPointer<QMessageBox> m_pCloseBox;
    bool m_bTabChangePending = false;
    bool m_bRowChangeInProgress = false;
    int m_iLastUserIndex = -1;
    int m_iLastFactoryIndex = -1;
    // The window shows a preset the device reported (since it was connected and since
    // the window was last cleared): Copy has something to copy, Paste a slot on show.
    bool m_bPresetOnShow = false;
    // A Copy was taken since the device was connected (Paste may overwrite with it).
    bool m_bHasCopy = false;

    // A move chosen in the preset-switch prompt, held until Store New has been answered.
    struct PendingMove
    {
        bool active = false;
        int index = -1;
        bool user = false;
        QString data;
        int oldIndex = -1; // the row whose edits were being stored
        quint64 quickStore = 0; // the Quick Store it waits for; 0: a Store New
    };
    PendingMove m_pendingMove;
    // The step of a Store New chosen in the preset-switch prompt.
    enum StoreNewStep {
        StoreNewIdle,
        StoreNewAsking, // the Store New dialog is open
        StoreNewAccepted, // the request went out; its answer is awaited
        StoreNewStored, // the device took it before the dialog had returned
        StoreNewFailed, // the request could not go out
    };
    StoreNewStep m_eStoreNewStep = StoreNewIdle;

    // ---- Members of the table and button layouts ----
    ZRTableView* m_pAssignedTableView = nullptr;
    ZRTableView* m_pLibraryTableView = nullptr;
    ZRTableView* m_pFactoryTableView = nullptr;
    QPointer<ZRSqlTableModel> m_pLibraryModel;
    ZRTableView* m_pCurrentTableView = nullptr;
    QPointer<ZRSqlTableModel> m_pCurrentModel;
    QHeaderView* m_pCurrentHeader = nullptr;
    ZRMyTonesContent* m_pUserContent = nullptr;
    ZRMyTonesContent* m_pFactoryContent = nullptr;

signals:
    void tabSelectionChanged(int type);

public slots:
    void clearUI(bool user);
    // The window shows no preset any more (a restore rewrites the slots): the rows
    // are built again from the store, and Copy and Paste wait for the next preset
    // the device reports, as after a connection.
    void onWindowCleared();
    void onUpdatePresetUI(QVariant, int, int);
    void onLoadUserPresetNamesOnSync();
    void onDeviceDetected();
    void onDeviceRemoved();
    void onCurrentTabChanged(int index);
    void onCurrentRowChanged(int type, int index, QString name, bool flag);
    void onUpdatePresetIndex(int index, bool user);
    void onSelectRow(int, int) { }

    // Prompts and the move gate.
    int showPresetEditedDialog();
    void onStorePresetClicked();
    void onStoreNewClicked();
    void onNoClicked();
    void onCancelNewClicked();
    void onDismissPresetEditedDialog();
    // The edits an open unsaved-edits question names are gone from the device.
    void onEditsGone();
    void onMoveToPresetOnDevice(int index, bool user, QString data);
    // Store New of the manager failed: a move waiting for it is dropped.
    void onStoreNewFailed();
    // A Quick Store ended: a move waiting for it goes out, or is dropped when refused.
    void onQuickStoreFinished(quint64 id, bool stored);

    // Names, copy and paste.
    void onCopyClicked();
    void onUpdatePresetName(QString name, int index);
    // The edit buffer's name as the device holds it: the row shows it, unstored.
    void onEditBufferNameRead(QString name, int index);
    void onUpdateUIAfterSaveNew(stPresetData* record, bool pasted);
    void onUpdateDbWithNewName(QString name, int index);
    void insertUserPresetNameInDB(QString name, int index);

    // Table and button layouts.
    void onCurrentTabIndexChanged(int index);
    void onCurrentTabChangedInButtonView(int index);
    void onCurrentPresetChanged(int number, int primaryKey, int contentType);

private:
    void initializeBankTabs();
    ZRWidgetForAllPresets* tabOfType(int type) const;
    // Copy and Paste follow the device: Copy once a preset was read, Paste while
    // a copy exists and the device's current preset is a user preset.
    void updatePasteButton();
    bool deviceHoldsUserPreset() const;
    // The answer to the prompt moves to the row the user clicked.
    void moveToNew(ZRPresetWidget* row);
    void moveTo(int index, bool user, const QString& data);
    // The prompt ended without a move: the old row is selected again.
    void stayOnOldRow(int oldIndex, bool newIsFactory);
    void endSwitchPrompt();
    // A Store New that took the edits an open unsaved-edits question names closes it.
    void closeQuestionOnStoredEdits(const stPresetData& stored);
    // Hides and frees the unsaved-edits question, answered or not.
    void dropPresetEditedBox();
    // No preset is on show any more: Copy and Paste are off until the device reports one.
    void endPresetOnShow();
    // Takes the close-time question away; it then answers Cancel.
    void dropCloseBox();
    // Closes the unsaved-edits question still waiting for its answer (a row's or
    // the close-time one), as Cancel would; false when none is open.
    bool closeUnansweredQuestion();
    // One fill of a table tab: filter, select, content type, delegate, current table, hidden columns.
    void populateTable(ZRSqlTableModel* model, ZRTableView* view, bool force, int type, const QString& text);
    void setUpTableView(ZRTableView* view, ZRSqlTableModel* model);
};
