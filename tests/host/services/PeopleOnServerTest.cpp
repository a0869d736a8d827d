#include "Folder.hpp"
#include "services/MarkerService.hpp"
#include "services/PeopleRegistry.hpp"
#include "services/PeopleWatch.hpp"
#include "services/ServiceStates.hpp"

#include <Bedrock/AfterUpdateQueue.hpp>
#include <Bedrock/Inbox.hpp>
#include <EventLoop.hpp>
#include <LogCapture.hpp>
#include <PostgresProxy.hpp>
#include <ReservedPort.hpp>
#include <Tavola/TesselServiceCache.hpp>
#include <TestDatabase.hpp>

#include <doctest/doctest.h>

using namespace Host;

namespace
{
using Copy = PeopleRegistry::Copy;
using ServerPeople = std::vector<Person>;

const Person kAnnOnServer{1001, QStringLiteral("Ann"), QStringLiteral("ann@museum.example"), QStringLiteral("key"),
                          0,    QStringLiteral("fi")};
const Person kBlank{1002, QString(), QString(), QString(), 3};

/// A database for the people of several tables, behind a proxy.
struct Hall
{
    TestDatabase database{TestDatabase::Kind::Postgres};
    PostgresProxy proxy{database.address().port};

    [[nodiscard]] std::unique_ptr<PeopleRegistry> registry(const QString& copyFile = {},
                                                           std::chrono::milliseconds deadline = PeopleRegistry::kDeadline) const
    {
        Storage::Address address = database.address();
        address.port = proxy.port();
        QString error;
        auto opened = PeopleRegistry::open(address, copyFile, error, deadline);
        REQUIRE_MESSAGE(opened, error.toStdString());
        return opened;
    }
};

/// A table of the hall, with its cache of people.
struct HallTable
{
    explicit HallTable(std::shared_ptr<PeopleRegistry> people)
        : service(std::make_shared<MarkerService>(people, cache)),
          watch(std::make_unique<PeopleWatch>(people, service, PeopleWatch::Received(), states))
    {
    }
    ~HallTable()
    {
        watch.reset();
        Bedrock::Inbox::instance().clear();
        Bedrock::AfterUpdateQueue::instance().clear();
    }
    [[nodiscard]] QString nameOf(unsigned long code) const
    {
        const auto card = cache->markerProperties(code);
        const auto* const owner = card.personalProperties();
        return owner ? owner->name : QStringLiteral("unknown");
    }
    /// Runs frames until the condition holds.
    bool framesUntil(const std::function<bool()>& condition)
    {
        return TestSupport::pumpUntil([&] {
            (void)Bedrock::Inbox::instance().deliver();
            (void)Bedrock::AfterUpdateQueue::instance().drain();
            return condition();
        });
    }

    std::shared_ptr<Tavola::TesselServiceCache> cache = std::make_shared<Tavola::TesselServiceCache>();
    std::shared_ptr<MarkerService> service;
    std::shared_ptr<ServiceStates> states = std::make_shared<ServiceStates>();
    std::unique_ptr<PeopleWatch> watch;
};
}

TEST_CASE("people on a server: an address that cannot be used is refused with the reason")
{
    const Folder folder;
    const auto refusal = [&folder](const QString& database) {
        QString error;
        CHECK_FALSE(PeopleRegistry::openFor(database, folder.path(), Copy::Kept, error));
        return error;
    };
    CHECK(refusal("postgres://ann:secret@hall/people")
              .startsWith("the presentation's \"database\" cannot be used: a password does"));
    CHECK(refusal("people.sqlite")
          == "the presentation's \"database\" cannot be used: it has to begin with postgres://; people are in a "
             "file without it");
    const TestSupport::ReservedPort port;
    const QString away = QStringLiteral("postgres://ann@127.0.0.1:%1/people").arg(port.port());
    CHECK(refusal(away).startsWith(away + QStringLiteral(" cannot be used as the registry of people (")));
}

TEST_CASE("people on a server: a table that starts while the server is away opens cards from its copy")
{
    const Folder folder;
    folder.write(QStringLiteral("people-copy.csv"), PeopleFile::format({kAnnOnServer}).toUtf8());
    const TestSupport::ReservedPort port;
    const QString away = QStringLiteral("postgres://ann@127.0.0.1:%1/people").arg(port.port());
    QString error;
    const std::shared_ptr<PeopleRegistry> registry =
        PeopleRegistry::openFor(away, folder.path(), Copy::Kept, error, std::chrono::milliseconds(100));
    REQUIRE_MESSAGE(registry, error.toStdString());
    CHECK_FALSE(registry->isNew());
    TestSupport::expectWarningStartingWith("PeopleRegistry # Failed to read " + away.toStdString() + " (");
    const HallTable table(registry);
    CHECK(table.nameOf(1001) == "Ann");
    TestSupport::expectWarningStartingWith("PeopleRegistry # Failed to write " + away.toStdString() + " (");
    CHECK_FALSE(registry->registerOwner(1001, QStringLiteral("Bo"), {}));
}

TEST_CASE("people on a server: all that a file does, a server does as well")
{
    if (!TestDatabase::hasPostgres())
        return;
    const Hall hall;
    const auto registry = hall.registry();
    CHECK(registry->isNew());
    CHECK(registry->people() == ServerPeople{});
    CHECK(registry->beginWith({kBlank, kAnnOnServer}));
    CHECK(registry->beginWith({{7, {}, {}, {}, 0}})); // it is not new any more
    CHECK_FALSE(registry->isNew());
    CHECK(registry->people() == ServerPeople{kAnnOnServer, kBlank});
    CHECK(registry->person(1001) == kAnnOnServer);
    CHECK_FALSE(registry->person(7));

    bool isThere = false;
    CHECK_FALSE(registry->add({1001, QStringLiteral("Other"), {}, {}, 0}, isThere));
    CHECK(isThere);
    CHECK(registry->add({18446744073709551615ul, QStringLiteral("Max"), {}, {}, 0}, isThere));
    CHECK_FALSE(isThere);
    const Person cy{1002, QStringLiteral("Cy"), QStringLiteral("cy@museum.example"), {}, 0};
    CHECK(registry->registerOwner(1002, cy.name, cy.email) == cy);
    CHECK_FALSE(registry->registerOwner(77, QStringLiteral("Bo"), {}));
    CHECK(registry->insert({{1001, QStringLiteral("First"), {}, {}, 0}, {1001, QStringLiteral("Last"), {}, {}, 0}}));
    CHECK(registry->person(1001)->name == "Last");

    std::optional<unsigned long> unknown;
    CHECK_FALSE(registry->remove({1001, 4711}, unknown));
    CHECK(unknown == 4711ul);
    CHECK(registry->people()->size() == 3);
    CHECK(registry->remove({1001, 1002, 18446744073709551615ul}, unknown));
    CHECK(registry->people() == ServerPeople{});
    CHECK_FALSE(registry->isNew());
}

TEST_CASE("people on a server: thousands are entered at once")
{
    if (!TestDatabase::hasPostgres())
        return;
    const Hall hall;
    ServerPeople many;
    for (unsigned long code = 1; code <= 2345; ++code)
        many.push_back({code, QStringLiteral("Visitor %1").arg(code), {}, {}, 0});
    CHECK(hall.registry()->insert(many));
    CHECK(hall.registry()->people() == many);
}

TEST_CASE("people on a server: what one table registers, another one has in its cache")
{
    if (!TestDatabase::hasPostgres())
        return;
    const Folder folder;
    const Hall hall;
    const auto desk = hall.registry();
    REQUIRE(desk->beginWith({kAnnOnServer, kBlank}));
    HallTable table(hall.registry(folder.path(QStringLiteral("copy.csv"))));
    CHECK(table.nameOf(1001) == "Ann");
    CHECK(desk->registerOwner(1002, QStringLiteral("Bo"), {}));
    CHECK(table.framesUntil([&] { return table.nameOf(1002) == "Bo"; }));
    CHECK_FALSE(table.states->is(ServiceState::PeopleAway));
}

TEST_CASE("people on a server: cards keep opening while it hangs, the outage is shown, and its end brings what was missed")
{
    if (!TestDatabase::hasPostgres())
        return;
    const Folder folder;
    Hall hall;
    QString error;
    const auto desk = PeopleRegistry::open(hall.database.address(), {}, error);
    REQUIRE(desk);
    REQUIRE(desk->beginWith({kAnnOnServer}));
    // "Failed to read", as often as it is tried meanwhile.
    const std::shared_ptr<PeopleRegistry> registry =
        hall.registry(folder.path(QStringLiteral("copy.csv")), std::chrono::milliseconds(1000));
    HallTable table(registry);
    TestSupport::expectWarningStartingWith("PeopleRegistry # Failed to read " + registry->path().toStdString() + " (");
    hall.proxy.freeze();
    CHECK(table.framesUntil([&] { return table.states->is(ServiceState::PeopleAway); }));
    CHECK(table.nameOf(1001) == "Ann");
    REQUIRE(desk->insert({kBlank, {1003, QStringLiteral("Cy"), {}, {}, 0}}));
    hall.proxy.thaw();
    CHECK(table.framesUntil([&] { return table.nameOf(1003) == "Cy"; }));
    CHECK(table.framesUntil([&] { return !table.states->is(ServiceState::PeopleAway); }));
    CHECK(registry->copiedPeople()->size() == 3);
}
