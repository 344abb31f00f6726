#include "zrfilmstripknob.h"

#include "Catalogue/stamppedaldata.h"
#include "Manager/zrcommunicationmanager.h"

#include <QPainter>

ZRFilmStripKnob::ZRFilmStripKnob(const QString& imagePath, int frameCount, bool verticalStrip, QWidget* parent)
    : QDial(parent)
    , m_imgFilmStrip(imagePath)
    , m_iFrameCount(frameCount)
    , m_bVerticalStrip(verticalStrip)
{
    setPageStep(1);
    setSingleStep(1);
    setWrapping(false);
    setMouseTracking(true);
    connect(this, &QDial::valueChanged, this, &ZRFilmStripKnob::onSliderValueChanged, Qt::UniqueConnection);
    connect(this, &ZRFilmStripKnob::sliderValueChanged, ZRCommunicationManager::getInstance(),
        &ZRCommunicationManager::onSliderValueChanged, Qt::UniqueConnection);
}

ZRFilmStripKnob::~ZRFilmStripKnob() = default;

void ZRFilmStripKnob::onSliderValueChanged()
{
    const int v = value();
    if (!m_pParamData || m_pParamData->value == v)
        return;
    emit valueChangedWithAddress(v, m_pParamData->fullAddress);
    emit sliderValueChanged(v, m_pParamData->fullAddress);
    m_pParamData->value = v;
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

void ZRFilmStripKnob::paintEvent(QPaintEvent*)
{
    if (m_imgFilmStrip.isNull() || m_iFrameCount <= 0 || maximum() <= minimum())
        return;
    const int frameW = m_bVerticalStrip ? m_imgFilmStrip.width() : m_imgFilmStrip.width() / m_iFrameCount;
    const int frameH = m_bVerticalStrip ? m_imgFilmStrip.height() / m_iFrameCount : m_imgFilmStrip.height();
    const float fraction = float(value() - minimum()) / float(maximum() - minimum());
    const int frame = int(float(m_iFrameCount - 1) * fraction);
    const QRect source
        = m_bVerticalStrip ? QRect(0, frame * frameH, frameW, frameH) : QRect(frame * frameW, 0, frameW, frameH);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_imgFilmStrip.copy(source));
}
