#pragma once
// What the manager's chained transfers (backup, restore, name sync) share.
#include "zrcommunicationmanager_transfers_p.h"

#include <QObject>
#include <QString>

// Owns a transfer's chain generation and tells its progress and its end; a
// child of the manager, whose requests it sends.
class ZRChainTransfer : public QObject
{
    Q_OBJECT

public:
    explicit ZRChainTransfer(ZRCommunicationManager& manager)
        : QObject(&manager)
        , m_manager(manager)
    {
    }

signals:
    // After each step: the share done, in percent.
    void progress(int percent);
    // Once, after the last progress. `path` names the file the transfer wrote,
    // and is empty for one that writes none.
    void finished(QString path);
    // Once when the transfer ends unfinished, with the reason.
    void failed(QString why);

protected:
    ZRCommunicationManager& m_manager;
    ZRTransfers::Chain m_chain;
};
