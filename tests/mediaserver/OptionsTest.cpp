#include "Options.hpp"

#include "Folder.hpp"

#include <doctest/doctest.h>

using MediaServer::Options;

namespace
{

struct OptionsFixture
{
    /// With what is always needed.
    auto parse(const QStringList& more)
    {
        return Options::parse(QStringList{QStringLiteral("tavola-mediaserver"), QStringLiteral("--content"), folder.path(),
                                          QStringLiteral("--database"), QStringLiteral("items.sqlite")}
                              + more);
    }

    Folder folder;
};

}

TEST_CASE_FIXTURE(OptionsFixture, "options: what is not said has a careful default")
{
    const auto options = parse({});
    REQUIRE(options);
    CHECK(options->pages.toString() == QLatin1String("127.0.0.1:8090"));
    CHECK(options->commands.toString() == QLatin1String("127.0.0.1:8180"));
    CHECK(options->commandKeyFile.isEmpty());
    CHECK(options->publicUrl.isEmpty());
    CHECK(options->limits.bodyBytes == 65536);
    CHECK(options->limits.timeout == std::chrono::seconds(10));
    CHECK(options->limits.clients.perAddress == 64);
}

TEST_CASE_FIXTURE(OptionsFixture, "options: everything can be said")
{
    const auto options =
        parse({QStringLiteral("--pages=[::1]:0"), QStringLiteral("--commands"), QStringLiteral("unix:/run/tavola/commands"),
               QStringLiteral("--command-key"), QStringLiteral("key"), QStringLiteral("--public-url"),
               QStringLiteral("https://museum.example/table"), QStringLiteral("--max-body"), QStringLiteral("1000"),
               QStringLiteral("--timeout"), QStringLiteral("0.5"), QStringLiteral("--max-per-address"), QStringLiteral("500")});
    REQUIRE(options);
    CHECK(options->pages.toString() == QLatin1String("[::1]:0"));
    CHECK(options->commands.toString() == QLatin1String("unix:/run/tavola/commands"));
    CHECK(options->commandKeyFile == QLatin1String("key"));
    CHECK(options->contentFolder == folder.path());
    CHECK(options->database == QLatin1String("items.sqlite"));
    CHECK(options->publicUrl == QLatin1String("https://museum.example/table"));
    CHECK(options->limits.bodyBytes == 1000);
    CHECK(options->limits.timeout == std::chrono::milliseconds(500));
    CHECK(options->limits.clients.perAddress == 500);
}

TEST_CASE_FIXTURE(OptionsFixture, "options: what is wrong is told without control characters and secrets")
{
    const auto content = parse({QStringLiteral("--content"), QStringLiteral("/none\x1b[2J\n")});
    REQUIRE_FALSE(content);
    CHECK(content.error().text
          == QStringLiteral("tavola-mediaserver: --content \"/none\\x1b[2J\\n\" is not a folder.\nTry --help.\n"));
    const auto unknown = parse({QStringLiteral("http://table:secret@museum.example/\x07")});
    REQUIRE_FALSE(unknown);
    CHECK_FALSE(unknown.error().text.contains(QLatin1String("secret")));
    CHECK_FALSE(unknown.error().text.contains(QLatin1Char('\x07')));
}

TEST_CASE_FIXTURE(OptionsFixture, "options: the last of several values counts, and a leading zero is decimal")
{
    const auto options = parse(
        {QStringLiteral("--max-per-address"), QStringLiteral("7"), QStringLiteral("--max-per-address"), QStringLiteral("010")});
    REQUIRE(options);
    CHECK(options->limits.clients.perAddress == 10);
}

TEST_CASE_FIXTURE(OptionsFixture, "options: commands that other machines reach need a key")
{
    for (const char* address : {"0.0.0.0:8180", "192.0.2.7:8180", "[::]:8180", "[2001:db8::7]:8180"}) {
        CAPTURE(address);
        const QStringList commands{QStringLiteral("--commands"), QString::fromLatin1(address)};
        const auto refused = parse(commands);
        REQUIRE_FALSE(refused);
        CHECK(refused.error().code == 2);
        CHECK(
            refused.error().text
            == QStringLiteral("tavola-mediaserver: --commands %1 can be reached from other machines: give --command-key FILE, or "
                              "listen on 127.0.0.1.\nTry --help.\n")
                   .arg(QLatin1String(address)));
        CHECK(parse(commands + QStringList{QStringLiteral("--command-key"), QStringLiteral("key")}));
    }
    for (const char* address : {"127.0.0.1:8180", "127.9.9.9:1", "[::1]:8180", "localhost:8180", "unix:/run/commands"})
        CHECK(parse({QStringLiteral("--commands"), QString::fromLatin1(address)}));
}

TEST_CASE_FIXTURE(OptionsFixture, "options: pages without an address of their own need one to be told")
{
    for (const char* address : {"0.0.0.0:8090", "[::]:8090", "unix:/run/pages"}) {
        CAPTURE(address);
        const QStringList pages{QStringLiteral("--pages"), QString::fromLatin1(address)};
        const auto refused = parse(pages);
        REQUIRE_FALSE(refused);
        CHECK(refused.error().text.contains(
            QStringLiteral("--pages %1 is no address for a page: give --public-url.").arg(QLatin1String(address))));
        CHECK(parse(pages + QStringList{QStringLiteral("--public-url"), QStringLiteral("https://museum.example/")}));
    }
}

TEST_CASE_FIXTURE(OptionsFixture, "options: those of the server with one door end with what to write instead")
{
    for (const char* option : {"--address", "--port"}) {
        CAPTURE(option);
        const auto options = parse({QString::fromLatin1(option), QStringLiteral("8180")});
        REQUIRE_FALSE(options);
        CHECK(options.error().code == 2);
        CHECK(
            options.error().text
            == QStringLiteral("tavola-mediaserver: %1 is no option any more: write --pages ADDRESS:PORT for visitors' pages and "
                              "--commands ADDRESS:PORT for tables.\nTry --help.\n")
                   .arg(QLatin1String(option)));
    }
}

TEST_CASE_FIXTURE(OptionsFixture, "options: help is a success and names every option")
{
    const auto options = parse({QStringLiteral("--help")});
    REQUIRE_FALSE(options);
    CHECK(options.error().code == 0);
    for (const char* name : {"--pages", "--commands", "--command-key", "--content", "--database", "--public-url", "--max-body",
                             "--timeout", "--max-per-address"})
        CHECK(options.error().text.contains(QLatin1String(name)));
}

TEST_CASE_FIXTURE(OptionsFixture, "options: a mistake is named with its option")
{
    struct Row
    {
        QStringList arguments;
        const char* named;
    };
    const Row rows[] = {
        {{QStringLiteral("--pages"), QStringLiteral("127.0.0.1:70000")}, "--pages"},
        {{QStringLiteral("--pages"), QStringLiteral("museum.example:80")}, "--pages"},
        {{QStringLiteral("--commands"), QStringLiteral("8180")}, "--commands"},
        {{QStringLiteral("--command-key"), QString()}, "--command-key"},
        {{QStringLiteral("--timeout"), QStringLiteral("0")}, "--timeout"},
        {{QStringLiteral("--timeout"), QStringLiteral("nan")}, "--timeout"},
        {{QStringLiteral("--timeout")}, "a value is missing after --timeout."},
        {{QStringLiteral("--max-body"), QStringLiteral("-1")}, "--max-body"},
        {{QStringLiteral("--max-body"), QStringLiteral("0x1000")}, "--max-body"},
        {{QStringLiteral("--max-per-address"), QStringLiteral("1")}, "--max-per-address"},
        {{QStringLiteral("--public-url"), QStringLiteral("museum.example")}, "--public-url"},
        {{QStringLiteral("--public-url"), QStringLiteral("javascript:x")}, "--public-url"},
        {{QStringLiteral("--public-url"), QStringLiteral("https://museum.example/?a")}, "--public-url"},
        {{QStringLiteral("--content"), folder.path(QStringLiteral("none"))}, "--content"},
        {{QStringLiteral("--database"), QString()}, "--database"},
        {{QStringLiteral("--wrong")}, "wrong"},
        {{QStringLiteral("stray")}, "stray"},
    };
    for (const Row& row : rows) {
        const auto options = parse(row.arguments);
        CAPTURE(row.arguments.join(QLatin1Char(' ')).toStdString());
        REQUIRE_FALSE(options);
        CHECK(options.error().code == 2);
        CHECK(options.error().text.contains(QLatin1String(row.named)));
    }
    CHECK_FALSE(Options::parse({QStringLiteral("tavola-mediaserver")}));
}
