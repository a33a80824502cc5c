// The register's pure parts: the list and its rules, templates, flags, the commit message, the
// page's escaping, and the item changes between two files.
#include "register/commit_message.h"
#include "register/configuration_changes.h"
#include "register/html_report.h"
#include "register/site_list.h"
#include "register/site_state.h"
#include "register/site_template.h"

#include <QTest>

using namespace tarvex::fleet;

Q_DECLARE_METATYPE(tarvex::fleet::SiteState)

namespace {

QByteArray listWith(const QByteArray& sites)
{
    return R"({"format": "tarvex-fleet", "version": 1, "sites": [)" + sites + "]}";
}

const QByteArray kSite = R"({"name": "pump-12", "device": "rfc2217://ts12.example.net:4001"})";

const QByteArray kTemplate = R"({"format": "tarvex-config", "version": 1,
  "phones": {"numbers": ["${oncall}"], "test": "9899999999"},
  "events": {"test": {"enabled": true, "message": "Weekly test from ${site}"}}})";

Site siteWith(const QJsonObject& values)
{
    return {QStringLiteral("pump-12"),
            tarvex::link::DeviceName::serial(QStringLiteral("/dev/ttyUSB0")),
            QStringLiteral("templates/standard.json"), values};
}

QDateTime at(int hoursAgo)
{
    return QDateTime(QDate(2026, 12, 9), QTime(12, 0), Qt::UTC).addSecs(-3600 * hoursAgo);
}

} // namespace

class RegisterTest : public QObject
{
    Q_OBJECT

private slots:
    void listRules_data();
    void listRules();
    void listReadsSites();
    void templates_data();
    void templates();
    void flags_data();
    void flags();
    void commitMessageNamesChangedAndFailed();
    void reportEscapesUnitText();
    void changesBetweenFiles();
};

void RegisterTest::listRules_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QString>("problem"); // the first problem's text

    QTest::newRow("not JSON") << QByteArray("{") << "(list): not JSON";
    QTest::newRow("other format") << QByteArray(R"({"format": "x", "version": 1, "sites": []})")
                                  << "format: ";
    QTest::newRow("unknown list key")
        << QByteArray(R"({"format": "tarvex-fleet", "version": 1, "sites": [], "x": 1})")
        << "x: unknown key";
    QTest::newRow("unknown site key")
        << listWith(R"({"name": "a", "device": "/dev/ttyS0", "colour": "red"})")
        << "site a, colour: unknown key";
    QTest::newRow("name with a slash")
        << listWith(R"({"name": "../a", "device": "/dev/ttyS0"})") << "site #1, name: ";
    QTest::newRow("duplicate name")
        << listWith(
               R"({"name": "a", "device": "/dev/ttyS0"}, {"name": "a", "device": "/dev/ttyS1"})")
        << "site a, name: another site has this name";
    QTest::newRow("two sites on one line, raw and RFC 2217")
        << listWith(R"({"name": "a", "device": "tcp://ts:4001"},
                       {"name": "b", "device": "rfc2217://TS:4001?delay=5"})")
        << "site b, device: site a is on the same line";
    QTest::newRow("two sites on one line through one SSH host")
        << listWith(R"({"name": "a", "device": "rfc2217://127.0.0.1:4001?via=gw"},
                       {"name": "b", "device": "tcp://127.0.0.1:4001?via=GW&delay=5"})")
        << "site b, device: site a is on the same line";
    QTest::newRow("malformed address")
        << listWith(R"({"name": "a", "device": "tcp://ts"})") << "site a, device: ";
    QTest::newRow("no device") << listWith(R"({"name": "a"})") << "site a, device: a text";
    QTest::newRow("template outside the register")
        << listWith(R"({"name": "a", "device": "/dev/ttyS0", "template": "../t.json"})")
        << "site a, template: \"../t.json\" is outside the register";
    QTest::newRow("value neither text nor number")
        << listWith(R"({"name": "a", "device": "/dev/ttyS0", "values": {"k": [1]}})")
        << "site a, values.k: a text or a number";
}

void RegisterTest::listRules()
{
    QFETCH(QByteArray, list);
    QFETCH(QString, problem);
    const LoadedList loaded = parseSiteList(list);
    QVERIFY(loaded.sites.isEmpty());
    QVERIFY(!loaded.problems.isEmpty());
    QVERIFY2(loaded.problems.first().text().startsWith(problem),
             qPrintable(loaded.problems.first().text()));
}

void RegisterTest::listReadsSites()
{
    const LoadedList loaded = parseSiteList(
        listWith(kSite + R"(, {"name": "b.2", "device": "/dev/ttyS0", "template": "t/s.json",
                      "values": {"n": 7}})"));
    QCOMPARE(loaded.problems, QList<ListProblem>{});
    QCOMPARE(loaded.sites.size(), 2);
    QCOMPARE(loaded.sites[0].device.text(), QStringLiteral("rfc2217://ts12.example.net:4001"));
    QCOMPARE(loaded.sites[1].templatePath, QStringLiteral("t/s.json"));
    QCOMPARE(loaded.sites[1].values.value("n").toInt(), 7);
    // One target through two SSH hosts, two ports of one console server: four lines.
    const LoadedList distinct =
        parseSiteList(listWith(R"({"name": "a", "device": "tcp://127.0.0.1:4001?via=gw1"},
                    {"name": "b", "device": "tcp://127.0.0.1:4001?via=gw2"},
                    {"name": "c", "device": "ssh://admin:port01@console"},
                    {"name": "d", "device": "ssh://admin:port02@console"})"));
    QCOMPARE(distinct.problems, QList<ListProblem>{});
    QCOMPARE(parseSiteList(emptySiteList()).problems, QList<ListProblem>{});
}

void RegisterTest::templates_data()
{
    QTest::addColumn<QJsonObject>("values");
    QTest::addColumn<QString>("problem"); // empty: renders

    QTest::newRow("filled, a number as its digits")
        << QJsonObject{{"site", "Pump 12"}, {"oncall", 612345678.0 + 6000000000.0}} << "";
    QTest::newRow("placeholder without a value")
        << QJsonObject{{"site", "Pump 12"}}
        << "site pump-12, phones.numbers[0]: ${oncall} has no value";
    QTest::newRow("rendered value the format refuses")
        << QJsonObject{{"site", QString(70, u'x')}, {"oncall", "0612345678"}}
        << "site pump-12, events.test.message: 87 characters, at most 80 (a line break counts "
           "as two) (filled from ${site})";
}

void RegisterTest::templates()
{
    QFETCH(QJsonObject, values);
    QFETCH(QString, problem);
    const RenderedSite rendered = renderSite(siteWith(values), kTemplate);
    if (problem.isEmpty()) {
        QCOMPARE(rendered.problems, QStringList{});
        QCOMPARE(rendered.configuration->numbers->first(), QStringLiteral("6612345678"));
        QCOMPARE(*rendered.configuration->events[7].message,
                 QStringLiteral("Weekly test from Pump 12"));
        return;
    }
    QVERIFY(!rendered.configuration);
    QCOMPARE(rendered.problems.value(0), problem);
}

void RegisterTest::flags_data()
{
    QTest::addColumn<SiteState>("state");
    QTest::addColumn<bool>("hasFile");
    QTest::addColumn<bool>("drifted");
    QTest::addColumn<QStringList>("flags");

    QTest::newRow("never answered") << SiteState{{}, {}, at(1), 3, "no answer", false} << false
                                    << false << QStringList{"failing", "never-read"};
    QTest::newRow("read an hour ago")
        << SiteState{at(1), {}, at(1), 0, {}, false} << true << false << QStringList{};
    QTest::newRow("changed on site")
        << SiteState{at(1), at(1), at(1), 0, {}, true} << true << false << QStringList{"changed"};
    QTest::newRow("drifted") << SiteState{at(1), {}, at(1), 0, {}, false} << true << true
                             << QStringList{"drifted"};
    QTest::newRow("silent for two days") << SiteState{at(48), {}, at(1), 5, "no answer", false}
                                         << true << false << QStringList{"stale", "failing"};
    QTest::newRow("file but no run state (a fresh clone)")
        << SiteState{} << true << false << QStringList{"stale"};
}

void RegisterTest::flags()
{
    QFETCH(SiteState, state);
    QFETCH(bool, hasFile);
    QFETCH(bool, drifted);
    QFETCH(QStringList, flags);
    QCOMPARE(flagsOf({state, hasFile, drifted}, at(0), kDefaultStale), flags);
    QCOMPARE(parseRunState(runStateText({{"s", state}})).value("s"), state);
}

void RegisterTest::commitMessageNamesChangedAndFailed()
{
    const QList<tarvex::provisioning::Change> changes{
        {"phones.numbers[0]", "0612345678", "0687654321", {}}};
    QCOMPARE(commitMessage("backup", {{"pump-12", changes, false}, {"pump-14", {}, true}},
                           {{"pump-13", "no answer"}}),
             QStringLiteral("backup: 2 sites changed, 1 failed\n\nChanged:\n  pump-12\n"
                            "    phones.numbers[0]: \"0612345678\" -> \"0687654321\"\n"
                            "  pump-14 (first read)\n\nFailed:\n  pump-13: no answer\n"));
}

void RegisterTest::reportEscapesUnitText()
{
    const QByteArray page = htmlReport(
        {{"<b>x</b>", "tcp://h:1", {}, {}, 1, "reply \"<script>\"&", {"failing"}}}, at(0));
    QVERIFY(page.contains("&lt;b&gt;x&lt;/b&gt;"));
    QVERIFY(page.contains("reply &quot;&lt;script&gt;&quot;&amp;"));
    QVERIFY(!page.contains("<script"));
    QVERIFY(page.contains("<span class=\"flag failing\">failing</span>"));
}

void RegisterTest::changesBetweenFiles()
{
    const QByteArray older = R"({"format": "tarvex-config", "version": 1,
        "phones": {"numbers": ["0612345678"], "test": "9899999999"},
        "events": {"test": {"enabled": true, "message": "a"}}})";
    QByteArray newer = older;
    newer.replace("\"a\"", "\"b\"");
    const auto changes = changesBetween(older, newer);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes[0].path, QStringLiteral("events.test.message"));
    QCOMPARE(changes[0].before.toString(), QStringLiteral("a"));
    QCOMPARE(changes[0].after.toString(), QStringLiteral("b"));
    QVERIFY(changesBetween(older, older).isEmpty());
}

QTEST_GUILESS_MAIN(RegisterTest)
#include "tst_register.moc"
