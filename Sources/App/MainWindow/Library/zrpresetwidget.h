#pragma once
// One preset row of a My Tones bank: "<n>: " and the preset's name, editable for
// user presets (ZRLineEditWidget), plain for factory presets. The row keeps a copy
// of its stored preset record. Also the bank's list of rows (ZRListWidget), which
// never selects by dragging and never scrolls.
#include "zrdevicedata.h"

#include <QListWidget>
#include <QWidget>

class QLabel;
class ZRLineEditWidget;

class ZRPresetWidget : public QWidget
{
    Q_OBJECT

public:
    ZRPresetWidget(stPresetData& record, QWidget* parent);

    bool isUserRow() const;
    int presetIndex() const { return m_stPresetData.presetIndex; }
    // The name the row shows now.
    QString shownName() const;

    // User row: the stored name becomes `name` and is shown; the editor's two names stay.
    void setPresetName(QString name);
    // User row: the stored name and both of the editor's names become `name`; nothing shown changes.
    void updateStoredPresetName(QString name);
    // Shows the record's name (either kind of row).
    void updateUIAfterSaveNew(stPresetData* record);
    // User row: an edit that was not stored reverts to the stored name.
    void revertToStoredName();
    // User row: shows the name the device's edit buffer holds for this slot, stored
    // or not; a rename open on the row keeps the text being typed.
    void showBufferName(const QString& name);
    // User row, its preset read afresh from the device: a rename on the row that the
    // edit buffer kept stays shown; any other name the buffer holds is not the slot's,
    // and the row shows its stored name.
    void showNameAfterRead(const QString& bufferName);

    QLabel* m_pIndexLabel = nullptr;
    QLabel* m_pNameLabel = nullptr; // factory rows only
    ZRLineEditWidget* m_pLineEditWidget = nullptr; // user rows only
    stPresetData m_stPresetData;

private:
    void initializeUIComponents();
};

class ZRListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit ZRListWidget(QWidget* parent);

    QListWidgetItem* m_pPressedItem = nullptr;
    QListWidgetItem* m_pPreviousItem = nullptr;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // The wheel goes on to the list of banks around the bank.
    void wheelEvent(QWheelEvent* event) override;
    // Both scroll bars are pinned at 0, so no key, selection or wheel moves the rows.
    void updateGeometries() override;
};
