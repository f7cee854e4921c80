#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <chrono>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace nubrela::testing {

// A real mosquitto broker on loopback for one test: TLS with a CA and a server certificate made
// for the occasion, logins from a password file, persistence on (so a restart keeps sessions and
// retained messages, as a production broker does). Stopped with SIGTERM, so it saves its store.
// With an ACL, each login reaches only the topics it names; with a bridge, it shares another
// broker's certificates (one CA file serves both) and joins it for the room's topics.
class MosquittoBroker {
public:
    struct Login {
        QString user;
        QString password;
    };
    struct Bridge {
        const MosquittoBroker *to = nullptr;
        Login login; // on the other broker
    };

    explicit MosquittoBroker(QList<Login> logins, bool tls = true)
        : MosquittoBroker(std::move(logins), tls, QString(), Bridge{}) {}

    // acl: the text of an ACL file; empty: every login may read and write every topic.
    MosquittoBroker(QList<Login> logins, bool tls, QString acl, Bridge bridge)
        : m_logins(std::move(logins))
        , m_tls(tls)
        , m_acl(std::move(acl))
        , m_bridge(bridge) {
        if (!m_dir.isValid()) throw std::runtime_error("no temporary folder for the broker");
        if (m_tls && m_bridge.to)
            shareCertificates(*m_bridge.to);
        else if (m_tls)
            makeCertificates();
        writePasswordFile();
        m_port = freePort();
        writeConfig();
        start();
    }

    // The access the operator's guide gives the watcher's and the desks' accounts in one room; a
    // spy that reads everything, an intruder that may write anywhere, and the brokers' bridge.
    static QString roomAcl(const QString &room) {
        return QStringLiteral("user watcher\n"
                              "topic readwrite nubrela/v1/%1/#\n"
                              "user desk\n"
                              "topic read nubrela/v1/%1/#\n"
                              "topic write nubrela/v1/%1/units/+/mark-read\n"
                              "user spy\n"
                              "topic read #\n"
                              "user intruder\n"
                              "topic readwrite #\n"
                              "user bridge\n"
                              "topic readwrite nubrela/#\n")
            .arg(room);
    }
    ~MosquittoBroker() { stop(); }

    int port() const { return m_port; }
    QString caFile() const { return path("ca.crt"); }
    bool tls() const { return m_tls; }

    // For a restart call stop() first: assigning the new QProcess destroys the old one, whose
    // destructor kills a broker that still runs, without the SIGTERM that lets it save its store.
    // Output is appended, so log() shows the earlier runs too.
    void start() {
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->setStandardOutputFile(path("broker.log"), QIODevice::Append);
        m_process->start(QStringLiteral("/usr/sbin/mosquitto"),
                         {QStringLiteral("-c"), path("mosquitto.conf")});
        if (!m_process->waitForStarted(5000)) throw std::runtime_error("mosquitto did not start");
        // Ready once it accepts connections on its port.
        for (int attempt = 0; attempt < 500; ++attempt) {
            // A bare TCP connection is enough: the probe speaks neither TLS nor MQTT, so it needs
            // no login. On loopback a refused connection fails at once, so 500 tries with 10 ms
            // between them wait about five seconds.
            QTcpSocket probe;
            probe.connectToHost(QStringLiteral("127.0.0.1"), quint16(m_port));
            if (probe.waitForConnected(100)) return;
            if (m_process->state() != QProcess::Running) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        throw std::runtime_error("mosquitto does not listen: " + log().toStdString());
    }

    // Graceful: the broker writes its store (sessions, queued and retained messages) first.
    void stop() {
        if (!m_process || m_process->state() == QProcess::NotRunning) return;
        m_process->terminate();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }

    // As a machine that dies: no goodbye, no store written.
    void kill() {
        if (!m_process || m_process->state() == QProcess::NotRunning) return;
        m_process->kill();
        m_process->waitForFinished(5000);
    }

    QString log() const {
        QFile file(path("broker.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    static void run(const QString &program, const QStringList &arguments) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            throw std::runtime_error(QString(program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) +
                                             QLatin1String(": ") + QString::fromUtf8(process.readAll()))
                                         .toStdString());
    }

    void makeCertificates() {
        const QString openssl = QStringLiteral("openssl");
        run(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                      QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                      QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=Test room CA"),
                      QStringLiteral("-keyout"), path("ca.key"), QStringLiteral("-out"), path("ca.crt")});
        run(openssl,
            {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
             QStringLiteral("-nodes"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
             QStringLiteral("-keyout"), path("server.key"), QStringLiteral("-out"), path("server.csr")});
        QFile extensions(path("server.ext"));
        if (!extensions.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write server.ext");
        extensions.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n");
        extensions.close();
        run(openssl,
            {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), path("server.csr"),
             QStringLiteral("-CA"), path("ca.crt"), QStringLiteral("-CAkey"), path("ca.key"),
             QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"),
             QStringLiteral("-extfile"), path("server.ext"), QStringLiteral("-out"), path("server.crt")});
    }

    void shareCertificates(const MosquittoBroker &other) {
        for (const char *name : {"ca.crt", "server.crt", "server.key"})
            if (!QFile::copy(other.path(name), path(name)))
                throw std::runtime_error(std::string("cannot copy ") + name);
    }

    void writePasswordFile() {
        QFile(path("passwd")).remove();
        for (const Login &login : m_logins) {
            QStringList arguments{QStringLiteral("-b")};
            // With -c mosquitto_passwd creates the file and would wipe an existing one, so just
            // the first login gets it; a second login is added with -b alone.
            if (!QFile::exists(path("passwd")))
                arguments = QStringList{QStringLiteral("-c"), QStringLiteral("-b")};
            arguments << path("passwd") << login.user << login.password;
            run(QStringLiteral("/usr/bin/mosquitto_passwd"), arguments);
        }
    }

    static int freePort() {
        QTcpServer server;
        // Port 0 lets the system choose; the listener closes on return, which frees the number for
        // the broker to bind.
        if (!server.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("no free port");
        return server.serverPort();
    }

    void writeConfig() {
        QDir(m_dir.path()).mkpath(QStringLiteral("store"));
        QString config;
        // Run as root, the broker would switch to its own user, which cannot read this folder.
        if (::geteuid() == 0) config += QStringLiteral("user root\n");
        config += QStringLiteral("listener %1 127.0.0.1\n").arg(m_port);
        if (m_tls) {
            config += QStringLiteral("cafile %1\ncertfile %2\nkeyfile %3\n")
                          .arg(path("ca.crt"), path("server.crt"), path("server.key"));
        }
        config += QStringLiteral("allow_anonymous false\npassword_file %1\n").arg(path("passwd"));
        if (!m_acl.isEmpty()) {
            QFile acl(path("acl"));
            if (!acl.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the ACL");
            acl.write(m_acl.toUtf8());
            config += QStringLiteral("acl_file %1\n").arg(path("acl"));
        }
        config += QStringLiteral("persistence true\npersistence_location %1/\n").arg(path("store"));
        config += QStringLiteral("max_queued_messages 100000\nlog_dest stdout\n");
        if (m_bridge.to) {
            // The bridge comes back quickly after the other broker's restart.
            config += QStringLiteral("connection room-bridge\naddress 127.0.0.1:%1\n"
                                     "topic nubrela/# both 1\ncleansession false\nrestart_timeout 1 2\n"
                                     "remote_username %2\nremote_password %3\n")
                          .arg(m_bridge.to->port())
                          .arg(m_bridge.login.user, m_bridge.login.password);
            if (m_tls) config += QStringLiteral("bridge_cafile %1\n").arg(path("ca.crt"));
        }
        QFile file(path("mosquitto.conf"));
        if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write mosquitto.conf");
        file.write(config.toUtf8());
    }

    QList<Login> m_logins;
    bool m_tls = true;
    QString m_acl;
    Bridge m_bridge;
    QTemporaryDir m_dir;
    int m_port = 0;
    // Declared after m_dir, so it is destroyed first. If start() throws in the constructor,
    // ~MosquittoBroker does not run, and it is this order that ends the process before its folder
    // is removed.
    std::unique_ptr<QProcess> m_process;
};

} // namespace nubrela::testing
