#include "zrfilmstripknob.h"

#include "stamppedaldata.h"
#include "zrknobmath.h"

#include <QCoreApplication>
#include <QHash>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
// How long a decoded full-size strip is kept after its last use: long enough
// for a drag to walk through the frames without decoding again.
constexpr int kFullStripKeepMs = 3000;

// The frames of one kind of knob, each cut from the strip and scaled to the size
// it is drawn at on its first paint, shared by every knob of that kind and size
// (QImage is implicitly shared). Only the frames shown are kept: a board of knobs
// at rest holds one small frame per knob position, not a few MiB of strip per
// kind. The full-size strip is decoded on a frame's first paint and let go a
// while after its last use. Each frame is scaled on its own, so no frame borrows
// a border from its neighbour. Widgets live on the GUI thread alone, and so does
// this cache.
class FrameCache
{
public:
    static QImage frame(const QString& path, int frameCount, bool verticalStrip, const QSize& drawn, int index)
    {
        static FrameCache cache;
        return cache.lookUp(path, frameCount, verticalStrip, drawn, index);
    }

private:
    struct Strip
    {
        QImage full; // decoded while frames are being cut, else null
        bool unreadable = false;
        quint64 lastUse = 0;
    };

    QImage lookUp(const QString& path, int frameCount, bool verticalStrip, const QSize& drawn, int index)
    {
        if (index < 0 || index >= frameCount)
            return QImage();
        const QString kind = QStringLiteral("%1|%2|%3").arg(path).arg(frameCount).arg(verticalStrip ? 1 : 0);
        const QString key = QStringLiteral("%1|%2x%3").arg(kind).arg(drawn.width()).arg(drawn.height());
        QVector<QImage>& frames = m_frames[key];
        if (frames.size() != frameCount)
            frames.resize(frameCount);
        if (!frames[index].isNull())
            return frames[index];
        Strip& strip = m_strips[kind];
        if (strip.unreadable)
            return QImage();
        if (strip.full.isNull()) {
            strip.full = QImage(path);
            if (strip.full.isNull()) {
                strip.unreadable = true;
                return QImage();
            }
        }
        const QSize frame = ZRKnobMath::frameSize(strip.full.size(), frameCount, verticalStrip);
        if (frame.width() <= 0 || frame.height() <= 0)
            return QImage();
        frames[index] = strip.full.copy(ZRKnobMath::frameRect(index, frame, verticalStrip))
                            .scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const quint64 use = ++strip.lastUse;
        QTimer::singleShot(kFullStripKeepMs, QCoreApplication::instance(), [this, kind, use] {
            auto it = m_strips.find(kind);
            if (it == m_strips.end() || it->lastUse != use)
                return;
            it->full = QImage();
#ifdef __GLIBC__
            // glibc keeps freed blocks in the heap for reuse; the strips and the
            // board build before them leave megabytes the program no longer needs.
            malloc_trim(0);
#endif
        });
        return frames[index];
    }

    QHash<QString, Strip> m_strips;
    QHash<QString, QVector<QImage>> m_frames;
};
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
    m_drawnFocusPolicy = focusPolicy();
    // Only the picture's header is read here; the strip is cut at the first paint,
    // once the builder has set the drawn size.
    m_strImagePath = imagePath;
    const QSize stripSize = imagePath.isEmpty() ? QSize() : QImageReader(imagePath).size();
    if (stripSize.isValid()) {
        const QSize frame = ZRKnobMath::frameSize(stripSize, m_iFrameCount, m_bVerticalStrip);
        m_iFrameWidth = frame.width();
        m_iFrameHeight = frame.height();
    }
    // Who builds the knob for a block relays its reports (ZREditRelay): the knob
    // knows its parameter, not the block.
    connect(this, &QDial::valueChanged, this, &ZRFilmStripKnob::onSliderValueChanged, Qt::UniqueConnection);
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

void ZRFilmStripKnob::showValue(int value)
{
    const bool showing = m_bShowing;
    m_bShowing = true;
    setValue(value);
    m_bShowing = showing;
}

bool ZRFilmStripKnob::drawsFrame() const
{
    return m_iKnobWidth > 0 && m_iKnobHeight > 0 && m_iFrameWidth > 0 && m_iFrameHeight > 0 && width() > 0
        && height() > 0;
}

void ZRFilmStripKnob::updateFocusPolicy()
{
    // The builders set the drawn size before the knob is shown, and nothing
    // changes the strip afterwards: a show or a resize is when it can change.
    const bool draws = drawsFrame();
    setFocusPolicy(draws ? m_drawnFocusPolicy : Qt::NoFocus);
    if (!draws && hasFocus())
        clearFocus();
}

void ZRFilmStripKnob::showEvent(QShowEvent* event)
{
    updateFocusPolicy();
    QDial::showEvent(event);
}

void ZRFilmStripKnob::resizeEvent(QResizeEvent* event)
{
    updateFocusPolicy();
    QDial::resizeEvent(event);
}

void ZRFilmStripKnob::sliderChange(SliderChange change)
{
    if (change == SliderValueChange)
        m_bMoved = true;
    QDial::sliderChange(change);
}

void ZRFilmStripKnob::onSliderValueChanged()
{
    // Only a real move counts: a valueChanged emitted again for the value shown
    // (to fill a name label) must not send a device value the knob cannot show.
    const bool moved = m_bMoved;
    m_bMoved = false;
    const int current = value();
    if (m_bShowing || !moved || !m_pParamData || m_pParamData->value == current)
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
        emit valueChangedWithAddress(qBound(minimum(), value, maximum()), address);
    m_pParamData->value = value;
    showValue(value);
}

void ZRFilmStripKnob::onPedalValueChanged(int value)
{
    if (!m_pParamData)
        return;
    m_pParamData->value = value;
    showValue(value);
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
    const QImage frame = FrameCache::frame(
        m_strImagePath, m_iFrameCount, m_bVerticalStrip, QSize(m_iKnobWidth, m_iKnobHeight), currentFrame());
    if (frame.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(rect(), frame, frame.rect());
}
