// The pedal chooser on its own: which pages and buttons a request offers, how
// pages open and close, its entries, a refused drop, and the Delete rule.
// ctest-labels: gui
#include "stamppedaldata.h"
#include "zrdatamanager.h"
#include "pedalwidget.h"
#include "zrchooserpaths.h"
#include "zrlistwidgetforthumbs.h"
#include "zrpedalswidget.h"
#include "zrcommunicationmanager.h"
#include "zrdevicedata.h"
#include "zrmainwidget.h"
#include "zrtestenv.h"

#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {
// The preset model with one component per given category.
void setChain(const QList<int>& categories)
{
    // Each call describes a whole chain. A component's position and index both equal its place in
    // the list, so two categories give positions 0 and 1 with the indexes "0" and "1".
    ZRDeviceData* model = ZRCommunicationManager::getInstance()->m_pDeviceData;
    model->reset();
    for (int i = 0; i < categories.size(); ++i) {
        auto* component = new ZRComponent();
        component->data->category = categories.at(i);
        component->data->position = i;
        component->index = QString::number(i);
        model->components << component;
    }
}
} // namespace

// One chooser serves every test function, and Qt Test runs the slots in declaration order.
// builtOnce() therefore has to stay first, because it checks the state before the first request.
class tst_ZRPedalsWidget : public QObject
{
    Q_OBJECT

    ZRTest::TempHome m_home;
    ZRPedalsWidget* m_chooser = nullptr;
    PedalWidget* m_face = nullptr;

    ZRPedalsHolderWidget* holder() const { return m_chooser->holder(); }

    // Per page: button shown, button checked, page shown, list shown.
    QString pageStates() const
    {
        // isVisibleTo() tells whether a widget would show if the chooser did, so the result does
        // not depend on the chooser itself being on screen. Entries follow page order, as in
        // "Delay:+open Reverb:-closed".
        QStringList out;
        for (int i = 0; i < ZRPedalsHolderWidget::kPageCount; ++i) {
            const ZRPedalGroupWidget* page = holder()->page(i);
            // A page is left out only when both its button and the page itself are hidden. A page
            // left showing without its button still appears in the text and breaks the comparison.
            if (!holder()->categoryButton(i)->isVisibleTo(m_chooser) && !page->isVisibleTo(m_chooser))
                continue;
            out << QStringLiteral("%1:%2%3").arg(holder()->categoryButton(i)->text(),
                holder()->categoryButton(i)->isChecked() ? "+" : "-",
                page->list()->isVisibleTo(m_chooser) ? "open" : "closed");
        }
        return out.join(' ');
    }

private slots:
    void initTestCase()
    {
        // Resources and catalogue come before the chooser, since builtOnce() expects the lists to
        // be filled already.
        QVERIFY(ZRTest::registerBuiltResources());
        ZRDataManager::getInstance()->readPedalInfoFromXML();
        m_chooser = new ZRPedalsWidget(QStringLiteral("Pedals"), nullptr);
        m_chooser->show();
        m_face = new PedalWidget();
    }

    void cleanupTestCase()
    {
        // The widgets go before the singletons. Deleting a null instance pointer does nothing, so
        // the order of the tests that create an instance does not matter here.
        delete m_chooser;
        delete m_face;
        delete ZRMainWidget::m_pInstance;
        delete ZRCommunicationManager::m_pInstance;
    }

    void builtOnce()
    {
        QCOMPARE(m_chooser->objectName(), QStringLiteral("ZRPedalsWidget"));
        for (int i = 0; i < ZRPedalsHolderWidget::kPageCount; ++i) {
            QPushButton* button = holder()->categoryButton(i);
            QVERIFY(button->isCheckable());
            QCOMPARE(button->objectName(), QStringLiteral("ZRPedalsHolderWidgetPushButton"));
            // Only the first button starts checked; any later request moves the check mark.
            QCOMPARE(button->isChecked(), i == 0);
            // Every catalogue model of the page's category, in catalogue order, sharing its record.
            ZRListWidgetForThumbs* list = holder()->page(i)->list();
            // The holder counts pages from 0 while ZRChooser counts them from 1, hence the added
            // 1.
            const auto models = ZRDataManager::getInstance()->getModelList(ZRChooser::categoryForPage(i + 1));
            QVERIFY(!models.isEmpty());
            QCOMPARE(list->count(), models.size());
            for (int row = 0; row < list->count(); ++row) {
                auto* item = dynamic_cast<ZRListWidgetItem*>(list->item(row));
                QVERIFY(item);
                QCOMPARE(item->m_pPedalData, models.at(row));
                QCOMPARE(item->sizeHint(), QSize(80, 130));
            }
        }
        auto* entry
            = qobject_cast<ZRItemWidget*>(holder()->page(0)->list()->itemWidget(holder()->page(0)->list()->item(0)));
        QVERIFY(entry);
        // The first wah model must supply row 0 of page 0, both its picture and its name.
        const auto wah = ZRDataManager::getInstance()->getModelList(ZR_CATEGORY_WAH).first();
        QCOMPARE(entry->m_pIcon->imagePath(), ZRChooser::pedalThumbPath(wah->thumb));
        QCOMPARE(entry->m_pLabel->text(), wah->displayName);
        QCOMPARE(entry->m_pLabel->objectName(), QStringLiteral("ZRGenericLabel"));
    }

    void aFaceSeesOnlyItsCategory()
    {
        // The test emits the chooser's own signal in place of whoever normally asks for it. The
        // receivers have run when emit returns, so the page states can be compared at once.
        emit m_chooser->displayPedalView(m_face, ZR_CATEGORY_MODULATION, 0, 7);
        QCOMPARE(pageStates(), QStringLiteral("Chorus/Mod:+open"));
        QVERIFY(holder()->deleteButton()->isVisibleTo(m_chooser));
        QCOMPARE(holder()->page(3)->list()->pedalWidget(), m_face);
        QCOMPARE(holder()->targetPedal(), m_face);

        // A category without a page changes nothing but the target.
        emit m_chooser->displayPedalView(m_face, ZR_CATEGORY_EMPTY_SLOT, 0, 0);
        QCOMPARE(pageStates(), QStringLiteral("Chorus/Mod:+open"));
    }

    void theEmptySlotSeesWhatMayBeAdded_data()
    {
        QTest::addColumn<QList<int>>("allowedTrue");
        QTest::addColumn<QList<int>>("allowedFalse");
        QTest::addColumn<QString>("states");
        // Categories 9 and 3 are given in that order, yet Compressor (3) comes first and is the
        // one opened. Category 15 is in the map with false and must yield no entry.
        QTest::newRow("lowest open, others closed")
            << QList<int> { 9, 3 } << QList<int> { 15 } << QStringLiteral("Compressor:+open Delay:-closed");
        QTest::newRow("empty map") << QList<int> {} << QList<int> {} << QString();
        QTest::newRow("categories without a page are skipped")
            << QList<int> { 6, 14, 7 } << QList<int> {} << QStringLiteral("Other:+open");
    }
    void theEmptySlotSeesWhatMayBeAdded()
    {
        QFETCH(QList<int>, allowedTrue);
        QFETCH(QList<int>, allowedFalse);
        QFETCH(QString, states);
        QMap<int, bool> allowed;
        // The QMap sorts by key, so the order in which a row lists its categories is lost here.
        for (int c : allowedTrue)
            allowed.insert(c, true);
        for (int c : allowedFalse)
            allowed.insert(c, false);
        emit m_chooser->displayPedalFilterView(m_face, &allowed);
        QCOMPARE(pageStates(), states);
        QVERIFY(!holder()->deleteButton()->isVisibleTo(m_chooser));
        // pageForCategory() gives 0 for a category without a page, which ends the check for it.
        // Otherwise the number counts from 1 and is lowered by 1 for the holder.
        for (int c : allowedTrue)
            if (const int page = ZRChooser::pageForCategory(c))
                QCOMPARE(holder()->page(page - 1)->list()->pedalWidget(), m_face);
    }

    void aCategoryButtonOpensItsPageAndClosesTheOthers()
    {
        QMap<int, bool> allowed { { 9, true }, { 10, true } };
        emit m_chooser->displayPedalFilterView(m_face, &allowed);
        QCOMPARE(pageStates(), QStringLiteral("Delay:+open Reverb:-closed"));
        // Button 5 is Reverb, whose list was closed, and page 4 is Delay, which the request
        // opened. One click has to change both.
        QTest::mouseClick(holder()->categoryButton(5), Qt::LeftButton);
        QCOMPARE(pageStates(), QStringLiteral("Delay:-closed Reverb:+open"));
        QVERIFY(!holder()->page(4)->isOpen());
        QVERIFY(holder()->page(5)->isOpen());
    }

    void aDropIsRefused()
    {
        ZRListWidgetForThumbs* list = holder()->page(0)->list();
        const int before = list->count();
        QMimeData data;
        data.setText(QStringLiteral("x"));
        // The drop goes straight to the model, so no drag events are needed. A false result
        // together with an unchanged count shows that nothing was inserted.
        QVERIFY(!list->model()->dropMimeData(&data, Qt::CopyAction, 0, 0, QModelIndex()));
        QCOMPARE(list->count(), before);
    }

    void deleteKeepsTheLastComponent()
    {
        // The request sets the target face and setChain() sets how many components exist. With
        // one, Delete only brings up a message; with two, it emits deleteClicked with the target
        // face.
        QSignalSpy deleted(holder(), &ZRPedalsHolderWidget::deleteClicked);
        emit m_chooser->displayPedalView(m_face, ZR_CATEGORY_DELAY, 0, 0);

        setChain({ ZR_CATEGORY_DELAY });
        QTest::mouseClick(holder()->deleteButton(), Qt::LeftButton);
        QCOMPARE(deleted.count(), 0);
        QMessageBox* box = ZRMainWidget::getInstance()->m_pMessageBox;
        // The click has returned while the message is still showing, so the box must not block in
        // an event loop of its own. A blocking box would stop the test at the click.
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->text(),
            QStringLiteral("Cannot delete the last pedal. Atleast one pedal is needed for a valid preset."));
        // Hidden by hand so that the last check can tell whether the permitted delete brought the
        // message up again.
        box->hide();
        QVERIFY(m_chooser->isVisible());

        setChain({ ZR_CATEGORY_DELAY, ZR_CATEGORY_AMPLIFIER });
        QTest::mouseClick(holder()->deleteButton(), Qt::LeftButton);
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(deleted.at(0).at(0).value<PedalWidget*>(), m_face);
        QVERIFY(!box->isVisible());
    }

    // The board rebuilds its faces when the device answers a pick: a chooser aimed
    // at a face that is gone closes and its Delete reaches nothing.
    void aRebuiltFaceIsNeverReached()
    {
        // A face of its own, because this test destroys it and m_face is shared with the other
        // tests.
        auto* face = new PedalWidget();
        emit m_chooser->displayPedalView(face, ZR_CATEGORY_DELAY, 0, 0);
        QVERIFY(m_chooser->isVisible());
        delete face;
        QVERIFY(!m_chooser->isVisible());
        // Both the holder and the page's list keep a pointer to the face, and both must read null
        // after the delete rather than point at freed memory.
        QVERIFY(!holder()->targetPedal());
        QVERIFY(!holder()->page(4)->list()->pedalWidget());
        QSignalSpy deleted(holder(), &ZRPedalsHolderWidget::deleteClicked);
        setChain({ ZR_CATEGORY_DELAY, ZR_CATEGORY_AMPLIFIER });
        // The slot is called directly because the chooser is hidden by now. Two components are in
        // the chain, so the last-component rule cannot be what holds the signal back.
        holder()->onDeleteClicked();
        QCOMPARE(deleted.count(), 0);
        m_chooser->show();
    }
};

QTEST_MAIN(tst_ZRPedalsWidget)
#include "tst_zrpedalswidget.moc"
