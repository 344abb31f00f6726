#pragma once
// The Store New dialog: the user types a name and picks a user slot of the
// device from the cached user presets; after a confirmation the communication
// manager stores the current preset there. The title bar creates one for each
// use, runs it modally and deletes it. It stores only the preset that was in the
// edit buffer when it opened: when the device moves or goes away, it closes.
#include <QDialog>
#include <QPointer>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QMessageBox;

class ZRSaveNewDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ZRSaveNewDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // The location list's current position (-1 when it is empty).
    int getSaveNewIndex() const;
    // The user slot of the chosen entry (-1 when none is chosen).
    int selectedSlot() const;

    QLineEdit* m_pNameEdit = nullptr;
    QLabel* m_pNameLabel = nullptr;
    QLabel* m_pLocationLabel = nullptr;
    QComboBox* m_pLocationCombo = nullptr;
    QDialogButtonBox* m_pButtonBox = nullptr;

signals:
    // Emitted with true once the store is handed on and the dialog is accepted:
    // the library row shows its stored name again.
    void revertBackToOldPresetName(bool revert);

public slots:
    void onAccept();
    void onReject();
    // The edit buffer changed or the device went away: nothing is stored.
    void abandon();

private:
    void initializeUiComponents();
    void fillLocations();

    QPointer<QMessageBox> m_pConfirmBox; // the replace question, while it is open
    bool m_bAbandoned = false;
};
