#pragma once
// Makes the widgets it is installed on deaf to the keyboard (Escape and
// Return included), so a progress dialog cannot be dismissed by a key.
#include <QObject>

class ZRKeyPressEater : public QObject
{
    Q_OBJECT

public:
    static ZRKeyPressEater* getInstance(QObject* parent = nullptr);
    static ZRKeyPressEater* m_pInstance;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ZRKeyPressEater(QObject* parent);
};
