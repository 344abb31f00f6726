#pragma once
// One bank of a My Tones tab: the bank number beside a list of its three preset
// rows. A click on a row loads that preset (offline from the store, on the device
// through the panel's move gate) or asks about unsaved edits first.
#include "zrdevicedata.h"

#include <QList>
#include <QWidget>

class QLabel;
class QListWidgetItem;
class ZRListWidget;
class ZRPresetWidget;
class ZRWidgetForAllPresets;

class ZRBankWidget : public QWidget
{
    Q_OBJECT

public:
    ZRBankWidget(QList<stPresetData> presets, int bankNumber, ZRWidgetForAllPresets* owner, QWidget* parent);

    // The first row of `index`, or null.
    ZRPresetWidget* rowOf(int index) const;
    QListWidgetItem* itemOf(int index) const;
    ZRPresetWidget* rowAt(QListWidgetItem* item) const;
    QList<ZRPresetWidget*> rows() const;
    void deselectAll();

    void selectPresetWithIndex(int index, QString text, bool flag);
    void updateUIOrDeviceOnTabChanged(int index);
    // Reverts the shown name of the row of `index` to its stored name.
    void updatePresetName(int index);
    void setPresetName(QString name, int index);
    void updateStoredPresetName(int index, QString name);
    // Empties the editor views before another preset is shown.
    void clearAllUI();

    QLabel* m_pBankLabel = nullptr;
    ZRListWidget* m_pPresetList = nullptr;
    ZRWidgetForAllPresets* m_pAllPresetsWidget = nullptr;
    int m_iBankNumber = 0;

signals:
    void moveToPresetOnDevice(int index, bool user, QString data);
    void updatePresetIndex(int index, bool user);

public slots:
    void onBankClicked(QListWidgetItem* item);
    void onPresetClicked(QListWidgetItem* item);

private:
    void requestMove(ZRPresetWidget* row);
};
