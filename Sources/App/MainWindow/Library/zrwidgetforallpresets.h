#pragma once
// One tab of the My Tones panel: a bar with Copy (and, on the User tab, Paste)
// above the list of banks of three presets, built from the preset store's rows of
// the tab's type. It keeps one selected row per tab and finds the row of a preset.
// A tab that is out of sight when it is loaded keeps the rows it read and builds
// their widgets when it is first shown or a row is first looked up.
#include "zrdevicedata.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QListWidget;
class QMessageBox;
class QPushButton;
class ZRBankWidget;
class ZRMyTonesWidget;
class ZRPresetWidget;
class ZRSqlTableModel;

class ZRWidgetForAllPresets : public QWidget
{
    Q_OBJECT

public:
    enum E_PRESETCONTENTTYPE {
        E_USER_PRESETS = 1,
        E_FACTORY_PRESETS = 3,
    };

    ZRWidgetForAllPresets(E_PRESETCONTENTTYPE type, ZRSqlTableModel* model, QWidget* parent);

    // Rebuild the banks: from every column, or (after the device's names were
    // read) from index and name alone. The rows are read at once; their widgets
    // wait while the tab is out of sight.
    void loadPresets();
    void loadUserPresetNamesOnSync();
    // Removes and destroys every bank, last first.
    void clearBanks();
    // Builds the banks of rows read while the tab was out of sight.
    void ensureBanks();
    // Rows read but not yet built into banks.
    bool hasPendingBanks() const { return !m_lstPendingRecords.isEmpty(); }

    void selectRow(int index, QString text, bool flag);
    void updateUIOrDeviceOnTabChanged(int index);
    void updateStoredPresetName(int index, QString name);
    // Every row but `index`'s shows its stored name: a rename not stored lives only
    // in the edit buffer, and goes with it.
    void showStoredNamesExcept(int index);
    void updatePresetNameInPresetTree(int index, QString name);
    void updateUIAfterSaveNew(stPresetData* record, bool pasted);
    void deselectAll();

    // The bank at the position of `index` (index / 3), or null. Builds pending banks.
    ZRBankWidget* bankOf(int index);
    // The first row of `index`, or null.
    ZRPresetWidget* rowOf(int index);
    bool isUserTab() const { return m_ePresetContentType == E_USER_PRESETS; }
    // Closes an open paste prompt without pasting (device removal).
    void dismissPasteBox();

    E_PRESETCONTENTTYPE m_ePresetContentType;
    QPointer<ZRSqlTableModel> m_pModel; // not owned; null once the panel released its models
    QListWidget* m_pBankList = nullptr;
    QList<ZRBankWidget*> m_lstBankWidgets;
    ZRMyTonesWidget* m_pMyTonesWidget = nullptr;
    QPushButton* m_pCopyButton = nullptr;
    QPushButton* m_pPasteButton = nullptr; // User tab only
    QPointer<QMessageBox> m_pPasteBox;
    bool m_bEditedPromptShown = false;

public slots:
    void onBankClicked(ZRBankWidget* bank);
    void onCopyClicked();
    void onPasteClicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void initializeUIComponents();
    void rebuild(bool namesOnly);
    void buildBanks(const QList<stPresetData>& records);

    // The rows of the last load, kept while the tab is out of sight.
    QList<stPresetData> m_lstPendingRecords;
};
