#pragma once
// The amplifier and cabinet dock (minimal form): applies an amplifier or cabinet
// picked in the choosers and deletes the amplifier, through the communication manager.
#include <QDockWidget>

struct stAmpPedalData;

class AmpCabinetLayout : public QDockWidget
{
    Q_OBJECT

public:
    static AmpCabinetLayout* getInstance(
        QString name = QString(), QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    static AmpCabinetLayout* m_pInstance;
    ~AmpCabinetLayout() override;

public slots:
    void onAmpModelChanged(stAmpPedalData* record, bool fromDevice);
    void updateCabinetFromPopUp(stAmpPedalData* pCabinetData, bool bFromDevice);
    void onAmpDeletedFromPopUp();

private:
    AmpCabinetLayout(const QString& name, QWidget* parent, Qt::WindowFlags flags);
};
