// The amplifier face on its own: the names its picture gives, knob geometry,
// device values for the on/off parameter, the footswitch drag (through the
// face's drag seam: an off-screen drag runs nothing) and the offline gate.
#include "zrparaminfo.h"
#include "ampwidget.h"
#include "zrdragtokens.h"
#include "zrfilmstripknob.h"
#include "zrcommunicationmanager.h"
#include "zrtestenv.h"

#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Stands in for the face where a drag would run: the bytes a drop target would receive are kept
// and the drag itself is never executed, so a test can count drags without entering a drag loop.
class DragRecorder : public ampWidget
{
public:
    DragRecorder()
        : ampWidget(nullptr)
    { }
    QList<QByteArray> payloads;

protected:
    // The mime data belongs to the drag, so its bytes are copied out here and stay readable after
    // the drag is gone.
    void execDrag(QDrag* drag) override { payloads << drag->mimeData()->data(QStringLiteral("AMPPEDAL")); }
};

// Builds a fresh record on each call, so a test may alter its copy freely. The order matters:
// ENABLE is params[0] and GAIN is params[1], and the tests below reach GAIN by that index.
QSharedPointer<stAmpPedalData> amplifier()
{
    auto record = QSharedPointer<stAmpPedalData>::create();
    record->category = ZR_CATEGORY_AMPLIFIER;
    record->modelKey = QStringLiteral("CLEAN 65");
    record->thumb = QStringLiteral("Clean65(k-amp1).png");
    record->typeIsVertical = 1;
    stParamData enable;
    enable.key = QStringLiteral("ENABLE");
    enable.value = 1;
    enable.fullAddress = QStringLiteral("preset/fxc/3/ENABLE");
    // An empty rectangle does not keep ENABLE from getting a knob: the geometry test counts two.
    enable.x = enable.y = enable.width = enable.height = 0;
    stParamData gain;
    gain.key = QStringLiteral("GAIN");
    gain.value = 45;
    gain.fullAddress = QStringLiteral("preset/fxc/3/fx/GAIN");
    gain.x = 100;
    gain.y = 40;
    gain.width = 60;
    gain.height = 60;
    record->params << enable << gain;
    return record;
}
} // namespace

class tst_AmpWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(ZRTest::registerBuiltResources());
        ZRParamInfo::initializeParamValues();
    }

    // Deleting a null pointer does nothing, so this also holds if no test created the instance.
    void cleanupTestCase() { delete ZRCommunicationManager::m_pInstance; }

    void picturesNameTheirStripAndThumbnail_data()
    {
        QTest::addColumn<QString>("thumb");
        QTest::addColumn<QString>("strip");
        QTest::addColumn<QString>("dragThumbnail");
        // The text inside the brackets names the strip, and the text before them plus "thumb.png"
        // names the thumbnail.
        QTest::newRow("strip") << "Clean65(k-amp1).png"
                               << ":/images/Filmstrips/k-amp1.png"
                               << ":/images/Amp/Clean65thumb.png";
        // With no bracket there is nothing to cut at, so the whole name, extension included, goes
        // before "thumb.png".
        QTest::newRow("no strip") << "Plain.png"
                                  << ""
                                  << ":/images/Amp/Plain.pngthumb.png";
        QTest::newRow("first bracket counts") << "A(x)(y).png"
                                              << ":/images/Filmstrips/x.png"
                                              << ":/images/Amp/Athumb.png";
    }

    void picturesNameTheirStripAndThumbnail()
    {
        QFETCH(QString, thumb);
        QFETCH(QString, strip);
        QFETCH(QString, dragThumbnail);
        QCOMPARE(ampWidget::filmStripPath(thumb), strip);
        QCOMPARE(ampWidget::dragThumbnailPath(thumb), dragThumbnail);
    }

    void knobsSitAtTheScaledCatalogueGeometry()
    {
        ampWidget face(nullptr);
        face.resize(572, 194);
        face.m_pPedalData = amplifier();
        face.drawKnobs();
        const QList<ZRFilmStripKnob*> knobs = face.findChildren<ZRFilmStripKnob*>();
        QCOMPARE(knobs.size(), 2);
        // Index 1 relies on the knobs being found in the order of the record's params.
        ZRFilmStripKnob* gain = knobs.at(1);
        QCOMPARE(gain->m_strParamName, QStringLiteral("GAIN"));
        // At this face size the scale is 1.1 both ways: x 100 becomes 110, y 40 becomes 44 and the
        // sides 60 become 66.
        QCOMPARE(gain->geometry(), QRect(110, 44, 66, 66));
        QCOMPARE(gain->value(), 45);
        // The knob points at the record's own entry, not at a copy, so the params must outlive the
        // knobs.
        QCOMPARE(gain->m_pParamData, &face.m_pPedalData->params[1]);
        face.deleteAmp();
        // No event loop runs in between, so the knobs must be gone when deleteAmp() returns. The
        // record stays, turned into an empty slot, and is not null.
        QVERIFY(face.findChildren<ZRFilmStripKnob*>().isEmpty());
        QCOMPARE(face.m_pPedalData->thumb, QStringLiteral("Add-new-amplifier.png"));
        QCOMPARE(face.m_pPedalData->category, int(ZR_CATEGORY_EMPTY_SLOT));
    }

    void theOnOffValueFromTheDeviceSwitchesTheToggle()
    {
        ampWidget face(nullptr);
        face.m_pPedalData = amplifier();
        face.drawKnobs();
        QSignalSpy toggle(&face, &ampWidget::toggleOnBypassButton);
        emit face.ampKnobValueChanged(1, QStringLiteral("preset/fxc/3/ENABLE")); // as stored: nothing
        QCOMPARE(toggle.size(), 0);
        // The record holds 1, so 0 is a real change and gives one toggle carrying false.
        emit face.ampKnobValueChanged(0, QStringLiteral("preset/fxc/3/ENABLE"));
        QCOMPARE(toggle.size(), 1);
        QCOMPARE(toggle.first().first().toBool(), false);
        // The face is never shown, so isVisible() would be false either way; isHidden() reads the
        // label's own state.
        QVERIFY(face.m_pValueLabel->isHidden());
        emit face.ampKnobValueChanged(12, QStringLiteral("preset/fxc/3/fx/GAIN"));
        QVERIFY(!face.m_pValueLabel->isHidden());
        QCOMPARE(toggle.size(), 1);
    }

    // The value pop-up stands below the knob's middle, moved left and up in steps
    // of 20 until the whole of it lies on the face.
    void valuePopUpStaysOnTheFace_data()
    {
        QTest::addColumn<QRect>("knob");
        QTest::addColumn<QPoint>("popUp");
        QTest::newRow("room below") << QRect(100, 40, 60, 60) << QPoint(142, 101);
        // The knob scales to (110, 132, 66, 66) with its middle at (142, 164). The pop-up would
        // start 25 below, at y 189, and three steps up give 129.
        QTest::newRow("low on the face") << QRect(100, 120, 60, 60) << QPoint(142, 129);
        // Here both axes move: x goes from 538 to 478 and y from 189 to 129, three steps each.
        QTest::newRow("bottom right corner") << QRect(460, 120, 60, 60) << QPoint(478, 129);
    }

    void valuePopUpStaysOnTheFace()
    {
        QFETCH(QRect, knob);
        QFETCH(QPoint, popUp);
        ampWidget face(nullptr);
        face.resize(572, 194);
        face.m_pPedalData = amplifier();
        stParamData& gain = face.m_pPedalData->params[1];
        // The rectangle has to be set before drawKnobs(), which places the knob from it.
        gain.x = knob.x();
        gain.y = knob.y();
        gain.width = knob.width();
        gain.height = knob.height();
        face.drawKnobs();
        emit face.ampKnobValueChanged(12, gain.fullAddress);
        QVERIFY(!face.m_pValueLabel->isHidden());
        QCOMPARE(face.m_pValueLabel->pos(), popUp);
        QVERIFY(face.rect().contains(face.m_pValueLabel->geometry()));
    }

    void aPressStartsAtMostOneFootswitchDrag()
    {
        DragRecorder face;
        face.resize(572, 194);
        QTest::mousePress(&face, Qt::LeftButton);
        QTest::mouseMove(&face, QPoint(20, 20));
        QVERIFY(face.payloads.isEmpty()); // the empty slot is no amplifier to link

        face.m_pPedalData = amplifier();
        QTest::mousePress(&face, Qt::LeftButton, {}, QPoint(10, 10));
        QMouseEvent move(QEvent::MouseMove, QPointF(30, 30), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&face, &move);
        // The same move again, with the button still held: the press has already given its drag,
        // so the count must stay at one.
        QApplication::sendEvent(&face, &move);
        QCOMPARE(face.payloads.size(), 1);
        qint64 token = 0;
        QVERIFY(ZRDragTokens::readPayload(face.payloads.first(), token));
        QCOMPARE(token, face.dragToken());
        // The token leads back to this very object, compared by address, so the face must still be
        // alive here.
        QCOMPARE(ZRDragTokens::resolve(token, ZRDragTokens::AmpFace), static_cast<void*>(&face));
    }

    void offlineWithoutAPresetARightClickDoesNothing()
    {
        ampWidget face(nullptr);
        QSignalSpy clicked(&face, &ampWidget::clicked_signal);
        // The case rests on a closed port; checking it first keeps an open one from changing what
        // is tested.
        QVERIFY(!ZRCommunicationManager::isPortOpen());
        QTest::mousePress(&face, Qt::RightButton);
        QCOMPARE(clicked.size(), 0);
    }
};

QTEST_MAIN(tst_AmpWidget)
#include "tst_ampwidget.moc"
