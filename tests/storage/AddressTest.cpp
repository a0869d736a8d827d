#include <Storage/Address.hpp>

#include <doctest/doctest.h>

using Storage::Address;

TEST_CASE("database address: a path is a SQLite file")
{
    for (const char* path : {"/srv/people.sqlite", "people.sqlite", "a:b"}) {
        CAPTURE(path);
        const auto address = Address::parse(QString::fromUtf8(path));
        REQUIRE(address);
        CHECK_FALSE(address->isPostgres());
        CHECK(address->file == path);
        CHECK(address->shown() == path);
    }
}

TEST_CASE("database address: postgres:// names host, port, database, user and options")
{
    const auto address = Address::parse(QStringLiteral("postgres://hall@db.museum.example:6432/tavola?password-file=/etc/tavola/"
                                                       "pass%20word&sslmode=verify-full&sslrootcert=/ca"));
    REQUIRE(address);
    CHECK(address->isPostgres());
    CHECK(address->host == "db.museum.example");
    CHECK(address->port == 6432);
    CHECK(address->database == "tavola");
    CHECK(address->user == "hall");
    CHECK(address->passwordFile == "/etc/tavola/pass word");
    CHECK(address->sslMode == "verify-full");
    CHECK(address->sslRootCertificate == "/ca");
    CHECK(address->shown() == "postgres://hall@db.museum.example:6432/tavola");

    const auto local = Address::parse(QStringLiteral("postgresql:///tavola?host=/run/postgresql"));
    REQUIRE(local);
    CHECK(local->host == "/run/postgresql");
    CHECK(local->port == 5432);
    CHECK(local->user.isEmpty());
}

TEST_CASE("database address: what makes no sense is refused with the reason")
{
    struct Row
    {
        const char* text;
        const char* reason;
    };
    const Row rows[] = {
        {"", "the address is empty"},
        {"mysql://host/tavola", "\"mysql://\" is no kind of database that is known"},
        {"postgres://host", "the address has to be postgres://USER@HOST:PORT/DATABASE"},
        {"postgres://host/tavola#1", "the address has to be postgres://USER@HOST:PORT/DATABASE"},
        {"postgres://host:port/tavola", "the address has to be postgres://USER@HOST:PORT/DATABASE"},
        {"postgres://host/tavola?pasword-file=x", "\"pasword-file\" is no option of a database's address"},
        {"postgres://hall:secret@host/tavola", "a password does not belong into an address"},
        {"postgres://hall:@host/tavola", "a password does not belong into an address"},
    };
    for (const Row& row : rows) {
        CAPTURE(row.text);
        const auto address = Address::parse(QString::fromUtf8(row.text));
        REQUIRE_FALSE(address);
        CHECK(address.error().contains(QString::fromUtf8(row.reason)));
        CHECK_FALSE(address.error().contains(QLatin1String("secret")));
    }
}
