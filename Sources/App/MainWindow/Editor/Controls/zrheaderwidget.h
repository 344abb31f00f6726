#pragma once
// A collapsible section: a title button over a table that the button opens.
#include <QWidget>

class QPushButton;
class QTableWidget;

class ZRHeaderWidget : public QWidget
{
    Q_OBJECT

public:
    ZRHeaderWidget(QString title, bool visible, QWidget* parent = nullptr);

    virtual void setChildWidgetsVisible(bool visible);

public slots:
    void onHeaderClicked();

signals:
    void headerClicked();

private:
    QPushButton* m_pButton = nullptr;
    QTableWidget* m_pTable = nullptr;
    bool m_bIsVisible;
};
