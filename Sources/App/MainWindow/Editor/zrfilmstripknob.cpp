#include "Editor/zrfilmstripknob.h"

#include "Catalogue/stamppedaldata.h"
#include "Editor/zrknobmath.h"
#include "Manager/zrcommunicationmanager.h"

#include <QHash>
#include <QMouseEvent>
#include <QPainter>

namespace {
// Every knob of one kind shows the same strip: it is decoded once per program and
// shared (QImage is implicitly shared), so a board rebuild does not decode a strip
// per knob. Widgets live on the GUI thread alone, and so does this cache.
QImage filmStrip(const QString& path)
{
    static QHash<QString, QImage> strips;
    auto it = strips.find(path);
    if (it == strips.end())
        it = strips.insert(path, QImage(path));
    return it.value();
}
} // namespace

ZRFilmStripKnob::ZRFilmStripKnob(const QString& imagePath, int frameCount, bool verticalStrip, QWidget* parent)
    : QDial(parent)
    , m_iFrameCount(frameCount)
    , m_bVerticalStrip(verticalStrip)
{
    setPageStep(1);
    setSingleStep(1);
    setWrapping(false);
    setMouseTracking(true);
    if (!imagePath.isEmpty())
        m_imgFilmStrip = filmStrip(imagePath);
    if (!m_imgFilmStrip.isNull()) {
        const QSize frame = ZRKnobMath::frameSize(m_imgFilmStrip.size(), m_iFrameCount, m_bVerticalStrip);
        m_iFrameWidth = frame.width();
        m_iFrameHeight = frame.height();
    }
    connect(this, &QDial::valueChanged, this, &ZRFilmStripKnob::onSliderValueChanged, Qt::UniqueConnection);
    connect(this, &ZRFilmStripKnob::sliderValueChanged, ZRCommunicationManager::getInstance(),
            &ZRCommunicationManager::onSliderValueChanged, Qt::UniqueConnection);
}

ZRFilmStripKnob::~ZRFilmStripKnob() = default;

int ZRFilmStripKnob::valueFromPoint(const QPoint& point) const
{
    return ZRKnobMath::dialValueFromPoint(point, size(), minimum(), maximum());
}

int ZRFilmStripKnob::currentFrame() const
{
    return ZRKnobMath::frameForValue(value(), minimum(), maximum(), m_iFrameCount);
}

void ZRFilmStripKnob::onSliderValueChanged()
{
    const int current = value();
    if (!m_pParamData || m_pParamData->value == current)
        return;
    const QString address = m_pParamData->fullAddress;
    emit valueChangedWithAddress(current, address);
    emit sliderValueChanged(current, address);
    m_pParamData->value = current;
}

void ZRFilmStripKnob::onValueChanged(int value, QString address)
{
    if (!m_pParamData || m_pParamData->fullAddress != address)
        return;
    if (m_pParamData->value != value)
        emit valueChangedWithAddress(value, address);
    m_pParamData->value = value;
    setValue(value);
}

void ZRFilmStripKnob::onPedalValueChanged(int value)
{
    if (!m_pParamData)
        return;
    m_pParamData->value = value;
    setValue(value);
}

void ZRFilmStripKnob::mousePressEvent(QMouseEvent* event)
{
    m_iPressY = qRound(event->localPos().y());
    m_iPressValue = value();
    if (event->buttons() & Qt::LeftButton) {
        // No jump to the clicked angle: only the distance dragged counts.
        event->accept();
        return;
    }
    QDial::mousePressEvent(event);
}

void ZRFilmStripKnob::mouseReleaseEvent(QMouseEvent* event)
{
    // The dial's release would set the value from the angle.
    event->accept();
}

void ZRFilmStripKnob::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        QDial::mouseMoveEvent(event);
        return;
    }
    const int y = qRound(event->localPos().y());
    m_iDragValue = ZRKnobMath::dragValue(minimum(), maximum(), m_iPressValue, m_iPressY, y, m_iDragSpan);
    setValue(m_iDragValue);
    event->accept();
}

void ZRFilmStripKnob::enterEvent(QEvent* event)
{
    setCursor(Qt::SizeVerCursor);
    QDial::enterEvent(event);
}

void ZRFilmStripKnob::leaveEvent(QEvent* event)
{
    unsetCursor();
    QDial::leaveEvent(event);
}

void ZRFilmStripKnob::paintEvent(QPaintEvent*)
{
    if (m_imgFilmStrip.isNull() || m_iKnobWidth <= 0 || m_iKnobHeight <= 0 || m_iFrameWidth <= 0
        || m_iFrameHeight <= 0)
        return;
    const QRect source
        = ZRKnobMath::frameRect(currentFrame(), QSize(m_iFrameWidth, m_iFrameHeight), m_bVerticalStrip);
    const QImage frame = m_imgFilmStrip.copy(source).scaled(m_iKnobWidth, m_iKnobHeight, Qt::IgnoreAspectRatio,
                                                            Qt::SmoothTransformation);
    QPainter painter(this);
    painter.drawImage(rect(), frame);
}
