#include <Http/Address.hpp>

#include <doctest/doctest.h>

using Http::Address;

TEST_CASE("HTTP address: numeric addresses with a port and Unix sockets are read, and written as they are read")
{
    struct Row
    {
        const char* text;
        const char* host;
        int port;
        const char* path;
        bool isLoopback;
        bool isUnspecified;
    };
    const Row rows[] = {
        {"127.0.0.1:8080", "127.0.0.1", 8080, "", true, false},
        {"127.0.0.9:0", "127.0.0.9", 0, "", true, false},
        {"[::1]:65535", "::1", 65535, "", true, false},
        {"[::ffff:127.0.0.1]:1", "::ffff:127.0.0.1", 1, "", true, false},
        {"0.0.0.0:80", "0.0.0.0", 80, "", false, true},
        {"[::]:80", "::", 80, "", false, true},
        {"192.0.2.7:80", "192.0.2.7", 80, "", false, false},
        {"unix:/run/tavola/commands", "", 0, "/run/tavola/commands", false, false},
    };
    for (const Row& row : rows) {
        CAPTURE(row.text);
        const auto address = Address::parse(QString::fromLatin1(row.text));
        REQUIRE(address);
        CHECK(address->host == QLatin1String(row.host));
        CHECK(address->port == row.port);
        CHECK(address->path == QLatin1String(row.path));
        CHECK(address->isLoopback() == row.isLoopback);
        CHECK(address->isUnspecified() == row.isUnspecified);
        CHECK(address->isUnixSocket() == (*row.path != 0));
        CHECK(address->toString() == QLatin1String(row.text));
    }
    CHECK(Address::parse(QStringLiteral("localhost:80"))->host == QLatin1String("127.0.0.1"));
}

TEST_CASE("HTTP address: other texts are refused")
{
    for (const char* text : {"", ":80", "127.0.0.1", "127.0.0.1:", "127.0.0.1:65536", "127.0.0.1:-1", "127.0.0.1:http",
                             "museum.example:80", "::1:80", "[::1]", "[::1:80", "unix:", "unix:run/commands", "/run/commands"}) {
        CAPTURE(text);
        CHECK_FALSE(Address::parse(QString::fromLatin1(text)));
    }
}

TEST_CASE("HTTP address: an address of this machine alone is known, however it is written")
{
    for (const char* url :
         {"http://127.0.0.1:8090/", "http://127.1.2.3/p/x", "http://localhost/", "http://LOCALHOST:1/", "http://table.localhost/",
          "http://[::1]:8090/", "http://0.0.0.0/", "http://[::]/", "http://[::ffff:127.0.0.1]/", "https://127.0.0.1/"})
        CHECK_MESSAGE(Http::isOnThisMachineOnly(QUrl(QString::fromLatin1(url))), url);
    for (const char* url : {"http://localhost./",
                            "http://LOCALHOST:8090/p/x",
                            "http://pages.localhost./",
                            "http://localhost.localdomain/",
                            "http://ip6-localhost/",
                            "http://ip6-loopback:8090/",
                            "http://localhost6/",
                            "http://localhost6.localdomain6/",
                            "http://0/",
                            "http://0x0/",
                            "http://127.1/",
                            "http://2130706433/",
                            "http://0x7f000001/",
                            "http://0x7f.1/",
                            "http://0177.0.0.1/",
                            "http://127.0.0.1./",
                            "http://[::ffff:127.0.0.1]/",
                            "http://[::ffff:7f00:1]:8090/",
                            "http://[::ffff:0.0.0.0]/",
                            "http://[0:0:0:0:0:0:0:1]/",
                            "http://%6cocalhost/",
                            "http://user:word@localhost/"})
        CHECK_MESSAGE(Http::isOnThisMachineOnly(QUrl(QString::fromLatin1(url))), url);
    for (const char* url : {"http://localhosts/", "http://ip6-localhost.museum.example/", "http://3232235777/", "http://10.1/",
                            "http://[::ffff:192.0.2.7]/", "http://[fe80::1]/", "http://0.example/"})
        CHECK_MESSAGE(!Http::isOnThisMachineOnly(QUrl(QString::fromLatin1(url))), url);
    for (const char* url : {"http://192.0.2.7:8090/", "https://museum.example/", "http://localhost.museum.example/",
                            "http://[2001:db8::1]/", "http://128.0.0.1/", ""})
        CHECK_MESSAGE(!Http::isOnThisMachineOnly(QUrl(QString::fromLatin1(url))), url);
}
