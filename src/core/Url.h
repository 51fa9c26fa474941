#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvanto {

// An absolute URL whose text is kept exactly as given.
class Url
{
public:
    static Url fileUrl(const std::filesystem::path& path);
    static std::optional<Url> parse(std::string_view text);

    bool isFileUrl() const;
    // The decoded file-system path, without a trailing slash (the root stays "/").
    std::filesystem::path path() const;
    const std::string& absoluteString() const { return m_text; }

    friend bool operator==(const Url&, const Url&) = default;

private:
    explicit Url(std::string text) : m_text(std::move(text)) {}

    std::string m_text;
};

} // namespace orvanto
