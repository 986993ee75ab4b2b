#pragma once
// Just enough JSON for the files a study keeps about itself: objects, arrays,
// strings, whole numbers and booleans, read into a tree and written with the
// escapes that JSON asks for. Python's json and R read what this writes with
// no extra package.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace calver::study {

struct json_value {
    enum class kind { null, boolean, number, string, array, object };
    kind type = kind::null;
    bool flag = false;
    std::int64_t number = 0;  // whole numbers only
    std::string text;
    std::vector<json_value> items;
    std::map<std::string, json_value, std::less<>> members;

    // The member `name` of an object, or nullptr.
    const json_value* member(std::string_view name) const;
};

// Parses a whole text; nothing when it is not JSON of the kinds above.
std::optional<json_value> parse_json(std::string_view text);

// `text` as a JSON string literal, quotes included.
std::string json_string(std::string_view text);

}  // namespace calver::study
