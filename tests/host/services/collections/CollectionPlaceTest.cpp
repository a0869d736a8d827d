#include "services/collections/CollectionPlace.hpp"

#include <doctest/doctest.h>

using Host::CollectionPlace;

TEST_CASE("collection place: a file of the table without a database, with the previews beside it")
{
    const auto place = CollectionPlace::of({}, QStringLiteral("/data/collections/collections.sqlite"));
    REQUIRE(place);
    CHECK_FALSE(place->isShared());
    CHECK(place->address.file == "/data/collections/collections.sqlite");
    CHECK(place->previews == "/data/collections/previews");
}

TEST_CASE("collection place: a server that tables share, with copies of the previews at each")
{
    const auto place =
        CollectionPlace::of(QStringLiteral("postgres://ann@hall/tavola"), QStringLiteral("/data/collections/c.sqlite"));
    REQUIRE(place);
    CHECK(place->isShared());
    CHECK(place->address.shown() == "postgres://ann@hall/tavola");
    CHECK(place->previews == "/data/collections/previews");
}

TEST_CASE("collection place: an address that cannot be used is refused with the reason")
{
    const QString file = QStringLiteral("/data/c.sqlite");
    CHECK(CollectionPlace::of(QStringLiteral("other.sqlite"), file).error()
          == "the presentation's \"database\" cannot be used: it has to begin with postgres://; collections are in a file "
             "without it");
    CHECK(CollectionPlace::of(QStringLiteral("postgres://ann:secret@hall/t"), file)
              .error()
              .startsWith("the presentation's \"database\" cannot be used: a password does"));
}
