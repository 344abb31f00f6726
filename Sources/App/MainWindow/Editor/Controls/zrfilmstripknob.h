#pragma once
// The rotary control of every continuous effect parameter: a dial drawn from a
// film strip (one frame per position) and turned by dragging up and down. It
// owns its strip and its drag state; the parameter record it is bound to lives
// in a model record's parameter list and is only borrowed.
//
// Reporting rule (no echo): a value reaches the communication manager only when
// the user moves the knob to a value the bound record does not hold, which the
// record then takes. Device values are stored in the record as they came and
// shown at the nearest end of the range, so they are never sent back.
#include "zrknobmath.h"

#include <QDial>
#include <QString>

struct stParamData;

class ZRFilmStripKnob : public QDial
{
    Q_OBJECT

public:
    ZRFilmStripKnob(const QString& imagePath, int frameCount, bool verticalStrip, QWidget* parent = nullptr);
    ~ZRFilmStripKnob() override;

    // The standard dial mapping of a point to a value; the drag does not use it.
    int valueFromPoint(const QPoint& point) const;

    // The frame the current value shows.
    int currentFrame() const;

    // Shows `value` (at the nearest end when it lies outside the range) and reports
    // nothing: the bound record keeps whatever it holds.
    void showValue(int value);

    // The knob draws a frame: it has a size on screen, a drawn size and a strip to
    // cut. One that draws nothing (a parameter the face has no place for) takes no
    // keyboard focus, so no key changes a value nobody sees.
    bool drawsFrame() const;

    // Plain fields the builder sets directly after construction.
    QString m_strParamName;              // parameter key the value pop-ups look up
    stParamData* m_pParamData = nullptr; // bound record, not owned
    int m_iKnobWidth = 0;                // drawn size of a frame
    int m_iKnobHeight = 0;
    int m_iDragSpan = ZRKnobMath::kDefaultDragSpan; // pixels of vertical drag for the whole range

private:
    QString m_strImagePath;
    int m_iFrameCount = 0;
    bool m_bVerticalStrip = true;
    int m_iFrameWidth = 0; // 0 until the strip is cut
    int m_iFrameHeight = 0;
    int m_iPressY = 0;
    int m_iPressValue = 0;
    int m_iDragValue = 0;
    bool m_bShowing = false; // inside showValue(): the move is not the user's
    bool m_bMoved = false;   // the value changed since the last valueChanged was handled
    Qt::FocusPolicy m_drawnFocusPolicy = Qt::StrongFocus; // the dial's own, while the knob draws

    void updateFocusPolicy();

signals:
    // The user changed the value; `address` is the bound record's full address.
    void sliderValueChanged(int value, QString address);
    // Just before every sliderValueChanged, and when a device value changes the stored one.
    void valueChangedWithAddress(int value, QString address);

public slots:
    // Runs on every valueChanged: reports a value the bound record does not hold yet.
    void onSliderValueChanged();
    // A device value by full address; another address changes nothing.
    void onValueChanged(int value, QString address);
    // A device value already matched to this knob by the caller.
    void onPedalValueChanged(int value);

protected:
    void sliderChange(SliderChange change) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
