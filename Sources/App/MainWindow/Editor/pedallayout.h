#pragma once
// The pedal board: the chain of pedal faces of the current preset, with the
// amplifier marker between them.
#include <QSharedPointer>
#include <QWidget>

struct stAmpPedalData;

class PedalLayout : public QWidget
{
    Q_OBJECT

public:
    static PedalLayout* getInstance(QWidget* parent = nullptr);
    static PedalLayout* m_pInstance;

    // Hides the amplifier marker and forgets the amplifier record.
    void onAmpDeleted();

    QSharedPointer<stAmpPedalData> m_pAmpData; // the chain's amplifier record

private:
    explicit PedalLayout(QWidget* parent);
};
