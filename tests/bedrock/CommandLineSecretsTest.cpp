#include <Bedrock/CommandLineSecrets.hpp>

#include <doctest/doctest.h>

#include <string>

TEST_CASE("command line secrets: a user's name and password in an address are overwritten, everything else stays")
{
    const struct
    {
        std::string argument;
        const char* left;
    } rows[] = {
        {"", ""},
        {"--media-server", "--media-server"},
        {"http://ann:secret@media.example:8180/a", "http://xxxxxxxxxx@media.example:8180/a"},
        {"--media-server=https://ann:se@cret@media.example", "--media-server=https://xxxxxxxxxxx@media.example"},
        {"http://ann@media.example", "http://xxx@media.example"},
        {"http://@media.example", "http://@media.example"},
        {"http://media.example/?to=ann@museum.example", "http://media.example/?to=ann@museum.example"},
        {"ann@museum.example", "ann@museum.example"},
        {"http://a:b@c,http://d:e@f", "http://xxx@c,http://xxx@f"},
        {"http://c/d,http://d:e@f", "http://c/d,http://xxx@f"},
        {"http://", "http://"},
    };
    std::string program = "http://a:b@c";
    for (const auto& row : rows) {
        std::string argument = row.argument;
        CAPTURE(argument);
        char* argv[] = {program.data(), argument.data(), nullptr};
        Bedrock::overwriteCommandLineSecrets(2, argv);
        CHECK(argument == row.left);
        CHECK(program == "http://a:b@c");
    }
}
