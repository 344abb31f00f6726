// Building the zoomed pedal's controls from its model record. Every control gets
// its range and value before it is bound to its parameter, so building never
// reports a value to the device.
#include "zrparaminfo.h"
#include "zreqslider.h"
#include "zrfilmstripknob.h"
#include "zrknobmath.h"
#include "zrpedalzoomedlogic.h"
#include "zrpedalzoomedwidget.h"
#include "zrpushbutton.h"
#include "zrspecialslider.h"
#include "zrswitch.h"
#include "zreditrelay.h"

#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace {
const char kBoardPedalFolder[] = ":/images/PedalBoard/Pedal/";
// Unlike the other two folders this one has no closing slash, so a name appended to it has to
// bring its own.
const char kPedalFolder[] = ":/images/Pedals";
const char kFilmStripFolder[] = ":/images/Filmstrips/";
const char kNarrowPedalStyle[] = "QWidget#ZRPedal{border-image:url(%1);min-width:148px;min-height:364px;"
                                 "max-width:148px;max-height:364px;}";
const char kWidePedalStyle[] = "QWidget#ZRPedal{border-image:url(%1);min-width:220px;min-height:364px;"
                               "max-width:220px;max-height:364px;}";
const char kNormalSwitchStyle[] = "QPushButton#ZRPedalSwitch{border-image: url(:/images/Pedals%1); } "
                                  "QPushButton#ZRPedalSwitch:pressed { border-image: url(:/images/Pedals%2); }";
const char kDrawnSwitchStyle[] = "QPushButton#ZRPedalSwitch{background-color:transparent; } "
                                 "QPushButton#ZRPedalSwitch:pressed{border-image:url(:/images/Pedals%1);"
                                 "min-width:%2px;min-height:%3px;max-width:%4px;max-height:%5px;}";
const char kLEDStyle[] = "QPushButton#ZRPedalLED{background-color:transparent; }";
const char kToggleStyle[] = "ZRSwitch#zrKnobToggleSwitch{background-color:transparent; }";
const char kVolumeStyle[]
    = "QSlider::handle:vertical{border-image: url(:/images/Pedals/wah/4_Volume_handle.png);height: 9px; width: 21px;}"
      "QSlider::groove:vertical{border-image: url(:/images/Pedals/wah/4_Volume_bg.png);width: 18px;}"
      "QSlider::add-page:vertical{border-width: 0px 0px 0px 3px;border-image: "
      "url(:/images/Pedals/wah/4_Volume_level.png)repeat 0px 0px 0px 3px;width: 18px;}";
const char kEQStyle[] = "QSlider::handle:horizontal{border-image: url(:/images/Filmstrips/k-b2.png);height: 24px; "
                        "width: 20px;}QSlider::groove:horizontal{border-image: "
                        "url(:/images/Filmstrips/k-b2_bg.png);width: 52px;}";

// The coordinates count from the pedal's top-left corner, because the controls are its direct
// children.
QRect paramRect(const stParamData& param)
{
    return QRect(param.x, param.y, param.width, param.height);
}

QSize paramSize(const stParamData& param)
{
    return QSize(param.width, param.height);
}

// The toggle images of a switch knob type: checked, then unchecked.
bool toggleImages(const QString& knobType, QString& checked, QString& unchecked)
{
    if (knobType == QLatin1String("k-c1")) {
        checked = QStringLiteral(":/images/Pedals/ToggleSwitch_Down.png");
        unchecked = QStringLiteral(":/images/Pedals/ToggleSwitch_Up.png");
    } else if (knobType == QLatin1String("k-b1")) {
        // The picture names run opposite to the button state here: checked shows OFF and unchecked
        // shows ON.
        checked = QStringLiteral(":/images/Filmstrips/k-b1_OFF.png");
        unchecked = QStringLiteral(":/images/Filmstrips/k-b1_ON.png");
    } else if (knobType == QLatin1String("k-b3")) {
        checked = QStringLiteral(":/images/Filmstrips/RedSwitch_Left.png");
        unchecked = QStringLiteral(":/images/Filmstrips/RedSwitch_Right.png");
    } else {
        // Both strings stay untouched, and drawKnobs takes the false as a sign to try the other
        // kinds of control.
        return false;
    }
    return true;
}
} // namespace

// Works in stages: the old child widgets are deleted, the pop-up and name labels are made anew,
// then the background and the controls follow in the order of params. Controls keep raw pointers
// to the elements of params, so adding or removing parameters while they exist would leave those
// pointers dangling.
void ZRPedalZoomedWidget::drawKnobs()
{
    // Without a record nothing is deleted either: the controls already there stay as they are.
    if (!m_pPedalData)
        return;
    // The slider goes before the child list is taken; deleted afterwards, it would still be in
    // that list and be freed twice.
    delete m_pVolumeSlider;
    m_pVolumeSlider = nullptr;

    // Only direct children are listed, since deleting one also frees its own children and a
    // recursive list would then hold dead pointers. The value timer is not a widget, so it
    // survives the rebuild.
    const QList<QWidget*> children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children)
        delete child;
    // The slots and setLED test these members for null, and a record without the matching
    // parameter leaves them null after the rebuild.
    m_pLEDButton = nullptr;
    m_pPedalSwitch = nullptr;
    m_pToggleSwitch = nullptr;
    m_pPedalBackground = nullptr;

    // The sweep above deleted the pop-up and labels too. They are replaced before the empty-slot
    // check, so their members point to live widgets even when no control follows.
    addValueLabel();
    m_pAmountLabel = new QLabel(this);
    m_pKeyLabel = new QLabel(this);
    m_pScaleLabel = new QLabel(this);
    m_pAmountLabel->hide();
    m_pKeyLabel->hide();
    m_pScaleLabel->hide();

    stAmpPedalData& model = *m_pPedalData;
    // The empty slot offers a model; it has nothing to edit.
    if (!ZRZoomedPedal::canZoom(&model))
        return;

    // The board's folder takes precedence. If it lacks the file, the same name is tried in the
    // other folder without a second check.
    QString image = QLatin1String(kBoardPedalFolder) + model.thumb;
    if (!QFile::exists(image))
        image = QLatin1String(kPedalFolder) + model.thumb;
    // Created ahead of the controls because later siblings are stacked above earlier ones; made
    // last, it would cover them. The object name is what the style sheet's selector matches.
    m_pPedalBackground = new QWidget(this);
    m_pPedalBackground->setObjectName(QStringLiteral("ZRPedal"));
    const bool narrow = ZRZoomedPedal::isNarrow(model.category, model.modelKey);
    m_pPedalBackground->setStyleSheet(QString::fromLatin1(narrow ? kNarrowPedalStyle : kWidePedalStyle).arg(image));
    m_pPedalBackground->show();
    m_pPedalBackground->setVisible(true);

    const bool volumePedal = ZRZoomedPedal::isVolumePedal(model.category, model.modelKey);
    // The order of the tests matters. ENABLE becomes the footswitch whatever its knob type, even
    // on the volume pedal, where every other parameter becomes a slider regardless of type.
    // Elsewhere the knob type chooses, and an unknown one ends as a film strip knob.
    for (stParamData& param : model.params) {
        QString checked, unchecked;
        if (param.key == QLatin1String("ENABLE"))
            addOnOffSwitch(param);
        else if (volumePedal)
            addVolumeSlider(param);
        else if (toggleImages(param.knobType, checked, unchecked))
            addToggleSwitch(param);
        else if (param.knobType == QLatin1String("k-b2"))
            addEQSlider(param);
        else
            addKnob(param);
    }
}

// Two widgets come from one parameter: the LED takes its place and size from param, the footswitch
// from the switch fields of the model.
void ZRPedalZoomedWidget::addOnOffSwitch(stParamData& param)
{
    const stAmpPedalData& model = *m_pPedalData;
    m_pLEDButton = new QPushButton(this);
    m_pLEDButton->setObjectName(QStringLiteral("ZRPedalLED"));
    m_pLEDButton->setIconSize(paramSize(param));
    m_pLEDButton->setMaximumSize(paramSize(param));

    m_pPedalSwitch = new ZRPushButton(this);
    // The switch is new after each rebuild, so it is watched again here; the signal that reports
    // its clicks belongs to the pedal and is relayed once, in initialize.
    ZREditRelay::watch(m_pPedalSwitch);
    m_pPedalSwitch->setObjectName(QStringLiteral("ZRPedalSwitch"));
    const QSize switchSize(model.switchWidth, model.switchHeight);
    m_pPedalSwitch->setIconSize(switchSize);
    m_pPedalSwitch->setMaximumSize(switchSize);
    // A "Normal" switch shows its OFF picture at rest and its ON picture while pressed; the other
    // types are transparent at rest and show a picture only while pressed.
    if (model.switchType == QLatin1String("Normal"))
        m_pPedalSwitch->setStyleSheet(
            QString::fromLatin1(kNormalSwitchStyle).arg(model.switchOFFImg, model.switchONImg));
    else
        m_pPedalSwitch->setStyleSheet(QString::fromLatin1(kDrawnSwitchStyle)
                                          .arg(model.switchONImg)
                                          .arg(model.switchX)
                                          .arg(model.switchY)
                                          .arg(model.switchWidth)
                                          .arg(model.switchHeight));
    // Has to come before setChecked, which a button that is not checkable ignores.
    m_pPedalSwitch->setCheckable(true);
    m_pPedalSwitch->setGeometry(model.switchX, model.switchY, model.switchWidth, model.switchHeight);

    // Any non-zero ENABLE is on, as the device and the board's face read it.
    const bool on = param.value != 0;
    m_pLEDButton->setStyleSheet(QLatin1String(kLEDStyle));
    m_pLEDButton->setGeometry(paramRect(param));
    setLED(on);
    m_pPedalSwitch->setChecked(on);

    m_pLEDButton->show();
    // Knob type "k-00": the pedal cannot be switched from here.
    m_pPedalSwitch->setVisible(param.knobType != QLatin1String("k-00"));
    // clicked, unlike toggled, is not emitted by setChecked, so setting the state from code does
    // not run the handler that writes ENABLE and reports it.
    connect(m_pPedalSwitch, &QAbstractButton::clicked, this, &ZRPedalZoomedWidget::PedalSwitchClicked);
}

// The volume pedal is narrow, so sizeHint gives a width of 148 and the slider's left edge falls at
// 148 / 2 - 15 = 59; param.x is not used.
void ZRPedalZoomedWidget::addVolumeSlider(stParamData& param)
{
    m_pVolumeSlider = new ZRSpecialSlider(Qt::Vertical, this);
    m_pVolumeSlider->m_iDragSpan = ZRZoomedPedal::kVolumeDragSpan;
    m_pVolumeSlider->setMaximumSize(paramSize(param));
    m_pVolumeSlider->setRange(0, 99);
    m_pVolumeSlider->setPageStep(1);
    // Nothing listens to valueChanged yet, so a stored 120 shows as 99 while param.value keeps
    // 120.
    m_pVolumeSlider->setValue(param.value);
    m_pVolumeSlider->m_pParamData = &param;
    m_pVolumeSlider->setStyleSheet(QLatin1String(kVolumeStyle));
    // Centred on the pedal's own width: before the first show the widget may not
    // have taken the size its face fixed yet.
    m_pVolumeSlider->setGeometry(sizeHint().width() / 2 - ZRZoomedPedal::kVolumeSliderHalfWidth, param.y,
                                 param.width, param.height);
    m_pVolumeSlider->setVisible(true);
    // Slots run in the order of connection: the pop-up comes first, then the handler that stores
    // the value in the parameter and emits the pedal's own signals.
    connect(m_pVolumeSlider, &QSlider::valueChanged, this, &ZRPedalZoomedWidget::showVolumeValue);
    connect(m_pVolumeSlider, &QSlider::valueChanged, this, &ZRPedalZoomedWidget::onVolumeSliderValueChanged,
            Qt::UniqueConnection);
    ZREditRelay::watch(m_pVolumeSlider);
}

void ZRPedalZoomedWidget::addToggleSwitch(stParamData& param)
{
    QString checkedImage, uncheckedImage;
    // The result needs no check, as drawKnobs comes here only for a knob type this function knows.
    toggleImages(param.knobType, checkedImage, uncheckedImage);
    auto* toggle = new ZRSwitch(this);
    // With several toggles the member keeps the last one built; the connections below use the
    // local pointer and so do not depend on it.
    m_pToggleSwitch = toggle;
    toggle->setObjectName(QStringLiteral("zrKnobToggleSwitch"));
    toggle->m_strParamName = param.key;
    toggle->setIconSize(paramSize(param));
    toggle->setMaximumSize(paramSize(param));
    toggle->setStyleSheet(QLatin1String(kToggleStyle));
    QIcon icon;
    // A checkable button draws the On picture while checked and the Off picture otherwise.
    icon.addFile(checkedImage, paramSize(param), QIcon::Normal, QIcon::On);
    icon.addFile(uncheckedImage, paramSize(param), QIcon::Normal, QIcon::Off);
    toggle->setIcon(icon);
    toggle->setCheckable(true);
    // Set before the connections below exist, so building the pedal opens no value pop-up.
    toggle->showValue(param.value);
    toggle->setGeometry(paramRect(param));
    toggle->setVisible(true);
    toggle->m_pParamData = &param;
    connect(toggle, &QAbstractButton::toggled, this, &ZRPedalZoomedWidget::showSwitchValue);
    connect(toggle, &QAbstractButton::toggled, toggle, &ZRSwitch::onSwitchValueChanged);
    // The record is handed over as it is now, because this toggle's parameter lives inside it; the
    // pedal's own signals look up the record through a function instead.
    ZREditRelay::relay(toggle, &ZRSwitch::switchValueChanged, ZREditRelay::fixed(m_pPedalData), toggle);
}

// The slider has three positions, 0 to 2. No member keeps it, so drawKnobs finds it for deletion
// only as a child of the pedal.
void ZRPedalZoomedWidget::addEQSlider(stParamData& param)
{
    auto* slider = new ZREQSlider(this);
    slider->setOrientation(Qt::Horizontal);
    slider->m_iDragSpan = ZRZoomedPedal::kEQDragSpan;
    slider->m_strParamName = param.key;
    slider->setMaximumSize(paramSize(param));
    slider->setRange(0, 2);
    slider->setPageStep(1);
    // Comes after setRange, so that the value is held to 0..2 and not to the slider's earlier
    // range.
    slider->showValue(param.value);
    slider->setStyleSheet(QLatin1String(kEQStyle));
    slider->setGeometry(paramRect(param));
    slider->setVisible(true);
    slider->m_pParamData = &param;
    connect(slider, &QSlider::valueChanged, this, &ZRPedalZoomedWidget::showEQValue);
    connect(slider, &QSlider::valueChanged, slider, &ZREQSlider::onEQSliderValueChanged);
    ZREditRelay::relay(slider, &ZREQSlider::sliderValueChanged, ZREditRelay::fixed(m_pPedalData), slider);
}

void ZRPedalZoomedWidget::addKnob(stParamData& param)
{
    const stAmpPedalData& model = *m_pPedalData;
    auto* knob = new ZRFilmStripKnob(QLatin1String(kFilmStripFolder) + param.knobType + QLatin1String(".png"), 99,
                                     model.typeIsVertical != 0, this);
    // The maximum depends on category, key and model together. It also sets the drag span, and it
    // must be in place before showValue, or a value above the knob's earlier maximum would be cut.
    const int maximum = ZRParamInfo::getMaxValue(model.category, param.key, model.modelKey);
    knob->setMinimum(0);
    knob->setMaximum(maximum);
    knob->m_iDragSpan = ZRKnobMath::dragSpanForMaximum(maximum);
    knob->showValue(param.value);
    knob->setObjectName(model.knobType);
    knob->m_strParamName = param.key;
    knob->setSingleStep(param.interval);
    knob->m_iKnobWidth = param.width;
    knob->m_iKnobHeight = param.height;
    knob->setGeometry(paramRect(param));
    knob->show();
    knob->setVisible(true);
    // These three knobs write to a name label instead of the general pop-up. Their value was set
    // before any slot was connected, and setting the same value again would emit nothing, hence
    // the signal sent by hand once the slot is joined.
    if (param.key == QLatin1String("AMOUNT") || param.key == QLatin1String("KEY")
        || param.key == QLatin1String("SCALE")) {
        if (param.key == QLatin1String("AMOUNT"))
            connect(knob, &QDial::valueChanged, this, &ZRPedalZoomedWidget::showAmountKnobName);
        else if (param.key == QLatin1String("KEY"))
            connect(knob, &QDial::valueChanged, this, &ZRPedalZoomedWidget::showKeyKnobName);
        else
            connect(knob, &QDial::valueChanged, this, &ZRPedalZoomedWidget::showScaleKnobName);
        // The name label shows its text from the start.
        emit knob->valueChanged(knob->value());
    } else {
        // No signal is sent by hand here, so the pop-up waits until the knob moves.
        connect(knob, &QDial::valueChanged, this, &ZRPedalZoomedWidget::showValue);
    }
    // Bound last: nothing above reaches the device, not even a stored value the
    // range had to clamp.
    knob->m_pParamData = &param;
    // Joined for each new knob, because deleting the old one in drawKnobs dropped its connections.
    ZREditRelay::relay(knob, &ZRFilmStripKnob::sliderValueChanged, ZREditRelay::fixed(m_pPedalData), knob);
}
