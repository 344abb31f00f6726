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
    close(kind, false);
}

void ZRTransferGate::finish(Kind kind)
{
    close(kind, true);
}

void ZRTransferGate::close(Kind kind, bool finished)
{
    if (m_running != kind || kind == Kind::None)
        return;
    m_running = Kind::None;
    // What waited for this transfer's success has nothing more to wait for.
    if (!finished)
        for (int i = m_waiting.size() - 1; i >= 0; --i)
            if (m_waiting.at(i).onlyIfFinished)
                m_waiting.removeAt(i);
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
    wait(context, key, std::move(step), false);
}

void ZRTransferGate::whenFinished(QObject* context, const QString& key, std::function<void()> step)
{
    wait(context, key, std::move(step), true);
}

void ZRTransferGate::wait(QObject* context, const QString& key, std::function<void()> step, bool onlyIfFinished)
{
    if (m_running == Kind::None) {
        step();
        return;
    }
    for (Waiting& waiting : m_waiting) {
        if (waiting.key == key) {
            waiting.context = context;
            waiting.step = std::move(step);
            waiting.onlyIfFinished = onlyIfFinished;
            return;
        }
    }
    m_waiting.append(Waiting { context, key, std::move(step), onlyIfFinished });
}

void ZRTransferGate::dropWaiting(const QObject* context)
{
    for (int i = m_waiting.size() - 1; i >= 0; --i)
        if (!m_waiting.at(i).context || m_waiting.at(i).context == context)
            m_waiting.removeAt(i);
}
