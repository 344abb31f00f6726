#pragma once
// Whether the program and its library show the device's presets: the current
// preset and the row the library selects against the device's, and the user
// presets' names in the store's rows and on the library's rows against the names
// the device holds.
#include "zr240emulator.h"
#include "zrbankwidget.h"
#include "zrcommunicationmanager.h"
#include "zrconstants.h"
#include "zrdatabasemanager.h"
#include "zrmytoneswidget.h"
#include "zrpresetwidget.h"
#include "zrshownname.h"
#include "zrwidgetforallpresets.h"

#include <QHash>
#include <QList>
#include <QListWidgetItem>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

// The preset numbers of the rows `tab` selects, bank by bank.
inline QList<int> librarySelectedRows(ZRWidgetForAllPresets* tab)
{
    QList<int> out;
    for (ZRBankWidget* bank : tab->m_lstBankWidgets)
        for (QListWidgetItem* item : bank->m_pPresetList->selectedItems())
            if (ZRPresetWidget* row = bank->rowAt(item))
                out << row->presetIndex();
    return out;
}

// The device's current preset, from its LAST PRES: a user preset or a factory one, and its slot.
struct ZRDevicePreset
{
    bool user = false;
    int slot = 0;
};

inline ZRDevicePreset devicePreset(const ZR240Emulator& emu)
{
    const int last = emu.deviceValue(QStringLiteral("system/LAST PRES")).asInt();
    const bool user = last < ZR::kPresetSlotCount;
    return { user, user ? last : last - ZR::kPresetSlotCount };
}

// "" when the current preset of `manager` and the one row the library selects are
// the device's current preset, else what differs.
inline QString selectionDiffers(const ZR240Emulator& emu, const ZRCommunicationManager& manager)
{
    const ZRDevicePreset device = devicePreset(emu);
    const char* kind = device.user ? "user" : "factory";
    if (manager.m_strPresetIndex != QString::number(device.slot) || manager.m_bIsUserPreset != device.user)
        return QStringLiteral("the program holds %1 preset %2, the device %3 preset %4")
            .arg(manager.m_bIsUserPreset ? "user" : "factory", manager.m_strPresetIndex, kind)
            .arg(device.slot);
    ZRMyTonesWidget* tones = ZRMyTonesWidget::getInstance();
    const QList<int> selected =
        librarySelectedRows(device.user ? tones->m_pUserPresetsWidget : tones->m_pFactoryPresetsWidget);
    if (selected == QList<int> { device.slot })
        return QString();
    QStringList rows;
    for (const int row : selected)
        rows << QString::number(row);
    return QStringLiteral("the library's selected %1 rows are (%2), the device's preset is %1 preset %3")
        .arg(kind, rows.join(QLatin1Char(',')))
        .arg(device.slot);
}

// "" when every user preset's row in the store holds the name the device holds and
// every user row built shows it, else the first that differs. Row `renamedRow` may
// show `renamedTo` instead: a rename the store has not taken yet.
inline QString userNamesDiffer(const ZR240Emulator& emu, int renamedRow = -1, const QString& renamedTo = QString())
{
    QSqlQuery rows(ZRDatabaseManager::GetInstance()->database());
    QHash<int, QString> stored;
    if (rows.exec(QStringLiteral("SELECT presetindex, Name FROM presets WHERE type=%1").arg(ZR::kRowTypeUser)))
        while (rows.next())
            stored.insert(rows.value(0).toInt(), rows.value(1).toString());
    ZRWidgetForAllPresets* user = ZRMyTonesWidget::getInstance()->m_pUserPresetsWidget;
    for (int i = 0; i < ZR::kPresetSlotCount; ++i) {
        const QString name = QString::fromStdString(emu.userPreset(i)["name"].asString());
        if (stored.value(i) != name)
            return QStringLiteral("the store's row %1 is \"%2\", the device's \"%3\"").arg(i).arg(stored.value(i), name);
        ZRPresetWidget* shown = user->rowOf(i);
        if (!shown)
            continue; // a bank not built yet shows nothing
        const QString text = shown->shownName();
        if (text != ZRShownName::of(name) && !(i == renamedRow && text == ZRShownName::of(renamedTo)))
            return QStringLiteral("user row %1 shows \"%2\", the device holds \"%3\"").arg(i).arg(text, name);
    }
    return QString();
}
