#pragma once
// The left dock: the My Tones browser and the model chooser pop-ups.
#include <QDockWidget>

class ZRMyTonesDockWidget : public QDockWidget
{
    Q_OBJECT

public:
    static ZRMyTonesDockWidget* getInstance(
        QString title = QString(), QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    static ZRMyTonesDockWidget* m_pInstance;
    ~ZRMyTonesDockWidget() override;

signals:
    void displayView(int type, int sub, int id);

private:
    ZRMyTonesDockWidget(const QString& title, QWidget* parent, Qt::WindowFlags flags);
};
