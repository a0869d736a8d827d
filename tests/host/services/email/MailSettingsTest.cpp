#include "Folder.hpp"

#include "services/email/MailSettings.hpp"

#include <doctest/doctest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <sys/stat.h>

using namespace Host;

namespace
{
struct Reading
{
    std::optional<MailSettings> settings;
    QStringList complaints;
};

Reading read(const QByteArray& json, const QString& folder = QStringLiteral("/"))
{
    QJsonParseError error;
    const QJsonObject entry = QJsonDocument::fromJson(json, &error).object();
    REQUIRE(error.error == QJsonParseError::NoError);
    Reading result;
    result.settings = MailSettings::read(
        entry, folder, [&result](const QString& key, const QString& why) { result.complaints << key + ": " + why; });
    return result;
}

const QByteArray kLeast = R"("server": "smtp://mail.example.org:587", "sender": {"address": "museum@example.org"})";
}

TEST_CASE("mail settings: a server and a sender are enough, and encryption is required then")
{
    const Reading reading = read("{" + kLeast + "}");
    REQUIRE(reading.settings);
    CHECK(reading.complaints.isEmpty());
    CHECK(reading.settings->startTls == MailSettings::StartTls::Required);
    CHECK(reading.settings->attachmentLimitBytes == 10'000'000);
    CHECK(reading.settings->answerSeconds == 15.0);
    CHECK(reading.settings->mostMessages == 2000);
    CHECK(reading.settings->mostBytes == 20'000'000'000);
    CHECK(reading.settings->deleteRefusedDays == 0.0);
    CHECK(reading.settings->textTemplate.isEmpty());
}

TEST_CASE("mail settings: subjects and notes may be written in several languages, and a letter's marks are checked")
{
    const Folder folder;
    const QString letter = folder.write("mail.txt", "Hello\n[language de]\nHallo\n");
    const Reading reading = read("{" + kLeast + R"(, "subject": {"EN": "Finds", "fi": "Aarteet", "finnish": "x", "de": 5},
        "largeFilesText": "", "missingFilesText": 5, "template": "mail.txt"})",
                                 folder.path());
    REQUIRE(reading.settings);
    CHECK(reading.settings->subject.in({"fi"}) == "Aarteet");
    CHECK(reading.settings->subject.in({"en"}) == "Finds");
    CHECK(reading.settings->subject.texts.size() == 2);
    CHECK(reading.settings->largeFilesText.in({}).isEmpty());
    CHECK(reading.settings->missingFilesText.in({}) == "These files could not be read and are missing:");
    CHECK(reading.settings->textTemplate.isEmpty());
    const QString why = QStringLiteral("expected the tag of a language, such as de or pt-BR, with a text");
    CHECK(reading.complaints.contains("subject.finnish: " + why));
    CHECK(reading.complaints.contains("subject.de: " + why));
    CHECK(reading.complaints.contains("template: " + letter
                                      + ", line 2: the section does not end; write [end] on a line after it"));
    CHECK(reading.complaints.size() == 4);
}

TEST_CASE("mail settings: everything can be set")
{
    const Folder folder;
    folder.write("mail.txt", "Dear <name>,\r\n<links>");
    folder.write("mail.html", "<p><links></p>");
    folder.write("ca.pem", "x");
    folder.write("login", "u\np\n");
    const Reading reading =
        read("{" + kLeast + R"(, "name": "post", "startTls": "if-offered", "caFile": "ca.pem", "credentials": "login",
        "subject": "S", "template": "mail.txt", "htmlTemplate": "mail.html", "filesAddress": "https://a.example/files",
        "largeFilesText": "L", "missingFilesText": "M", "attachmentLimitMegabytes": 2.5, "connectTimeoutSeconds": 1, "timeoutSeconds": 2,
        "answerSeconds": 5, "retrySeconds": 3, "giveUpHours": 4, "outboxMessages": 5, "outboxMegabytes": 1.5, "deleteRefusedDays": 6})",
             folder.path());
    REQUIRE(reading.settings);
    CHECK(reading.complaints.join('\n').toStdString() == "");
    const MailSettings& settings = *reading.settings;
    CHECK(settings.name == "post");
    CHECK(settings.startTls == MailSettings::StartTls::IfOffered);
    CHECK(settings.caFile == folder.path("ca.pem"));
    CHECK(settings.credentialsFile == folder.path("login"));
    CHECK(settings.textTemplate == "Dear <name>,\n<links>");
    CHECK(settings.htmlTemplate == "<p><links></p>");
    CHECK(settings.filesAddress == "https://a.example/files/");
    CHECK(settings.attachmentLimitBytes == 2'500'000);
    CHECK(settings.connectTimeoutSeconds == 1.0);
    CHECK(settings.timeoutSeconds == 2.0);
    CHECK(settings.answerSeconds == 5.0);
    CHECK(settings.retrySeconds == 3.0);
    CHECK(settings.giveUpHours == 4.0);
    CHECK(settings.mostMessages == 5);
    CHECK(settings.mostBytes == 1'500'000);
    CHECK(settings.deleteRefusedDays == 6.0);
}

TEST_CASE("mail settings: an outbox has room for one message at least")
{
    const Reading reading = read("{" + kLeast + R"(, "outboxMessages": 0.5})");
    REQUIRE(reading.settings);
    CHECK(reading.complaints.isEmpty());
    CHECK(reading.settings->mostMessages == 1);
}

TEST_CASE("mail settings: without a usable server or sender there is no service")
{
    const Reading server = read(R"({"server": "http://mail.example.org", "sender": {"address": "museum@example.org"}})");
    CHECK_FALSE(server.settings);
    CHECK(server.complaints
          == QStringList{"server: expected an address that begins with smtp:// or smtps://, without user and password"});
    CHECK_FALSE(
        read(R"({"server": "smtp://user:secret@mail.example.org", "sender": {"address": "museum@example.org"}})").settings);
    const Reading sender = read(R"({"server": "smtps://mail.example.org", "sender": "museum"})");
    CHECK_FALSE(sender.settings);
    CHECK(sender.complaints
          == QStringList{"sender: expected an object with the \"address\" that messages come from, and a \"name\" if you like"});
}

TEST_CASE("mail settings: what is said to a server can be listened to where it is never encrypted and leaves this machine")
{
    using StartTls = MailSettings::StartTls;
    const struct
    {
        const char* server;
        StartTls startTls;
        bool isOpen;
    } rows[] = {
        {"smtp://mail.example.org", StartTls::Never, true},
        {"smtp://192.168.1.5:25", StartTls::Never, true},
        {"smtp://[fe80::1]:25", StartTls::Never, true},
        {"smtp://localhost.example.org", StartTls::Never, true},
        {"smtp://mail.example.org", StartTls::IfOffered, false},
        {"smtp://mail.example.org", StartTls::Required, false},
        {"smtps://mail.example.org", StartTls::Never, false},
        {"smtp://127.0.0.1:2525", StartTls::Never, false},
        {"smtp://127.8.9.1", StartTls::Never, false},
        {"smtp://[::1]:2525", StartTls::Never, false},
        {"smtp://LocalHost:2525", StartTls::Never, false},
    };
    for (const auto& row : rows) {
        CAPTURE(std::string(row.server));
        MailSettings settings;
        settings.server = QString::fromLatin1(row.server);
        settings.startTls = row.startTls;
        CHECK(settings.isOpenToListeners() == row.isOpen);
    }
}

TEST_CASE("mail settings: what is wrong costs that entry only")
{
    const Reading reading =
        read("{" + kLeast + R"(, "startTls": "maybe", "template": "none.txt", "timeoutSeconds": 0, "subject": 7,
        "retrySeconds": "x", "colour": "red"})");
    REQUIRE(reading.settings);
    CHECK(reading.settings->startTls == MailSettings::StartTls::Required);
    CHECK(reading.settings->timeoutSeconds == 300.0);
    CHECK(reading.settings->retrySeconds == 60.0);
    CHECK(reading.settings->subject.in({}) == "What you collected");
    REQUIRE(reading.complaints.size() == 6);
    CHECK(reading.complaints[0].startsWith("colour: unknown entry; known are name, server"));
    CHECK(reading.complaints[1] == "subject: expected a text");
    CHECK(reading.complaints[2] == "startTls: expected \"required\", \"if-offered\" or \"never\"");
    CHECK(reading.complaints[3] == "template: there is no file /none.txt");
    CHECK(reading.complaints[4] == "timeoutSeconds: expected a number above 0 and up to 86400");
    CHECK(reading.complaints[5] == "retrySeconds: expected a number above 0 and up to 3600");
}

TEST_CASE("mail settings: a template or a password file that is a pipe is refused with its reason, and a huge template unread")
{
    const Folder folder;
    REQUIRE(::mkfifo(QFile::encodeName(folder.path("pipe")).constData(), 0600) == 0);
    const QString large = folder.write("large.txt", "x");
    REQUIRE(QFile::resize(large, (1 << 20) + 1));
    const Reading reading =
        read("{" + kLeast + R"(, "template": "pipe", "htmlTemplate": "large.txt", "credentials": "pipe"})", folder.path());
    REQUIRE(reading.settings);
    const QString pipe = folder.path("pipe") + " is no file, but a folder, a pipe or a device; name a file";
    CHECK(reading.complaints
          == QStringList{"credentials: " + pipe, "template: " + pipe,
                         "htmlTemplate: cannot read " + large + " (it has 1.0 MiB, the limit is 1 MiB)"});
    QString error;
    CHECK_FALSE(MailCredentials::load(folder.path("pipe"), error).has_value());
    CHECK(error
          == "cannot read " + folder.path("pipe") + " (it is a pipe or a device; save what it gives in a file and name that)");
}

TEST_CASE("mail credentials: the first two lines of a file are user and password")
{
    const Folder folder;
    const QString file = folder.write("login", "us er\r\npass word\nmore\n");
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    QString error;
    const auto credentials = MailCredentials::load(file, error);
    REQUIRE(credentials);
    CHECK(credentials->user == "us er");
    CHECK(credentials->password == "pass word");
}

TEST_CASE("mail credentials: a file that other users may read or change is refused, without its contents")
{
    const Folder folder;
    const QString file = folder.write("login", "user\nsecret\n");
    for (const auto permission : {QFile::ReadGroup, QFile::WriteGroup, QFile::ReadOther, QFile::WriteOther}) {
        CAPTURE(int(permission));
        QFile::setPermissions(file, QFile::ReadOwner | permission);
        QString error;
        CHECK_FALSE(MailCredentials::load(file, error).has_value());
        CHECK(error == "other users may read or change the password in " + file + "; make it yours alone with chmod 600");
    }
}

TEST_CASE("mail credentials: a file that is missing or empty is an error")
{
    const Folder folder;
    QString error;
    CHECK_FALSE(MailCredentials::load(folder.path("none"), error).has_value());
    CHECK(error.startsWith("cannot read " + folder.path("none")));
    const QString file = folder.write("login", "\n\n");
    QFile::setPermissions(file, QFile::ReadOwner);
    CHECK_FALSE(MailCredentials::load(file, error).has_value());
    CHECK(error == file + " has no user in its first line and password in its second");
}

TEST_CASE("mail credentials: without a file they come from the environment")
{
    qputenv("TAVOLA_SMTP_USER", "env user");
    qputenv("TAVOLA_SMTP_PASSWORD", "env password");
    QString error;
    const auto credentials = MailCredentials::load(QString(), error);
    qunsetenv("TAVOLA_SMTP_USER");
    qunsetenv("TAVOLA_SMTP_PASSWORD");
    REQUIRE(credentials);
    CHECK(credentials->user == "env user");
    CHECK(credentials->password == "env password");
    CHECK(MailCredentials::load(QString(), error)->user.isEmpty());
}
