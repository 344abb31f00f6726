// The manager's wiring to the panels: repeated runs never double a connection.
#include "zrcommunicationmanager.h"
#include "zrmainwidget.h"

#include <QtTest>

namespace {
// Lets the test count the receivers of the manager's signals.
struct ProbedManager : ZRCommunicationManager
{
    using QObject::receivers;
};
} // namespace

class tst_ZRCommunicationManagerWiring : public QObject
{
    Q_OBJECT

private slots:
    void repeatedWiringConnectsOnce()
    {
        ZRMainWidget* dock = ZRMainWidget::getInstance(QStringLiteral("PedalBoard"));
        ProbedManager manager;
        // At creation, on a detection of the device and after a firmware transfer.
        for (int run = 0; run < 3; ++run)
            manager.connectSignalsAndSlots();
        const char* wired[] = {
            SIGNAL(updateBackUpProgressDialog(QString, int, bool)),
            SIGNAL(updateRestoreProgressDialog(QString, int, bool)),
            SIGNAL(showProgressDialogForPresetName()),
            SIGNAL(updateProgressDialogForPresetName(int)),
            SIGNAL(backUpOrRestoreFailed(bool, QString)),
            SIGNAL(hideProgressDialog(bool)),
            SIGNAL(showMessageBox(QString)),
            SIGNAL(loadingPresetsFailed()),
            SIGNAL(updateDbAfterRestorePreset(stPresetData*)),
        };
        for (const char* signal : wired)
            QVERIFY2(manager.receivers(signal) == 1, signal);
        delete dock;
        ZRMainWidget::m_pInstance = nullptr;
    }
};

QTEST_MAIN(tst_ZRCommunicationManagerWiring)
#include "tst_zrcommunicationmanager_wiring.moc"
