#include "net/line_address.h"

#include <QTest>

using tarvex::link::isLineAddress;
using tarvex::link::LineAddress;
using tarvex::link::parseLineAddress;

Q_DECLARE_METATYPE(LineAddress::Kind)

// One row per rule of a network address.
class TestLineAddress : public QObject
{
    Q_OBJECT
private slots:
    void addressesAreRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<LineAddress::Kind>("kind");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("delay"); // -1: none given
        const auto raw = LineAddress::Kind::RawTcp;
        const auto rfc2217 = LineAddress::Kind::Rfc2217;
        QTest::newRow("raw, a name")
            << "tcp://ts-north.site:4001" << raw << "ts-north.site" << 4001 << -1;
        QTest::newRow("rfc2217, IPv4")
            << "rfc2217://10.0.0.7:2217" << rfc2217 << "10.0.0.7" << 2217 << -1;
        QTest::newRow("IPv6 in brackets")
            << "tcp://[fe80::1%eth0]:7001" << raw << "fe80::1%eth0" << 7001 << -1;
        QTest::newRow("IPv6 with IPv4 at the end")
            << "tcp://[::ffff:10.0.0.7]:7001" << raw << "::ffff:10.0.0.7" << 7001 << -1;
        QTest::newRow("a given delay")
            << "rfc2217://modem:2217?delay=350" << rfc2217 << "modem" << 2217 << 350;
        QTest::newRow("the kind in capitals") << "TCP://ts:1" << raw << "ts" << 1 << -1;
    }
    void addressesAreRead()
    {
        QFETCH(QString, text);
        QFETCH(LineAddress::Kind, kind);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(int, delay);
        QVERIFY(isLineAddress(text));
        QString reason;
        const auto address = parseLineAddress(text, &reason);
        QVERIFY2(address, qPrintable(reason));
        QCOMPARE(address->text, text); // messages name it as written
        QCOMPARE(address->kind, kind);
        QCOMPARE(address->host, host);
        QCOMPARE(int(address->port), port);
        QCOMPARE(address->delay ? int(address->delay->count()) : -1, delay);
    }

    // The SSH login a line goes through: a tunnel's host, or a console server's port.
    void sshLoginsAreRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<LineAddress::Kind>("kind");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port"); // -1: ssh's own
        QTest::addColumn<int>("delay");
        const auto raw = LineAddress::Kind::RawTcp;
        const auto rfc2217 = LineAddress::Kind::Rfc2217;
        const auto session = LineAddress::Kind::SshSession;
        QTest::newRow("tunnel, user and host")
            << "rfc2217://127.0.0.1:4001?via=admin@site12.example.net" << rfc2217 << "admin"
            << "site12.example.net" << -1 << -1;
        QTest::newRow("tunnel with a delay, host only")
            << "tcp://127.0.0.1:4002?via=site12:2222&delay=300" << raw << ""
            << "site12" << 2222 << 300;
        QTest::newRow("tunnel through IPv6") << "tcp://ts:1?via=[::1]:22" << raw << ""
                                             << "::1" << 22 << -1;
        QTest::newRow("console port by user")
            << "ssh://admin:port05@console" << session << "admin:port05"
            << "console" << -1 << -1;
        QTest::newRow("console port by port")
            << "ssh://admin@console:3005?delay=40" << session << "admin"
            << "console" << 3005 << 40;
        QTest::newRow("console, user with a colon and a port")
            << "ssh://root:port2@[fe80::1]:22" << session << "root:port2"
            << "fe80::1" << 22 << -1;
    }
    void sshLoginsAreRead()
    {
        QFETCH(QString, text);
        QFETCH(LineAddress::Kind, kind);
        QFETCH(QString, user);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(int, delay);
        QString reason;
        const auto address = parseLineAddress(text, &reason);
        QVERIFY2(address, qPrintable(reason));
        QCOMPARE(address->kind, kind);
        QVERIFY(address->ssh);
        QCOMPARE(address->ssh->user, user);
        QCOMPARE(address->ssh->host, host);
        QCOMPARE(address->ssh->port ? int(*address->ssh->port) : -1, port);
        QCOMPARE(address->delay ? int(address->delay->count()) : -1, delay);
    }

    void malformedAddressesSayWhatIsWrong_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("says");
        QTest::newRow("unknown kind") << "socket://ts:4001"
                                      << "unknown kind \"socket\"";
        QTest::newRow("no host") << "tcp://:4001"
                                 << "no host";
        QTest::newRow("no port") << "tcp://ts"
                                 << "no port";
        QTest::newRow("empty port") << "tcp://ts:"
                                    << "no port";
        QTest::newRow("port 0") << "tcp://ts:0"
                                << "1 to 65535, not \"0\"";
        QTest::newRow("port 65536") << "tcp://ts:65536"
                                    << "not \"65536\"";
        QTest::newRow("port not a number") << "tcp://ts:telnet"
                                           << "not \"telnet\"";
        QTest::newRow("bad IPv4") << "tcp://10.0.0.256:1"
                                  << "\"10.0.0.256\" is not an IPv4";
        QTest::newRow("bad name") << "tcp://ts_north:1"
                                  << "\"ts_north\" is not a host name";
        QTest::newRow("IPv6 without brackets") << "tcp://fe80::1:7001"
                                               << "goes in brackets";
        QTest::newRow("IPv6 unclosed") << "tcp://[fe80::1:7001"
                                       << "no closing \"]\"";
        QTest::newRow("bad IPv6") << "tcp://[fe80::g]:7001"
                                  << "\"fe80::g\" is not an IPv6";
        QTest::newRow("a path") << "tcp://ts:4001/ttyS0"
                                << "nothing may follow the port";
        QTest::newRow("unknown option") << "tcp://ts:4001?baud=9600"
                                        << "unknown option \"baud\"";
        QTest::newRow("delay not a number") << "tcp://ts:4001?delay=fast"
                                            << "not \"fast\"";
        QTest::newRow("delay too long") << "tcp://ts:4001?delay=10001"
                                        << "0 to 10000";
        QTest::newRow("delay twice") << "tcp://ts:1?delay=1&delay=2"
                                     << "given twice";
        QTest::newRow("via twice") << "tcp://ts:1?via=a&via=b"
                                   << "via is given twice";
        QTest::newRow("via without a host") << "tcp://ts:1?via=admin@"
                                            << "via=admin@: no host";
        QTest::newRow("via, bad SSH port") << "tcp://ts:1?via=gw:ssh"
                                           << "SSH port is 1 to 65535";
        QTest::newRow("via, user like an option") << "tcp://ts:1?via=-oProxyCommand=x@gw"
                                                  << "not an SSH user name";
        QTest::newRow("ssh, empty user") << "ssh://@console"
                                         << "\"\" is not an SSH user name";
        QTest::newRow("ssh, no host") << "ssh://admin@"
                                      << "no host";
        QTest::newRow("ssh through via") << "ssh://console?via=gw"
                                         << "takes no via=";
        QTest::newRow("ssh, a path") << "ssh://console/port5"
                                     << "nothing may follow";
    }
    void malformedAddressesSayWhatIsWrong()
    {
        QFETCH(QString, text);
        QFETCH(QString, says);
        QVERIFY(isLineAddress(text));
        QString reason;
        QVERIFY(!parseLineAddress(text, &reason));
        QVERIFY2(reason.contains(says) && reason.contains(text), qPrintable(reason));
    }

    void devicesAreNoAddresses()
    {
        for (const QString device : {"/dev/ttyUSB0", "COM12", "\\\\.\\COM12", "ttyS0"})
            QVERIFY2(!isLineAddress(device), qPrintable(device));
    }
};

QTEST_GUILESS_MAIN(TestLineAddress)
#include "tst_line_address.moc"
