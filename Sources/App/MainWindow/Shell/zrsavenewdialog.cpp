/*
 * Collects a preset name and a target slot, asks for confirmation in a nested box and hands both
 * to the communication manager. The slot list is read once from the local presets table while the
 * dialog is built, and each entry carries its slot number as item data. Because the confirmation
 * runs its own event loop, the dialog can be abandoned while the question is open; m_bAbandoned
 * and m_pConfirmBox carry that news back into onAccept(), which checks the flag before and after
 * asking.
 */
#include "zrsavenewdialog.h"
#include "zrshellwiring.h"

#include "zrcommunicationmanager.h"
#include "zrdevicevocabulary.h"
#include "zrdatabasemanager.h"
#include "zrviewshost.h"
#include "zrconstants.h"
#include "zrlog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVBoxLayout>

ZRSaveNewDialog::ZRSaveNewDialog(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    initializeUiComponents();
    ZRShellWiring::wireSaveNewDialog(*ZRCommunicationManager::getInstance(), this);
    connect(ZRViewsHost::instance(), &ZRViewsHost::windowCleared, this, &ZRSaveNewDialog::abandon);
}

// The flag goes up before the question is rejected: rejecting only ends the box's event loop, and
// onAccept() goes on after this call has returned, where it must find the flag set and store
// nothing. A second call returns at once.
void ZRSaveNewDialog::abandon()
{
    if (m_bAbandoned)
        return;
    m_bAbandoned = true;
    if (m_pConfirmBox)
        m_pConfirmBox->reject();
    reject();
}

void ZRSaveNewDialog::initializeUiComponents()
{
    m_pNameLabel = new QLabel(QStringLiteral("Preset Name: "), this);

    m_pNameEdit = new QLineEdit(this);
    m_pNameEdit->setMaximumWidth(140);
    m_pNameEdit->setMaxLength(ZR::kPresetNameMaxLength);
    m_pNameEdit->setText(ZRCommunicationManager::getInstance()->getCurrentPresetName());
    m_pNameEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QString::fromLatin1(ZR::kPresetNamePattern)), m_pNameEdit));

    m_pLocationLabel = new QLabel(QStringLiteral("Please select the preset location:"), this);

    m_pLocationCombo = new QComboBox(this);
    m_pLocationCombo->setMaximumWidth(140);
    fillLocations();

    auto* form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(10);
    form->setVerticalSpacing(10);
    form->addRow(m_pNameLabel, m_pNameEdit);
    form->addRow(m_pLocationLabel, m_pLocationCombo);

    m_pButtonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* ok = m_pButtonBox->button(QDialogButtonBox::Ok);
    connect(ok, &QPushButton::clicked, this, &ZRSaveNewDialog::onAccept);
    connect(m_pButtonBox->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this, &ZRSaveNewDialog::onReject);
    // Without a cached user slot there is nowhere to store.
    ok->setEnabled(m_pLocationCombo->count() > 0);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(10, 10, 10, 10);
    box->setSpacing(0);
    box->addLayout(form);
    box->addSpacing(50);
    box->addWidget(m_pButtonBox);
}

void ZRSaveNewDialog::fillLocations()
{
    QSqlQuery query(ZRDatabaseManager::GetInstance()->database());
    if (!query.exec(QStringLiteral("SELECT * FROM presets WHERE \"type\"=%1").arg(ZR::kRowTypeUser))) {
        ZR_WARN("Sql Error: %s", qUtf8Printable(query.lastError().text()));
        return;
    }
    // Columns are looked up by name, since SELECT * leaves their order to the table.
    const int slotColumn = query.record().indexOf(QStringLiteral("presetindex"));
    const int nameColumn = query.record().indexOf(QStringLiteral("Name"));
    while (query.next()) {
        bool ok = false;
        const int slot = query.value(slotColumn).toInt(&ok);
        // Slots count from 0 while the labels count from 1, so slot 0 is listed as "1. " and its
        // name; a value that is no number or lies outside the slot range gets no entry.
        if (!ok || slot < 0 || slot >= ZR::kPresetSlotCount)
            continue;
        // The entry carries its slot: the rows need not stand one per slot in slot order.
        m_pLocationCombo->addItem(QString::number(slot + 1) + QStringLiteral(". ")
                                      + query.value(nameColumn).toString(),
                                  slot);
    }
}

int ZRSaveNewDialog::getSaveNewIndex() const
{
    return m_pLocationCombo->currentIndex();
}

// The slot can differ from the list position: if only slots 0 and 3 are cached, choosing the
// second entry gives index 1 but slot 3. Storing must use this value, not getSaveNewIndex().
int ZRSaveNewDialog::selectedSlot() const
{
    const QVariant slot = m_pLocationCombo->currentData();
    return slot.isValid() ? slot.toInt() : -1;
}

void ZRSaveNewDialog::onAccept()
{
    const int slot = selectedSlot();
    if (slot < 0 || m_bAbandoned)
        return;

    QMessageBox box(this);
    box.setStyleSheet(QStringLiteral("QMessageBox{color:black;}"));
    box.setIcon(QMessageBox::Question);
    box.setFixedSize(400, 100);
    box.setInformativeText(tr("The user preset selected in the combo box will be replaced with new preset. "
                              "Do you wish to continue?"));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    m_pConfirmBox = &box;
    const int answer = box.exec();
    m_pConfirmBox = nullptr;
    // A Yes alone is not enough: the device may have moved while the question was open, and the
    // name would then go with another preset.
    if (answer != QMessageBox::Yes || m_bAbandoned)
        return;

    const QString name = m_pNameEdit->text();
    ZRCommunicationManager::getInstance()->onSaveNewClicked(slot, name);
    accept();
    // accept() hides the dialog and lets exec() end, but exec() returns only after this slot has,
    // so the object still exists for the signal.
    emit revertBackToOldPresetName(true);
}

void ZRSaveNewDialog::onReject()
{
    reject();
}
