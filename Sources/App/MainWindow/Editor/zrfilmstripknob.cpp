#include "Editor/zrfilmstripknob.h"

#include "Catalogue/stamppedaldata.h"
#include "Manager/zrcommunicationmanager.h"

#include <QMouseEvent>
#include <QPainter>

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {
// Every knob of one kind shows the same strip: it is decoded once per program and
// shared (QImage shares its pixels), so rebuilding a board decodes nothing.
QImage filmStrip(const QString& path)
{
    static QHash<QString, QImage> strips;
    auto it = strips.find(path);
    if (it == strips.end())
        it = strips.insert(path, QImage(path));
    return *it;
}
} // namespace

ZRFilmStripKnob::ZRFilmStripKnob(const QString& imagePath, int frameCount, bool verticalStrip, QWidget* parent)
    : QDial(parent), m_imgFilmStrip(filmStrip(imagePath)), m_iFrameCount(std::max(1, frameCount)), m_bVerticalStrip(verticalStrip)
{
    setPageStep(1);
    setSingleStep(1);
    setWrapping(false);
    setMouseTracking(true);
    if (!m_imgFilmStrip.isNull()) {
        m_iFrameWidth = verticalStrip ? m_imgFilmStrip.width() : m_imgFilmStrip.width() / m_iFrameCount;
        m_iFrameHeight = verticalStrip ? m_imgFilmStrip.height() / m_iFrameCount : m_imgFilmStrip.height();
    }
    connect(this, &QDial::valueChanged, this, &ZRFilmStripKnob::onSliderValueChanged, Qt::UniqueConnection);
    connect(this, &ZRFilmStripKnob::sliderValueChanged, ZRCommunicationManager::getInstance(),
            &ZRCommunicationManager::onSliderValueChanged, Qt::UniqueConnection);
}

void ZRFilmStripKnob::onSliderValueChanged()
{
    const int v = value();
    if (!m_pParamData || m_pParamData->value == v)
        return;
    emit valueChangedWithAddress(v, m_pParamData->fullAddress);
    emit sliderValueChanged(v, m_pParamData->fullAddress);
    m_pParamData->value = v;
}

void ZRFilmStripKnob::onValueChanged(int v, QString address)
{
    if (!m_pParamData || m_pParamData->fullAddress != address)
        return;
    if (m_pParamData->value != v)
        emit valueChangedWithAddress(v, address);
    m_pParamData->value = v;
    setValue(v);
}

void ZRFilmStripKnob::onPedalValueChanged(int v)
{
    if (!m_pParamData)
        return;
    m_pParamData->value = v;
    setValue(v);
}

void ZRFilmStripKnob::mousePressEvent(QMouseEvent* event)
{
    m_iPressY = qRound(event->localPos().y());
    m_iPressValue = value();
    if (!(event->buttons() & Qt::LeftButton))
        QDial::mousePressEvent(event);
}

void ZRFilmStripKnob::mouseReleaseEvent(QMouseEvent*) {}

void ZRFilmStripKnob::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        QDial::mouseMoveEvent(event);
        return;
    }
    const int span = maximum() - minimum();
    if (span <= 0 || m_iDragSpan <= 0)
        return;
    const int y = qRound(event->localPos().y());
    double fraction = double(m_iPressValue - minimum()) / span + (m_iPressY - y) * (1.0 / m_iDragSpan);
    fraction = std::clamp(fraction, 0.0, 1.0);
    setValue(std::clamp(minimum() + int(span * fraction), minimum(), maximum()));
}

void ZRFilmStripKnob::paintEvent(QPaintEvent*)
{
    if (m_imgFilmStrip.isNull() || m_iKnobWidth <= 0 || m_iKnobHeight <= 0)
        return;
    const int span = maximum() - minimum();
    const float fraction = span > 0 ? float(value() - minimum()) / float(span) : 0.0f;
    const int frame = int(float(m_iFrameCount - 1) * fraction);
    const QRect source = m_bVerticalStrip ? QRect(0, frame * m_iFrameHeight, m_iFrameWidth, m_iFrameHeight)
                                          : QRect(frame * m_iFrameWidth, 0, m_iFrameWidth, m_iFrameHeight);
    const QImage scaled = m_imgFilmStrip.copy(source).scaled(m_iKnobWidth, m_iKnobHeight, Qt::IgnoreAspectRatio,
                                                             Qt::SmoothTransformation);
    QPainter painter(this);
    painter.drawImage(rect(), scaled);
}
