/*
 * Draws an amplifier record as a picture with film-strip knobs on it, and turns mouse input into
 * chooser requests and drags. Each knob keeps a raw pointer into the parameter list of the record
 * held here, so after the record is replaced drawKnobs() or refreshKnobs() has to run before the
 * knobs are used again. Incoming values reach the knobs through ampKnobValueChanged, while a
 * knob's own change goes out through ZREditRelay and comes back to showValue() for the pop-up. The
 * chooser gate and its routing are free functions shared with the cabinet tile.
 */
#include "ampwidget.h"
#include "zreditrelay.h"

#include "zreditorconstants.h"
#include "zrparaminfo.h"
#include "cabinetwidget.h"
#include "zrdragtokens.h"
#include "zrfilmstripknob.h"
#include "zrmytoneswidget.h"
#include "zrcommunicationmanager.h"
#include "zrvaluepopup.h"
#include "zrviewshost.h"

#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QImage>
#include <QPainter>
#include <QTabWidget>
#include <QTimer>

QString gAmpsPath = QStringLiteral(":/images/Amp/");

namespace {
const int kValueShowMs = 2000;

// Catalogue geometry on the amplifier face: 1.1 times, truncated toward zero.
int scaled(int v)
{
    // Position and size are truncated separately, so a right edge can land a pixel short: x 45 and
    // width 45 give 49 + 49 = 98, while 90 scales to 99.
    return int(double(v) * 1.1);
}
} // namespace

void connectToChoosers(QObject* face)
{
    // The left dock sits in the room above; the shell hands the host's request to it.
    ZRViewsHost* host = ZRViewsHost::instance();
    // This runs again on every right press that passes the gate; without the unique connection,
    // each press would add another delivery of the same request.
    if (auto* amp = qobject_cast<ampWidget*>(face))
        QObject::connect(amp, &ampWidget::clicked_signal, host, &ZRViewsHost::amplifierChooserRequested,
            Qt::UniqueConnection);
    else if (auto* cab = qobject_cast<cabinetWidget*>(face))
        QObject::connect(cab, &cabinetWidget::clicked_signal, host, &ZRViewsHost::amplifierChooserRequested,
            Qt::UniqueConnection);
}

bool zrChooserPressAllowed()
{
    if (ZRCommunicationManager::isPortOpen())
        return true;
    // With the port closed, a press needs both a named current preset and a tab other than the
    // first.
    if (ZRCommunicationManager::getInstance()->getCurrentPresetName().isEmpty())
        return false;
    const auto* tabs = ZRMyTonesWidget::getInstance(QString(), nullptr)->findChild<QTabWidget*>();
    return tabs && tabs->currentIndex() != 0;
}

ampWidget::ampWidget(QFrame* parent)
    : QFrame(parent)
    , m_pPedalData(emptySlot(QStringLiteral("Add-new-amplifier.png")))
    , m_iDragToken(ZRDragTokens::issue(this, ZRDragTokens::AmpFace))
{
    setAcceptDrops(true);
    // drawKnobs() and leaveEvent() use the label unchecked, so it has to exist before either runs.
    m_pValueLabel = ZRValuePopup::create(this);
    m_pValueTimer = new QTimer(this);
    connect(m_pValueTimer, &QTimer::timeout, this, &ampWidget::onValueTimerTimeOut, Qt::UniqueConnection);
    m_bIsPressed = false;
}

ampWidget::~ampWidget()
{
    ZRDragTokens::revoke(m_iDragToken);
}

QSharedPointer<stAmpPedalData> ampWidget::emptySlot(const QString& thumb)
{
    // The category, not the thumb, is what marks a record as empty for the mouse handlers.
    auto record = QSharedPointer<stAmpPedalData>::create();
    record->thumb = thumb;
    record->category = ZR_CATEGORY_EMPTY_SLOT;
    return record;
}

QString ampWidget::dragThumbnailPath(const QString& thumb)
{
    // "Foo(Knob)Bar.png" gives ":/images/Amp/Foothumb.png".
    return gAmpsPath + thumb.section(QLatin1Char('('), 0, 0) + QStringLiteral("thumb.png");
}

QString ampWidget::filmStripPath(const QString& thumb)
{
    const int open = thumb.indexOf(QLatin1Char('('));
    if (open < 0)
        return QString();
    const int close = thumb.indexOf(QLatin1Char(')'), open + 1);
    // For "Foo(Knob)Bar.png", open is 3 and close is 8, so four characters, "Knob", are taken.
    // Without a ")" the length is -1 and the rest of the string is used.
    const QString strip = thumb.mid(open + 1, close < 0 ? -1 : close - open - 1);
    return QStringLiteral(":/images/Filmstrips/") + strip + QStringLiteral(".png");
}

void ampWidget::drawKnobs()
{
    const QList<ZRFilmStripKnob*> old = findChildren<ZRFilmStripKnob*>(QString(), Qt::FindDirectChildrenOnly);
    for (ZRFilmStripKnob* knob : old)
        delete knob;
    // Stays null when the record has no parameters; otherwise it ends up on the last knob built.
    m_pKnob = nullptr;
    m_pValueLabel->hide();
    if (!m_pPedalData)
        return;
    stAmpPedalData& record = *m_pPedalData;
    const QString strip = filmStripPath(record.thumb);
    for (stParamData& param : record.params) {
        m_pKnob = new ZRFilmStripKnob(strip, ZREditor::kFilmstripFrames, record.typeIsVertical != 0, this);
        m_pKnob->m_strParamName = param.key;
        m_pKnob->setObjectName(record.knobType);
        // Range, then value, then the binding: a value past the range is shown at its
        // end while the record keeps the device's value, and nothing is reported.
        m_pKnob->setRange(0, ZRParamInfo::getMaxValue(record.category, param.key, record.modelKey));
        m_pKnob->showValue(param.value);
        // This address is also what refreshKnobs() compares, so adding or removing parameters
        // while the knobs exist can leave it dangling.
        m_pKnob->m_pParamData = &param;
        m_pKnob->setGeometry(scaled(param.x), scaled(param.y), scaled(param.width), scaled(param.height));
        m_pKnob->m_iKnobWidth = scaled(param.width);
        m_pKnob->m_iKnobHeight = scaled(param.height);
        m_pKnob->show();
        connect(m_pKnob, &ZRFilmStripKnob::valueChangedWithAddress, this, &ampWidget::showValue);
        ZREditRelay::relay(m_pKnob, &ZRFilmStripKnob::sliderValueChanged, ZREditRelay::fixed(m_pPedalData), m_pKnob);
        connect(this, &ampWidget::ampKnobValueChanged, m_pKnob, &ZRFilmStripKnob::onValueChanged, Qt::UniqueConnection);
    }
    // Knobs created after the label stack above it and would cover the pop-up.
    m_pValueLabel->raise();
}

void ampWidget::refreshKnobs()
{
    const QList<ZRFilmStripKnob*> knobs = findChildren<ZRFilmStripKnob*>(QString(), Qt::FindDirectChildrenOnly);
    // Matching counts are not enough, since another record may have as many parameters; the
    // addresses must agree in order too. qAsConst keeps the lookup from detaching a shared list,
    // which would move the elements.
    bool bound = m_pPedalData && !knobs.isEmpty() && knobs.size() == m_pPedalData->params.size();
    for (int i = 0; bound && i < knobs.size(); ++i)
        bound = knobs.at(i)->m_pParamData == &qAsConst(m_pPedalData->params).at(i);
    if (!bound) {
        drawKnobs();
        return;
    }
    for (ZRFilmStripKnob* knob : knobs)
        knob->showValue(knob->m_pParamData->value);
}

void ampWidget::showValue(int value, QString address)
{
    // Only the last part of the address counts: "a/b/ENABLE" switches the On/Bypass state and
    // shows no pop-up.
    const QString key = address.section(QLatin1Char('/'), -1);
    if (key == QLatin1String("ENABLE")) {
        emit toggleOnBypassButton(value != 0);
        return;
    }
    // Past this point the slot works only when a knob's signal invoked it, because sender() is
    // null on a direct call.
    auto* knob = qobject_cast<ZRFilmStripKnob*>(sender());
    if (!knob || !m_pPedalData)
        return;
    const stAmpPedalData& record = *m_pPedalData;
    const QString text = QStringLiteral("%1\n").arg(ZRParamInfo::getDisplayTextForParam(
                             record.category, knob->m_strParamName, record.modelKey))
        + ZRParamInfo::getValue(record.category, knob->m_strParamName, record.modelKey, value);
    const QRect box = knob->geometry();
    int x = box.center().x();
    int y = box.center().y() + 25;
    // With a width of 400, a label of 60 and x at 380, x steps to 360 and then 340, where the
    // label just fits. A label wider than the face stops the loop once x is zero or below.
    while (x > 0 && width() < x + m_pValueLabel->width())
        x -= 20;
    // The knobs sit low on the face: below the lowest ones the pop-up would be cut off.
    while (y > 0 && height() < y + m_pValueLabel->height())
        y -= 20;
    ZRValuePopup::show(m_pValueLabel, m_pValueTimer, text, QPoint(x, y), kValueShowMs);
}

void ampWidget::deleteAmp()
{
    m_pPedalData = emptySlot(QStringLiteral("Add-new-amplifier.png"));
    // The old knobs point into the record just let go, so they must be removed at once.
    drawKnobs();
    update();
}

void ampWidget::onValueTimerTimeOut()
{
    m_pValueTimer->stop();
    m_pValueLabel->hide();
}

void ampWidget::mousePressEvent(QMouseEvent* event)
{
    // Set before the gate and for any button, so a drag can start even where the chooser may not
    // open.
    m_bIsPressed = true;
    m_iPressGeneration = ZRCommunicationManager::getInstance()->askedGeneration();
    if (!zrChooserPressAllowed())
        return;
    if (event->button() == Qt::RightButton) {
        connectToChoosers(this);
        const bool empty = !m_pPedalData || m_pPedalData->category == ZR_CATEGORY_EMPTY_SLOT;
        emit clicked_signal(ZR_CATEGORY_AMPLIFIER, empty ? ZR_CATEGORY_EMPTY_SLOT : 0, 0);
    }
}

void ampWidget::mouseReleaseEvent(QMouseEvent*)
{
    m_bIsPressed = false;
}

void ampWidget::mouseMoveEvent(QMouseEvent*)
{
    const bool start = m_bIsPressed && m_pPedalData && m_pPedalData->category != ZR_CATEGORY_EMPTY_SLOT;
    // Cleared before the drag runs, as the drag can swallow the release; a later move would
    // otherwise start a second one.
    m_bIsPressed = false;
    if (!start)
        return;
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("AMPPEDAL"), ZRDragTokens::payload(m_iDragToken));
    QDrag drag(this);
    drag.setMimeData(mime);
    const QPixmap picture = QPixmap(dragThumbnailPath(m_pPedalData->thumb))
                                .scaled(400, 135, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    drag.setPixmap(picture);
    drag.setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
    execDrag(&drag);
}

void ampWidget::execDrag(QDrag* drag)
{
    drag->exec(Qt::CopyAction);
}

void ampWidget::enterEvent(QEvent*)
{
    setCursor(Qt::OpenHandCursor);
}

void ampWidget::leaveEvent(QEvent*)
{
    unsetCursor();
    m_pValueLabel->hide();
}

void ampWidget::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (!m_pPedalData)
        return;
    // Decoded once per picture, past the global pixmap cache, which would keep
    // every amplifier shown so far.
    const QString path = gAmpsPath + m_pPedalData->thumb;
    if (path != m_strPictureOf) {
        const QImage picture(path);
        m_picture = picture.isNull() ? QPixmap() : QPixmap::fromImage(picture);
        // The path is remembered even when decoding fails, so a missing picture is not looked up
        // again on every paint.
        m_strPictureOf = path;
    }
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(rect(), m_picture, m_picture.rect());
}

// The empty override leaves the event accepted, so a right click does not also bring up a parent's
// context menu.
void ampWidget::contextMenuEvent(QContextMenuEvent*)
{ }
