/*
 * Keeps a URL as text and parses it anew for each question asked of it. path() does not check the
 * scheme, so ask isFileUrl() first where that matters.
 */
#include "Url.h"

#include <boost/url/encode.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/rfc/pchars.hpp>

namespace orvanto {

namespace urls = boost::urls;

Url Url::fileUrl(const std::filesystem::path& path)
{
    static constexpr auto pathChars = urls::pchars + urls::grammar::lut_chars('/');
    return Url("file://" + urls::encode(path.string(), pathChars));
}

std::optional<Url> Url::parse(std::string_view text)
{
    if (!urls::parse_uri(text))
        return std::nullopt;
    return Url(std::string(text));
}

bool Url::isFileUrl() const
{
    const auto url = urls::parse_uri(m_text);
    return url && url->scheme_id() == urls::scheme::file;
}

std::filesystem::path Url::path() const
{
    const auto url = urls::parse_uri(m_text);
    if (!url)
        return {};
    std::string path = url->path();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace orvanto
