#include "services/MediaServerService.hpp"

#include "AnsweringServer.hpp"

#include <EventLoop.hpp>
#include <LogCapture.hpp>

#include <doctest/doctest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <optional>
#include <utility>

using namespace Host;

using TestSupport::pumpUntil;

namespace
{
QUrl addressOf(quint16 port)
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
}

/// What became of a request.
struct Outcome
{
    std::optional<QJsonObject> answer;
    std::string failure;
    [[nodiscard]] bool isThere() const { return answer || !failure.empty(); }
};

std::shared_ptr<Outcome> watch(folly::Future<QJsonObject> future)
{
    auto outcome = std::make_shared<Outcome>();
    auto done = std::move(future).thenTry([outcome](folly::Try<QJsonObject>&& result) {
        if (result.hasValue())
            outcome->answer = result.value();
        else if (const auto* error = result.tryGetExceptionObject<std::exception>())
            outcome->failure = error->what();
    });
    return outcome;
}

const QJsonObject kCommand{{"command", "getuserpage"}, {"tessel", 1001}};

/// Asks a server that answers `bytes` and closes; the failure begins after "The media server ADDRESS ".
Outcome askOf(AnsweringServer& server, double timeoutSeconds = 60.0)
{
    MediaServerService service(addressOf(server.port()), timeoutSeconds);
    const auto outcome = watch(service.request(kCommand));
    REQUIRE(pumpUntil([&] { return outcome->isThere(); }));
    const std::string start = "The media server " + addressOf(server.port()).toString().toStdString() + ' ';
    if (!outcome->failure.empty()) {
        CHECK(outcome->failure.compare(0, start.size(), start) == 0);
        outcome->failure.erase(0, start.size());
    }
    return *outcome;
}

Outcome askOf(const QByteArray& bytes)
{
    AnsweringServer server(bytes);
    return askOf(server);
}

QByteArray reply(const QByteArray& status, const QByteArray& body, const QByteArray& more = {})
{
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + more + "\r\n" + body;
}
}

TEST_CASE("media server service: a command goes out as one JSON object by POST, and the answer comes back")
{
    AnsweringServer server(reply("200 OK", R"({"success": true, "userpageurl": "http://a/p/ü"})"));
    const Outcome outcome = askOf(server);
    CHECK(outcome.answer == QJsonObject{{"success", true}, {"userpageurl", "http://a/p/ü"}});
    REQUIRE(server.requests().size() == 1);
    const QByteArray request = server.requests().front();
    CHECK(request.startsWith("POST / HTTP/1.1\r\n"));
    CHECK(request.contains("\r\nContent-Type: application/json\r\n"));
    CHECK(QJsonDocument::fromJson(request.mid(request.indexOf("\r\n\r\n") + 4)).object() == kCommand);
}

TEST_CASE("media server service: a command about a card with a language says so in its header, and no other field changes")
{
    for (const bool hasLanguage : {true, false}) {
        CAPTURE(hasLanguage);
        AnsweringServer server(reply("200 OK", R"({"success": true})"));
        MediaServerService service(addressOf(server.port()), 60.0);
        service.setLanguageOf([hasLanguage](unsigned long code) {
            CHECK(code == 1001);
            return hasLanguage ? QStringLiteral("pt-br") : QString();
        });
        const auto outcome = watch(service.request(kCommand));
        REQUIRE(pumpUntil([&] { return outcome->isThere(); }));
        const QByteArray request = server.requests().front();
        CHECK(request.contains("\r\nAccept-Language: pt-br\r\n") == hasLanguage);
        CHECK(request.contains("Accept-Language") == hasLanguage);
        CHECK(QJsonDocument::fromJson(request.mid(request.indexOf("\r\n\r\n") + 4)).object() == kCommand);
    }
}

TEST_CASE("media server service: an answer in pieces is an answer")
{
    SUBCASE("chunked")
    {
        const Outcome outcome =
            askOf("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\n{\"a\": \r\n2\r\n1}\r\n0\r\n\r\n");
        CHECK(outcome.answer == QJsonObject{{"a", 1}});
    }
    SUBCASE("ended by the end of the connection")
    {
        CHECK(askOf("HTTP/1.0 200 OK\r\n\r\n{\"a\": 1}").answer == QJsonObject{{"a", 1}});
    }
}

TEST_CASE("media server service: a JSON object with an error status is an answer")
{
    for (const char* status : {"500 Oops", "404 Not Found", "400 Bad Request", "422 No"}) {
        CAPTURE(status);
        CHECK(askOf(reply(status, R"({"success": false, "error": "no such file"})")).answer
              == QJsonObject{{"success", false}, {"error", "no such file"}});
    }
}

TEST_CASE(
    "media server service: an error status without a JSON object, or with one that speaks of success, is reported by number")
{
    for (const char* success : {"true", "\"true\""}) {
        CAPTURE(success);
        CHECK(askOf(reply("500 Oops", QByteArray(R"({"success": )") + success + '}')).failure == "answered with status 500");
    }
    CHECK(askOf(reply("500 Oops", "<html>")).failure == "answered with status 500");
    CHECK(askOf(reply("503 Busy", "")).failure == "answered with status 503");
    CHECK(askOf(reply("404 Not Found", "[1]")).failure == "answered with status 404");
    CHECK(askOf(reply("401 Who?", "", "WWW-Authenticate: Basic realm=\"media\"\r\n")).failure == "answered with status 401");
}

TEST_CASE("media server service: an answer that is no JSON object is a failure")
{
    for (const char* body : {"", "<html>", "[1, 2]", "\"text\"", "5", "{\"a\": 1", "{} {}", "\xff\xfe"}) {
        CAPTURE(body);
        CHECK(askOf(reply("200 OK", body)).failure == "sent no JSON object");
    }
    CHECK(askOf("HTTP/1.1 204 No Content\r\n\r\n").failure == "sent no JSON object");
}

TEST_CASE("media server service: a redirection is reported and not followed")
{
    AnsweringServer elsewhere(reply("200 OK", R"({"success": true})"));
    for (const char* status : {"301 Moved", "302 Found", "307 Temporary", "308 Permanent"}) {
        CAPTURE(status);
        const std::string number = QByteArray(status).left(3).toStdString();
        // Even when it carries a JSON object: the command was not carried out.
        CHECK(
            askOf(reply(status, R"({"success": true})", "Location: " + addressOf(elsewhere.port()).toEncoded() + "\r\n")).failure
            == "answered with status " + number + " and points elsewhere; give the address it points to");
    }
    CHECK(elsewhere.requests().empty());
}

TEST_CASE("media server service: a server that is away fails at once, and a later attempt succeeds")
{
    TestSupport::ReservedPort away;
    MediaServerService service(addressOf(away.port()), 60.0);
    const auto first = watch(service.request(kCommand));
    REQUIRE(pumpUntil([&] { return first->isThere(); }));
    // The reason behind it is Qt's.
    const std::string own = "The media server " + addressOf(away.port()).toString().toStdString() + " cannot be reached: ";
    CHECK(first->failure.substr(0, own.size()) == own);
    CHECK(first->failure.size() > own.size());

    const AnsweringServer server(reply("200 OK", "{}"), away);
    const auto second = watch(service.request(kCommand));
    REQUIRE(pumpUntil([&] { return second->isThere(); }));
    CHECK(second->answer == QJsonObject());
}

TEST_CASE("media server service: a server that does not answer in time fails, and one that trickles does as well")
{
    SUBCASE("silent")
    {
        AnsweringServer server([](QTcpSocket&) {});
        CHECK(askOf(server, 0.05).failure == "did not answer within 0.05 s");
    }
    SUBCASE("trickling")
    {
        AnsweringServer server([](QTcpSocket& socket) {
            socket.write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n{");
            auto* drops = new QTimer(&socket);
            QObject::connect(drops, &QTimer::timeout, &socket, [&socket] { socket.write(" "); });
            drops->start(5);
        });
        CHECK(askOf(server, 0.1).failure == "did not answer within 0.1 s");
    }
}

TEST_CASE("media server service: a connection that is cut is no answer")
{
    struct Row
    {
        const char* name;
        QByteArray bytes;
    };
    const Row rows[] = {
        {"before anything", ""},
        {"in the header", "HTTP/1.1 200 OK\r\nContent-Le"},
        {"in the body", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n{\"success\": tr"},
        {"in the body, which looks whole", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n{\"success\": true}"},
        {"in the body of an error that looks whole", "HTTP/1.1 500 Oops\r\nContent-Length: 1000\r\n\r\n{\"success\": true}"},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        CHECK(askOf(row.bytes).failure == "cut the connection");
    }
    // Only the JSON can tell where the last chunk should have ended.
    const std::string failure = askOf("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n40\r\n{\"success\": tr").failure;
    CHECK((failure == "cut the connection" || failure == "sent no JSON object"));
}

TEST_CASE("media server service: a command is sent once only, also when the connection closes without an answer")
{
    struct Row
    {
        const char* name;
        std::size_t answered; ///< so many commands are answered, on connections that the server would keep
    };
    for (const Row& row : {Row{"on a fresh connection", 0}, Row{"after an answered command", 1}, Row{"after two", 2}}) {
        CAPTURE(row.name);
        AnsweringServer server([&](QTcpSocket& socket) {
            if (server.requests().size() <= row.answered)
                socket.write(reply("200 OK", "{}", "Connection: keep-alive\r\n"));
            else
                socket.disconnectFromHost();
        });
        MediaServerService service(addressOf(server.port()), 60.0);
        for (std::size_t i = 0; i <= row.answered; ++i) {
            const auto outcome = watch(service.request({{"number", int(i)}}));
            REQUIRE(pumpUntil([&] { return outcome->isThere(); }));
            CHECK(outcome->answer.has_value() == (i < row.answered));
            CHECK(server.requests().size() == i + 1);
            CHECK(server.requests().back().contains("\r\nConnection: close\r\n"));
        }
    }
}

TEST_CASE("media server service: a name and a password in the address go out with the command, and stand in no message")
{
    AnsweringServer server(reply("200 OK", "{}"));
    QUrl address = addressOf(server.port());
    address.setUserInfo(QStringLiteral("table:sec%20ret"));
    MediaServerService service(address, 60.0);
    const auto outcome = watch(service.request(kCommand));
    REQUIRE(pumpUntil([&] { return outcome->isThere(); }));
    CHECK(outcome->answer == QJsonObject());
    REQUIRE(server.requests().size() == 1);
    CHECK(server.requests().front().contains("\r\nAuthorization: Basic " + QByteArray("table:sec ret").toBase64() + "\r\n"));

    const auto refused = watch(service.request({{"tessel", -1}}));
    CHECK(refused->failure.find("sec") == std::string::npos);
}

TEST_CASE("media server service: a card's code that JSON cannot carry exactly is refused and not sent")
{
    // A command is sent once, so it must not go into a connection that this server is about to close.
    AnsweringServer server(reply("200 OK", "{}", "Connection: close\r\n"));
    MediaServerService service(addressOf(server.port()), 60.0);
    const unsigned long refused[] = {9007199254740992ul, 9007199254740993ul, 1ul << 60, 1ul << 63, ~0ul};
    for (const unsigned long code : refused) {
        CAPTURE(code);
        const auto outcome = watch(service.request({{"command", "getuserpage"}, {"tessel", qint64(code)}}));
        CHECK(outcome->failure
              == "The media server " + addressOf(server.port()).toString().toStdString()
                  + " was not asked: a card's code must be from 0 to 9007199254740991 to be sent exactly");
    }
    const qint64 sent[] = {0, 1001, 9007199254740991};
    for (const qint64 code : sent) {
        CAPTURE(code);
        const auto outcome = watch(service.request({{"command", "getuserpage"}, {"tessel", code}}));
        REQUIRE(pumpUntil([&] { return outcome->isThere(); }));
        CHECK(outcome->answer);
        CHECK(server.requests().back().contains("\"tessel\":" + QByteArray::number(code)));
    }
    CHECK(server.requests().size() == std::size(sent));
}

TEST_CASE("media server service: a length that is too short cuts the answer, which is then none")
{
    CHECK(askOf("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n{\"success\": true}").failure == "sent no JSON object");
}

TEST_CASE("media server service: an answer that is no HTTP is a failure")
{
    CHECK(askOf("SSH-2.0-OpenSSH_9.2\r\n").failure == "sent something that is no HTTP");
}

TEST_CASE("media server service: an answer without an end is given up at the limit")
{
    qint64 sent = 0;
    AnsweringServer server([&sent](QTcpSocket& socket) {
        const auto more = [&socket, &sent] {
            if (socket.bytesToWrite() < (1 << 16))
                sent += socket.write(QByteArray(1 << 16, ' '));
        };
        socket.write("HTTP/1.1 200 OK\r\n\r\n{");
        QObject::connect(&socket, &QTcpSocket::bytesWritten, &socket, more);
        more();
    });
    CHECK(askOf(server, 30.0).failure == "sent an answer that is too long");
    // What the system's own buffers hold comes on top.
    CHECK(sent < 32 * MediaServerService::kLargestAnswerBytes);
}

TEST_CASE("media server service: a head without an end is given up, and the next command is answered")
{
    bool isLying = true;
    AnsweringServer server([&](QTcpSocket& socket) {
        if (!std::exchange(isLying, false))
            return void(socket.write(reply("200 OK", "{}")));
        socket.write("HTTP/1.1 200 OK\r\nX: ");
        const auto more = [&socket] {
            if (socket.bytesToWrite() < (1 << 16))
                socket.write(QByteArray(1 << 16, 'x'));
        };
        QObject::connect(&socket, &QTcpSocket::bytesWritten, &socket, more);
        more();
    });
    MediaServerService service(addressOf(server.port()), 60.0);
    const auto first = watch(service.request(kCommand));
    REQUIRE(pumpUntil([&] { return first->isThere(); }));
    CHECK(first->failure.find("sent an answer that is too long") != std::string::npos);
    const auto second = watch(service.request(kCommand));
    REQUIRE(pumpUntil([&] { return second->isThere(); }));
    CHECK(second->answer == QJsonObject());
}

TEST_CASE("media server service: a long answer below the limit is read whole")
{
    const QJsonObject large{{"text", QString(int(MediaServerService::kLargestAnswerBytes) - 100, QLatin1Char('x'))}};
    CHECK(askOf(reply("200 OK", QJsonDocument(large).toJson(QJsonDocument::Compact))).answer == large);
}

TEST_CASE("media server service: a packed answer is not unpacked")
{
    AnsweringServer server(reply("200 OK", "\x1f\x8b\x08 and so on", "Content-Encoding: gzip\r\n"));
    CHECK(askOf(server).failure == "sent no JSON object");
    REQUIRE(server.requests().size() == 1);
    CHECK(server.requests().front().contains("\r\nAccept-Encoding: identity\r\n"));
}

TEST_CASE("media server service: one that goes fails what is under way")
{
    AnsweringServer server([](QTcpSocket&) {});
    auto service = std::make_unique<MediaServerService>(addressOf(server.port()), 60.0);
    const auto sent = watch(service->request(kCommand));
    const auto unsent = watch(service->request(kCommand));
    REQUIRE(pumpUntil([&] { return !server.requests().empty(); }));
    CHECK_FALSE(sent->isThere());
    service.reset();
    const std::string told =
        "The media server " + addressOf(server.port()).toString().toStdString() + " was not waited for: the table closes";
    CHECK(sent->failure == told);
    CHECK(unsent->failure == told);
}

TEST_CASE("media server service: commands are answered each with its own answer")
{
    AnsweringServer server([&](QTcpSocket& socket) {
        const QByteArray& request = server.requests().back();
        socket.write(reply("200 OK", request.mid(request.indexOf("\r\n\r\n") + 4)));
    });
    MediaServerService service(addressOf(server.port()), 60.0);
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (int i = 0; i < 20; ++i)
        outcomes.push_back(watch(service.request({{"number", i}})));
    for (int i = 0; i < 20; ++i) {
        REQUIRE(pumpUntil([&] { return outcomes[std::size_t(i)]->isThere(); }));
        CHECK(outcomes[std::size_t(i)]->answer == QJsonObject{{"number", i}});
    }
}

TEST_CASE("media server service: a page address that is no web address, or too long for any phone, is no answer")
{
    const auto failure = [](const QString& page) {
        const QJsonObject answer{{"success", true}, {"userpageurl", page}};
        return askOf(reply("200 OK", QJsonDocument(answer).toJson(QJsonDocument::Compact))).failure;
    };
    for (const char* page :
         {"file:///etc/passwd", "javascript:alert(1)", "ftp://museum.example/p/x", "museum.example/p/x", "//x"})
        CHECK_MESSAGE(failure(QString::fromLatin1(page)) == "sent a page address that begins with neither http:// nor https://",
                      page);
    const QString start = QStringLiteral("https://museum.example/p/");
    CHECK(failure(start + QString(2001 - start.size(), QLatin1Char('x'))) == "sent a page address of more than 2000 characters");
    CHECK(failure(start + QString(2000 - start.size(), QLatin1Char('x'))).empty());
}

TEST_CASE("media server service: a page that no phone can open is reported at the first one")
{
    const QByteArray answer = R"({"success": true, "userpageurl": "http://127.0.0.1:8090/p/AAAAAAAAAAAAAAAAAAAAAA"})";
    AnsweringServer server(reply("200 OK", answer, "Connection: close\r\n"));
    MediaServerService service(addressOf(server.port()), 60.0);
    TestSupport::expectWarning(
        "MediaServerService # Pages have addresses such as http://127.0.0.1:8090/p/AAAAAAAAAAAAAAAAAAAAAA, "
        "which open on this machine only and on no visitor's phone: start tavola-mediaserver with "
        "--public-url");
    for (int i = 0; i < 2; ++i) {
        const auto outcome = watch(service.request(kCommand));
        REQUIRE(pumpUntil([&] { return outcome->isThere(); }));
        CHECK(outcome->answer);
    }
    CHECK(server.requests().size() == 2);
}

TEST_CASE("media server service: a key goes along as a bearer token, in place of other credentials")
{
    AnsweringServer server(reply("200 OK", "{}"));
    QUrl address = addressOf(server.port());
    address.setUserInfo(QStringLiteral("table:secret"));
    MediaServerService service(address, 60.0, "00112233445566778899aabbccddeeff");
    const auto outcome = watch(service.request(kCommand));
    REQUIRE(pumpUntil([&] { return outcome->isThere(); }));
    REQUIRE(server.requests().size() == 1);
    CHECK(server.requests()[0].contains("Authorization: Bearer 00112233445566778899aabbccddeeff\r\n"));
    CHECK_FALSE(server.requests()[0].contains("Basic"));
}
