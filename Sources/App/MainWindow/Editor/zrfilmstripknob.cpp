#include "zrfilmstripknob.h"

#include "stamppedaldata.h"
#include "zrknobmath.h"
#include "zrcommunicationmanager.h"

#include <QHash>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

namespace {
// The strip of one kind of knob cut to the size it is drawn at, built once per
// program for each kind and size and shared (QImage is implicitly shared): a board
// rebuild neither decodes nor scales a strip, and the full-size strips (a few MiB
// each once decoded) are not kept. Each frame is scaled on its own, so no frame
// borrows a border from its neighbour. Widgets live on the GUI thread alone, and so
// does this cache.
QImage drawnStrip(const QString& path, int frameCount, bool verticalStrip, const QSize& drawn)
{
    static QHash<QString, QImage> strips;
    const QString key = QStringLiteral("%1|%2|%3|%4x%5")
                            .arg(path)
                            .arg(frameCount)
                            .arg(verticalStrip ? 1 : 0)
                            .arg(drawn.width())
                            .arg(drawn.height());
    auto it = strips.find(key);
    if (it != strips.end())
        return it.value();
    QImage strip;
    const QImage full(path);
    const QSize frame = full.isNull() ? QSize() : ZRKnobMath::frameSize(full.size(), frameCount, verticalStrip);
    if (frame.width() > 0 && frame.height() > 0 && frameCount > 0) {
        strip = QImage(verticalStrip ? QSize(drawn.width(), drawn.height() * frameCount)
                                     : QSize(drawn.width() * frameCount, drawn.height()),
                       QImage::Format_ARGB32_Premultiplied);
        strip.fill(Qt::transparent);
        QPainter painter(&strip);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (int i = 0; i < frameCount; ++i) {
            const QImage one = full.copy(ZRKnobMath::frameRect(i, frame, verticalStrip))
                                   .scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            painter.drawImage(ZRKnobMath::frameRect(i, drawn, verticalStrip).topLeft(), one);
        }
    }
    strips.insert(key, strip);
    return strip;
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
    // Only the picture's header is read here; the strip is cut at the first paint,
    // once the builder has set the drawn size.
    m_strImagePath = imagePath;
    const QSize stripSize = imagePath.isEmpty() ? QSize() : QImageReader(imagePath).size();
    if (stripSize.isValid()) {
        const QSize frame = ZRKnobMath::frameSize(stripSize, m_iFrameCount, m_bVerticalStrip);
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
    if (m_iKnobWidth <= 0 || m_iKnobHeight <= 0 || m_iFrameWidth <= 0 || m_iFrameHeight <= 0)
        return;
    const QSize drawn(m_iKnobWidth, m_iKnobHeight);
    if (m_imgFrames.isNull() || m_framesSize != drawn) {
        m_imgFrames = drawnStrip(m_strImagePath, m_iFrameCount, m_bVerticalStrip, drawn);
        m_framesSize = drawn;
    }
    if (m_imgFrames.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(rect(), m_imgFrames, ZRKnobMath::frameRect(currentFrame(), drawn, m_bVerticalStrip));
}
