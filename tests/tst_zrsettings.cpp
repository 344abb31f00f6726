// The settings store over the native settings file of a private home folder.
#include "zrsettings.h"
#include "zrconstants.h"
#include "zrtestenv.h"

#include <QSettings>
#include <QtTest>

#include <memory>

namespace {
// The caller owns the returned object, hence the unique_ptr at its uses. The group stays open, so
// "ManualUpdate" here means "Settings/ManualUpdate" in the file.
QSettings* rawStore()
{
    auto* s = new QSettings(QStringLiteral("Klevaron"), QStringLiteral("ZR 240"));
    s->beginGroup(QStringLiteral("Settings"));
    return s;
}
} // namespace

// Qt Test runs the slots in the order they are declared, and they share one singleton and one
// store. Each slot therefore starts from what the previous one left behind, so moving a slot
// changes its starting values.
class tst_ZRSettings : public QObject
{
    Q_OBJECT

    // QSettings finds its folder once per process: one home for the whole test.
    ZRTest::TempHome m_home;

private slots:
    // Has to stay first: the defaults can only be seen before another slot has written to the
    // store.
    void firstRunHasTheDefaults()
    {
        ZRSettings* s = ZRSettings::getInstance();
        QCOMPARE(ZRSettings::getInstance(), s);
        QCOMPARE(s->m_iLanguage, 0);
        QVERIFY(!s->m_bManualUpdate && !s->m_bMonthlyUpdate && !s->m_bAppManualUpdate && !s->m_bAppMonthlyUpdate);
        QVERIFY(!s->m_dtLastCheckedDate.isValid());
        QVERIFY(!s->m_dtAppLastCheckedDate.isValid());
        QCOMPARE(s->m_iUsbRecordLevel, 12);
        QCOMPARE(s->m_iUsbPlaybackMix, 50);
        QCOMPARE(QSettings(QStringLiteral("Klevaron"), QStringLiteral("ZR 240")).value("Settings/UpdateServer").toString(),
                 QStringLiteral("http://127.0.0.1:9")); // the test home keeps every check local
        // QSettings objects for the same organisation and application share their data within a
        // process, so the removal shows at once in the next check.
        QSettings(QStringLiteral("Klevaron"), QStringLiteral("ZR 240")).remove(QStringLiteral("Settings/UpdateServer"));
        QCOMPARE(ZRSettings::updateServer(), QString::fromLatin1(ZR::kUpdateServerDefault));
        QVERIFY(ZRSettings::updateServer().startsWith(QStringLiteral("https://")));
    }

    void valuesRoundTripUnderTheirKeys()
    {
        ZRSettings* s = ZRSettings::getInstance();
        const QDateTime when(QDate(2026, 3, 1), QTime(12, 30, 5));
        s->m_iLanguage = 0;
        s->m_bManualUpdate = true;
        s->m_bMonthlyUpdate = false;
        s->m_bAppManualUpdate = false;
        s->m_bAppMonthlyUpdate = true;
        s->m_dtLastCheckedDate = when;
        s->m_dtAppLastCheckedDate = QDateTime(); // an invalid date stays invalid
        s->m_iUsbRecordLevel = 30;
        s->writeSettings();

        std::unique_ptr<QSettings> raw(rawStore());
        QCOMPARE(raw->value(QStringLiteral("ManualUpdate")).toBool(), true);
        QCOMPARE(raw->value(QStringLiteral("AppMonthlyUpdate")).toBool(), true);
        QCOMPARE(raw->value(QStringLiteral("LastCheckedDate")).toDateTime(), when);
        // The level is 30 in memory at this point, yet writeSettings() must not store it.
        QVERIFY(!raw->contains(QStringLiteral("UsbRecordLevel")));

        // Flipped in memory only, so the true seen after readSettings() can only have come from
        // the store.
        s->m_bManualUpdate = false;
        s->readSettings();
        QVERIFY(s->m_bManualUpdate);
        QVERIFY(s->m_bAppMonthlyUpdate);
        QCOMPARE(s->m_dtLastCheckedDate, when);
        QVERIFY(!s->m_dtAppLastCheckedDate.isValid());
        QCOMPARE(s->m_iUsbRecordLevel, 30); // not a stored value: reading leaves it
    }

    // The store holds true while the reset clears only the member, so reading brings true back.
    // The record level was 30 after the previous slot; the reset makes it 12 and reading leaves
    // that alone.
    void resetWritesNothing()
    {
        ZRSettings* s = ZRSettings::getInstance();
        s->m_bMonthlyUpdate = true;
        s->writeSettings();
        s->resetToDefaults();
        QVERIFY(!s->m_bMonthlyUpdate);
        QCOMPARE(s->m_iUsbRecordLevel, 12);
        QCOMPARE(s->m_iUsbPlaybackMix, 50);
        s->readSettings();
        QVERIFY(s->m_bMonthlyUpdate);
        QCOMPARE(s->m_iUsbRecordLevel, 12);
    }

    void handEditedValues()
    {
        {
            // The inner block destroys this object, which writes out its pending changes, before
            // readSettings() runs.
            std::unique_ptr<QSettings> raw(rawStore());
            raw->setValue(QStringLiteral("Language"), QStringLiteral("Deutsch"));
            raw->setValue(QStringLiteral("AppManualUpdate"), true);
            raw->setValue(QStringLiteral("AppMonthlyUpdate"), true);
            raw->setValue(QStringLiteral("UpdateServer"), QStringLiteral("http://127.0.0.1:8080"));
        }
        ZRSettings* s = ZRSettings::getInstance();
        s->readSettings();
        QCOMPARE(s->m_iLanguage, 0);
        QVERIFY(s->m_bAppManualUpdate && s->m_bAppMonthlyUpdate); // both kept as read
        QCOMPARE(ZRSettings::updateServer(), QStringLiteral("http://127.0.0.1:8080"));
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(tst_ZRSettings)
#include "tst_zrsettings.moc"
