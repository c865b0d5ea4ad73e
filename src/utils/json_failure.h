#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace json {

// A decoding failure told by its kind and the byte where it was found. The decoder's own
// message quotes the text it last read, and a reply's text may hold a token or a password.
inline std::string failureText(const nlohmann::json::exception &e)
{
    const auto *parseError = dynamic_cast<const nlohmann::json::parse_error *>(&e);
    if (!parseError)
        return "not JSON (decoder error " + std::to_string(e.id) + ")";
    // Only the decoder's wording is looked at here, never passed on.
    const std::string_view message(e.what());
    const auto says = [&](std::string_view words) { return message.find(words) != std::string_view::npos; };
    const char *kind = "unexpected token";
    if (says("end of input") || says("missing closing quote"))
        kind = "the text ends early";
    else if (says("ill-formed UTF-8"))
        kind = "bytes that are not UTF-8";
    else if (says("invalid string"))
        kind = "invalid string";
    else if (says("invalid literal"))
        kind = "invalid literal";
    else if (says("invalid number"))
        kind = "invalid number";
    return std::string("not JSON: ") + kind + " at byte " + std::to_string(parseError->byte);
}

} // namespace json
