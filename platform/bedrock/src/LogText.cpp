#include "Bedrock/LogText.hpp"

#include "Bedrock/PersonalTexts.hpp"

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
    const std::string text = PersonalTexts::shortened(line);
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
    const auto addEscape = [&result](unsigned code) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02x", code);
        result += escape;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const unsigned next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (c == '\n')
            result += "\\n";
        else if (c == '\r')
            result += "\\r";
        else if (c == '\t')
            result += "\\t";
        else if (c < 0x20 || c == 0x7F)
            addEscape(c);
        else if (c == 0xC2 && next >= 0x80 && next < 0xA0) {
            addEscape(next);
            ++i;
        } else
            result += static_cast<char>(c);
    }
    return result;
}
}
