#include "zrtransfergate.h"

ZRTransferGate* ZRTransferGate::instance()
{
    static ZRTransferGate gate;
    return &gate;
}

bool ZRTransferGate::begin(Kind kind)
{
    if (kind == Kind::None)
        return false;
    if (m_running == kind && (kind == Kind::NameSync || kind == Kind::FactoryRead))
        return true; // a read asked again starts afresh over the same rows
    if (m_running != Kind::None)
        return false;
    m_running = kind;
    emit runningChanged(true);
    return true;
}

void ZRTransferGate::end(Kind kind)
{
    if (m_running != kind || kind == Kind::None)
        return;
    m_running = Kind::None;
    emit runningChanged(false);
    // A step run here may begin a transfer: what waits behind it waits on.
    while (!m_waiting.isEmpty() && m_running == Kind::None) {
        const Waiting next = m_waiting.takeFirst();
        if (next.context)
            next.step();
    }
}

bool ZRTransferGate::stoppingNeedsQuestion() const
{
    return m_running == Kind::Backup || m_running == Kind::Restore || m_running == Kind::Firmware;
}

void ZRTransferGate::whenIdle(QObject* context, const QString& key, std::function<void()> step)
{
    if (m_running == Kind::None) {
        step();
        return;
    }
    for (Waiting& waiting : m_waiting) {
        if (waiting.key == key) {
            waiting.context = context;
            waiting.step = std::move(step);
            return;
        }
    }
    m_waiting.append(Waiting { context, key, std::move(step) });
}

void ZRTransferGate::dropWaiting(const QObject* context)
{
    for (int i = m_waiting.size() - 1; i >= 0; --i)
        if (!m_waiting.at(i).context || m_waiting.at(i).context == context)
            m_waiting.removeAt(i);
}
