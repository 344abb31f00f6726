#pragma once
// The details form beside the preset button view: Name, Genre, Artist, Song and
// Description of the current row of the table model, kept in step by a data
// widget mapper, and two buttons that save the device's current preset to a file.
#include "zrtableview.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QDataWidgetMapper;
class QLineEdit;
class QTextEdit;
class ZRSqlTableModel;

class ZRMyTonesContentDetails : public QWidget
{
    Q_OBJECT

public:
    ZRMyTonesContentDetails(ZRTableView::E_CONTENTTYPE type, ZRSqlTableModel* model, QWidget* parent);
    ~ZRMyTonesContentDetails() override;

    void populateData();
    // Shows the remembered row's current values again and passes the name on.
    void emitPresetNameChanged(QString name);

    QPointer<ZRSqlTableModel> m_pModel; // not owned; null once the panel released its models
    QDataWidgetMapper* m_pMapper = nullptr;
    QLineEdit* m_pNameEdit = nullptr;
    QLineEdit* m_pGenreEdit = nullptr;
    QLineEdit* m_pArtistEdit = nullptr;
    QLineEdit* m_pSongEdit = nullptr;
    QTextEdit* m_pDescriptionEdit = nullptr;
    ZRTableView::E_CONTENTTYPE m_eContentType;
    int m_iPresetId = 1;
    int m_iRow = 0;
    QString m_strLastName;
    QString m_strLastFolder;

signals:
    void presetNameChanged(int row, QString name);

public slots:
    void onEditingFinished();
    void onCurrentPresetChanged(int row, int presetId);
    void onSaveClicked();
    void onSaveAsClicked();

private:
    void initializeUiComponents();
    void saveCurrentPreset();
};
