// The face's value texts and the device's values reaching its controls.
#include "pedalwidget.h"

#include "stamppedaldata.h"
#include "zrparaminfo.h"
#include "footswitchlayout.h"
#include "zreditorconstants.h"
#include "zreqslider.h"
#include "zrfilmstripknob.h"
#include "zrpushbutton.h"
#include "zrspecialslider.h"
#include "zrswitch.h"
#include "zrvaluepopup.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

namespace {
// The fixed 45 by 10 size matches the rectangles that showNameLabel() uses.
const char kNameLabelStyle[] = "QLabel{background-color:transparent;min-width:45;min-height:10;max-width:45;"
                               "max-height:10;color:white;font: 6pt;}";
} // namespace

// Puts the text 15 pixels below the middle of a control, in the coordinates of the face, and
// starts the time after which onValueTimerTimeOut() hides it.
void PedalWidget::placePopUp(const QWidget* control, const QString& text)
{
    if (!m_pValueLabel)
        return;
    const QRect r = control->geometry();
    int x = (r.left() + r.right()) / 2;
    const int y = (r.top() + r.bottom()) / 2 + 15;
    // Steps left until the popup ends within the face. With a face 110 wide, a popup of 60 and x
    // at 90, x goes to 70 and then 50, where 50 + 60 just fits. The second condition ends the loop
    // for a popup wider than the face, which would never fit.
    while (width() < x + m_pValueLabel->width() && x > -m_pValueLabel->width())
        x -= 20;
    ZRValuePopup::show(m_pValueLabel, m_pValueTimer, text, QPoint(x, y), ZREditor::kValuePopUpMs);
}

// Works only as a slot of a knob: the knob is taken from sender(), so a plain call returns without
// showing anything.
void PedalWidget::showValue(int value)
{
    auto* knob = qobject_cast<ZRFilmStripKnob*>(sender());
    if (!knob || !m_pPedalData || !m_pValueLabel)
        return;
    const QString key = knob->m_strParamName;
    const QString model = m_pPedalData->modelKey;
    // A TIME value that follows a TAP DIV change, or VELTRO's MIX after its AMOUNT,
    // is the device's own consequence and must not hide the text just shown.
    const bool keepShown = (m_strLastParamKey == QLatin1String("TAP DIV") && key == QLatin1String("TIME"))
                           || (m_strLastParamKey == QLatin1String("AMOUNT") && key == QLatin1String("MIX")
                               && m_strLastModelKey == QLatin1String("VELTRO"));
    if (!keepShown) {
        ZRValuePopup::restyle(m_pValueLabel);
        placePopUp(knob, QStringLiteral("%1\n").arg(ZRParamInfo::getDisplayTextForParam(m_pPedalData->category, key,
                                                                                        model))
                             + ZRParamInfo::getValue(m_pPedalData->category, key, model, value));
    }
    // Remembered even when the text was held back. After TAP DIV the first TIME is therefore
    // passed over, but a second TIME finds TIME as the last key and is shown.
    m_strLastParamKey = key;
    m_strLastModelKey = model;
}

void PedalWidget::showSwitchValue(bool checked)
{
    auto* control = qobject_cast<ZRSwitch*>(sender());
    if (!control || !m_pPedalData)
        return;
    const QString key = control->m_strParamName;
    placePopUp(control, QStringLiteral("%1\n").arg(key)
                            + ZRParamInfo::getValue(m_pPedalData->category, key, m_pPedalData->modelKey,
                                                    checked ? 1 : 0));
    // A switch breaks the chain that showValue() looks for, so the next knob shows its text
    // whatever was moved before.
    m_strLastParamKey.clear();
    m_strLastModelKey.clear();
}

// Titles the text with the parameter's key, as showSwitchValue() does, and also clears the
// remembered keys.
void PedalWidget::showEQValue(int value)
{
    auto* control = qobject_cast<ZREQSlider*>(sender());
    if (!control || !m_pPedalData)
        return;
    const QString key = control->m_strParamName;
    placePopUp(control, QStringLiteral("%1\n").arg(key)
                            + ZRParamInfo::getValue(m_pPedalData->category, key, m_pPedalData->modelKey, value));
    m_strLastParamKey.clear();
    m_strLastModelKey.clear();
}

// Takes the slider from the member and not from sender(), because onPedalKnobValueChanged() calls
// it directly as well.
void PedalWidget::showVolumeValue(int value)
{
    if (!m_pVolumeSlider || !m_pValueLabel)
        return;
    ZRValuePopup::show(m_pValueLabel, m_pValueTimer, QStringLiteral("Volume\n") + QString::number(value),
                       QPoint(m_pVolumeSlider->x() - 30, y() + 10), ZREditor::kValuePopUpMs);
    m_strLastParamKey.clear();
    m_strLastModelKey.clear();
}

// Shared by the AMOUNT, KEY and SCALE slots, which differ only in the label they pass. It needs
// the knob as sender(), also for the first fill, when buildKnob() emits the signal itself.
void PedalWidget::showNameLabel(QLabel* label, int value)
{
    auto* knob = qobject_cast<ZRFilmStripKnob*>(sender());
    if (!knob || !m_pPedalData || !label)
        return;
    label->setStyleSheet(QLatin1String(kNameLabelStyle));
    label->setAlignment(Qt::AlignCenter);
    label->clear();
    const QString model = m_pPedalData->modelKey;
    QRect place;
    // The places belong to the layouts of two models. For other models the rectangle stays invalid
    // and the label keeps the geometry it has.
    if (model == QLatin1String("HARMONY")) {
        if (label == m_pAmountLabel)
            place = QRect(10, 62, 45, 10);
        else if (label == m_pKeyLabel)
            place = QRect(55, 11, 45, 10);
        else
            place = QRect(10, 11, 45, 10);
    } else if (model == QLatin1String("VELTRO") && label == m_pAmountLabel) {
        place = QRect(12, 39, 45, 10);
    }
    if (place.isValid())
        label->setGeometry(place);
    label->setText(ZRParamInfo::getValue(m_pPedalData->category, knob->m_strParamName, model, value));
    label->setVisible(true);
    label->raise();
    // Leaves AMOUNT and the model behind, by which showValue() recognises the MIX that follows on
    // VELTRO.
    m_strLastParamKey = knob->m_strParamName;
    m_strLastModelKey = model;
}

void PedalWidget::showAmountKnobName(int value)
{
    showNameLabel(m_pAmountLabel, value);
}

void PedalWidget::showKeyKnobName(int value)
{
    showNameLabel(m_pKeyLabel, value);
}

void PedalWidget::showScaleKnobName(int value)
{
    showNameLabel(m_pScaleLabel, value);
}

void PedalWidget::onValueTimerTimeOut()
{
    // The timer repeats by default, so without the stop it would keep firing after the label is
    // hidden.
    m_pValueTimer->stop();
    if (m_pValueLabel)
        m_pValueLabel->hide();
}

// Runs for moves by the user, since the other paths that set the slider block its signals. The
// record is written before the signal is emitted, so a receiver finds the new value there.
void PedalWidget::onVolumeSliderValueChanged(int value)
{
    auto* slider = m_pVolumeSlider;
    if (!slider || !slider->m_pParamData)
        return;
    slider->m_pParamData->value = value;
    emit volumeSliderValueChanged(value, slider->m_pParamData->fullAddress);
}

void PedalWidget::onUpdateVolumeSlider(int value)
{
    // The zoomed pedal shares the record and has stored the value already.
    if (!m_pVolumeSlider)
        return;
    // Without the blocker, moving the slider would run onVolumeSliderValueChanged() and report the
    // value a second time.
    const QSignalBlocker blocker(m_pVolumeSlider);
    m_pVolumeSlider->setValue(value);
}

void PedalWidget::onPedalKnobValueChanged(const int& value, const QString& address)
{
    if (!m_pPedalData)
        return;
    // The volume pedal's slider moves silently: its own handler compares nothing.
    // Every control shows a value past its range at the nearest end, while the
    // record keeps the device's value for a store, an export or a paste.
    if (m_pVolumeSlider && m_pVolumeSlider->m_pParamData && m_pVolumeSlider->m_pParamData->fullAddress == address) {
        // A value of 120 on a slider from 0 to 99 is shown as 99, while the record is given 120.
        const int v = qBound(m_pVolumeSlider->minimum(), value, m_pVolumeSlider->maximum());
        // Compared before the record is overwritten below, so a value that is already stored
        // brings up no text.
        if (m_pVolumeSlider->m_pParamData->value != value)
            showVolumeValue(v);
        m_pVolumeSlider->m_pParamData->value = value;
        const QSignalBlocker blocker(m_pVolumeSlider);
        m_pVolumeSlider->setValue(v);
        return;
    }
    // Every other control is found by its parameter's exact address, whatever its kind;
    // each stores the value and shows it without reporting it.
    const QList<QObject*> children = this->children();
    // Goes through the children because the member pointers hold only the last control of each
    // kind. The loop does not stop at the first match.
    for (QObject* child : children) {
        if (auto* control = qobject_cast<ZRSwitch*>(child)) {
            if (control->m_pParamData && control->m_pParamData->fullAddress == address)
                control->onPedalValueChanged(value);
        } else if (auto* slider = qobject_cast<ZREQSlider*>(child)) {
            if (slider->m_pParamData && slider->m_pParamData->fullAddress == address)
                slider->onPedalValueChanged(value);
        } else if (auto* knob = qobject_cast<ZRFilmStripKnob*>(child)) {
            if (knob->m_pParamData && knob->m_pParamData->fullAddress == address)
                knob->onPedalValueChanged(value);
        }
    }
    // ENABLE has no control with a bound parameter, so it is compared on its own here.
    stParamData* enable = enableParam();
    if (!m_pLED || !enable || enable->fullAddress != address)
        return;
    enable->value = value;
    setLed(value != 0);
    // setChecked() does not emit clicked, so PedalSwitchClicked() stays out of it and the value is
    // not sent back.
    if (m_pOnOffSwitch)
        m_pOnOffSwitch->setChecked(value != 0);
    FootSwitchLayout::getInstance(FootSwitchWidget::FS_TYPE_EDITOR, nullptr)->updateFootSwitchButtonState(m_pPedalData);
}
