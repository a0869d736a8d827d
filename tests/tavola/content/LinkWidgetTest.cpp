#include <doctest/doctest.h>

#include "TestHost.hpp"

#include <Facet/AttributeT.hpp>
#include <Tavola/LinkWidget.hpp>
#include <Trellis/TextWidget.hpp>

using Bedrock::makeIntrusive;
using TestSupport::TestHost;

TEST_CASE("link widget: shows its title and its address as people write it")
{
    struct Row
    {
        const char* source;
        const char* name;
        const char* title;
        const char* address;
    };
    const Row rows[] = {
        {"https://example.org/", "", "example.org", "example.org"},
        {"https://example.org/a/b", "An example", "An example", "example.org/a/b"},
        {"http://192.168.0.10:8080/a?id=3#top", "", "192.168.0.10", "192.168.0.10:8080/a?id=3"},
        {"https://ann:secret@example.org/", "", "example.org", "example.org"},
        {"no address", "", "no address", "no address"},
        {"", "Only a name", "Only a name", ""},
    };
    TestHost host;
    for (const Row& row : rows) {
        CAPTURE(row.source);
        const auto link = makeIntrusive<Tavola::LinkWidget>(&host.mainWidget());
        dynamic_cast<Facet::AttributeT<QString>&>(*link->attribute("source")).setValue(row.source);
        dynamic_cast<Facet::AttributeT<QString>&>(*link->attribute("display-name")).setValue(row.name);
        const auto* title = dynamic_cast<Trellis::TextWidget*>(link->children().at(0).get());
        const auto* address = dynamic_cast<Trellis::TextWidget*>(link->children().at(1).get());
        REQUIRE(title);
        REQUIRE(address);
        CHECK(title->hasCSSClass("link-title"));
        CHECK(address->hasCSSClass("link-address"));
        CHECK(title->text().toStdString() == row.title);
        CHECK(address->text().toStdString() == row.address);
    }
}

TEST_CASE("link widget: a finger on its words moves the card")
{
    TestHost host;
    host.style("LinkWidget { width: 200px; height: 100px } LinkWidget > TextWidget { width: 200px; height: 50px }");
    const auto link = makeIntrusive<Tavola::LinkWidget>(&host.mainWidget());
    link->setLocation({0.f, 0.f});
    host.drag(1, {50.f, 20.f}, {150.f, 20.f});
    CHECK(link->location().x == doctest::Approx(100.0));
}

TEST_CASE("link widget: shows its address as a QR code, where it is one of the web")
{
    struct Row
    {
        const char* source;
        bool hasCode;
    };
    const Row rows[] = {{"https://example.org/a", true}, {"http://example.org", true}, {"no address", false},
                        {"ftp://example.org/a", false},  {"https://", false},          {"", false}};
    TestHost host;
    host.style("LinkWidget { position: absolute; left: 100px; top: 100px; width: 300px; background-color: #204060 }"
               "LinkWidget > .link-qr { width: 200px; height: 200px }");
    for (const Row& row : rows) {
        CAPTURE(row.source);
        const auto link = makeIntrusive<Tavola::LinkWidget>(&host.mainWidget());
        dynamic_cast<Facet::AttributeT<QString>&>(*link->attribute("source")).setValue(row.source);
        const auto code = link->children().at(2);
        REQUIRE(code->hasCSSClass("link-qr"));
        CHECK(code->isVisible() == row.hasCode);
        host.frame();
        const QImage picture = host.app().renderToImage();
        const auto corner = code->mapToScene({0.f, 0.f});
        int white = 0;
        int black = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                const QColor colour = picture.pixelColor(int(corner.x) + x, int(corner.y) + y);
                white += colour == QColor(Qt::white) ? 1 : 0;
                black += colour == QColor(Qt::black) ? 1 : 0;
            }
        CHECK((white > 10000 && black > 5000) == row.hasCode);
        link->removeFromParent();
    }
}
