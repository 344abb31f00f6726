/*
 * Builds the face of one effect pedal from the record in m_pPedalData and turns the user's actions
 * on it into signals. drawKnobs() throws away the old child widgets and runs through the record's
 * parameters, handing each to a build method that places a control, shows the stored value and
 * then binds the control to that parameter. A double click opens an enlarged copy in a popup that
 * works on the same record; when it closes, updatePedalUI() rebuilds the face from what the record
 * then holds. The main window stays disabled from the opening of the popup until a short timer
 * after its closing runs out.
 */
#include "pedalwidget.h"
#include "zrwindowhost.h"

#include "stamppedaldata.h"
#include "zrcommunicationmanager.h"
#include "zrparaminfo.h"
#include "footswitchlayout.h"
#include "pedallayout.h"
#include "zreditorconstants.h"
#include "zreqslider.h"
#include "zrfilmstripknob.h"
#include "zrpedalzoomedwidget.h"
#include "zrpushbutton.h"
#include "zrspecialslider.h"
#include "zrswitch.h"
#include "zrglobaleventfilter.h"
#include "zrvaluepopup.h"
#include "zrviewshost.h"
#include "zreditrelay.h"

#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

// One flag shared by all the faces: drawZoomedPedal() sets it and updatePedalUI() clears it,
// whichever face opened the popup.
bool PedalWidget::isPedalZoomed = false;

namespace {
const char kVolumeSliderStyle[]
    = "QSlider::handle:vertical{border-image: url(:/images/Pedals/wah/4_Volume_handle.png);height: 5px; width: "
      "10px;}QSlider::groove:vertical{border-image: url(:/images/Pedals/wah/4_Volume_bg.png);width: "
      "14px;}QSlider::add-page:vertical{border-width: 0px 0px 0px 3px;border-image: "
      "url(:/images/Pedals/wah/4_Volume_level.png)repeat 0px 0px 0px 3px;width: 14px;}";
const char kEQSliderStyle[]
    = "QSlider::handle:horizontal{border-image: url(:/images/Filmstrips/k-b2.png);height: 12px; width: "
      "10px;}QSlider::groove:horizontal{border-image: url(:/images/Filmstrips/k-b2_bg.png);width: 26px;}";

// Catalogue positions and sizes are twice the pixels of the face. The cast drops the fraction, so
// 75 units become 37 pixels.
int half(int catalogueUnits)
{
    return int(catalogueUnits * 0.5);
}

// A catalogue image name under a resource folder; the names begin with "/", and
// one that does not still lands inside the folder.
QString under(const QString& folder, const QString& name)
{
    return name.startsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The pictures of the three kinds of parameter switch: unchecked, checked.
bool switchIcons(const QString& knobType, QString& up, QString& down)
{
    if (knobType == QLatin1String("k-c1")) {
        up = QStringLiteral(":/images/Pedals/ToggleSwitch_Up.png");
        down = QStringLiteral(":/images/Pedals/ToggleSwitch_Down.png");
    } else if (knobType == QLatin1String("k-b1")) {
        up = QStringLiteral(":/images/Filmstrips/k-b1_ON.png");
        down = QStringLiteral(":/images/Filmstrips/k-b1_OFF.png");
    } else if (knobType == QLatin1String("k-b3")) {
        up = QStringLiteral(":/images/Filmstrips/RedSwitch_Right.png");
        down = QStringLiteral(":/images/Filmstrips/RedSwitch_Left.png");
    } else {
        // Leaves both strings untouched, so a caller that passes empty ones gets empty ones back
        // for an unknown type.
        return false;
    }
    return true;
}
} // namespace

PedalWidget::PedalWidget(QFrame* parent) : QFrame(parent)
{
    initialize();
}

// The zoomed widgets are children of the pedal layout, not of this face, so they do not go with it
// and are deleted here. The main window is enabled again because a face that goes while its popup
// is open, or before the closing timer fires, would otherwise leave it disabled.
PedalWidget::~PedalWidget()
{
    delete m_pZoomedPedal;
    delete m_pClosedZoom;
    ZRWindowHost::setMainWindowEnabled(true);
}

// Runs once, from the constructor. The two timers are plain objects rather than widgets, so
// clearChildren() passes over them and these connections last as long as the face.
void PedalWidget::initialize()
{
    installEventFilter(ZRGlobalEventFilter::getInstance());
    setAcceptDrops(true);
    createLabels();
    m_pTimer = new QTimer(this);
    m_pValueTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &PedalWidget::onTimerTimeOut, Qt::UniqueConnection);
    connect(m_pValueTimer, &QTimer::timeout, this, &PedalWidget::onValueTimerTimeOut, Qt::UniqueConnection);
    // To the left dock, in the room above, through the host.
    connect(this, &PedalWidget::clicked_signal, ZRViewsHost::instance(), &ZRViewsHost::pedalChooserRequested,
            Qt::UniqueConnection);
    // The face's own reports edit the block it shows, on the generation the press on
    // the control that made them began on; its controls are rebuilt, its reports not.
    const QPointer<PedalWidget> face(this);
    // Reads m_pPedalData when called instead of holding the record, so a face that was given
    // another record answers with the new one. The QPointer makes it answer null once the face is
    // gone.
    const ZREditRelay::BlockOf shown = [face]() { return face ? face->m_pPedalData : nullptr; };
    // The slider is looked up through the face at call time because each drawKnobs() replaces it;
    // a pointer taken here would still be null, since no control has been built yet.
    ZREditRelay::relay(this, &PedalWidget::volumeSliderValueChanged, shown,
                       ZREditRelay::gestureOn([face]() -> const QObject* { return face ? face->m_pVolumeSlider : nullptr; }));
    ZREditRelay::relay(this, &PedalWidget::pedalOnOffSwitchClicked, shown,
                       ZREditRelay::gestureOn([face]() -> const QObject* { return face ? face->m_pOnOffSwitch : nullptr; }));
}

// Called at construction and again after each clearChildren(), which deletes these labels with the
// other direct children. The three name labels are visible but empty until a knob for AMOUNT,
// SCALE or KEY fills them.
void PedalWidget::createLabels()
{
    m_pValueLabel = ZRValuePopup::create(this);
    m_pAmountLabel = new QLabel(this);
    m_pScaleLabel = new QLabel(this);
    m_pKeyLabel = new QLabel(this);
    m_pAmountLabel->setVisible(true);
    m_pScaleLabel->setVisible(true);
    m_pKeyLabel->setVisible(true);
}

QSize PedalWidget::sizeHint() const
{
    return QSize(ZREditor::kFaceWidth, ZREditor::kFaceHeight);
}

bool PedalWidget::isNarrow(const stAmpPedalData& record)
{
    return record.category == ZR_CATEGORY_WAH
           || (record.category == ZR_CATEGORY_VOLUME && record.modelKey == QLatin1String("VOLUME"));
}

// Prefers a picture in the board's own folder and falls back to the general pedal folder under the
// same name. Only the first path is checked for existence, so the second is returned even when
// nothing lies there.
QString PedalWidget::picturePathFor(const stAmpPedalData& record)
{
    QString boardDir = QLatin1String(ZREditor::kPedalBoardPedalDir);
    // under() puts the slash between folder and name itself, so the constant's last character is
    // cut off first. The constant therefore has to end in one separator, or a letter of the folder
    // name is lost.
    boardDir.chop(1);
    const QString board = under(boardDir, record.thumb);
    if (QFile::exists(board))
        return board;
    return under(QLatin1String(ZREditor::kPedalImgPath), record.thumb);
}

QString PedalWidget::backgroundStyle(const QString& picture, bool narrow)
{
    // The narrow picture takes 20 pixels of margin and 74 of width, 94 of the 110 pixels of the
    // face.
    if (narrow)
        return QStringLiteral("QWidget{border-image:url(%1);min-width:74px;min-height:182px;max-width:74px;"
                              "max-height:182px;margin-left:20px;}")
            .arg(picture);
    return QStringLiteral("QWidget{border-image:url(%1);min-width:110px;min-height:182px;max-width:110px;"
                          "max-height:182px;}")
        .arg(picture);
}

// The picture is the background widget's alone. A picture on the face itself
// would show behind a narrow pedal's 20 px margin, and a rule for every QFrame
// would reach the face's labels too.
QString PedalWidget::frameStyle()
{
    return QStringLiteral("PedalWidget{min-width:110px;min-height:182px;max-width:110px;max-height:182px;}");
}

// Deletes the widgets at once, so it must not run from a signal of one of them. Direct children
// are enough, since their own children go with them. All the member pointers are then set to null,
// because the other methods test them to learn whether a control exists.
void PedalWidget::clearChildren()
{
    const QList<QWidget*> children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children)
        delete child;
    m_pPedalImage = nullptr;
    m_pKnob = nullptr;
    m_pLED = nullptr;
    m_pOnOffSwitch = nullptr;
    m_pSwitch = nullptr;
    m_pEQSlider = nullptr;
    m_pValueLabel = nullptr;
    m_pAmountLabel = nullptr;
    m_pScaleLabel = nullptr;
    m_pKeyLabel = nullptr;
    m_pVolumeSlider = nullptr;
}

void PedalWidget::drawKnobs()
{
    if (!m_pPedalData)
        return;
    // Every rebuild starts from nothing, so a face never stacks pictures or keeps a
    // control (and its connections) of an earlier model.
    clearChildren();
    createLabels();
    // The build methods keep the address of elements of this record's params in their controls.
    // Those elements must stay where they are in memory as long as the controls live; after a
    // change to the list the face has to be drawn again.
    stAmpPedalData& record = *m_pPedalData;
    m_strPicturePath = picturePathFor(record);
    m_pPedalImage = new QWidget(this);
    // An empty slot gets its picture at the full width and no controls, so its LED, switch and
    // slider pointers stay null.
    if (record.category == ZR_CATEGORY_EMPTY_SLOT) {
        m_pPedalImage->setStyleSheet(backgroundStyle(m_strPicturePath, false));
        m_pPedalImage->show();
        return;
    }
    m_pPedalImage->setObjectName(QStringLiteral("ZRPedal"));
    m_pPedalImage->setStyleSheet(backgroundStyle(m_strPicturePath, isNarrow(record)));
    m_pPedalImage->show();

    const bool volumePedal = record.category == ZR_CATEGORY_VOLUME && record.modelKey == QLatin1String("VOLUME");
    // The order of the tests matters. ENABLE is recognised by its key whatever its knob type, and
    // on the volume pedal every other parameter goes to the slider before its knob type is looked
    // at. A type that matches none of the tests becomes a knob. When several controls of one kind
    // are built, the member pointer keeps the last, while the earlier ones live on as children and
    // are still reached by address.
    for (stParamData& param : record.params) {
        if (param.key == QLatin1String("ENABLE"))
            buildEnable(param);
        else if (volumePedal)
            buildVolumeSlider(param);
        else if (param.knobType == QLatin1String("k-c1") || param.knobType == QLatin1String("k-b1")
                 || param.knobType == QLatin1String("k-b3"))
            buildSwitch(param);
        else if (param.knobType == QLatin1String("k-b2"))
            buildEQSlider(param);
        else
            buildKnob(param);
    }
}

// One parameter makes two widgets: an LED placed by the parameter's own rectangle, and the on/off
// button placed by the switch fields of the record. Both start from the same stored value.
void PedalWidget::buildEnable(stParamData& param)
{
    const stAmpPedalData& record = *m_pPedalData;
    m_pLED = new QPushButton(this);
    m_pLED->setObjectName(QStringLiteral("ZRPedalLED"));
    // The wah's picture starts 20 pixels in, so its LED is moved by as much: an x of 100 units
    // gives 50 + 20 = 70 pixels.
    const int ledX = half(param.x) + (record.category == ZR_CATEGORY_WAH ? 20 : 0);
    m_pLED->setGeometry(ledX, half(param.y), half(param.width), half(param.height));
    const QSize ledSize(half(param.width), half(param.height));
    m_pLED->setIconSize(ledSize);
    m_pLED->setMaximumSize(ledSize);
    m_pLED->installEventFilter(ZRGlobalEventFilter::getInstance());
    setLed(param.value != 0);
    m_pLED->show();

    m_pOnOffSwitch = new ZRPushButton(this);
    ZREditRelay::watch(m_pOnOffSwitch);
    m_pOnOffSwitch->setObjectName(QStringLiteral("ZRPedalSwitch"));
    m_pOnOffSwitch->setCheckable(true);
    const QRect switchRect(half(record.switchX), half(record.switchY), half(record.switchWidth),
                           half(record.switchHeight));
    // A "Normal" switch has a picture for rest and one for pressed. The other kinds get a picture
    // for the pressed state alone.
    if (record.switchType == QLatin1String("Normal")) {
        m_pOnOffSwitch->setStyleSheet(
            QStringLiteral("QPushButton#ZRPedalSwitch{border-image: url(%1); } QPushButton#ZRPedalSwitch:pressed { "
                           "border-image: url(%2); }")
                .arg(under(QLatin1String(ZREditor::kPedalImgPath), record.switchOFFImg),
                     under(QLatin1String(ZREditor::kPedalImgPath), record.switchONImg)));
    } else {
        // Each arg() fills the lowest numbered marker still left, so the calls must stay in the
        // order picture, minimum width, minimum height, maximum width, maximum height.
        m_pOnOffSwitch->setStyleSheet(
            QStringLiteral("QPushButton#ZRPedalSwitch:pressed{border-image:url(%1);min-width:%2px;min-height:%3px;"
                           "max-width:%4px;max-height:%5px;}")
                .arg(under(QLatin1String(ZREditor::kPedalImgPath), record.switchONImg))
                .arg(switchRect.width())
                .arg(switchRect.height())
                .arg(switchRect.width())
                .arg(switchRect.height()));
    }
    m_pOnOffSwitch->setGeometry(switchRect);
    m_pOnOffSwitch->setIconSize(switchRect.size());
    m_pOnOffSwitch->setMaximumSize(switchRect.size());
    m_pOnOffSwitch->setChecked(param.value != 0);
    m_pOnOffSwitch->installEventFilter(ZRGlobalEventFilter::getInstance());
    // The connection is to clicked, which setChecked() does not emit. That lets the device and the
    // footswitch move the button without the change being reported as the user's.
    connect(m_pOnOffSwitch, &QAbstractButton::clicked, this, &PedalWidget::PedalSwitchClicked);
    // A parameter of type k-00 keeps its button, hidden, so the code that sets or reads the
    // checked state works the same for it.
    m_pOnOffSwitch->setVisible(param.knobType != QLatin1String("k-00"));
}

void PedalWidget::buildVolumeSlider(stParamData& param)
{
    // On the volume pedal each parameter other than ENABLE comes here, so a slider built for an
    // earlier one is removed and the last one stands.
    delete m_pVolumeSlider;
    m_pVolumeSlider = new ZRSpecialSlider(Qt::Vertical, this);
    m_pVolumeSlider->setStyleSheet(QLatin1String(kVolumeSliderStyle));
    m_pVolumeSlider->setGeometry(50, half(param.y), half(param.width), half(param.height));
    m_pVolumeSlider->setMaximumSize(param.width, param.height);
    m_pVolumeSlider->setRange(0, 99);
    m_pVolumeSlider->setPageStep(1);
    // Set before the signals are connected. Otherwise building the face would pop up the value
    // text and report an edit, and a stored value beyond 99 would be overwritten with the end of
    // the range.
    m_pVolumeSlider->setValue(param.value);
    m_pVolumeSlider->m_pParamData = &param;
    connect(m_pVolumeSlider, &QSlider::valueChanged, this, &PedalWidget::showVolumeValue);
    connect(m_pVolumeSlider, &QSlider::valueChanged, this, &PedalWidget::onVolumeSliderValueChanged,
            Qt::UniqueConnection);
    ZREditRelay::watch(m_pVolumeSlider);
    m_pVolumeSlider->show();
}

// Makes a two-state button whose pictures come from switchIcons(). The stored value is shown
// before the connections are made, so neither showSwitchValue() nor the switch's own slot runs
// while the face is being built.
void PedalWidget::buildSwitch(stParamData& param)
{
    QString up, down;
    switchIcons(param.knobType, up, down);
    m_pSwitch = new ZRSwitch(this);
    m_pSwitch->setCheckable(true);
    QIcon icon;
    icon.addFile(up, QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(down, QSize(), QIcon::Normal, QIcon::On);
    m_pSwitch->setIcon(icon);
    const QSize size(half(param.width), half(param.height));
    m_pSwitch->setGeometry(half(param.x), half(param.y), size.width(), size.height());
    m_pSwitch->setIconSize(size);
    m_pSwitch->setMaximumSize(size);
    m_pSwitch->showValue(param.value);
    m_pSwitch->m_strParamName = param.key;
    // Ties the switch to its parameter. onPedalKnobValueChanged() compares the address found
    // through this pointer, and a control without it is skipped.
    m_pSwitch->m_pParamData = &param;
    // A toggle reaches showSwitchValue() first and then the switch's own slot, in the order of the
    // connections. What goes on to the relay is the switch's switchValueChanged signal, not
    // toggled.
    connect(m_pSwitch, &QAbstractButton::toggled, this, &PedalWidget::showSwitchValue);
    connect(m_pSwitch, &QAbstractButton::toggled, m_pSwitch, &ZRSwitch::onSwitchValueChanged);
    // The record can be fixed here, unlike in initialize(), because the switch is deleted and
    // built anew with each drawKnobs() and so never outlives the record it was made for on this
    // face.
    ZREditRelay::relay(m_pSwitch, &ZRSwitch::switchValueChanged, ZREditRelay::fixed(m_pPedalData), m_pSwitch);
    m_pSwitch->show();
}

void PedalWidget::buildEQSlider(stParamData& param)
{
    m_pEQSlider = new ZREQSlider(Qt::Horizontal, this);
    m_pEQSlider->setStyleSheet(QLatin1String(kEQSliderStyle));
    m_pEQSlider->setGeometry(half(param.x), half(param.y), half(param.width), half(param.height));
    m_pEQSlider->setMaximumSize(param.width, param.height);
    // Three positions: 0, 1 and 2.
    m_pEQSlider->setRange(0, 2);
    m_pEQSlider->setPageStep(1);
    // Shown before valueChanged is connected, so placing the handle brings up no text and reports
    // nothing.
    m_pEQSlider->showValue(param.value);
    m_pEQSlider->m_strParamName = param.key;
    m_pEQSlider->m_pParamData = &param;
    connect(m_pEQSlider, &QSlider::valueChanged, this, &PedalWidget::showEQValue);
    connect(m_pEQSlider, &QSlider::valueChanged, m_pEQSlider, &ZREQSlider::onEQSliderValueChanged);
    ZREditRelay::relay(m_pEQSlider, &ZREQSlider::sliderValueChanged, ZREditRelay::fixed(m_pPedalData),
                       m_pEQSlider);
    m_pEQSlider->show();
}

// Makes the control for each parameter that is no switch or slider. The picture strip is chosen by
// the parameter's knob type and the upper limit by category, key and model together, so the same
// key can have another range on another model.
void PedalWidget::buildKnob(stParamData& param)
{
    const stAmpPedalData& record = *m_pPedalData;
    m_pKnob = new ZRFilmStripKnob(QLatin1String(ZREditor::kFilmstripDir) + param.knobType + QLatin1String(".png"),
                                  ZREditor::kFilmstripFrames, record.typeIsVertical != 0, this);
    const QRect rect(half(param.x), half(param.y), half(param.width), half(param.height));
    m_pKnob->setGeometry(rect);
    m_pKnob->m_iKnobWidth = rect.width();
    m_pKnob->m_iKnobHeight = rect.height();
    const int maximum = ZRParamInfo::getMaxValue(record.category, param.key, record.modelKey);
    m_pKnob->setMinimum(0);
    m_pKnob->setMaximum(maximum);
    // A maximum of 9 or less gets the drag span for short ranges; from 10 on the knob keeps its
    // own.
    if (maximum < 10)
        m_pKnob->m_iDragSpan = ZREditor::kShortRangeDragSpan;
    // The record keeps the device's value even where the knob can show only the end
    // of its range; the knob reports nothing until the user moves it.
    m_pKnob->showValue(param.value);
    m_pKnob->m_strParamName = param.key;
    m_pKnob->setObjectName(record.knobType);
    m_pKnob->show();
    // These three keep their value written on the face in a label of their own, while the other
    // knobs show it in the popup that vanishes after a while. The signal is emitted from the knob
    // because showNameLabel() finds the knob through sender().
    if (param.key == QLatin1String("AMOUNT") || param.key == QLatin1String("KEY")
        || param.key == QLatin1String("SCALE")) {
        if (param.key == QLatin1String("AMOUNT"))
            connect(m_pKnob, &QDial::valueChanged, this, &PedalWidget::showAmountKnobName);
        else if (param.key == QLatin1String("KEY"))
            connect(m_pKnob, &QDial::valueChanged, this, &PedalWidget::showKeyKnobName);
        else
            connect(m_pKnob, &QDial::valueChanged, this, &PedalWidget::showScaleKnobName);
        // Fills the name label at once, before the knob is bound, so nothing is reported.
        emit m_pKnob->valueChanged(m_pKnob->value());
    } else {
        connect(m_pKnob, &QDial::valueChanged, this, &PedalWidget::showValue);
    }
    m_pKnob->m_pParamData = &param;
    ZREditRelay::relay(m_pKnob, &ZRFilmStripKnob::sliderValueChanged, ZREditRelay::fixed(m_pPedalData), m_pKnob);
}

// Returns a pointer into the record itself, so writing through it changes the block. It is null
// without a record or when the model has no ENABLE parameter.
stParamData* PedalWidget::enableParam() const
{
    if (!m_pPedalData)
        return nullptr;
    for (stParamData& param : m_pPedalData->params)
        if (param.key == QLatin1String("ENABLE"))
            return &param;
    return nullptr;
}

void PedalWidget::setLed(bool on)
{
    if (m_pLED)
        m_pLED->setIcon(QIcon(QLatin1String(on ? ZREditor::kLedOn : ZREditor::kLedOff)));
}

// The button has already changed its checked state when clicked arrives, so that state is the new
// value. It is stored in the record before the signal is emitted and before the footswitch is
// refreshed, since both are handed on from that record.
void PedalWidget::PedalSwitchClicked()
{
    if (!m_pLED || !m_pOnOffSwitch)
        return;
    const int value = m_pOnOffSwitch->isChecked() ? 1 : 0;
    if (stParamData* enable = enableParam()) {
        enable->value = value;
        emit pedalOnOffSwitchClicked(value, enable->fullAddress);
        FootSwitchLayout::getInstance(FootSwitchWidget::FS_TYPE_EDITOR, nullptr)
            ->updateFootSwitchButtonState(m_pPedalData);
    }
    setLed(value != 0);
}

// Takes the change only for a matching category and, when the footswitch layout names the record
// it switched, only for that very record. Without such a record the category alone decides. LED
// and button are updated without a report.
void PedalWidget::onFootSwitchClicked(int iType, int iValue)
{
    if (!m_pLED || !m_pPedalData || m_pPedalData->category != iType)
        return;
    // Only the block the footswitch switched: a second block of this category is another face's.
    const QSharedPointer<stAmpPedalData> clicked
        = FootSwitchLayout::m_pInstance ? FootSwitchLayout::m_pInstance->clickedRecord() : nullptr;
    if (clicked && clicked != m_pPedalData)
        return;
    setLed(iValue != 0);
    if (m_pOnOffSwitch)
        m_pOnOffSwitch->setChecked(iValue != 0);
}

// Follows the on/off switch of the zoomed pedal while that is open. The button of the face catches
// up when updatePedalUI() rebuilds it.
void PedalWidget::updateLED(int value)
{
    setLed(value != 0);
}

void PedalWidget::drawZoomedPedal()
{
    isPedalZoomed = true;
    // Both earlier popups go first, so a face holds at most one open and one closed.
    delete m_pZoomedPedal;
    delete m_pClosedZoom;
    m_pZoomedPedal = new ZRPedalZoomedWidget(PedalLayout::getInstance());
    m_pZoomedPedal->setObjectName(QStringLiteral("ZRBigPedal"));
    // The popup shares the record, which must be set before its drawKnobs() is called below.
    m_pZoomedPedal->m_pPedalData = m_pPedalData;
    const bool narrow = m_pPedalData && isNarrow(*m_pPedalData);
    // Twice the size of the face's picture: 148 for 74, 220 for 110, and 364 for the height of
    // 182. Without a record the wide size is used.
    const int width = narrow ? 148 : 220;
    const int offset = narrow ? 20 : 50;
    m_pZoomedPedal->setMaximumSize(width, 364);
    m_pZoomedPedal->setStyleSheet(QStringLiteral("QFrame{background:transparent;min-width:%1px;min-height:364px;"
                                                 "max-width:%1px;max-height:364px;}")
                                      .arg(width));
    // Changing the window flags hides a widget, so show() has to come after this.
    m_pZoomedPedal->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    connect(m_pZoomedPedal, &ZRPedalZoomedWidget::pedalSwitchCLicked, this, &PedalWidget::updateLED);
    connect(m_pZoomedPedal, &ZRPedalZoomedWidget::onZoomedPedalLeaveEvent, this, &PedalWidget::updatePedalUI);
    connect(m_pZoomedPedal, &ZRPedalZoomedWidget::KnobToggleSwitchClicked, this, &PedalWidget::updateKnobToggleSwitch);
    connect(m_pZoomedPedal, &ZRPedalZoomedWidget::KnobSwitchB2Clicked, this, &PedalWidget::updateKnobToggleSwitch);
    connect(m_pZoomedPedal, &ZRPedalZoomedWidget::updatePedalWidgetVolumeSlider, this,
            &PedalWidget::onUpdateVolumeSlider);
    m_pZoomedPedal->drawKnobs();
    // The popup is enabled after the main window is disabled, so that it takes input whatever the
    // first call did to it.
    ZRWindowHost::setMainWindowEnabled(false);
    m_pZoomedPedal->setEnabled(true);
    int x = this->x() - offset;
    const int y = this->y();
    // Near the right edge the popup moves 30 pixels further left. With a window 1000 wide, x at
    // 600 and a popup of 220, 600 + 210 + 220 = 1030 is too much, so x becomes 570.
    if (QWidget* window = ZRWindowHost::mainWindow(); window && window->width() < x + 210 + m_pZoomedPedal->width())
        x = this->x() - 30 - offset;
    const QPoint global = PedalLayout::getInstance()->mapToGlobal(QPoint(x, y));
    m_pZoomedPedal->hide();
    m_pZoomedPedal->move(global);
    m_pZoomedPedal->show();
}

void PedalWidget::updatePedalUI()
{
    isPedalZoomed = false;
    // The popup edited the same record, so a rebuild is enough to bring its changes to the face.
    drawKnobs();
    if (m_pZoomedPedal) {
        // It is hiding now: it stays, disabled, for the release still owed to its window.
        disconnect(m_pZoomedPedal, nullptr, this, nullptr);
        m_pZoomedPedal->setEnabled(false);
        // An older closed popup is released through the event loop, and the one closing now takes
        // its place.
        if (m_pClosedZoom)
            m_pClosedZoom->deleteLater();
        m_pClosedZoom = m_pZoomedPedal;
        m_pZoomedPedal = nullptr;
    }
    // The main window is not enabled here but in onTimerTimeOut(), after the delay. Starting a
    // running timer begins the delay afresh.
    m_pTimer->start(ZREditor::kZoomCloseEnableMs);
}

// The argument is not needed, because the rebuild reads the values from the record.
void PedalWidget::updateKnobToggleSwitch(int)
{
    drawKnobs();
}

void PedalWidget::onTimerTimeOut()
{
    // The timer repeats by default, so it is stopped after its first shot.
    m_pTimer->stop();
    ZRWindowHost::setMainWindowEnabled(true);
}

// Left empty so that the frame paints nothing of its own; what is seen comes from the child
// widgets.
void PedalWidget::paintEvent(QPaintEvent*) {}

void PedalWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && m_pPedalData) {
        // Noted before the signal goes out, so a slot that runs directly can already ask
        // chooserGeneration() for it.
        m_iChooserGeneration = ZRCommunicationManager::getInstance()->askedGeneration();
        emit clicked_signal(this, m_pPedalData->category, 0, m_pPedalData->id);
    }
    QFrame::mousePressEvent(event);
}

void PedalWidget::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
}

void PedalWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        drawZoomedPedal();
    QFrame::mouseDoubleClickEvent(event);
}

void PedalWidget::enterEvent(QEvent* event)
{
    setCursor(Qt::OpenHandCursor);
    QFrame::enterEvent(event);
}

void PedalWidget::leaveEvent(QEvent* event)
{
    unsetCursor();
    // Hides the text at once when the pointer leaves. The value timer may still be running and
    // then merely hides it again.
    if (m_pValueLabel)
        m_pValueLabel->hide();
    QFrame::leaveEvent(event);
}

// Zero stands for a face that has not opened the chooser yet. After a right click the number noted
// then is returned, even if the communication manager has moved on since.
quint64 PedalWidget::chooserGeneration() const
{
    // A chooser opened by other means than this face's press (none yet) acts on the edit buffer asked now.
    return m_iChooserGeneration ? m_iChooserGeneration : ZRCommunicationManager::getInstance()->askedGeneration();
}
