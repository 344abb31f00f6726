#pragma once
// The name of a user preset in its My Tones row: a label that turns into a line
// edit on a double click. A changed name goes to the device as the new name of its
// current preset; the row keeps its stored name until the preset is stored.
// The line edit is made at the first rename: most names are never edited.
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

class ZRLineEditWidget : public QWidget
{
    Q_OBJECT

public:
    ZRLineEditWidget(QString name, QWidget* parent);

    // Shows `name` in the edit and the label; the two remembered names stay.
    void showName(const QString& name);
    // A rename is open: the edit is shown in place of the label.
    bool isEditing() const;

    QLineEdit* m_pLineEdit = nullptr; // null until the first rename
    QLabel* m_pLabel = nullptr;
    QString m_strShownName; // the name last accepted from the edit
    QString m_strStoredName; // what an edit that was not stored reverts to

signals:
    void presetNameEdited(QString name);

public slots:
    void onPresetNameChanged();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Makes the edit, holding the name shown, in front of the label.
    void createLineEdit();
};
