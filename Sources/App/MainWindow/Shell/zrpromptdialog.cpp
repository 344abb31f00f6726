/*
 * Builds a question window of three stacked parts: the white icon-and-text panel, an option column
 * that starts empty, and a centred button row. A clicked push button or checked radio button is
 * remembered by pointer through sender(), and a push button also closes the window. Callers
 * compare m_pClickedButton with the buttons addYesNo() handed out.
 */
#include "zrpromptdialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>

ZRPromptDialog::ZRPromptDialog(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);

    m_pMainLayout = new QVBoxLayout(this);
    m_pMessageLayout = new QHBoxLayout;
    m_pOptionLayout = new QVBoxLayout;
    m_pButtonLayout = new QHBoxLayout;
    m_pIconLabel = new QLabel(this);
    m_pTextLabel = new QLabel(this);
    m_pLeftSpacer = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_pRightSpacer = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);

    auto* panel = new QWidget(this);
    // The labels are made as children of the dialog, but adding them to this panel's layout moves
    // them under the panel, so the white style reaches them too.
    panel->setStyleSheet(QStringLiteral("QWidget{background: white}"));
    panel->setLayout(m_pMessageLayout);
    m_pMessageLayout->setContentsMargins(10, 10, 10, 10);
    m_pMessageLayout->setSpacing(10);
    m_pMessageLayout->addWidget(m_pIconLabel, 0, Qt::AlignLeft);
    m_pMessageLayout->addWidget(m_pTextLabel, 0, Qt::AlignLeft);

    m_pButtonLayout->setSpacing(10);
    m_pButtonLayout->addSpacerItem(m_pLeftSpacer);
    m_pButtonLayout->addSpacerItem(m_pRightSpacer);

    m_pOptionLayout->setContentsMargins(10, 0, 10, 0);
    m_pOptionLayout->setSpacing(5);

    m_pMainLayout->setContentsMargins(0, 0, 0, 10);
    m_pMainLayout->addWidget(panel);
    m_pMainLayout->addSpacing(10);
    m_pMainLayout->addLayout(m_pOptionLayout);
    m_pMainLayout->addSpacing(10);
    m_pMainLayout->addLayout(m_pButtonLayout);
}

ZRPromptDialog::~ZRPromptDialog() = default;

void ZRPromptDialog::setIcon(QMessageBox::Icon icon)
{
    QMessageBox box;
    box.setIcon(icon);
    m_pIconLabel->setPixmap(box.iconPixmap());
}

void ZRPromptDialog::addYesNo(QPushButton*& yes, QPushButton*& no)
{
    yes = new QPushButton(QStringLiteral("Yes"), this);
    no = new QPushButton(QStringLiteral("No"), this);
    yes->setFixedWidth(80);
    no->setFixedWidth(80);
    // The row starts as left spacer, right spacer; inserting at 1 and then at 2 gives spacer, Yes,
    // No, spacer, which keeps the pair centred.
    m_pButtonLayout->insertWidget(1, yes);
    m_pButtonLayout->insertWidget(2, no);
    connect(yes, &QPushButton::clicked, this, &ZRPromptDialog::onPushButtonClicked);
    connect(no, &QPushButton::clicked, this, &ZRPromptDialog::onPushButtonClicked);
}

void ZRPromptDialog::onPushButtonClicked()
{
    // close() ends exec() as a rejection for Yes as well as for No, so this pointer, set first, is
    // what tells the answers apart.
    m_pClickedButton = qobject_cast<QPushButton*>(sender());
    close();
}

void ZRPromptDialog::onRadioButtonToggled(bool checked)
{
    // The button that loses the check reports a toggle too, and it must not overwrite the new
    // choice.
    if (checked)
        m_pCheckedRadioButton = qobject_cast<QRadioButton*>(sender());
}
