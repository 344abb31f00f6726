#include "zrpedalzoomedwidget.h"
#include "zrviewshost.h"
#include "zreditrelay.h"
#include "zrwindowhost.h"

#include "footswitchlayout.h"
#include "zrpedalzoomedlogic.h"
#include "zrpushbutton.h"
#include "zrspecialslider.h"
#include "zrswitch.h"
#include "zrvaluepopup.h"

#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {
const char kLEDOn[] = ":/images/Pedals/LED-red_ON.png";
const char kLEDOff[] = ":/images/Pedals/LED-red_OFF.png";
// The closing click must not reach the window under the pop-up: it is released a moment later.
constexpr int kReleaseDelayMs = 100;
} // namespace

ZRPedalZoomedWidget::ZRPedalZoomedWidget(QWidget* parent)
    : QFrame(parent)
{
    setStyleSheet(QStringLiteral("background-color:transparent;"));
    initialize();
}

ZRPedalZoomedWidget::~ZRPedalZoomedWidget()
{
    // Deleted while still open (its face or the board went first): the hide that
    // would have released the main window never comes.
    if (isVisible())
        releaseMainWindow();
}

void ZRPedalZoomedWidget::initialize()
{
    addValueLabel();
    m_pAmountLabel = new QLabel(this);
    m_pScaleLabel = new QLabel(this);
    m_pKeyLabel = new QLabel(this);
    m_pAmountLabel->setVisible(true);
    m_pScaleLabel->setVisible(true);
    m_pKeyLabel->setVisible(true);

    m_pValueTimer = new QTimer(this);
    connect(m_pValueTimer, &QTimer::timeout, this, &ZRPedalZoomedWidget::onValueTimerTimeOut, Qt::UniqueConnection);

    // The manager's news and the user's edits pass through the views' host, which
    // the shell joins to the manager.
    ZRViewsHost* host = ZRViewsHost::instance();
    connect(host, &ZRViewsHost::pedalKnobValueChanged, this, &ZRPedalZoomedWidget::onPedalKnobValueChanged,
            Qt::UniqueConnection);
    // The pedal's own reports edit the block it shows, on the generation the press on
    // the control that made them began on; its controls are rebuilt, its reports not.
    const QPointer<ZRPedalZoomedWidget> zoomed(this);
    const ZREditRelay::BlockOf shown = [zoomed]() { return zoomed ? zoomed->m_pPedalData : nullptr; };
    const auto sourceOf = [zoomed](auto member) {
        return ZREditRelay::gestureOn([zoomed, member]() -> const QObject* { return zoomed ? zoomed->*member : nullptr; });
    };
    ZREditRelay::relay(this, &ZRPedalZoomedWidget::pedalOnOffSwitchClicked, shown,
                       sourceOf(&ZRPedalZoomedWidget::m_pPedalSwitch));
    ZREditRelay::relay(this, &ZRPedalZoomedWidget::sliderValueChanged, shown,
                       sourceOf(&ZRPedalZoomedWidget::m_pToggleSwitch));
    ZREditRelay::relay(this, &ZRPedalZoomedWidget::volumeSliderValueChanged, shown,
                       sourceOf(&ZRPedalZoomedWidget::m_pVolumeSlider));

    // A rebuilt preset or a removed device takes this pedal's record away: the
    // zoomed pedal closes like any other way out, so the window comes back.
    connect(host, &ZRViewsHost::presetRefreshed, this, &ZRPedalZoomedWidget::closeForReload);
    connect(host, &ZRViewsHost::windowCleared, this, &ZRPedalZoomedWidget::closeForReload);
}

void ZRPedalZoomedWidget::addValueLabel()
{
    m_pValueLabel = ZRValuePopup::create(this);
}

QSize ZRPedalZoomedWidget::sizeHint() const
{
    if (!m_pPedalData)
        return ZRZoomedPedal::sizeFor(ZR_CATEGORY_NONE, QString());
    return ZRZoomedPedal::sizeFor(m_pPedalData->category, m_pPedalData->modelKey);
}

void ZRPedalZoomedWidget::setLED(bool on)
{
    if (m_pLEDButton)
        m_pLEDButton->setIcon(QIcon(QLatin1String(on ? kLEDOn : kLEDOff)));
}

void ZRPedalZoomedWidget::switchPedal(int value)
{
    if (!m_pPedalData)
        return;
    if (stParamData* enable = ZRZoomedPedal::findParam(*m_pPedalData, QStringLiteral("ENABLE"))) {
        enable->value = value;
        emit pedalOnOffSwitchClicked(value, enable->fullAddress);
        emit pedalSwitchCLicked(value);
        FootSwitchLayout::getInstance(FootSwitchLayout::FSType(1), nullptr)->updateFootSwitchButtonState(m_pPedalData);
    }
}

void ZRPedalZoomedWidget::PedalSwitchClicked()
{
    if (!m_pPedalSwitch)
        return;
    if (!m_pPedalSwitch->isChecked()) {
        switchPedal(0);
        setLED(false);
        return;
    }
    if (!m_pLEDButton)
        return;
    switchPedal(1);
    setLED(true);
}

void ZRPedalZoomedWidget::onVolumeSliderValueChanged(int value)
{
    if (!m_pVolumeSlider || !m_pVolumeSlider->m_pParamData)
        return;
    stParamData* param = m_pVolumeSlider->m_pParamData;
    param->value = value;
    emit updatePedalWidgetVolumeSlider(value);
    emit volumeSliderValueChanged(value, param->fullAddress);
}

void ZRPedalZoomedWidget::onValueTimerTimeOut()
{
    m_pValueTimer->stop();
    if (m_pValueLabel)
        m_pValueLabel->hide();
}

void ZRPedalZoomedWidget::PedalKnobToggleSwitchClicked()
{
    if (!m_pPedalData || !m_pToggleSwitch)
        return;
    stParamData* param = ZRZoomedPedal::findParam(*m_pPedalData, QStringLiteral("LOOSETIGHT"));
    if (!param)
        param = ZRZoomedPedal::findParam(*m_pPedalData, QStringLiteral("HP LP"));
    if (!param)
        return;
    const bool checked = m_pToggleSwitch->isChecked();
    param->value = checked ? 0 : 1;
    emit sliderValueChanged(param->value, param->fullAddress);
    emit KnobToggleSwitchClicked(checked ? 1 : 0);
}

void ZRPedalZoomedWidget::enterEvent(QEvent* event)
{
    QFrame::enterEvent(event);
}

void ZRPedalZoomedWidget::leaveEvent(QEvent* event)
{
    QFrame::leaveEvent(event);
    if (m_pValueLabel)
        m_pValueLabel->hide();
}

void ZRPedalZoomedWidget::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    m_bReleased = false;
    // The empty slot has nothing to edit: it closes again at once, by the usual way out.
    if (!ZRZoomedPedal::canZoom(m_pPedalData.data()))
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
}

void ZRPedalZoomedWidget::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    releaseMainWindow();
    emit onZoomedPedalLeaveEvent();
}

void ZRPedalZoomedWidget::releaseMainWindow()
{
    if (m_bReleased)
        return;
    m_bReleased = true;
    if (QWidget* window = ZRWindowHost::mainWindow()) {
        const QPointer<QWidget> guard(window);
        QTimer::singleShot(kReleaseDelayMs, window, [guard] {
            if (guard)
                guard->setEnabled(true);
        });
    }
}

void ZRPedalZoomedWidget::closeForReload()
{
    if (isVisible())
        hide();
}
