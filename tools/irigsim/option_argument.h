#pragma once
// One command-line argument as the option parsers of irigsim and irigcheck
// take it.

#include <optional>
#include <string_view>

struct TOptionArgument {
    std::string_view Name;
    // The value given inline ("--name=value"); an option without one takes
    // the next argument when it needs a value.
    std::optional<std::string_view> InlineValue;
};

// "--name=value" is --name with its value; any other argument is a name alone.
inline TOptionArgument SplitOptionArgument(std::string_view arg) {
    if (const size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
        return {arg.substr(0, eq), arg.substr(eq + 1)};
    }
    return {arg, std::nullopt};
}
