#pragma once
// The amplifier face: the preset's amplifier picture with one film-strip knob per
// parameter, the knobs' value pop-up, the drag that links the amplifier to a
// footswitch, and the right click that asks for the amplifier chooser.
#include "stamppedaldata.h"

#include <QFrame>
#include <QPixmap>
#include <QSharedPointer>
#include <QString>

class QDrag;
class QLabel;
class QTimer;
class ZRFilmStripKnob;

extern QString gAmpsPath; // ":/images/Amp/", the folder of amplifier pictures

class ampWidget : public QFrame
{
    Q_OBJECT

public:
    explicit ampWidget(QFrame* parent);
    ~ampWidget() override;

    // The token that names this face in the payload of its drag.
    qint64 dragToken() const { return m_iDragToken; }

    // A fresh empty-slot record: the add-new picture, category 14.
    static QSharedPointer<stAmpPedalData> emptySlot(const QString& thumb);

    // The picture, drag thumbnail and film strip that a `thumb` of the form
    // NAME(STRIP)REST names; a thumb without "(" has no film strip.
    static QString dragThumbnailPath(const QString& thumb);
    static QString filmStripPath(const QString& thumb);

    // Rebuilds the knobs from the record.
    void drawKnobs();
    // Shows the record's values on the knobs bound to its parameters, or draws the
    // knobs anew where they are bound to anything else: a knob held while the
    // device only moved the amplifier keeps its gesture.
    void refreshKnobs();

    QSharedPointer<stAmpPedalData> m_pPedalData;
    ZRFilmStripKnob* m_pKnob = nullptr;
    QLabel* m_pValueLabel = nullptr;
    QTimer* m_pValueTimer = nullptr;
    bool m_bIsPressed = false;
    quint64 m_iPressGeneration = 0; // the edit buffer asked when the last press (and so its drag) began

signals:
    void clicked_signal(int iEffectType, int iSubCategory, int iID);
    void ampKnobValueChanged(int value, QString address);
    void toggleOnBypassButton(bool on);

public slots:
    void showValue(int value, QString address);
    // Back to the empty slot. The face gets a record of its own: the one it
    // showed may be the preset model's amplifier block, which must stay intact.
    void deleteAmp();
    void onValueTimerTimeOut();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Runs the footswitch drag (tests replace it: an off-screen drag runs nothing).
    virtual void execDrag(QDrag* drag);

private:
    qint64 m_iDragToken = 0;
    QPixmap m_picture;      // the record's picture, decoded on its first paint
    QString m_strPictureOf; // the picture path m_picture was decoded from
};

// The offline gate of the amplifier face and the cabinet tile: true when a press
// may open a chooser.
bool zrChooserPressAllowed();
// Routes the face's or tile's chooser requests to the left dock (once).
void connectToChoosers(QObject* face);
