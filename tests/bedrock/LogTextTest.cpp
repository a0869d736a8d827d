#include <Bedrock/LogText.hpp>

#include <doctest/doctest.h>

#include <string>

using Bedrock::onOneLine;
using Bedrock::withoutSecrets;

TEST_CASE("log text: secrets are shortened, everything else stays")
{
    struct Row
    {
        const char* text;
        const char* left;
    };
    const Row rows[] = {
        {"", ""},
        {"Table # opened", "Table # opened"},
        {"sent to ann.lee@example.org", "sent to a…@example.org"},
        {"sent to <ann@example.org>, and to Ben <b@x.example>.", "sent to <a…@example.org>, and to Ben <b…@x.example>."},
        {"ünal@example.org", "ü…@example.org"},
        {"a+b@localhost", "a…@localhost"},
        {"ann@[192.0.2.1]", "a…@[192.0.2.1]"},
        {"@home, at @ work, tail@", "@home, at @ work, tail@"},
        {"http://museum.example/p/Ab3dEfGhIjKlMnOpQrStUv/qr.png", "http://museum.example/p/Ab3d…/qr.png"},
        {"http://127.0.0.1:8090/p/AAAA-BBBB_CCCC-DDDD", "http://127.0.0.1:8090/p/AAAA…"},
        {"see /p/help and /p/", "see /p/help and /p/"},
        {"Authorization: Bearer c2VjcmV0LXNlY3JldA== was sent", "Authorization: Bearer … was sent"},
        {"Bearer ", "Bearer "},
        {"https://operator:secret@museum.example/commands", "https://…@museum.example/commands"},
        {"https://operator:se@cret@museum.example", "https://…@museum.example"},
        {"https://museum.example/?to=ann@example.org", "https://museum.example/?to=a…@example.org"},
        {"two: ann@example.org ann@example.org", "two: a…@example.org a…@example.org"},
    };
    for (const Row& row : rows) {
        CAPTURE(row.text);
        CHECK(withoutSecrets(row.text) == row.left);
    }
}

TEST_CASE("log text: a text is one line that no terminal obeys")
{
    CHECK(onOneLine("a\nb\rc\td") == "a\\nb\\rc\\td");
    CHECK(onOneLine("\x1b[2J\x07\x7f") == "\\x1b[2J\\x07\\x7f");
    CHECK(onOneLine(std::string("a\0b", 3)) == "a\\x00b");
    CHECK(onOneLine("Über … Ä") == "Über … Ä");
    CHECK(onOneLine("\xC2\x9B"
                    "2J\xC2\xA0")
          == "\\x9b2J\xC2\xA0");
    CHECK(onOneLine("cut \xC2") == "cut \\xc2");
    // Bytes that are no UTF-8: a terminal of another character set obeys 9B as the beginning of a command.
    CHECK(onOneLine("\x9B"
                    "2J \xC0\x9B \xED\xA0\x80 \xF5\x80\x80\x80 \xE2\x80")
          == "\\x9b2J \\xc0\\x9b \\xed\\xa0\\x80 \\xf5\\x80\\x80\\x80 \\xe2\\x80");
    CHECK(onOneLine("\xE0\x82\x9B \xF0\x80\x80\x9B") == "\\xe0\\x82\\x9b \\xf0\\x80\\x80\\x9b");
    CHECK(onOneLine("漢字 𝄞 ¿") == "漢字 𝄞 ¿");
    CHECK(onOneLine("a\u2028b\u202Ec\u2066d\u2069") == "a\\u2028b\\u202ec\\u2066d\\u2069");
}
