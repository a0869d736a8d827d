// The real program, as a venue starts it.

#include "AnsweringServer.hpp"
#include "Folder.hpp"
#include "HttpTalk.hpp"
#include "Patience.hpp"

#include <EventLoop.hpp>

#include <doctest/doctest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QUdpSocket>

#include <algorithm>
#include <csignal>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace
{
using TestSupport::kPatienceMs;

class Program
{
public:
    using Environment = std::vector<std::pair<QString, QString>>; ///< an empty value: the variable is not set

    explicit Program(const QStringList& arguments, const Environment& changed = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : changed) {
            if (value.isEmpty())
                environment.remove(name);
            else
                environment.insert(name, value);
        }
        m_process.setProcessEnvironment(environment);
        m_process.setProgram(QStringLiteral(TAVOLA_PROGRAM));
        m_process.setArguments(arguments);
        m_process.start();
        REQUIRE(m_process.waitForStarted(kPatienceMs));
    }
    ~Program()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    /// The exit code, once it has ended by itself; -1 when it does not, or crashes.
    int exitCode()
    {
        if (!TestSupport::pumpUntil([this] { return m_process.state() == QProcess::NotRunning; }, kPatienceMs))
            return -1;
        read();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    qint64 id() const { return m_process.processId(); }
    void end(int signal) { ::kill(pid_t(m_process.processId()), signal); }

    /// What the first group of `pattern` matches in the output, as soon as it does.
    QString told(const char* pattern)
    {
        const QRegularExpression expression{QLatin1String(pattern)};
        QRegularExpressionMatch match;
        const bool found = TestSupport::pumpUntil(
            [&] {
                read();
                match = expression.match(QString::fromUtf8(m_output));
                return match.hasMatch() || m_process.state() == QProcess::NotRunning;
            },
            kPatienceMs);
        REQUIRE_MESSAGE((found && match.hasMatch()), (m_output + m_errors).toStdString());
        return match.captured(1);
    }
    int inspector() { return told("inspector on http://127\\.0\\.0\\.1:(\\d+)/").toInt(); }

    const QByteArray& output() const { return m_output; }
    const QByteArray& errors() const { return m_errors; }

private:
    void read()
    {
        m_output += m_process.readAllStandardOutput();
        m_errors += m_process.readAllStandardError();
    }

    QProcess m_process;
    QByteArray m_output;
    QByteArray m_errors;
};

/// `tavola run` without a window, with data of its own and on a port of the system's choice.
QStringList runArguments(const Folder& data, const QString& presentation, const QStringList& more = {})
{
    return QStringList{QStringLiteral("run"), presentation, QStringLiteral("--headless"), QStringLiteral("--data"),
                       data.path(QStringLiteral("data"))}
    + (more.contains(QStringLiteral("--tuio")) ? QStringList()
                                               : QStringList{QStringLiteral("--tuio"), QStringLiteral("127.0.0.1:0")})
        + more;
}

/// During its lifetime, files of programs that are started are readable and writable for all users, unless the program prevents
/// it.
struct OpenHanded
{
    OpenHanded() : before(::umask(0)) {}
    ~OpenHanded() { ::umask(before); }
    const mode_t before;
};

/// A file's permissions; -1 when there is none.
int modeOf(const QString& file)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(file).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

QStringList texts(const QJsonArray& log, const char* level)
{
    QStringList result;
    for (const QJsonValue& line : log)
        if (line.toObject().value("level") == QLatin1String(level))
            result << line.toObject().value("text").toString();
    return result;
}
}

TEST_CASE("tavola: help and version are reported on standard output")
{
    for (const char* argument : {"--help", "-h", "help"}) {
        Program program({QLatin1String(argument)});
        CHECK(program.exitCode() == 0);
        CHECK(program.output().startsWith("usage: tavola COMMAND ...\n"));
        CHECK(program.output().contains("tavola run --help"));
        CHECK(program.errors().isEmpty());
    }
    {
        Program program({QStringLiteral("run"), QStringLiteral("x"), QStringLiteral("--help")});
        CHECK(program.exitCode() == 0);
        CHECK(program.output().startsWith("usage: tavola run PRESENTATION [OPTION ...]\n"));
    }
    Program program({QStringLiteral("--version")});
    CHECK(program.exitCode() == 0);
    CHECK(program.output() == "tavola " TAVOLA_VERSION "\n");
}

TEST_CASE("tavola: a command line that makes no sense is exit code 2 and says why on standard error")
{
    struct Row
    {
        QStringList arguments;
        QByteArray errors;
    };
    const Row rows[] = {
        {{"open"}, "tavola: unknown command open; see tavola --help\n"},
        {{"run"}, "tavola: which presentation? Give its folder, for example: tavola run presentations/gallery\n"},
        {{"\x1b[2Jopen\u202e"}, "tavola: unknown command \\x1b[2Jopen\\u202e; see tavola --help\n"},
        {{"people", "list", "x", "--name\x1b]0;"}, "tavola people: unknown option --name\\x1b]0;; see tavola people --help\n"},
        {{"http://table:secret@museum.example/"}, "tavola: unknown command http://…@museum.example/; see tavola --help\n"},
        {{"run", "x", "--plugin", "x.so"},
         "tavola: --plugin wants the name of a plug-in, or its file with a slash in it, such as ./my-plug-in.so\n"},
        {{"run", "x", "--fast"}, "tavola: unknown option --fast; see tavola run --help\n"},
        {{"run", "x", "--size", "big"},
         "tavola: --size wants WIDTHxHEIGHT in pixels, each from 10 to 16384, for example 1920x1080\n"},
    };
    for (const Row& row : rows) {
        Program program(row.arguments);
        CHECK(program.exitCode() == 2);
        CHECK(program.errors().toStdString() == row.errors.toStdString());
        CHECK(program.output().isEmpty());
    }
    Program program({});
    CHECK(program.exitCode() == 2);
    CHECK(program.errors().startsWith("usage: tavola COMMAND ...\n"));
}

TEST_CASE("tavola: what keeps a table from opening is exit code 1 and says why")
{
    const Folder folder;
    const QString good = folder.write(QStringLiteral("good/presentation.json"), "{}");
    const QString bad = folder.write(QStringLiteral("bad/presentation.json"), "{\n  \"title\": \"x\",,\n}");
    const QString library = folder.write(QStringLiteral("broken.so"), "This is a letter, not a library.");
    QUdpSocket input;
    REQUIRE(input.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
    QTcpServer inspector;
    REQUIRE(inspector.listen(QHostAddress::LocalHost));
    const QString inputAddress = QStringLiteral("127.0.0.1:%1").arg(input.localPort());
    const QString inspectorPort = QString::number(inspector.serverPort());
    struct Row
    {
        QStringList arguments;
        QString told;
    };
    const Row rows[] = {
        {runArguments(folder, folder.path(QStringLiteral("none"))),
         QStringLiteral("tavola: cannot read %1 (No such file or directory); give the folder of a presentation\n")
             .arg(folder.path(QStringLiteral("none")))},
        {runArguments(folder, bad), QStringLiteral("tavola: %1:2:16: ").arg(bad)},
        {runArguments(folder, good, {QStringLiteral("--plugin"), library}),
         QStringLiteral("tavola: plug-in %1 cannot be loaded: %1: ").arg(library)},
        {runArguments(folder, good, {QStringLiteral("--plugin"), QStringLiteral("no-such-plug-in")}),
         QStringLiteral("tavola: there is no plug-in no-such-plug-in; looked for in ")},
        {runArguments(folder, good, {QStringLiteral("--tuio"), inputAddress}),
         QStringLiteral("tavola: UdpDatagramSource # Failed to listen on %1 (").arg(inputAddress)},
        {runArguments(folder, good, {QStringLiteral("--inspect"), inspectorPort}),
         QStringLiteral("tavola: the inspector is not reachable. Cannot listen on 127.0.0.1 port %1: ").arg(inspectorPort)},
    };
    for (const Row& row : rows) {
        CAPTURE(row.told.toStdString());
        Program program(row.arguments);
        CHECK(program.exitCode() == 1);
        CAPTURE(program.errors().toStdString());
        CHECK(QString::fromUtf8(program.errors()).contains(row.told));
        CHECK_FALSE(program.output().contains("is open"));
    }
}

TEST_CASE("tavola: a table without a window under the manual clock prints its ports, is inspected, and ends when asked to")
{
    for (const int signal : {SIGTERM, SIGINT}) {
        CAPTURE(signal);
        const Folder data;
        Program program(
            runArguments(data, QStringLiteral(TAVOLA_GALLERY), {"--plugin", TAVOLA_PLUGIN, "--manual-clock", "--inspect", "0"}));
        CHECK(program.told("TUIO on 127\\.0\\.0\\.1:(\\d+)\n").toInt() > 0);
        const int port = program.inspector();
        program.told("tavola: (The Small Museum) is open\n");

        const QJsonObject before = ask(port, "GET", "/status").json().object();
        CHECK(before.value("frame").toInt(-1) == 0);
        const QJsonObject after = ask(port, "POST", "/frames?count=5&dt=0.1").json().object();
        CHECK(after.value("frame").toInt() == 5);
        CHECK(after.value("time").toDouble() == doctest::Approx(0.5));
        const QByteArray tree = ask(port, "GET", "/tree").body;
        for (const char* id : {"\"detector\"", "\"museum\"", "\"tidal-study\""})
            CHECK_MESSAGE(tree.contains(id), id);
        QImage picture;
        REQUIRE(picture.loadFromData(ask(port, "GET", "/screenshot.png").body, "PNG"));
        CHECK(picture.size() == QSize(1920, 1080));
        CHECK(texts(ask(port, "GET", "/log").json().array(), "warning").isEmpty());
        CHECK(texts(ask(port, "GET", "/log").json().array(), "error").isEmpty());

        program.end(signal);
        CHECK(program.exitCode() == 0);
        CAPTURE(program.errors().toStdString());
        CHECK_FALSE(program.errors().contains("warning"));
        CHECK_FALSE(program.errors().contains("ERROR"));
    }
}

TEST_CASE("tavola: a password in the media server's address is not in the list of processes")
{
    const Folder data;
    Program program(runArguments(
        data, QStringLiteral(TAVOLA_GALLERY),
        {"--plugin", TAVOLA_PLUGIN, "--manual-clock", "--inspect", "0", "--media-server", "http://table:Pa55word@127.0.0.1:9/"}));
    program.told("tavola: (The Small Museum) is open\n");
    QFile list(QStringLiteral("/proc/%1/cmdline").arg(program.id()));
    REQUIRE(list.open(QIODevice::ReadOnly));
    const QByteArray arguments = list.readAll();
    CHECK(arguments.contains("http://xxxxxxxxxxxxxx@127.0.0.1:9/"));
    CHECK_FALSE(arguments.contains("Pa55word"));
    program.end(SIGTERM);
    CHECK(program.exitCode() == 0);
    CHECK_FALSE(program.errors().contains("Pa55word"));
}

TEST_CASE("tavola: everything temporary lies in one folder that others cannot enter, and goes with the table")
{
    const Folder folder;
    folder.write(QStringLiteral("show/presentation.json"), R"({"people": "people.csv"})");
    folder.write(QStringLiteral("show/people.csv"), "code,name\n1001,Ann\n");
    REQUIRE(QDir().mkdir(folder.path(QStringLiteral("tmp"))));
    const QDir temporary(folder.path(QStringLiteral("tmp")));
    const Program::Environment environment{{QStringLiteral("TMPDIR"), temporary.path()},
                                           {QStringLiteral("XDG_RUNTIME_DIR"), QString()}};
    const auto entries = [&] { return temporary.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); };
    const auto isOneOfOwn = [&] {
        const QStringList found = entries();
        return found.size() == 1 && found.first().startsWith(QLatin1String("tavola-table-"))
            && modeOf(temporary.filePath(found.first())) == 0700;
    };
    const QString recording = folder.path(QStringLiteral("a.rec"));
    {
        Program table(runArguments(folder, folder.path(QStringLiteral("show")),
                                   {"--manual-clock", "--inspect", "0", "--record", recording}),
                      environment);
        REQUIRE(ask(table.inspector(), "POST", "/frames?count=3").status == 200);
        CHECK(isOneOfOwn());
        table.end(SIGTERM);
        REQUIRE(table.exitCode() == 0);
        CHECK_FALSE(table.errors().contains("XDG_RUNTIME_DIR"));
    }
    CHECK(entries().isEmpty());
    {
        Program replay({"replay", recording, "--headless", "--manual-clock", "--inspect", "0"}, environment);
        replay.told("( is open)\n");
        REQUIRE(isOneOfOwn());
        CHECK(modeOf(temporary.filePath(entries().first() + QStringLiteral("/data/people.sqlite"))) == 0600);
        replay.end(SIGTERM);
        REQUIRE(replay.exitCode() == 0);
    }
    CHECK(entries().isEmpty());

    Program none(runArguments(folder, folder.path(QStringLiteral("show"))),
                 {{QStringLiteral("TMPDIR"), folder.path(QStringLiteral("none"))}});
    CHECK(none.exitCode() == 1);
    CHECK(none.errors().startsWith("tavola: Cannot make a folder for temporary files in "));
}

TEST_CASE("tavola: what Qt says while it starts is a line of the log, too")
{
    const Folder folder;
    folder.write(QStringLiteral("show/presentation.json"), "{}");
    Program program(runArguments(folder, folder.path(QStringLiteral("show")), {"--manual-clock", "--inspect", "0"}),
                    {{QStringLiteral("QT_DEBUG_PLUGINS"), QStringLiteral("1")}});
    const int port = program.inspector();
    const QStringList lines = texts(ask(port, "GET", "/log").json().array(), "info");
    CHECK(std::any_of(lines.begin(), lines.end(),
                      [](const QString& line) { return line.contains(QStringLiteral("QFactoryLoader")); }));
    program.end(SIGTERM);
    CHECK(program.exitCode() == 0);
    CHECK(program.errors().startsWith("info "));
}

TEST_CASE("tavola: names of people are shortened on standard error, and exact in the inspector's log")
{
    const Folder folder;
    folder.write(QStringLiteral("show/presentation.json"), R"({"people": "people.csv"})");
    folder.write(QStringLiteral("show/people.csv"), "code,name\nUma Ott,1001\n1002,Bo\n");
    Program program(runArguments(folder, folder.path(QStringLiteral("show")), {"--manual-clock", "--inspect", "0"}));
    const int port = program.inspector();
    program.told("( is open)\n");
    const QStringList warnings = texts(ask(port, "GET", "/log").json().array(), "warning");
    REQUIRE(warnings.size() == 1);
    const QString told = folder.path(QStringLiteral("show/people.csv"))
        + QStringLiteral(":2: '%1' is no card code, a whole number is expected; the line is skipped");
    CHECK(warnings.first() == QStringLiteral("PeopleFile # ") + told.arg(QStringLiteral("Uma Ott")));
    program.end(SIGTERM);
    CHECK(program.exitCode() == 0);
    CHECK(program.errors().contains("warning PeopleFile # " + told.arg(QString::fromUtf8("U…")).toUtf8() + "\n"));
    CHECK_FALSE(program.errors().contains("Uma"));
}

TEST_CASE("tavola: what the Qt library says is a line of the log, on standard error as in the inspector")
{
    const Folder folder;
    const QString picture = folder.path(QStringLiteral("show.png"));
    REQUIRE(QImage(4, 4, QImage::Format_RGB32).save(picture));
    QFile file(picture);
    REQUIRE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const int checked = bytes.indexOf("pHYs");
    REQUIRE(checked > 0);
    bytes[checked + 4] = char(bytes.at(checked + 4) ^ 0x40); // the chunk's check sum is wrong, which libpng warns of
    REQUIRE(file.seek(0));
    REQUIRE(file.write(bytes) == bytes.size());
    file.close();
    folder.write(QStringLiteral("presentation.json"),
                 R"({"widgets": [{"component": "picture", "attributes": {"source": {"file": "show.png"}}}]})");
    Program program(runArguments(folder, folder.path(), {"--manual-clock", "--inspect", "0"}));
    const int port = program.inspector();
    program.told("( is open)\n");
    const auto isLogged = [port] {
        (void)ask(port, "POST", "/frames");
        return texts(ask(port, "GET", "/log").json().array(), "warning")
            .join(QLatin1Char('\n'))
            .contains(QStringLiteral("libpng"));
    };
    CHECK(TestSupport::pumpUntil(isLogged));
    program.end(SIGTERM);
    CHECK(program.exitCode() == 0);
    CHECK(program.errors().contains("warning libpng"));
}

TEST_CASE("tavola: by the clock frames run by themselves")
{
    const Folder data;
    Program program(
        runArguments(data, QStringLiteral(TAVOLA_GALLERY), {"--plugin", TAVOLA_PLUGIN, "--inspect", "0", "--size", "640x360"}));
    const int port = program.inspector();
    CHECK(TestSupport::pumpUntil([&] { return ask(port, "GET", "/status").json().object().value("frame").toInt() >= 3; },
                                 kPatienceMs));
    CHECK(ask(port, "POST", "/frames?count=1").status == 403);
    program.end(SIGTERM);
    CHECK(program.exitCode() == 0);
}

TEST_CASE("tavola: a table chooses fonts by its own rules, unless the environment names others")
{
    for (const auto& [named, rules] : {std::pair("", "table"), std::pair("/etc/fonts/fonts.conf", "machine")}) {
        const Folder data;
        Program program(
            runArguments(data, QStringLiteral(TAVOLA_GALLERY), {"--plugin", TAVOLA_PLUGIN, "--manual-clock", "--inspect", "0"}),
            {{QStringLiteral("FONTCONFIG_FILE"), QString::fromLatin1(named)},
             {QStringLiteral("FONTCONFIG_PATH"), QString()},
             {QStringLiteral("FONTCONFIG_SYSROOT"), QString()}});
        CHECK(ask(program.inspector(), "GET", "/status").json().object().value("fontRules").toString() == QLatin1String(rules));
    }
}

TEST_CASE("tavola: what it keeps of visitors is its user's alone, whatever the caller allows")
{
    const Folder folder;
    folder.write("show/people.csv", "code,name,email,content-key,kind\n1001,Ann,ann@museum.example,,\n");
    folder.write("show/presentation.json", R"({"people": "people.csv", "services": {"email-service": [
        {"server": "smtp://127.0.0.1:9", "sender": {"address": "table@museum.example"}}]}})");
    const QString data = folder.path("data");
    const OpenHanded openHanded;
    SUBCASE("a table")
    {
        Program program(runArguments(folder, folder.path("show"), {"--record", folder.path("evening.rec")}));
        program.told("tavola: (.+) is open\n");
        program.end(SIGTERM);
        REQUIRE(program.exitCode() == 0);
        CHECK(modeOf(data + "/mail/outbox/outbox.sqlite") == 0600);
        CHECK(modeOf(folder.path("evening.rec")) == 0600);
    }
    SUBCASE("a desk")
    {
        Program program({"people", "list", folder.path("show"), "--data", data});
        REQUIRE(program.exitCode() == 0);
    }
    CHECK(modeOf(data + "/people.sqlite") == 0600);
    CHECK(modeOf(data) == 0700);
}

TEST_CASE("tavola: files with mistakes are reported with their places, and the rest of the presentation works")
{
    const Folder folder;
    const QString presentation = folder.write(QStringLiteral("rooms/presentation.json"), R"({
        "title": "Rooms", "styleSheets": ["look.css"], "people": "people.csv", "colour": "blue",
        "widgets": [{"component": "panel", "id": "a"}, {"component": "picture", "attributes": {"source": {"file": "none.png"}}}, {"component": "volcano"}]})");
    const QString sheet =
        folder.write(QStringLiteral("rooms/look.css"), "#a { left: 10px;\n     width: blue;\n     height: 30px }\n");
    const QString people = folder.write(QStringLiteral("rooms/people.csv"), "code,name\nx,Bo\n1001,Ann\n");
    Program program(runArguments(folder, folder.path(QStringLiteral("rooms")), {"--manual-clock", "--inspect", "0"}));
    const int port = program.inspector();
    program.told("tavola: (Rooms) is open\n");
    ask(port, "POST", "/frames");

    const QStringList warnings = texts(ask(port, "GET", "/log").json().array(), "warning");
    const auto isTold = [&](const QString& text) {
        return std::any_of(warnings.begin(), warnings.end(), [&](const QString& line) { return line.contains(text); });
    };
    CAPTURE(warnings.join(QLatin1Char('\n')).toStdString());
    CHECK(isTold(presentation + QStringLiteral(": colour: unknown entry")));
    CHECK(isTold(QStringLiteral(": widgets[1].attributes.source: there is no file")));
    CHECK(isTold(presentation + QStringLiteral(": widgets[2]: there is no component \"volcano\"")));
    CHECK(isTold(sheet + QStringLiteral(":2:")));
    CHECK(isTold(people + QStringLiteral(":2: 'x' is no card code")));
    CHECK(warnings.size() == 5);

    const QByteArray tree = ask(port, "GET", "/tree").body;
    CHECK(tree.contains("\"cssId\":\"a\""));
    CHECK(tree.contains("\"height\":30"));
    program.end(SIGTERM);
    CHECK(program.exitCode() == 0);
}

TEST_CASE("tavola: a recording makes no table load a plug-in by its path, unless the operator names the presentation")
{
    const Folder folder;
    const QString presentation = folder.path(QStringLiteral("room"));
    folder.write(QStringLiteral("room/presentation.json"), QByteArray("{\"plugins\": [\"") + TAVOLA_PLUGIN + "\"]}");
    const QString recording = folder.path(QStringLiteral("visit.rec"));
    {
        Program program(runArguments(folder, presentation,
                                     {QStringLiteral("--manual-clock"), QStringLiteral("--inspect"), QStringLiteral("0"),
                                      QStringLiteral("--record"), recording}));
        REQUIRE(ask(program.inspector(), "POST", "/frames?count=3").status == 200);
        program.end(SIGTERM); // the recorder writes what it has
        REQUIRE(program.exitCode() == 0);
    }
    const QStringList replay{QStringLiteral("replay"), recording, QStringLiteral("--headless")};
    {
        Program program(replay);
        CHECK(program.exitCode() == 1);
        CHECK(QString::fromUtf8(program.errors())
                  .contains(
                      QStringLiteral("tavola: the presentation that %1 names loads the plug-in %2 by its path. To allow that, "
                                     "name the presentation, too: tavola replay %1 %3\n")
                          .arg(recording, QStringLiteral(TAVOLA_PLUGIN), presentation)));
    }
    QStringList named = replay;
    named.insert(2, presentation);
    Program program(named);
    CHECK(program.told("(is open)") == "is open");
}

TEST_CASE("tavola: a library that is missing when it is needed is named, and takes away only what needs it")
{
    const Folder folder;
    folder.write(QStringLiteral("libraries/libcurl.so.4"), "no library");
    const Program::Environment withoutCurl{{QStringLiteral("LD_LIBRARY_PATH"), folder.path(QStringLiteral("libraries"))}};
    folder.write(
        QStringLiteral("mail/presentation.json"),
        R"({"services": {"email-service": [{"server": "smtp://127.0.0.1:9", "sender": {"address": "a@example.org"}}]}})");
    Program mail(runArguments(folder, folder.path(QStringLiteral("mail"))), withoutCurl);
    CHECK(mail.exitCode() == 1);
    CHECK_MESSAGE(mail.errors().contains("e-mail cannot be sent: "), mail.errors().toStdString());
    CHECK(mail.errors().contains("libcurl.so.4"));
    // Beside everything else that is wrong.
    folder.write(QStringLiteral("both/presentation.json"),
                 R"({"services": {"email-service": [{"server": "smtp://127.0.0.1:9", "sender": {"address": "a@example.org"},
                     "credentials": "missing.json"}]}})");
    Program both(runArguments(folder, folder.path(QStringLiteral("both"))), withoutCurl);
    CHECK(both.exitCode() == 1);
    CHECK(both.errors().contains("libcurl.so.4"));
    CHECK(both.errors().contains("missing.json"));

    // A media server that answers cannot be reached, and the table goes on.
    const AnsweringServer server("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    folder.write(QStringLiteral("server/presentation.json"),
                 R"({"services": {"media-server-service": [{"address": "http://127.0.0.1:)" + QByteArray::number(server.port())
                     + R"("}]}})");
    for (const bool isThere : {true, false}) {
        CAPTURE(isThere);
        Program table(runArguments(folder, folder.path(QStringLiteral("server")), {"--manual-clock", "--inspect", "0"}),
                      isThere ? Program::Environment() : withoutCurl);
        const int port = table.inspector();
        const auto isAway = [&] { return ask(port, "GET", "/tree").body.contains("media-server-away"); };
        if (isThere) {
            REQUIRE(TestSupport::pumpUntil(
                [&] { return ask(port, "POST", "/frames?count=20&dt=1").status == 200 && server.requests().size() > 1; }));
            CHECK_FALSE(isAway());
        } else {
            const std::size_t before = server.requests().size();
            CHECK(TestSupport::pumpUntil([&] { return ask(port, "POST", "/frames?count=20&dt=1").status == 200 && isAway(); }));
            CHECK(server.requests().size() == before);
        }
        table.end(SIGTERM);
        CHECK(table.exitCode() == 0);
    }
}
