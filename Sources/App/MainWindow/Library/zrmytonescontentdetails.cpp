/*
 * Builds a form that edits the text columns of one model row and offers two buttons for saving a
 * preset to a file. A QDataWidgetMapper carries values between the edits and the model;
 * onCurrentPresetChanged moves it to the row chosen in the button view and remembers that row for
 * emitPresetNameChanged. Saving does not read the form: both buttons ask for a path and hand it to
 * ZRCommunicationManager.
 */
#include "zrmytonescontentdetails.h"
#include "zrwindowhost.h"
#include "zrconstants.h"

#include "zrlibraryconstants.h"
#include "zrsqltablemodel.h"
#include "zrcommunicationmanager.h"
#include "zrlog.h"

#include <QDataWidgetMapper>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QTextEdit>
#include <QVBoxLayout>

using namespace ZRLibrary;

ZRMyTonesContentDetails::ZRMyTonesContentDetails(
    ZRTableView::E_CONTENTTYPE type, ZRSqlTableModel* model, QWidget* parent)
    : QWidget(parent)
    , m_pModel(model)
    , m_eContentType(type)
    , m_strLastFolder(QDir::homePath())
{
    initializeUiComponents();
}

ZRMyTonesContentDetails::~ZRMyTonesContentDetails() = default;

void ZRMyTonesContentDetails::initializeUiComponents()
{
    auto* form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(2);
    m_pNameEdit = new QLineEdit(this);
    m_pNameEdit->setObjectName(QStringLiteral("ZRMyTonesContentDetailsLineEdit"));
    m_pGenreEdit = new QLineEdit(this);
    m_pGenreEdit->setObjectName(QStringLiteral("ZRMyTonesContentDetailsLineEditAlternate"));
    m_pArtistEdit = new QLineEdit(this);
    m_pArtistEdit->setObjectName(QStringLiteral("ZRMyTonesContentDetailsLineEdit"));
    m_pSongEdit = new QLineEdit(this);
    m_pSongEdit->setObjectName(QStringLiteral("ZRMyTonesContentDetailsLineEditAlternate"));
    m_pDescriptionEdit = new QTextEdit(this);
    m_pDescriptionEdit->setObjectName(QStringLiteral("ZRMyTonesContentDetailsLineEdit"));
    // Texts of the store are shown as they are, never read as markup.
    m_pDescriptionEdit->setAcceptRichText(false);
    const QList<QPair<const char*, QWidget*>> rows { { "Name: ", m_pNameEdit }, { "Genre: ", m_pGenreEdit },
        { "Artist: ", m_pArtistEdit }, { "Song: ", m_pSongEdit }, { "Description: ", m_pDescriptionEdit } };
    for (const auto& row : rows) {
        auto* label = new QLabel(QLatin1String(row.first), this);
        label->setObjectName(QStringLiteral("ZRGenericLabel"));
        form->addRow(label, row.second);
        row.second->setAttribute(Qt::WA_MacShowFocusRect, false);
    }
    connect(m_pNameEdit, &QLineEdit::editingFinished, this, &ZRMyTonesContentDetails::onEditingFinished,
        Qt::UniqueConnection);

    // The rows are loaded before the mapper is set up, so that toFirst() below has a row to show.
    // With no rows, toFirst() leaves the edits empty.
    populateData();

    m_pMapper = new QDataWidgetMapper(this);
    m_pMapper->setModel(m_pModel);
    // With AutoSubmit a changed text goes to the model when its edit loses focus; no separate
    // submit call is needed.
    m_pMapper->setSubmitPolicy(QDataWidgetMapper::AutoSubmit);
    if (m_pModel) {
        m_pMapper->addMapping(m_pNameEdit, m_pModel->fieldIndex(QLatin1String(kColumnName)));
        m_pMapper->addMapping(m_pGenreEdit, m_pModel->fieldIndex(QLatin1String(kColumnGenre)));
        m_pMapper->addMapping(m_pArtistEdit, m_pModel->fieldIndex(QLatin1String(kColumnArtist)));
        m_pMapper->addMapping(m_pSongEdit, m_pModel->fieldIndex(QLatin1String(kColumnSong)));
        // The property is named because QTextEdit's default one for mapping is its HTML: without
        // "plainText" the column would be filled with markup.
        m_pMapper->addMapping(m_pDescriptionEdit, m_pModel->fieldIndex(QLatin1String(kColumnDescription)), "plainText");
    }
    m_pMapper->toFirst();
    m_pDescriptionEdit->setMaximumHeight(32);

    auto* save = new QPushButton(this);
    save->setToolTip(QStringLiteral("Save to library"));
    save->setObjectName(QStringLiteral("ZRContentSaveButton"));
    connect(save, &QPushButton::clicked, this, &ZRMyTonesContentDetails::onSaveClicked, Qt::UniqueConnection);
    auto* saveAs = new QPushButton(this);
    saveAs->setToolTip(QStringLiteral("Save As"));
    saveAs->setObjectName(QStringLiteral("ZRContentSaveAsButton"));
    connect(saveAs, &QPushButton::clicked, this, &ZRMyTonesContentDetails::onSaveAsClicked, Qt::UniqueConnection);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save);
    buttons->addWidget(saveAs);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
}

void ZRMyTonesContentDetails::populateData()
{
    ZR_ENTER();
    if (!m_pModel)
        return;
    // For content type 1 the filter reads "type=1". It must be set before select(), which runs the
    // query with it.
    m_pModel->setFilter(QString::fromLatin1(kTypeFilter).arg(int(m_eContentType)));
    if (!m_pModel->select())
        ZR_WARN("\\nSql error: %s", qUtf8Printable(m_pModel->lastError().text()));
}

void ZRMyTonesContentDetails::onCurrentPresetChanged(int row, int presetId)
{
    // `row` is a position in the model, while `presetId` is the key in the database; the mapper
    // needs the position. A row outside the model leaves the mapper where it was.
    m_pMapper->setCurrentIndex(row);
    m_iRow = row;
    m_iPresetId = presetId;
}

void ZRMyTonesContentDetails::onEditingFinished()
{
    const QString text = m_pNameEdit->text();
    if (text == m_strLastName)
        return;
    m_strLastName = text;
}

void ZRMyTonesContentDetails::emitPresetNameChanged(QString name)
{
    // Setting the index fills the edits from the model again even when the row is unchanged, so
    // text not yet submitted is replaced by the stored values.
    m_pMapper->setCurrentIndex(m_iRow);
    emit presetNameChanged(m_iRow, name);
}

void ZRMyTonesContentDetails::onSaveClicked()
{
    saveCurrentPreset();
}

void ZRMyTonesContentDetails::onSaveAsClicked()
{
    saveCurrentPreset();
}

void ZRMyTonesContentDetails::saveCurrentPreset()
{
    const QString path = QFileDialog::getSaveFileName(
        ZRWindowHost::mainWindow(), QStringLiteral("Save As"), m_strLastFolder, ZR::extensionFilter(ZR::kPresetFileExtension));
    // The dialog returns an empty path when the user cancels; the remembered folder then stays as
    // it was.
    if (path.isEmpty())
        return;
    // The folder is remembered before the save, so the next dialog opens there whatever the save's
    // result.
    m_strLastFolder = QFileInfo(path).absolutePath();
    ZRCommunicationManager::getInstance()->saveToFile(path);
}
