#pragma once
// The left dock: hosts the My Tones panel and routes the editor's chooser requests
// to the model chooser pop-ups.
#include <QDockWidget>
#include <QMap>

class PedalWidget;

class ZRMyTonesDockWidget : public QDockWidget
{
    Q_OBJECT

public:
    static ZRMyTonesDockWidget* getInstance(QString title = QString(), QWidget* parent = nullptr,
                                            Qt::WindowFlags flags = Qt::WindowFlags());
    static ZRMyTonesDockWidget* m_pInstance;
    ~ZRMyTonesDockWidget() override;

signals:
    void displayView(PedalWidget* face, int category, int subCategory, int id);
    void displayPedalFilterView(PedalWidget* face, QMap<int, bool>* free);

private:
    ZRMyTonesDockWidget(const QString& title, QWidget* parent, Qt::WindowFlags flags);
};
