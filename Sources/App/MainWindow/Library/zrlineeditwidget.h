#pragma once
// The name of a user preset in its My Tones row: a label that turns into a line
// edit on a double click. A changed name goes to the device as the new name of its
// current preset; the row keeps its stored name until the preset is stored.
// The line edit is made at the first rename: most names are never edited.
// A rename belongs to the preset in the device's edit buffer when it opened: when
// that buffer changes under it, the rename is cancelled and nothing is sent. One
// that ends with nothing typed sends nothing either, however it ends.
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
    // Closes an open rename without sending it; the name shown before it returns.
    // Also what happens when the edit buffer the rename was meant for is gone
    // (another preset selected by the user or the device, or the device removed).
    void cancelEdit();
    // Ends an open rename as Return does: an acceptable name goes to the device now,
    // ahead of whatever the user asked next; any other text is cancelled.
    void commitEdit();

    QLineEdit* m_pLineEdit = nullptr; // null until the first rename
    QLabel* m_pLabel = nullptr;
    QString m_strShownName; // the name last accepted from the edit
    QString m_strStoredName; // what an edit that was not stored reverts to
    QString m_strOpenedOn; // the edit buffer's preset when the rename opened

signals:
    void presetNameEdited(QString name);

public slots:
    void onPresetNameChanged();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Return, Enter or focus loss on text the validator refuses (a device name with
    // characters the edit cannot take) end no editing by themselves; Escape neither.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Makes the edit, holding the name shown, in front of the label.
    void createLineEdit();
};
