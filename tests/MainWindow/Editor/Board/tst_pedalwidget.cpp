// The pedal face: the controls built from a catalogue model, their geometry and
// object names, the device's values reaching each kind of control silently, the
// value texts, and every picture the face derives from the catalogue.
// ctest-labels: gui
#include "zrdatamanager.h"
#include "pedalwidget.h"
#include "zreditorconstants.h"
#include "zreqslider.h"
#include "zrfilmstripknob.h"
#include "zrpushbutton.h"
#include "zrspecialslider.h"
#include "zrswitch.h"
#include "../zreditorfixture.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

using namespace ZREditorFixture;

namespace {
// Builds a face from a catalogue model in the order the widget needs: the record is set first,
// because drawKnobs reads it to create the controls. The position ends up in the parameter
// addresses, so position 4 gives "preset/fxc/4/ENABLE".
std::unique_ptr<PedalWidget> face(const QString& modelKey, int position = 0)
{
    auto widget = std::make_unique<PedalWidget>();
    widget->m_pPedalData = chainRecord(modelKey, position);
    widget->drawKnobs();
    return widget;
}

// Counts every report any control of the face makes, towards the manager.
struct ReportCounter
{
    // The spies attach to the controls that exist at this moment, so create the counter after
    // drawKnobs. Controls made by a later drawKnobs are not watched. The volume slider and the
    // on/off switch are followed through the face's own signals rather than by searching the
    // children.
    explicit ReportCounter(PedalWidget* face)
    {
        spies.emplace_back(new QSignalSpy(face, &PedalWidget::pedalOnOffSwitchClicked));
        spies.emplace_back(new QSignalSpy(face, &PedalWidget::volumeSliderValueChanged));
        for (auto* knob : face->findChildren<ZRFilmStripKnob*>())
            spies.emplace_back(new QSignalSpy(knob, &ZRFilmStripKnob::sliderValueChanged));
        for (auto* control : face->findChildren<ZRSwitch*>())
            spies.emplace_back(new QSignalSpy(control, &ZRSwitch::switchValueChanged));
        for (auto* slider : face->findChildren<ZREQSlider*>())
            spies.emplace_back(new QSignalSpy(slider, &ZREQSlider::sliderValueChanged));
    }
    // Sums the reports since construction. Nothing is cleared in between, so a zero at the end of
    // a test covers each step made after the counter was created.
    int count() const
    {
        int n = 0;
        for (const auto& spy : spies)
            n += spy->count();
        return n;
    }
    // Held by pointer because a QSignalSpy is a QObject and can be neither copied nor moved when
    // the vector grows.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
};

// Returns the entry inside the face's own record, not a copy, so a caller that keeps the pointer
// sees later changes of the value. It stays usable only while that record and its params list are
// left in place. The key is compared with case, and an unknown key gives nullptr.
const stParamData* param(const PedalWidget& face, const QString& key)
{
    for (const stParamData& p : face.m_pPedalData->params)
        if (p.key == key)
            return &p;
    return nullptr;
}

// QIcon has no equality operator, so both icons are rendered at 10 by 10 and their pixels
// compared.
bool sameIcon(const QIcon& icon, const char* path)
{
    return icon.pixmap(10, 10).toImage() == QIcon(QLatin1String(path)).pixmap(10, 10).toImage();
}
} // namespace

// Each test builds a face from a catalogue record and then drives it from one of two sides. Device
// values go in through onPedalKnobValueChanged and must change record and control without a
// report, while a click on the on/off switch must change the record and be reported. The tests
// read the widget's members directly, so renaming a member or an object name affects them.
class tst_PedalWidget : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other tests. If the catalogue does not load, QtTest skips them all,
    // since their records and ranges come from it.
    void initTestCase() { QVERIFY(loadCatalogue()); }

    // Film-strip knobs, switches and EQ sliders are separate classes and are counted separately.
    // The parametric EQ therefore has nine controls besides its on/off switch, 6 knobs and 3
    // sliders, while the volume pedal counts zero in all three columns because its one value sits
    // on m_pVolumeSlider.
    void buildsOneControlPerParameter_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("knobs");
        QTest::addColumn<int>("switches");
        QTest::addColumn<int>("eqSliders");
        QTest::addColumn<bool>("volumeSlider");
        QTest::addColumn<bool>("narrow");
        QTest::newRow("fuzz with a k-c1 toggle") << "FUZZALTR" << 3 << 1 << 0 << false << false;
        QTest::newRow("distortion with a k-b3 switch") << "ANXIETY" << 3 << 1 << 0 << false << false;
        QTest::newRow("phaser with a k-b1 switch") << "EH PHASR" << 1 << 1 << 0 << false << false;
        QTest::newRow("parametric EQ") << "EQ" << 6 << 0 << 3 << false << false;
        QTest::newRow("volume pedal") << "VOLUME" << 0 << 0 << 0 << true << true;
        QTest::newRow("wah") << "CLASSWAH" << 4 << 0 << 0 << false << true;
    }
    void buildsOneControlPerParameter()
    {
        QFETCH(QString, model);
        QFETCH(int, knobs);
        QFETCH(int, switches);
        QFETCH(int, eqSliders);
        QFETCH(bool, volumeSlider);
        QFETCH(bool, narrow);
        auto widget = face(model);
        // Refers to the record the widget holds, so it must not be used after m_pPedalData is
        // replaced.
        const stAmpPedalData& record = *widget->m_pPedalData;
        QCOMPARE(widget->findChildren<ZRFilmStripKnob*>().size(), knobs);
        QCOMPARE(widget->findChildren<ZRSwitch*>().size(), switches);
        QCOMPARE(widget->findChildren<ZREQSlider*>().size(), eqSliders);
        QCOMPARE(widget->m_pVolumeSlider != nullptr, volumeSlider);
        QCOMPARE(widget->sizeHint(), QSize(110, 182));

        QWidget* picture = widget->findChild<QWidget*>(QStringLiteral("ZRPedal"));
        QVERIFY(picture);
        QVERIFY(picture->styleSheet().contains(QStringLiteral("url(:/images/Pedals/")));
        // Compared as a bool so that both directions are tested: the narrow pictures need the 20
        // pixel margin and the others must not have it.
        QCOMPARE(picture->styleSheet().contains(QStringLiteral("margin-left:20px")), narrow);

        // LED and on/off switch at the halved catalogue places.
        const stParamData* enable = param(*widget, QStringLiteral("ENABLE"));
        QVERIFY(enable);
        auto* led = widget->findChild<QPushButton*>(QStringLiteral("ZRPedalLED"));
        QVERIFY(led);
        // Category 2 moves the LED 20 pixels to the right after the halving. The halving is
        // integer division, so an ENABLE x of 41 gives 20 in other categories and 40 in category
        // 2.
        QCOMPARE(led->geometry(), QRect(enable->x / 2 + (record.category == 2 ? 20 : 0), enable->y / 2,
                                        enable->width / 2, enable->height / 2));
        auto* onOff = widget->findChild<ZRPushButton*>(QStringLiteral("ZRPedalSwitch"));
        QVERIFY(onOff);
        QCOMPARE(onOff->geometry(), QRect(record.switchX / 2, record.switchY / 2, record.switchWidth / 2,
                                          record.switchHeight / 2));
        QVERIFY(onOff->isChecked());

        // Every film-strip knob: halved place, range from the display tables, named by the model's knob type.
        for (ZRFilmStripKnob* knob : widget->findChildren<ZRFilmStripKnob*>()) {
            // The parameter is found again through the name stored in the knob, so the checks
            // below compare each knob with its own catalogue entry and not with a position in the
            // list of children.
            const stParamData* p = param(*widget, knob->m_strParamName);
            QVERIFY(p);
            QCOMPARE(knob->geometry(), QRect(p->x / 2, p->y / 2, p->width / 2, p->height / 2));
            QCOMPARE(knob->objectName(), record.knobType);
            QCOMPARE(knob->maximum(), ZRParamInfo::getMaxValue(record.category, p->key, record.modelKey));
            // Short ranges get a short drag: a maximum of 9 gives a span of 50, while 10 or 99
            // gives 200.
            QCOMPARE(knob->m_iDragSpan, knob->maximum() < 10 ? 50 : 200);
            QCOMPARE(knob->value(), p->value);
        }
        if (volumeSlider) {
            QCOMPARE(widget->m_pVolumeSlider->x(), 50);
            QCOMPARE(widget->m_pVolumeSlider->maximum(), 99);
            QCOMPARE(widget->m_pVolumeSlider->orientation(), Qt::Vertical);
        }
        for (ZREQSlider* slider : widget->findChildren<ZREQSlider*>()) {
            // The EQ sliders have three positions, 0 to 2, which is why the device values -4 and 7
            // are shown as 0 and 2 in deviceValuesReachEveryKindSilently.
            QCOMPARE(slider->maximum(), 2);
            QCOMPARE(slider->orientation(), Qt::Horizontal);
            QCOMPARE(slider->m_iDragSpan, 30);
        }
    }

    // The empty slot is its picture alone, and rebuilding any face never stacks
    // widgets or keeps controls of the previous model.
    void rebuildsReplaceEverything()
    {
        PedalWidget slot;
        slot.m_pPedalData.reset(new stAmpPedalData());
        slot.m_pPedalData->category = ZR_CATEGORY_EMPTY_SLOT;
        slot.m_pPedalData->thumb = QLatin1String(ZREditor::kAddPedalThumb);
        slot.drawKnobs();
        // The baseline is taken after the first build, so one widget left over from either of the
        // next two builds changes the count. No events are processed in between, so old children
        // that were only marked with deleteLater would still be counted.
        const int children = slot.findChildren<QWidget*>().size();
        slot.drawKnobs();
        slot.drawKnobs();
        QCOMPARE(slot.findChildren<QWidget*>().size(), children);
        QVERIFY(!slot.findChild<QPushButton*>(QStringLiteral("ZRPedalLED")));
        QCOMPARE(slot.picturePath(), QStringLiteral(":/images/PedalBoard/Pedal/Add-new-pedal.png"));

        auto widget = face(QStringLiteral("FUZZALTR"));
        // The old controls still refer to parameters of the record replaced here, so drawKnobs has
        // to follow before any of them is used.
        widget->m_pPedalData = chainRecord(QStringLiteral("EQ"), 0);
        widget->drawKnobs();
        // FUZZALTR has one switch and no EQ slider, and EQ has the reverse. Zero switches shows
        // that the old controls went, three sliders that the new ones came.
        QCOMPARE(widget->findChildren<ZRSwitch*>().size(), 0);
        QCOMPARE(widget->findChildren<ZREQSlider*>().size(), 3);
        QCOMPARE(widget->findChildren<QPushButton*>(QStringLiteral("ZRPedalLED")).size(), 1);
        QCOMPARE(widget->findChildren<QWidget*>(QStringLiteral("ZRPedal")).size(), 1);
    }

    // Any non-zero ENABLE reads as on, when building and when the device says so.
    void enableNonZeroIsOn()
    {
        PedalWidget widget;
        widget.m_pPedalData = chainRecord(QStringLiteral("FUZZALTR"), 2);
        // Changed before drawKnobs, so the first two checks test how the build reads the value and
        // the later ones test the device path.
        for (stParamData& p : widget.m_pPedalData->params)
            if (p.key == QLatin1String("ENABLE"))
                p.value = 2;
        widget.drawKnobs();
        QVERIFY(widget.m_pOnOffSwitch->isChecked());
        QVERIFY(sameIcon(widget.m_pLED->icon(), ZREditor::kLedOn));
        // Created after the build, so it counts only what the device values below might cause.
        ReportCounter reports(&widget);
        // The 2 in the address is the position given to chainRecord above. Another number would
        // not match this face.
        widget.onPedalKnobValueChanged(0, QStringLiteral("preset/fxc/2/ENABLE"));
        QVERIFY(!widget.m_pOnOffSwitch->isChecked());
        QVERIFY(sameIcon(widget.m_pLED->icon(), ZREditor::kLedOff));
        widget.onPedalKnobValueChanged(3, QStringLiteral("preset/fxc/2/ENABLE"));
        QVERIFY(widget.m_pOnOffSwitch->isChecked());
        QCOMPARE(param(widget, QStringLiteral("ENABLE"))->value, 3); // stored as the device sent it
        QCOMPARE(reports.count(), 0);
    }

    void onOffSwitchReportsClicks()
    {
        auto widget = face(QStringLiteral("FUZZALTR"), 4);
        widget->resize(110, 182);
        QSignalSpy clicked(widget.get(), &PedalWidget::pedalOnOffSwitchClicked);
        // In the switch's own coordinates, as mouseClick expects, not in those of the face.
        const QPoint middle = widget->m_pOnOffSwitch->rect().center();
        QTest::mouseClick(widget->m_pOnOffSwitch, Qt::LeftButton, Qt::NoModifier, middle);
        // QTRY_COMPARE keeps the event loop running while it waits, so the report may arrive after
        // mouseClick has returned.
        QTRY_COMPARE(clicked.count(), 1);
        // The report carries the new state first and the address second. The face starts switched
        // on, so the first click sends 0 and the second sends 1.
        QCOMPARE(clicked.at(0), (QVariantList { 0, QStringLiteral("preset/fxc/4/ENABLE") }));
        QVERIFY(sameIcon(widget->m_pLED->icon(), ZREditor::kLedOff));
        QTest::mouseClick(widget->m_pOnOffSwitch, Qt::LeftButton, Qt::NoModifier, middle);
        QTRY_COMPARE(clicked.count(), 2);
        QCOMPARE(clicked.at(1), (QVariantList { 1, QStringLiteral("preset/fxc/4/ENABLE") }));
        // The click also writes the record, so the value is right without an answer from the
        // device.
        QCOMPARE(param(*widget, QStringLiteral("ENABLE"))->value, 1);
    }

    // A device value finds its control by the parameter's exact address, whatever
    // the kind of control, is stored as the device sent it, shown at the nearest
    // end of the control's range, and is never reported back.
    void deviceValuesReachEveryKindSilently_data()
    {
        // "value" is what the device sends and the record must keep, "shown" is what the control
        // can display. For TONE, 150 is stored as 150 and shown as 99, and -3 is stored as -3 and
        // shown as 0.
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("shown");
        QTest::newRow("knob") << "FUZZALTR" << "TONE" << 12 << 12;
        QTest::newRow("knob above its range") << "FUZZALTR" << "TONE" << 150 << 99;
        QTest::newRow("knob below its range") << "FUZZALTR" << "TONE" << -3 << 0;
        QTest::newRow("k-c1 toggle") << "FUZZALTR" << "LOOSETIGHT" << 0 << 0;
        // A switch has two states, so a 3 shows as on, which the test reads as 1, while the record
        // keeps the 3.
        QTest::newRow("k-c1 toggle above its range") << "FUZZALTR" << "LOOSETIGHT" << 3 << 1;
        QTest::newRow("k-b3 switch") << "ANXIETY" << "HP LP" << 1 << 1;
        QTest::newRow("k-b1 switch") << "EH PHASR" << "COLOR" << 1 << 1;
        QTest::newRow("EQ slider") << "EQ" << "LOW BW" << 2 << 2;
        QTest::newRow("EQ slider below its range") << "EQ" << "MID BW" << -4 << 0;
        QTest::newRow("EQ slider above its range") << "EQ" << "HIGH BW" << 7 << 2;
        QTest::newRow("volume slider") << "VOLUME" << "VOLUME" << 40 << 40;
        QTest::newRow("volume slider above its range") << "VOLUME" << "VOLUME" << 120 << 99;
    }
    void deviceValuesReachEveryKindSilently()
    {
        QFETCH(QString, model);
        QFETCH(QString, key);
        QFETCH(int, value);
        QFETCH(int, shown);
        auto widget = face(model, 3);
        ReportCounter reports(widget.get());
        // This pointer is used until the end of the test, also after the second drawKnobs. That
        // works only while drawKnobs keeps the same record and does not rebuild its params.
        const stParamData* p = param(*widget, key);
        QVERIFY(p);
        // An address that differs only in letter case, or names another block, moves nothing.
        const int before = p->value;
        widget->onPedalKnobValueChanged(value, p->fullAddress.toLower());
        // The face was built at position 3, so this turns its address into that of the same
        // parameter in block 4.
        widget->onPedalKnobValueChanged(value, QString(p->fullAddress).replace(QStringLiteral("/3/"), QStringLiteral("/4/")));
        QCOMPARE(p->value, before);
        widget->onPedalKnobValueChanged(value, p->fullAddress);
        QCOMPARE(p->value, value);
        // Finds the control anew on each call, because drawKnobs replaces the controls between the
        // two uses. The match is by the address of the parameter entry, which also proves that the
        // control is bound to this record. A result of -1 means no control was found, and no row
        // expects that value.
        const auto onScreen = [&widget, p] {
            int seen = -1;
            for (auto* knob : widget->findChildren<ZRFilmStripKnob*>())
                if (knob->m_pParamData == p)
                    seen = knob->value();
            for (auto* control : widget->findChildren<ZRSwitch*>())
                if (control->m_pParamData == p)
                    seen = control->isChecked() ? 1 : 0;
            for (auto* slider : widget->findChildren<ZREQSlider*>())
                if (slider->m_pParamData == p)
                    seen = slider->value();
            if (widget->m_pVolumeSlider && widget->m_pVolumeSlider->m_pParamData == p)
                seen = widget->m_pVolumeSlider->value();
            return seen;
        };
        QCOMPARE(onScreen(), shown);
        // Read before the rebuild, because the spies follow the old controls and would not notice
        // a report from the new ones.
        QCOMPARE(reports.count(), 0);
        // Built again from the record: the same picture, and the record keeps the device's value.
        widget->drawKnobs();
        QCOMPARE(onScreen(), shown);
        QCOMPARE(p->value, value);
    }

    void valuePopUpShowsNameAndValue()
    {
        auto widget = face(QStringLiteral("DIGITAL"));
        widget->resize(110, 182);
        // isVisible is true only when the parent is shown too, so the label check needs a visible
        // face.
        widget->show();
        ZRFilmStripKnob* time = nullptr;
        ZRFilmStripKnob* tapDiv = nullptr;
        for (auto* knob : widget->findChildren<ZRFilmStripKnob*>()) {
            if (knob->m_strParamName == QLatin1String("TIME"))
                time = knob;
            if (knob->m_strParamName == QLatin1String("TAP DIV"))
                tapDiv = knob;
        }
        QVERIFY(time && tapDiv);
        const stAmpPedalData& record = *widget->m_pPedalData;
        // A slider signals only a real change, so the new value must differ from the current one:
        // a knob already at 10 goes to 11.
        time->setValue(time->value() == 10 ? 11 : 10);
        QVERIFY(widget->m_pValueLabel->isVisible());
        const QString expected = ZRParamInfo::getDisplayTextForParam(record.category, QStringLiteral("TIME"), record.modelKey)
                                 + QLatin1Char('\n')
                                 + ZRParamInfo::getValue(record.category, QStringLiteral("TIME"), record.modelKey, time->value());
        QCOMPARE(widget->m_pValueLabel->text(), expected);
        const QRect r = time->geometry();
        // The label starts 15 pixels below the knob's centre. For a knob with top 20 and height
        // 41, bottom() is 60, the centre is 40 and the label's y is 55.
        QCOMPARE(widget->m_pValueLabel->y(), (r.top() + r.bottom()) / 2 + 15);
        // The label must stay within the right edge of the face, also for a knob placed close to
        // it.
        QVERIFY(widget->m_pValueLabel->x() + widget->m_pValueLabel->width() <= widget->width());

        // The TIME change that follows a TAP DIV change keeps the TAP DIV text; the next one shows.
        tapDiv->setValue(tapDiv->value() == 1 ? 2 : 1);
        const QString tapText = widget->m_pValueLabel->text();
        // Exactly one TIME change is held back after a TAP DIV change. The second step of one must
        // replace the text, otherwise the label would stay on TAP DIV.
        time->setValue(time->value() + 1);
        QCOMPARE(widget->m_pValueLabel->text(), tapText);
        time->setValue(time->value() + 1);
        QVERIFY(widget->m_pValueLabel->text() != tapText);
    }

    // The Harmony's name labels are filled as soon as the face is built.
    void nameLabelsFillAtBuild()
    {
        // The face helper is not used here, because the value has to be changed between setting
        // the record and drawKnobs.
        auto widget = std::make_unique<PedalWidget>();
        widget->m_pPedalData = chainRecord(QStringLiteral("HARMONY"), 0);
        for (stParamData& p : widget->m_pPedalData->params)
            if (p.key == QLatin1String("AMOUNT"))
                p.value = 200; // beyond the knob's range
        widget->drawKnobs();
        ZRFilmStripKnob* amount = nullptr;
        for (auto* knob : widget->findChildren<ZRFilmStripKnob*>())
            if (knob->m_strParamName == QLatin1String("AMOUNT"))
                amount = knob;
        QVERIFY(amount);
        // The knob shows its end, the record keeps its value, and the knob's own signals report nothing.
        QCOMPARE(amount->value(), amount->maximum());
        QCOMPARE(param(*widget, QStringLiteral("AMOUNT"))->value, 200);
        ReportCounter reports(widget.get());
        // Emitted by hand to run whatever listens to valueChanged without moving the knob. The
        // counter listens to sliderValueChanged, the signal that carries reports, and that one
        // must stay quiet.
        emit amount->valueChanged(amount->value());
        QCOMPARE(reports.count(), 0);
        // The three labels share one size, 45 by 10. Scale and key sit side by side at the top,
        // covering x 10 to 55 and 55 to 100 of the 110 pixel face.
        QCOMPARE(widget->m_pAmountLabel->geometry(), QRect(10, 62, 45, 10));
        QCOMPARE(widget->m_pKeyLabel->geometry(), QRect(55, 11, 45, 10));
        QCOMPARE(widget->m_pScaleLabel->geometry(), QRect(10, 11, 45, 10));
        QVERIFY(!widget->m_pAmountLabel->text().isEmpty());
        QVERIFY(!widget->m_pKeyLabel->text().isEmpty());
        QVERIFY(!widget->m_pScaleLabel->text().isEmpty());
    }

    // Every picture the faces and the board derive from the catalogue is in the resource file.
    void everyDerivedPictureExists()
    {
        QStringList missing;
        // Collects the missing paths instead of failing at the first, so that one run names them
        // all.
        auto check = [&missing](const QString& path) {
            if (!QFile::exists(path))
                missing << path;
        };
        for (const char* fixed :
             { ZREditor::kAmpMarkerImage, ZREditor::kDropIndicatorImage, ZREditor::kEmptyPedalImage, ZREditor::kLedOn,
               ZREditor::kLedOff, ":/images/Library/Label_bg.png", ":/images/Pedals/ToggleSwitch_Up.png",
               ":/images/Pedals/ToggleSwitch_Down.png", ":/images/Filmstrips/k-b1_ON.png",
               ":/images/Filmstrips/k-b1_OFF.png", ":/images/Filmstrips/RedSwitch_Right.png",
               ":/images/Filmstrips/RedSwitch_Left.png", ":/images/Filmstrips/k-b2.png",
               ":/images/Filmstrips/k-b2_bg.png", ":/images/Pedals/wah/4_Volume_handle.png",
               ":/images/Pedals/wah/4_Volume_bg.png", ":/images/Pedals/wah/4_Volume_level.png",
               ":/images/PedalBoard/Pedal/Add-new-pedal.png" })
            check(QLatin1String(fixed));
        int models = 0;
        for (int category : { 2, 3, 4, 7, 8, 9, 10, 11, 15 }) {
            for (const QSharedPointer<stAmpPedalData>& model : ZRDataManager::getInstance()->getModelList(category)) {
                ++models;
                check(PedalWidget::picturePathFor(*model));
                // The thumbnail name is the part of thumb before its first dot plus a suffix, so
                // "Chorus.png" gives "Chorus_thumb.png".
                check(QLatin1String(ZREditor::kPedalImgPath) + model->thumb.section(QLatin1Char('.'), 0, 0)
                      + QLatin1String("_thumb.png"));
                check(QLatin1String(ZREditor::kPedalImgPath) + model->switchONImg);
                check(QLatin1String(ZREditor::kPedalImgPath) + model->switchOFFImg);
                // The volume pedal shows a slider with its own pictures, which are in the fixed
                // list above, so its parameters need no film strip.
                const bool volume = model->category == 7 && model->modelKey == QLatin1String("VOLUME");
                for (const stParamData& p : model->params) {
                    // These kinds are left out of the check by name, as is ENABLE, which is shown
                    // by the LED and the on/off switch. For any other kind the knob type itself is
                    // the file name of the strip.
                    static const QStringList fixedKinds { "k-c1", "k-b1", "k-b2", "k-b3" };
                    if (p.key != QLatin1String("ENABLE") && !volume && !fixedKinds.contains(p.knobType))
                        check(QLatin1String(ZREditor::kFilmstripDir) + p.knobType + QLatin1String(".png"));
                }
            }
        }
        // With an empty catalogue the loop would check nothing and the test would still pass, so a
        // minimum number of models is required.
        QVERIFY(models > 30);
        // Models can share a picture, so a missing file is named once.
        missing.removeDuplicates();
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
    }
};

// Supplies main with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_PedalWidget)
#include "tst_pedalwidget.moc"
