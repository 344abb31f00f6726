#pragma once
// A rotary knob drawn from a film strip and bound to one parameter record: it
// reports a user's turn with the parameter's address and applies device values
// without reporting them back.
#include <QDial>
#include <QImage>
#include <QString>

struct stParamData;

class ZRFilmStripKnob : public QDial
{
    Q_OBJECT

public:
    ZRFilmStripKnob(const QString& imagePath, int frameCount, bool verticalStrip, QWidget* parent);
    ~ZRFilmStripKnob() override;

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
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_imgFilmStrip;
    int m_iFrameCount = 0;
    bool m_bVerticalStrip = true;
};
