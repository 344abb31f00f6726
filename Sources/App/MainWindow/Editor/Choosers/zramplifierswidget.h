#pragma once
// The amplifier and cabinet chooser pop-ups: one row of catalogue amplifiers or
// cabinets; a press on one applies it through the amplifier and cabinet panel.
#include <QWidget>

class QPushButton;
class ZRListWidgetForThumbs;

class ZRAmplifiersWidget : public QWidget
{
    Q_OBJECT

public:
    ZRAmplifiersWidget(QString title, QWidget* parent);

    virtual void setChildWidgetsVisible(bool visible);
    ZRListWidgetForThumbs* list() const { return m_pList; }
    QPushButton* deleteButton() const { return m_pDeleteButton; }

public slots:
    void onHeaderClicked();
    void onOtherWidgetHeaderClicked();
    // Delete is offered only while the preset has an amplifier to delete.
    void onDisplayPedalView(int type, int sub, int);

signals:
    void headerClicked();

private:
    ZRListWidgetForThumbs* m_pList = nullptr;
    QPushButton* m_pDeleteButton = nullptr;
    bool m_bIsVisible = true;
};

class ZRCabinetsWidget : public QWidget
{
    Q_OBJECT

public:
    ZRCabinetsWidget(QString title, QWidget* parent);

    ZRListWidgetForThumbs* list() const { return m_pList; }

private:
    ZRListWidgetForThumbs* m_pList = nullptr;
};
