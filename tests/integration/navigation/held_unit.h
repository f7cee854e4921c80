/*
 * Runs a small HTTP server whose numbered request a test can hold back. Bytes gather per socket
 * until the header ends; then the request is counted and either answered or kept for release().
 * Everything runs on the event loop, so a waiting test must keep it turning.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace nubrela::testing {

// A unit on loopback that answers every request with one status answer, except the request
// numbered `heldRequest` (from 1), which waits until release(): the test decides when a check ends.
class HeldUnit : public QObject {
public:
    explicit HeldUnit(QByteArray statusBody, int heldRequest)
        : m_body(std::move(statusBody))
        , m_heldRequest(heldRequest) {
        // No port is named, so the system picks a free one, which port() reports.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    int port() const { return m_server.serverPort(); }
    int requests() const { return m_requests; }
    bool holding() const { return !m_held.isNull(); }

    // If the client has given up and its socket is deleted, the pointer is null and nothing is
    // sent.
    void release() {
        if (m_held) answer(m_held);
        m_held.clear();
    }

private:
    void onData(QTcpSocket *socket) {
        QByteArray &pending = m_pending[socket];
        pending += socket->readAll();
        // A request may arrive in pieces; the blank line marks the end of its header.
        if (!pending.contains("\r\n\r\n")) return;
        m_pending.remove(socket);
        if (++m_requests == m_heldRequest)
            m_held = socket;
        else
            answer(socket);
    }

    void answer(QTcpSocket *socket) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                      "Content-Length: " +
                      QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
        // Closes only after the written bytes have gone out.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_body;
    int m_heldRequest;
    int m_requests = 0;
    QPointer<QTcpSocket> m_held;
    QHash<QTcpSocket *, QByteArray> m_pending;
};

} // namespace nubrela::testing
