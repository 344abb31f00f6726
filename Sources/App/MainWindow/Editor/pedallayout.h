#pragma once
// The pedal board (minimal form): applies a model picked in the pedal chooser to
// a face's slot and deletes a face's component, through the communication manager.
#include <QWidget>

class PedalWidget;
class ZRListWidgetItem;

class PedalLayout : public QWidget
{
    Q_OBJECT

public:
    static PedalLayout* getInstance(QWidget* parent = nullptr);
    static PedalLayout* m_pInstance;
    ~PedalLayout() override;

    void updatePedalModelFromPopUp(PedalWidget* face, ZRListWidgetItem* chosen);
    void onDeletePedalClickedFromPopUp(PedalWidget* face);

private:
    explicit PedalLayout(QWidget* parent);
};
