#pragma once
// The white question dialog: an icon and a text on a white panel, and a row
// of push buttons that the caller adds between two spacers.
#include <QDialog>
#include <QMessageBox>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpacerItem;
class QVBoxLayout;

class ZRPromptDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ZRPromptDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~ZRPromptDialog() override;

    // The standard message-box picture of that kind beside the text.
    void setIcon(QMessageBox::Icon icon);
    // Adds "Yes" then "No" to the button row; either closes the prompt as its answer.
    void addYesNo(QPushButton*& yes, QPushButton*& no);

    QVBoxLayout* m_pMainLayout = nullptr;
    QHBoxLayout* m_pMessageLayout = nullptr;
    QVBoxLayout* m_pOptionLayout = nullptr;
    QHBoxLayout* m_pButtonLayout = nullptr; // insert buttons at index 1
    QLabel* m_pIconLabel = nullptr;
    QLabel* m_pTextLabel = nullptr;
    QPushButton* m_pClickedButton = nullptr; // null when closed without a button
    QRadioButton* m_pCheckedRadioButton = nullptr;
    QSpacerItem* m_pLeftSpacer = nullptr;
    QSpacerItem* m_pRightSpacer = nullptr;

public slots:
    void onPushButtonClicked();
    void onRadioButtonToggled(bool checked);
};
