// The manager object: its signals, its queues and its dirty flag, without a device.
#include "Manager/zrcommunicationmanager.h"

#include <QSignalSpy>
#include <QtTest>

class TestCommunicationManager : public QObject
{
    Q_OBJECT

private slots:
    void declaresEverySignalInOrder()
    {
        const QMetaObject& meta = ZRCommunicationManager::staticMetaObject;
        QStringList names;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
            if (meta.method(i).methodType() == QMetaMethod::Signal)
                names << QString::fromLatin1(meta.method(i).methodSignature());
        // operationFinished's default argument adds a one-argument clone.
        QCOMPARE(names.first(), QStringLiteral("operationFinished(int,bool)"));
        QCOMPARE(names.at(1), QStringLiteral("operationFinished(int)"));
        QCOMPARE(names.size(), 72);
        QCOMPARE(names.last(), QStringLiteral("updateSyncIdInFile(QString)"));
        QCOMPARE(names.at(5), QStringLiteral("refreshUI(ZRDeviceData*,int)"));
    }

    void dirtyFlagOnlyForUserPresets()
    {
        ZRCommunicationManager manager;
        QSignalSpy dirty(&manager, &ZRCommunicationManager::presetDirty);
        manager.m_pDeviceData->presetName = QStringLiteral("Lead");
        manager.setDirtyFlag();
        QCOMPARE(dirty.count(), 0); // a factory preset stays clean
        manager.m_pDeviceData->isUserPreset = true;
        manager.setDirtyFlag();
        manager.setDirtyFlag();
        QCOMPARE(dirty.count(), 1);
        QCOMPARE(dirty.at(0), (QList<QVariant>{true, QStringLiteral("Lead")}));
        manager.resetDirtyFlag();
        manager.resetDirtyFlag();
        QCOMPARE(dirty.count(), 2);
        QCOMPARE(dirty.at(1), (QList<QVariant>{false, QStringLiteral("Lead")}));
    }
};

QTEST_GUILESS_MAIN(TestCommunicationManager)
#include "tst_zrcommunicationmanager.moc"
