#pragma once
// What the transfer tables share: the held step of each transfer, the rows the store
// and the panel show against the device's slots, the information box's words, a
// backup file and a firmware image of the tables' making, and the wait for a
// settled device with no transfer running.
#include "zrbackupfile.h"
#include "zrcommunicationmanager.h"
#include "zrdatabasemanager.h"
#include "zrdevicefixture.h"
#include "zrmainwidget.h"
#include "zrmainwindow.h"
#include "zrmytoneswidget.h"
#include "zrpresetwidget.h"
#include "zrtransfergate.h"
#include "zrwidgetforallpresets.h"
#include "zrwindowhands.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QSqlQuery>
#include <QtTest>

namespace ZRTransferChecks {

using Transfer = ZRTransferGate::Kind;

// The main window a row opens, shown past its splash. However the row ends, the
// window goes before the row's device, edits not stored (a rename's) left
// unstored when the close asks.
class RowWindow
{
public:
    RowWindow() : m_window(new ZRMainWindow(nullptr)) { }
    RowWindow(const RowWindow&) = delete;
    RowWindow& operator=(const RowWindow&) = delete;
    ~RowWindow()
    {
        if (QMessageBox* box = ZRMainWidget::m_pInstance ? ZRMainWidget::m_pInstance->m_pMessageBox : nullptr)
            box->accept();
        ZRWindowHands::answerBox(&m_closing, QStringLiteral("The user preset has been"), QStringLiteral("No"));
        if (m_window)
            m_window->close();
        delete m_window.data();
    }

    // The splash's minimum time is not what the tables are about. True once the window shows.
    bool show()
    {
        m_window->showSplash(QString(), true);
        m_window->initialize();
        m_window->startSplashTimer(0);
        return QTest::qWaitFor([this] { return m_window && m_window->isVisible(); }, 8000);
    }

    // The window, or null once a close has gone through.
    ZRMainWindow* get() const { return m_window.data(); }

private:
    QPointer<ZRMainWindow> m_window;
    QObject m_closing;
};

// The slot at which each transfer is held.
const int kHeldSlot = 30;

// The names of the user rows as the store holds them, in the order of their rows, and their slots in `order`.
inline QStringList storedUserNames(QList<int>* order)
{
    QStringList names;
    QSqlQuery q(ZRDatabaseManager::GetInstance()->database());
    if (!q.exec(QStringLiteral("SELECT presetindex, Name FROM presets WHERE type=1 ORDER BY rowid")))
        return names;
    while (q.next()) {
        order->append(q.value(0).toInt());
        names.append(q.value(1).toString());
    }
    return names;
}

inline QString deviceName(ZR240Emulator& emu, int slot)
{
    return QString::fromStdString(emu.userPreset(slot)["name"].asString());
}

// Every user row, in the store and in the panel, names what the device holds in its
// slot, in slot order; the panel's row of the slot on show may name the edit
// buffer instead (a rename not stored yet).
inline void checkRowsEqualDevice(ZR240Emulator& emu, int boundMs = 30000)
{
    QList<int> order;
    QStringList names;
    QTRY_VERIFY_WITH_TIMEOUT((order.clear(), names = storedUserNames(&order), names.size() == 99), boundMs);
    for (int slot = 0; slot < 99; ++slot) {
        QCOMPARE(order.at(slot), slot);
        QCOMPARE(names.at(slot), deviceName(emu, slot));
    }
    ZRWidgetForAllPresets* panel = ZRMyTonesWidget::getInstance()->m_pUserPresetsWidget;
    for (int slot = 0; slot < 99; ++slot) {
        ZRPresetWidget* row = panel->rowOf(slot);
        QVERIFY2(row, qPrintable(QStringLiteral("no row for slot %1").arg(slot)));
        QStringList names { deviceName(emu, slot) };
        if (ZRCommunicationManager::getInstance()->holdsUserSlot(slot))
            names << QString::fromStdString(emu.currentPreset()["name"].asString());
        QTRY_VERIFY2_WITH_TIMEOUT(names.contains(row->shownName()),
                                  qPrintable(QStringLiteral("slot %1 shows %2, not %3")
                                                 .arg(slot)
                                                 .arg(row->shownName(), names.join(QStringLiteral(" or ")))),
                                  5000);
    }
}

// What the information box shows now; "" when it is not up.
inline QString told()
{
    QMessageBox* box = ZRMainWidget::getInstance()->m_pMessageBox;
    return box && box->isVisible() ? box->text() : QString();
}

inline QByteArray backupOf(ZR240Emulator& emu, const QString& prefix)
{
    QByteArray text;
    for (int slot = 0; slot < 99; ++slot)
        text += ZRBackupFile::recordText(emu.samplePreset(prefix + QString::number(slot), slot % 3));
    return text;
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The files a transfer row starts from, in the device's home: a restore file and
// an earlier backup, which a cut backup must leave as it was.
struct TransferFiles
{
    explicit TransferFiles(ZRDeviceFixture& device)
        : restore(device.homePath() + QStringLiteral("/rs.zr240b"))
        , backup(device.homePath() + QStringLiteral("/backup.zr240b"))
        , oldBackup(backupOf(device.emu(), QStringLiteral("Old")))
        , written(writeFile(restore, backupOf(device.emu(), QStringLiteral("Rs"))) && writeFile(backup, oldBackup))
    {
    }
    const QString restore;
    const QString backup;
    const QByteArray oldBackup;
    const bool written;
};

// The fault that holds `transfer` at its step for the held slot.
inline ZR240Fault holdOf(Transfer transfer)
{
    switch (transfer) {
    case Transfer::NameSync:
        return {ZR240Fault::Hold, "rp", QStringLiteral("banks/user/%1/name").arg(kHeldSlot), 0, 1};
    case Transfer::FactoryRead:
        return {ZR240Fault::Hold, "rc", QStringLiteral("banks/factory/%1").arg(kHeldSlot), 0, 1};
    case Transfer::Backup:
        return {ZR240Fault::Hold, "rc", QStringLiteral("banks/user/%1").arg(kHeldSlot), 0, 1};
    case Transfer::Restore:
        return {ZR240Fault::Hold, "ssc", QStringLiteral("banks/user"), 0, 1};
    case Transfer::Import:
        return {ZR240Fault::Hold, "ssc", QString(), 0, 1};
    case Transfer::Firmware:
        return {ZR240Fault::Hold, "wf", QString(), 0, 1};
    case Transfer::None:
        break;
    }
    return {};
}

// Until no transfer runs and the device has settled with none running, within
// `boundMs`. Judged in one call, never inside QTRY: QTRY judges its condition again
// after its loop and fails when the second judgement differs, and a settling can
// well differ from the one before it, as the next step of a chain starts.
inline bool settledWithNoTransfer(ZRDeviceFixture& device, int boundMs)
{
    const ZRTransferGate* gate = ZRTransferGate::instance();
    const auto noTransfer = [gate] { return gate->running() == Transfer::None; };
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < boundMs) {
        if (!QTest::qWaitFor(noTransfer, int(boundMs - clock.elapsed())))
            return false;
        if (device.settle(600) && noTransfer())
            return true;
    }
    return false;
}

inline QByteArray bigEndianWord(quint32 v)
{
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

// A firmware image of one section of `length` bytes at `address`.
inline QByteArray firmwareImage(quint32 address, const QByteArray& section)
{
    return bigEndianWord(0x12345678) + bigEndianWord(address) + bigEndianWord(quint32(section.size())) + section;
}

constexpr quint32 kImageAddress = 0x00300000;
inline QByteArray imageSection()
{
    QByteArray data(20000, 0);
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((i * 7 + 1) & 0xFF);
    return data;
}


} // namespace ZRTransferChecks
