// study.json as a JSON text, through nlohmann/json. The layout is the one
// studies have always had: a member of the whole a line, a run file a line,
// sixteen records a line.

#include <nlohmann/json.hpp>

#include <limits>

#include "study/folder/detail/time_text.hpp"
#include "study/folder/manifest.hpp"
#include "study/folder/utf8_text.hpp"

namespace calver::study {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr const char* kFormat = "calver_study inputs 1";

// A name kept as its bytes: the text for people under `key`, and where the
// bytes are not UTF-8 the bytes themselves in hexadecimal under `key`_hex,
// so that strict readers take the file and the name reads back exactly.
void put_name(ordered_json& object, const std::string& key, const std::string& name) {
    object[key] = readable_utf8(name);
    if (!valid_utf8(name)) object[key + "_hex"] = hex_bytes(name);
}

ordered_json run_file_member(const run_file_identity& f) {
    ordered_json file;
    put_name(file, "name", f.name);
    file["size"] = f.size;
    file["modified"] = detail::utc_time_text(f.modified_ns);
    file["modified_ns"] = f.modified_ns;
    file["head_checksum"] = f.head_checksum;
    file["tail_checksum"] = f.tail_checksum;
    if (!f.content_hash.empty()) file["content_hash"] = f.content_hash;
    return file;
}

// A value on one line, with a blank after each colon and comma.
std::string one_line(const ordered_json& value) {
    if (!value.is_object()) return value.dump();
    std::string text = "{";
    for (const auto& member : value.items()) {
        if (text.size() > 1) text += ", ";
        text += ordered_json(member.key()).dump() + ": " + one_line(member.value());
    }
    return text + "}";
}

// An array of the whole: an item a line, or numbers sixteen a line.
std::string array_lines(const ordered_json& array) {
    std::string text = "[";
    for (std::size_t i = 0; i < array.size(); ++i) {
        if (i != 0) text += ",";
        text += !array[i].is_number() || i % 16 == 0 ? "\n    " : " ";
        text += one_line(array[i]);
    }
    return text + "\n  ]";
}

std::string laid_out(const ordered_json& whole) {
    std::string text = "{";
    for (const auto& member : whole.items()) {
        text += text.size() > 1 ? ",\n  " : "\n  ";
        text += ordered_json(member.key()).dump() + ": ";
        text += member.value().is_array() ? array_lines(member.value()) : one_line(member.value());
    }
    return text + "\n}\n";
}

// The earlier writer put names into their strings byte for byte, UTF-8 or
// not. Such a text is read with each byte above 127 as the escape of the
// character of that number (U+0080 to U+00FF), and its strings are taken
// back to a byte a character: every byte comes back as it was.
std::string escaped_high_bytes(std::string_view text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
            continue;
        }
        out += "\\u00";
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0x0f];
    }
    return out;
}

// The bytes of a string whose characters are all below U+0100; nothing when
// one is not.
std::optional<std::string> byte_a_character(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            bytes += static_cast<char>(c);
            continue;
        }
        if ((c != 0xc2 && c != 0xc3) || i + 1 == text.size()) return std::nullopt;
        const auto next = static_cast<unsigned char>(text[++i]);
        bytes += static_cast<char>(((c & 0x03) << 6) | (next & 0x3f));
    }
    return bytes;
}

const json* member(const json& object, const std::string& key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// The members of a parsed text, its strings as the writer of the text meant
// them.
class manifest_reader {
  public:
    explicit manifest_reader(bool byte_strings) : byte_strings_(byte_strings) {}

    bool text(const json& object, const std::string& key, std::string& out) const {
        const json* value = member(object, key);
        if (value == nullptr || !value->is_string()) return false;
        if (!byte_strings_) {
            out = value->get<std::string>();
            return true;
        }
        auto bytes = byte_a_character(value->get_ref<const std::string&>());
        if (bytes) out = std::move(*bytes);
        return bytes.has_value();
    }

    // A name: its exact bytes where the writer kept them in hexadecimal.
    bool name(const json& object, const std::string& key, std::string& out) const {
        if (const json* hex = member(object, key + "_hex")) {
            auto bytes =
                hex->is_string() ? bytes_of_hex(hex->get_ref<const std::string&>()) : std::nullopt;
            if (bytes) out = std::move(*bytes);
            return bytes.has_value();
        }
        return text(object, key, out);
    }

    static bool whole(const json& object, const std::string& key, std::int64_t& out) {
        const json* value = member(object, key);
        if (value == nullptr || !value->is_number_integer()) return false;
        if (value->is_number_unsigned() &&
            value->get<std::uint64_t>() >
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return false;
        out = value->get<std::int64_t>();
        return true;
    }

    static bool flag(const json& object, const std::string& key) {
        const json* value = member(object, key);
        return value != nullptr && value->is_boolean() && value->get<bool>();
    }

    std::optional<run_file_identity> run_file(const json& file) const {
        run_file_identity f;
        if (!file.is_object() || !name(file, "name", f.name) || !whole(file, "size", f.size) ||
            !whole(file, "modified_ns", f.modified_ns) ||
            !text(file, "head_checksum", f.head_checksum) ||
            !text(file, "tail_checksum", f.tail_checksum))
            return std::nullopt;
        // A study made before hashes were kept has none.
        if (!text(file, "content_hash", f.content_hash)) f.content_hash.clear();
        return f;
    }

  private:
    bool byte_strings_;
};

}  // namespace

std::string manifest_text(const study_manifest& manifest) {
    ordered_json whole;
    whole["format"] = kFormat;
    put_name(whole, "list_file", manifest.list_file);
    if (!manifest.run_folder.empty()) put_name(whole, "run_folder", manifest.run_folder);
    whole["run_files"] = ordered_json::array();
    for (const run_file_identity& f : manifest.run_files)
        whole["run_files"].push_back(run_file_member(f));
    whole["options"] = {{"tables", manifest.tables}, {"plots", manifest.plots}};
    whole["record_count"] = manifest.records.size();
    whole["records"] = manifest.records;
    return laid_out(whole);
}

std::optional<study_manifest> parse_manifest(const std::string& text) {
    // What the writer makes now is UTF-8 throughout; anything else is the
    // earlier writer's.
    const bool byte_strings = !valid_utf8(text);
    const json root = json::parse(byte_strings ? escaped_high_bytes(text) : text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) return std::nullopt;
    const manifest_reader in(byte_strings);
    study_manifest manifest;
    std::string format;
    const json* files = member(root, "run_files");
    const json* records = member(root, "records");
    if (!in.text(root, "format", format) || format != kFormat ||
        !in.name(root, "list_file", manifest.list_file) || files == nullptr || !files->is_array() ||
        records == nullptr || !records->is_array())
        return std::nullopt;
    // Unknown to studies made before it was kept.
    if (!in.name(root, "run_folder", manifest.run_folder)) manifest.run_folder.clear();
    for (const json& file : *files) {
        auto identity = in.run_file(file);
        if (!identity) return std::nullopt;
        manifest.run_files.push_back(std::move(*identity));
    }
    if (const json* options = member(root, "options"); options != nullptr && options->is_object()) {
        manifest.tables = manifest_reader::flag(*options, "tables");
        manifest.plots = manifest_reader::flag(*options, "plots");
    }
    for (const json& record : *records) {
        if (!record.is_number_integer()) return std::nullopt;
        manifest.records.push_back(static_cast<std::int32_t>(record.get<std::int64_t>()));
    }
    return manifest;
}

}  // namespace calver::study
