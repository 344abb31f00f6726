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
    // In order. A step run here may begin a transfer: what waits for any end waits
    // on behind it, but what waited for this one's success runs all the same, as
    // this is the end it waited for.
    int i = 0;
    while (i < m_waiting.size()) {
        const Waiting& at = m_waiting.at(i);
        if (m_running != Kind::None && !(at.onlyIfFinished && at.owner == kind)) {
            ++i;
            continue;
        }
        const Waiting next = m_waiting.takeAt(i);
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
            waiting.owner = m_running;
            return;
        }
    }
    m_waiting.append(Waiting { context, key, std::move(step), onlyIfFinished, m_running });
}

void ZRTransferGate::dropWaiting(const QObject* context)
{
    for (int i = m_waiting.size() - 1; i >= 0; --i)
        if (!m_waiting.at(i).context || m_waiting.at(i).context == context)
            m_waiting.removeAt(i);
}
