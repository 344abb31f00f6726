// The banks of the My Tones panel under the program's style sheet, driven through
// the window system: the wheel over a bank, on its preset names or on its number,
// moves the list of banks and never a bank's own list of three rows, in the User
// and the Factory tab; keys, clicks and selections leave every bank's first row
// at its top too. With $ZR_BANK_SHOTS set, pictures of the panel before and after
// each notch go to that folder.
// ctest-labels: gui
#include "zrbankwidget.h"
#include "zrlineeditwidget.h"
#include "zrlibraryfixture.h"
#include "zrmytoneswidget.h"
#include "zrpresetwidget.h"
#include "zrshellconstants.h"
#include "zrtitlewidget.h"
#include "zrwidgetforallpresets.h"

#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

using namespace ZRLibraryFixture;

namespace {
enum Where { OnNames, OnNumber };

QStringList names(const QString& stem)
{
    QStringList out;
    for (int slot = 0; slot < 99; ++slot)
        out << QStringLiteral("%1 %2").arg(stem).arg(slot + 1);
    return out;
}
} // namespace

class tst_ZRBankWidget : public QObject
{
    Q_OBJECT

    ZRTest::TempHome m_home;
    ZRTitleWidget* m_title = nullptr;
    QWidget* m_host = nullptr;
    ZRMyTonesWidget* p = nullptr;

    ZRWidgetForAllPresets* tab(int type) const
    {
        return type == 1 ? p->m_pUserPresetsWidget : p->m_pFactoryPresetsWidget;
    }

    // The tab of `type` on show, its banks freshly built.
    void show(int type)
    {
        p->m_pTabWidget->setCurrentIndex(type == 1 ? 0 : 1);
        tab(type)->loadPresets();
        QVERIFY(tab(type)->isVisible());
        QCOMPARE(tab(type)->m_lstBankWidgets.size(), 33);
        QCoreApplication::processEvents();
    }

    // One notch of the wheel (up for a positive count) at `at` of window `top`, as
    // the window system sends it: the window finds the widget under the pointer, and
    // each widget on the way up hands on what it ignores.
    static void wheel(QWidget* top, QPoint at, int notch)
    {
        QWheelEvent event(at, top->mapToGlobal(at), QPoint(), QPoint(0, notch > 0 ? 120 : -120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(top->windowHandle(), &event); // sendEvent would take the mark off again
    }

    // Every bank whose rows moved: a scroll bar off 0, or a row not where the bank
    // lays it out (the first at its top), or not showing the preset of its slot.
    QStringList displaced(int type) const
    {
        QStringList out;
        const QString stem = type == 1 ? QStringLiteral("User") : QStringLiteral("Factory");
        for (ZRBankWidget* bank : tab(type)->m_lstBankWidgets) {
            QListWidget* list = bank->m_pPresetList;
            const QString where = bank->m_pBankLabel->text();
            if (list->verticalScrollBar()->value() != 0 || list->horizontalScrollBar()->value() != 0)
                out << where + QStringLiteral(" scrolled");
            int top = 0;
            for (int i = 0; i < list->count(); ++i) {
                QListWidgetItem* item = list->item(i);
                ZRPresetWidget* row = bank->rowAt(item);
                const QRect rect = list->visualItemRect(item);
                if (!row || rect.top() != top || row->geometry().top() != top || top >= list->viewport()->height())
                    out << QStringLiteral("%1 row %2 at %3").arg(where).arg(i).arg(rect.top());
                else if (row->shownName() != QStringLiteral("%1 %2").arg(stem).arg(row->presetIndex() + 1)
                    || row->m_pIndexLabel->text() != QStringLiteral("%1: ").arg(row->presetIndex() + 1))
                    out << QStringLiteral("%1 row %2 shows %3").arg(where).arg(i).arg(row->shownName());
                top = rect.bottom() + 1;
            }
        }
        return out;
    }

    // The bank under the middle of the list of banks.
    ZRBankWidget* bankInTheMiddle(int type) const
    {
        QListWidget* banks = tab(type)->m_pBankList;
        QListWidgetItem* item = banks->itemAt(banks->viewport()->rect().center());
        return item ? qobject_cast<ZRBankWidget*>(banks->itemWidget(item)) : nullptr;
    }

    void shot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("ZR_BANK_SHOTS");
        if (!folder.isEmpty())
            QVERIFY(m_host->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY(ZRTest::registerBuiltResources());
        QFile sheet(QString::fromLatin1(ZR::kStyleSheet));
        QVERIFY(sheet.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
        QVERIFY(fillStore({ { 1, names(QStringLiteral("User")) }, { 3, names(QStringLiteral("Factory")) } }));
        m_title = ZRTitleWidget::getInstance();
        m_host = new QWidget;
        m_host->setObjectName(QStringLiteral("ZRMainWindow")); // the style sheet's scope
        m_host->resize(200, 680);
        p = ZRMyTonesWidget::getInstance(QStringLiteral("MyTones"), m_host);
        new QVBoxLayout(m_host);
        m_host->layout()->setContentsMargins(0, 0, 0, 0);
        m_host->layout()->addWidget(p);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host));
    }

    void cleanupTestCase()
    {
        delete m_host;
        QVERIFY(!ZRMyTonesWidget::m_pInstance);
        delete m_title;
        ZRDatabaseManager::GetInstance()->closeDatabase();
        qApp->setStyleSheet(QString());
    }

    void wheelMovesTheBanksNotTheirRows_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("where");
        QTest::addColumn<QList<int>>("notches"); // +1 up, -1 down, in order
        const QList<int> down { -1, -1, -1 };
        const QList<int> up { 1, 1, 1 };
        const QList<int> downThenUp { -1, -1, 1, 1, -1 };
        for (int type : { 1, 3 }) {
            const char* t = type == 1 ? "user" : "factory";
            for (int where : { OnNames, OnNumber }) {
                const char* w = where == OnNames ? "names" : "number";
                QTest::addRow("%s, %s, down", t, w) << type << where << down;
                QTest::addRow("%s, %s, up", t, w) << type << where << up;
                QTest::addRow("%s, %s, down then up", t, w) << type << where << downThenUp;
            }
        }
    }

    void wheelMovesTheBanksNotTheirRows()
    {
        QFETCH(int, type);
        QFETCH(int, where);
        QFETCH(QList<int>, notches);
        show(type);
        QScrollBar* outer = tab(type)->m_pBankList->verticalScrollBar();
        QVERIFY(outer->maximum() > 0);
        outer->setValue(outer->maximum() / 2); // room both ways
        QCoreApplication::processEvents();
        QCOMPARE(displaced(type), QStringList());

        // The pointer stays where the hand put it, over a bank that changes as the banks move.
        ZRBankWidget* bank = bankInTheMiddle(type);
        QVERIFY(bank);
        QWidget* target = bank->m_pBankLabel;
        if (where == OnNames) {
            ZRPresetWidget* row = bank->rows().value(1);
            QVERIFY(row);
            target = row->m_pLineEditWidget ? static_cast<QWidget*>(row->m_pLineEditWidget) : row->m_pNameLabel;
        }
        QVERIFY(target);
        const QPoint at = target->mapTo(m_host, target->rect().center());
        QWidget* under = m_host->childAt(at);
        QVERIFY(under == target || target->isAncestorOf(under));
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1String(", "), QLatin1String("-"));
        shot(tag + QStringLiteral("-0"));
        for (int i = 0; i < notches.size(); ++i) {
            const int before = outer->value();
            wheel(m_host, at, notches.at(i));
            QCoreApplication::processEvents();
            shot(tag + QStringLiteral("-%1").arg(i + 1));
            QVERIFY2(notches.at(i) > 0 ? outer->value() < before : outer->value() > before,
                qPrintable(QStringLiteral("notch %1: the banks stayed at %2").arg(i).arg(before)));
            QCOMPARE(displaced(type), QStringList());
        }
    }

    // The rows hear no key that could move them, a selected or clicked last row
    // brings no scroll, and what the bank lays out stays at its top.
    void keysClicksAndSelectionsLeaveTheRows_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("user") << 1;
        QTest::newRow("factory") << 3;
    }

    void keysClicksAndSelectionsLeaveTheRows()
    {
        QFETCH(int, type);
        show(type);
        ZRWidgetForAllPresets* content = tab(type);
        for (int index : { 2, 5, 50 }) {
            content->selectRow(index, QString(), false); // the third row of its bank takes the focus
            QCoreApplication::processEvents();
            ZRBankWidget* bank = content->bankOf(index);
            QVERIFY(bank);
            QCOMPARE(displaced(type), QStringList());
            for (Qt::Key key : { Qt::Key_Down, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Up, Qt::Key_PageUp,
                     Qt::Key_Home, Qt::Key_Down }) {
                QTest::keyClick(m_host->windowHandle(), key); // to whatever has the focus
                QTest::keyClick(bank->m_pPresetList, key);
                QTest::keyClick(bank->m_pPresetList->viewport(), key);
                QCoreApplication::processEvents();
                QCOMPARE(displaced(type), QStringList());
            }
        }
        // A click on a bank's last row, where a view would bring the row fully in
        // sight. The row is taken as the current one already, so the click only selects.
        ZRBankWidget* bank = bankInTheMiddle(type);
        QVERIFY(bank);
        QListWidget* list = bank->m_pPresetList;
        QListWidgetItem* last = list->item(list->count() - 1);
        p->m_pCurrentPresetWidget = bank->rowAt(last);
        const QPoint at = list->visualItemRect(last).center();
        QTest::mouseClick(m_host->windowHandle(), Qt::LeftButton, Qt::NoModifier, list->viewport()->mapTo(m_host, at));
        QCoreApplication::processEvents();
        QVERIFY(last->isSelected());
        QCOMPARE(displaced(type), QStringList());
        content->deselectAll();
    }
};

QTEST_MAIN(tst_ZRBankWidget)
#include "tst_zrbankwidget.moc"
