// Arbitrary bytes as the link: what a request keeps and passes to the engine is safe.

#include "DownloadRequest.h"
#include "Trim.h"

#include <boost/url/parse.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace orvanto;

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

std::string lower(std::string_view text)
{
    std::string result(text);
    // Going through unsigned char matters: std::tolower is undefined for the negative values a
    // plain char may hold.
    std::ranges::transform(result, result.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string_view trimmedText = trimmed(text);
    check(trimmed(trimmedText) == trimmedText);

    // The input's length picks the format and the flag, so the link bytes stay untouched: 6 bytes
    // give index 2 with true, 7 give index 3 with false.
    const auto request = DownloadRequest::create(text, Url::fileUrl("/tmp/fuzz"),
                                                 allDownloadFormats[size % 4], size % 2 == 0);
    if (!request)
        return 0;
    const std::string& link = request->url().absoluteString();
    check(link == trimmedText);
    // The explicit length of 3 keeps the leading NUL in the set; read as a C string, the literal
    // would be empty.
    check(link.find_first_of(std::string_view("\0\n\r", 3)) == std::string::npos);
    const auto parsed = boost::urls::parse_uri(link);
    check(parsed.has_value());
    const std::string scheme = lower(parsed->scheme());
    check(scheme == "http" || scheme == "https");
    check(parsed->has_authority() && !parsed->encoded_host().empty());
    check(!parsed->has_userinfo());

    const auto arguments = request->arguments(Url::fileUrl("/opt/orvanto/engines"));
    // The "--" just before the link ends the options, so the link cannot be read as one.
    check(arguments.size() >= 2 && arguments[arguments.size() - 2] == "--" &&
          arguments.back() == link);
    check(std::ranges::count(arguments, link) == 1 || link == "--");
    return 0;
}
