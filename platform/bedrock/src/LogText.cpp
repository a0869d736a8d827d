#include "Bedrock/LogText.hpp"

#include "Bedrock/PersonalTexts.hpp"
#include "InsertedText.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace Bedrock
{
namespace
{
constexpr const char* kEllipsis = "\xE2\x80\xA6";
constexpr std::string_view kPage = "/p/";
constexpr std::string_view kBearer = "Bearer ";
constexpr std::string_view kAuthority = "://";
/// Shorter ones are words, not secrets.
constexpr std::size_t kShortestToken = 16;
constexpr std::size_t kShownOfToken = 4;

bool isTokenCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
}

/// Of the local part of an address: of RFC 5322's atext and dots what does not separate the parts of a web address, and UTF-8
/// beyond ASCII.
bool isLocalCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80
        || std::string_view("!#$%'*+-^_`{|}~.").find(c) != std::string_view::npos;
}

bool isDomainCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80 || c == '[';
}

std::size_t lengthOf(std::string_view text, std::size_t first, bool (*belongs)(char))
{
    std::size_t end = first;
    while (end < text.size() && belongs(text[end]))
        ++end;
    return end - first;
}

/// Bytes of the character that begins at `first`.
std::size_t characterLength(std::string_view text, std::size_t first)
{
    std::size_t length = 1;
    while (first + length < text.size() && (static_cast<unsigned char>(text[first + length]) & 0xC0) == 0x80)
        ++length;
    return length;
}

struct Character
{
    unsigned code;      ///< of Unicode; the byte where it is not valid
    std::size_t length; ///< bytes
    bool isValid = true;
};

/// The character of UTF-8 that begins at `first`.
Character characterAt(std::string_view text, std::size_t first)
{
    const auto lead = static_cast<unsigned char>(text[first]);
    if (lead < 0x80)
        return {lead, 1};
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    constexpr unsigned kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    unsigned code = lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned next = first + i < text.size() ? static_cast<unsigned char>(text[first + i]) : 0;
        if ((next & 0xC0) != 0x80)
            return {lead, 1, false};
        code = code << 6 | (next & 0x3F);
    }
    if (lead < 0xC2 || lead > 0xF4 || code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
        return {lead, 1, false};
    return {code, length};
}

/// Separators of lines and paragraphs, and characters that turn the direction of what follows: with them a text looks like
/// another one.
bool changesLayout(unsigned code)
{
    return (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

/// "https://user:password@host": what stands before the '@'.
std::size_t userInfoLength(std::string_view text, std::size_t first)
{
    const std::size_t end = text.find_first_of("/?# \"", first);
    const std::size_t at = text.substr(first, end == std::string_view::npos ? end : end - first).rfind('@');
    return at == std::string_view::npos ? 0 : at;
}
}

std::string withoutSecrets(std::string_view line)
{
    return withoutSecrets(line, {{0, line.size()}});
}

std::string withoutSecrets(std::string_view line, const InsertedText& inserted)
{
    const std::string text = PersonalTexts::shortened(line, inserted);
    std::string result;
    result.reserve(text.size());
    std::size_t localStart = 0; // in `result`: where the run of characters that an address may begin with starts
    for (std::size_t i = 0; i < text.size();) {
        const std::string_view rest = std::string_view(text).substr(i);
        if (rest.substr(0, kAuthority.size()) == kAuthority) {
            result += kAuthority;
            i += kAuthority.size();
            if (const std::size_t length = userInfoLength(text, i)) {
                result += kEllipsis;
                i += length;
            }
            localStart = result.size();
            continue;
        }
        if (rest.substr(0, kPage.size()) == kPage) {
            result += kPage;
            i += kPage.size();
            const std::size_t length = lengthOf(text, i, isTokenCharacter);
            if (length >= kShortestToken) {
                result += text.substr(i, kShownOfToken);
                result += kEllipsis;
                i += length;
            }
            localStart = result.size();
            continue;
        }
        if (rest.substr(0, kBearer.size()) == kBearer) {
            result += kBearer;
            i += kBearer.size();
            if (const std::size_t end = std::min(text.find_first_of(" \r\n\"", i), text.size()); end > i) {
                result += kEllipsis;
                i = end;
            }
            localStart = result.size();
            continue;
        }
        const char c = text[i++];
        if (c == '@' && result.size() > localStart && i < text.size() && isDomainCharacter(text[i])) {
            result.resize(localStart + characterLength(result, localStart));
            result += kEllipsis;
        }
        result += c;
        if (!isLocalCharacter(c))
            localStart = result.size();
    }
    return result;
}

std::string onOneLine(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    const auto addEscape = [&result](const char* form, unsigned code) {
        char escape[12];
        std::snprintf(escape, sizeof escape, form, code);
        result += escape;
    };
    for (std::size_t i = 0; i < text.size();) {
        const Character character = characterAt(text, i);
        if (character.code == '\n')
            result += "\\n";
        else if (character.code == '\r')
            result += "\\r";
        else if (character.code == '\t')
            result += "\\t";
        else if (!character.isValid || character.code < 0x20 || (character.code >= 0x7F && character.code < 0xA0))
            addEscape("\\x%02x", character.code);
        else if (changesLayout(character.code))
            addEscape("\\u%04x", character.code);
        else
            result += text.substr(i, character.length);
        i += character.length;
    }
    return result;
}
}
