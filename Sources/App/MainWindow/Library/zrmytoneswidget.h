#pragma once
// The My Tones panel of the left dock (minimal form: the one instance).
#include <QWidget>

class ZRMyTonesWidget : public QWidget
{
    Q_OBJECT

public:
    static ZRMyTonesWidget* getInstance(QString title = QString(), QWidget* parent = nullptr);
    static ZRMyTonesWidget* m_pInstance;
    ~ZRMyTonesWidget() override;

private:
    explicit ZRMyTonesWidget(QWidget* parent);
};
