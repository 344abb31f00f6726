#pragma once
// A rotary control drawn from a film strip and turned by vertical drag; it owns its
// bound parameter's reporting to the communication manager.
#include <QDial>
#include <QImage>
#include <QString>

struct stParamData;

class ZRFilmStripKnob : public QDial
{
    Q_OBJECT

public:
    ZRFilmStripKnob(const QString& imagePath, int frameCount, bool verticalStrip, QWidget* parent);

    QString m_strParamName;
    stParamData* m_pParamData = nullptr;
    int m_iKnobWidth = 0;
    int m_iKnobHeight = 0;
    int m_iDragSpan = 200;

signals:
    void sliderValueChanged(int value, QString address);
    void valueChangedWithAddress(int value, QString address);

public slots:
    void onSliderValueChanged();
    void onValueChanged(int value, QString address);
    void onPedalValueChanged(int value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_imgFilmStrip;
    int m_iFrameCount = 0;
    bool m_bVerticalStrip = true;
    int m_iFrameWidth = 0;
    int m_iFrameHeight = 0;
    int m_iPressY = 0;
    int m_iPressValue = 0;
};
