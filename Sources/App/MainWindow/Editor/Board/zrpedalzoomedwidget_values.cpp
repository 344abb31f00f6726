// The zoomed pedal's value texts (the pop-up and the three name labels) and the
// device values for its chain slot, applied without being sent back.
#include "zrparaminfo.h"
#include "footswitchlayout.h"
#include "zreqslider.h"
#include "zrfilmstripknob.h"
#include "zrpedalzoomedlogic.h"
#include "zrpedalzoomedwidget.h"
#include "zrpushbutton.h"
#include "zrspecialslider.h"
#include "zrswitch.h"
#include "zrvaluepopup.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QTimer>

namespace {
// Equal minimum and maximum sizes hold a name label at 75 by 20 however long its text is.
const char kZoomedNameLabelStyle[] = "QLabel{background-color:transparent;min-width:75;min-height:20;max-width:75;"
                               "max-height:20;color:white;font: 10pt;}";
} // namespace

// Shared by the knob, switch and equaliser slots. The place is worked out from the control's
// geometry, the label's width and this widget's width, so the control's geometry must be in this
// widget's coordinates. Without a value label nothing is shown.
void ZRPedalZoomedWidget::popUp(const QString& text, QWidget* control)
{
    if (!m_pValueLabel)
        return;
    ZRValuePopup::show(m_pValueLabel, m_pValueTimer, text,
                       ZRZoomedPedal::popupPosition(control->geometry(), m_pValueLabel->width(), width()),
                       ZRZoomedPedal::kPopupTimeoutMs);
}

// Must run as a slot of a knob's signal: the knob is found through sender(), and a plain call, or
// a sender of another type, returns at once. The text is the parameter's display name, a line
// break and the value as ZRParamInfo words it for this model.
void ZRPedalZoomedWidget::showValue(int value)
{
    auto* knob = qobject_cast<ZRFilmStripKnob*>(sender());
    if (!knob || !m_pPedalData || !m_pValueLabel)
        return;
    const stAmpPedalData& model = *m_pPedalData;
    const QString& key = knob->m_strParamName;
    // The first TIME change after a TAP DIV text, and VELTRO's first MIX change
    // after its AMOUNT text, stay silent.
    const bool silent = (m_strLastParamName == QLatin1String("TAP DIV") && key == QLatin1String("TIME"))
        || (m_strLastParamName == QLatin1String("AMOUNT") && key == QLatin1String("MIX")
            && m_strLastModelKey == QLatin1String("VELTRO"));
    if (!silent) {
        ZRValuePopup::restyle(m_pValueLabel);
        popUp(QStringLiteral("%1\n").arg(ZRParamInfo::getDisplayTextForParam(model.category, key, model.modelKey))
                  + ZRParamInfo::getValue(model.category, key, model.modelKey, value),
              knob);
    }
    // Stored even after a silent change, which limits the silence to one change. With "TAP DIV"
    // remembered, the first TIME value shows nothing but stores "TIME"; the second TIME value no
    // longer matches and pops up.
    m_strLastParamName = key;
    m_strLastModelKey = model.modelKey;
}

// The heading here is the raw parameter name, not the display text that showValue looks up. The
// state is passed to the value lookup as 1 or 0.
void ZRPedalZoomedWidget::showSwitchValue(bool on)
{
    auto* toggle = qobject_cast<ZRSwitch*>(sender());
    if (!toggle || !m_pPedalData)
        return;
    const stAmpPedalData& model = *m_pPedalData;
    popUp(QStringLiteral("%1\n").arg(toggle->m_strParamName)
              + ZRParamInfo::getValue(model.category, toggle->m_strParamName, model.modelKey, on ? 1 : 0),
          toggle);
    // Forgetting the last knob ends a pending silence: after TAP DIV, then a switch, the next TIME
    // change does pop up.
    m_strLastParamName.clear();
    m_strLastModelKey.clear();
}

// Works as showSwitchValue does, with the slider as sender and its own value passed on unchanged.
void ZRPedalZoomedWidget::showEQValue(int value)
{
    auto* slider = qobject_cast<ZREQSlider*>(sender());
    if (!slider || !m_pPedalData)
        return;
    const stAmpPedalData& model = *m_pPedalData;
    popUp(QStringLiteral("%1\n").arg(slider->m_strParamName)
              + ZRParamInfo::getValue(model.category, slider->m_strParamName, model.modelKey, value),
          slider);
    m_strLastParamName.clear();
    m_strLastModelKey.clear();
}

// Uses the member slider instead of sender(), because onPedalKnobValueChanged also calls it
// directly while the slider's signals are blocked. The pop-up sits 30 left of and 50 above the
// slider's corner: a slider at (200, 100) puts it at (170, 50).
void ZRPedalZoomedWidget::showVolumeValue(int value)
{
    if (!m_pVolumeSlider || !m_pValueLabel)
        return;
    ZRValuePopup::show(m_pValueLabel, m_pValueTimer, QStringLiteral("Volume\n") + QString::number(value),
                       QPoint(m_pVolumeSlider->x() - 30, m_pVolumeSlider->y() - 50), ZRZoomedPedal::kPopupTimeoutMs);
    m_strLastParamName.clear();
    m_strLastModelKey.clear();
}

// Common part of the three name slots below; sender() still gives the knob, as they call this
// within the same signal delivery. Unlike popUp, it starts no timer here. Storing the knob's name
// at the end is what lets showValue recognise a preceding TAP DIV or AMOUNT text.
void ZRPedalZoomedWidget::showNameLabel(QLabel* label, const QRect& place, int value)
{
    auto* knob = qobject_cast<ZRFilmStripKnob*>(sender());
    if (!knob || !label || !m_pPedalData)
        return;
    const stAmpPedalData& model = *m_pPedalData;
    const QString text = ZRParamInfo::getValue(model.category, knob->m_strParamName, model.modelKey, value);
    label->setStyleSheet(QLatin1String(kZoomedNameLabelStyle));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    label->clear();
    // A rectangle without a positive width and height leaves the label where it was; the text is
    // still set and shown.
    if (place.isValid())
        label->setGeometry(place);
    label->setText(text);
    label->setVisible(true);
    label->raise();
    m_strLastParamName = knob->m_strParamName;
    m_strLastModelKey = model.modelKey;
}

// Without pedal data the rectangle is asked for with an empty model key, but showNameLabel then
// returns before using it. The scale and key slots below follow the same pattern.
void ZRPedalZoomedWidget::showAmountKnobName(int value)
{
    showNameLabel(m_pAmountLabel, ZRZoomedPedal::amountLabelRect(m_pPedalData ? m_pPedalData->modelKey : QString()),
                  value);
}

void ZRPedalZoomedWidget::showScaleKnobName(int value)
{
    showNameLabel(m_pScaleLabel, ZRZoomedPedal::scaleLabelRect(m_pPedalData ? m_pPedalData->modelKey : QString()),
                  value);
}

void ZRPedalZoomedWidget::showKeyKnobName(int value)
{
    showNameLabel(m_pKeyLabel, ZRZoomedPedal::keyLabelRect(m_pPedalData ? m_pPedalData->modelKey : QString()),
                  value);
}

// Takes a value only for the chain position of this pedal. The volume slider is tried first, then
// ENABLE, then the other controls; the first two cases return, so such a value never reaches the
// searches at the end.
void ZRPedalZoomedWidget::onPedalKnobValueChanged(int value, QString componentPath, QString paramAddress)
{
    if (!m_pPedalData || ZRZoomedPedal::componentPosition(componentPath) != m_pPedalData->position)
        return;

    if (m_pVolumeSlider && m_pVolumeSlider->m_pParamData
        && m_pVolumeSlider->m_pParamData->fullAddress == paramAddress) {
        // The record keeps the device's value; the slider shows the nearest end.
        m_pVolumeSlider->m_pParamData->value = value;
        {
            // The blocker keeps setValue from announcing the change as if the user had moved the
            // slider. As no slot runs then, the pop-up is requested by hand, with the value the
            // slider settled on.
            const QSignalBlocker blocker(m_pVolumeSlider);
            m_pVolumeSlider->setValue(value);
            showVolumeValue(m_pVolumeSlider->value());
        }
        // Passes on the device's value itself, not the one the slider settled on.
        emit updatePedalWidgetVolumeSlider(value);
        return;
    }

    // Each control is found by its parameter's exact address: a value the device
    // keeps at a path of another form names no control, and no record takes it.
    if (ZRZoomedPedal::keyOfAddress(paramAddress) == QLatin1String("ENABLE")) {
        // Without an LED button no record is looked up, and the value is dropped by the check that
        // follows.
        stParamData* enable = m_pLEDButton ? ZRZoomedPedal::findParam(*m_pPedalData, QStringLiteral("ENABLE")) : nullptr;
        if (!enable || enable->fullAddress != paramAddress)
            return;
        enable->value = value;
        setLED(value != 0);
        if (m_pPedalSwitch)
            m_pPedalSwitch->setChecked(value != 0);
        // Gets the whole pedal record, so the new ENABLE value has to be stored before this call.
        FootSwitchLayout::getInstance(FootSwitchLayout::FSType(1), nullptr)->updateFootSwitchButtonState(m_pPedalData);
        return;
    }
    // Only direct children are searched. The three loops do not stop at a match, so each control
    // bound to this address receives the value.
    for (ZRSwitch* toggle : findChildren<ZRSwitch*>(QString(), Qt::FindDirectChildrenOnly))
        if (toggle->m_pParamData && toggle->m_pParamData->fullAddress == paramAddress)
            toggle->onPedalValueChanged(value);
    for (ZREQSlider* slider : findChildren<ZREQSlider*>(QString(), Qt::FindDirectChildrenOnly))
        if (slider->m_pParamData && slider->m_pParamData->fullAddress == paramAddress)
            slider->onPedalValueChanged(value);
    for (ZRFilmStripKnob* knob : findChildren<ZRFilmStripKnob*>(QString(), Qt::FindDirectChildrenOnly))
        if (knob->m_pParamData && knob->m_pParamData->fullAddress == paramAddress)
            knob->onPedalValueChanged(value);
}
