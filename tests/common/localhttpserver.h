#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for the download tests: fixed answers by
// path, every request recorded. One request per connection. An answer may also
// come slowly (a chunk at a time), stop part way and hold the connection open,
// or never come at all.
#include <QHash>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>

class LocalHttpServer : public QTcpServer
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        QByteArray location; // for 3xx
        // The Content-Length sent: the body's own (-1), none (-2), or this one.
        qint64 announced = -1;
        // Sent `chunk` bytes every `everyMs` (0: all at once).
        int chunk = 0;
        int everyMs = 0;
        // After the body (or the headers alone, with silent), the connection
        // stays open instead of ending the answer.
        bool holdOpen = false;
        bool silent = false; // not even the headers
    };

    LocalHttpServer() { listen(QHostAddress::LocalHost, 0); }

    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path));
    }
    void serve(const QString& path, const QByteArray& body) { m_answers.insert(path, Answer { 200, body, {} }); }
    void redirect(const QString& path, const QByteArray& location, int status = 302)
    {
        m_answers.insert(path, Answer { status, {}, location });
    }
    // A body sent with no Content-Length (the end of the connection ends it), or
    // with a length other than its own.
    void serveUnannounced(const QString& path, const QByteArray& body)
    {
        m_answers.insert(path, Answer { 200, body, {}, -2 });
    }
    void serveAnnouncing(const QString& path, const QByteArray& body, qint64 length)
    {
        m_answers.insert(path, Answer { 200, body, {}, length });
    }
    void fail(const QString& path, int status) { m_answers.insert(path, Answer { status, "error", {} }); }
    void serveAnswer(const QString& path, const Answer& answer) { m_answers.insert(path, answer); }

    // Paths with their query, in arrival order.
    QStringList requests;

protected:
    void incomingConnection(qintptr handle) override
    {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket]() {
            m_pending[socket] += socket->readAll();
            const QByteArray& head = m_pending[socket];
            if (!head.contains("\r\n\r\n"))
                return;
            const QByteArray target = head.left(head.indexOf("\r\n")).split(' ').value(1);
            m_pending.remove(socket);
            requests << QString::fromUtf8(target);
            const QString path = QUrl(QString::fromUtf8(target)).path();
            const auto it = m_answers.constFind(path);
            const Answer answer = it != m_answers.constEnd() ? *it : Answer { 404, "not here", {} };
            QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n";
            if (!answer.location.isEmpty())
                reply += "Location: " + answer.location + "\r\n";
            reply += "Content-Type: application/octet-stream\r\n";
            if (answer.announced != -2)
                reply += "Content-Length: "
                    + QByteArray::number(answer.announced == -1 ? answer.body.size() : answer.announced) + "\r\n";
            reply += "Connection: close\r\n\r\n";
            if (answer.silent)
                return;
            if (answer.everyMs <= 0 || answer.chunk <= 0) {
                socket->write(reply + answer.body);
                if (!answer.holdOpen)
                    socket->disconnectFromHost();
                return;
            }
            socket->write(reply);
            auto* timer = new QTimer(socket);
            auto sent = std::make_shared<int>(0);
            connect(timer, &QTimer::timeout, socket, [socket, timer, sent, answer]() {
                socket->write(answer.body.mid(*sent, answer.chunk));
                *sent += answer.chunk;
                if (*sent < answer.body.size())
                    return;
                timer->stop();
                if (!answer.holdOpen)
                    socket->disconnectFromHost();
            });
            timer->start(answer.everyMs);
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    QHash<QString, Answer> m_answers;
    QHash<QTcpSocket*, QByteArray> m_pending;
};
