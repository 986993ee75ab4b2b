/*
 * Turns what a plotting run leaves behind into values a test can compare: report lines into panel
 * ranges, SVG text into polylines and labels in drawing order, PNG bytes into sizes and pixels.
 * The SVG is scanned with plain string searches, not a full XML parser, so it relies on the layout
 * the device writes. A test typically feeds a panel from read_report and a figure from read_svg to
 * page_point, then looks up the resulting page coordinates with find_line, find_polygon or
 * fill_at. Those lookups return pointers into the figure passed in, which must outlive them
 * unchanged.
 */
#include "figure_files.hpp"

#include <gtest/gtest.h>

#ifndef CALVER_TEST_PNG_PIXELS
// Without a definition from the build, zlib is neither included nor called, and read_png can give
// sizes only.
#define CALVER_TEST_PNG_PIXELS 0
#endif
#if CALVER_TEST_PNG_PIXELS
#include <zlib.h>
#endif

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace calver::testing {
namespace {

// The value of attribute `name` in the element text `element`, or "".
std::string attribute(const std::string& element, const std::string& name) {
    const std::string key = name + "=\"";
    for (std::size_t at = element.find(key); at != std::string::npos;
         at = element.find(key, at + 1)) {
        // The name must follow white space, or a search for width would stop inside
        // stroke-width="2" and return the wrong value.
        if (at == 0 || !std::isspace(static_cast<unsigned char>(element[at - 1]))) continue;
        const std::size_t start = at + key.size();
        return element.substr(start, element.find('"', start) - start);
    }
    return "";
}

// Splits on white space, then at the comma: "1.5,2 3,4" gives (1.5, 2) and (3, 4). std::stod
// throws on a piece that does not start with a number.
std::vector<point> points_of(const std::string& text) {
    std::vector<point> points;
    std::istringstream in(text);
    std::string pair;
    while (in >> pair) {
        const std::size_t comma = pair.find(',');
        points.emplace_back(std::stod(pair.substr(0, comma)), std::stod(pair.substr(comma + 1)));
    }
    return points;
}

// Each branch puts the high bits in the lead byte and six bits in every byte after it. The minus
// sign 0x2212 takes the three-byte branch and becomes E2 88 92.
void append_utf8(std::string& out, unsigned long code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The characters of a text element: tags dropped, references resolved.
std::string text_content(const std::string& body) {
    std::string out;
    bool in_tag = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '<') in_tag = true;
        if (in_tag) {
            if (c == '>') in_tag = false;
            continue;
        }
        // The hexadecimal form has to be tested first, since "&#x" also begins with "&#" and
        // std::stoul would throw on the x in base 10.
        if (c == '&' && body.compare(i, 3, "&#x") == 0) {
            const std::size_t end = body.find(';', i);
            append_utf8(out, std::stoul(body.substr(i + 3, end - i - 3), nullptr, 16));
            // Leaves i on the semicolon; the loop's own increment then steps past it.
            i = end;
        } else if (c == '&' && body.compare(i, 2, "&#") == 0) {
            const std::size_t end = body.find(';', i);
            append_utf8(out, std::stoul(body.substr(i + 2, end - i - 2)));
            i = end;
        } else if (c == '&') {
            const std::size_t end = body.find(';', i);
            const std::string name = body.substr(i + 1, end - i - 1);
            out += name == "amp"    ? "&"
                   : name == "lt"   ? "<"
                   : name == "gt"   ? ">"
                   : name == "quot" ? "\""
                                    : "'";
            i = end;
        } else {
            out += c;
        }
    }
    return out;
}

// Most significant byte first, as PNG stores its integers: 00 00 04 B0 gives 1200. bytes.at throws
// std::out_of_range when fewer than four bytes remain.
std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return v;
}

}  // namespace

std::map<std::string, panel_report> read_report(const std::string& out) {
    std::map<std::string, panel_report> panels;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("projection MAP ", 0) == 0) continue;
        std::istringstream in(line);
        std::string word, name, window, viewport;
        panel_report p;
        in >> word >> name >> window >> p.x0 >> p.x1 >> p.y0 >> p.y1 >> viewport >> p.vx0 >>
            p.vx1 >> p.vy0 >> p.vy1;
        std::string rest;
        // The order matters: the stream must still be good after the twelve fields, and only then
        // is one more word tried, which has to fail. Trying it first would leave the stream failed
        // for a correct line too.
        const bool shaped =
            in && !(in >> rest) && word == "panel" && window == "window" && viewport == "viewport";
        EXPECT_TRUE(shaped) << "a report line of another shape: " << line;
        // A name reported twice keeps its later line.
        if (shaped) panels[name] = p;
    }
    return panels;
}

std::string read_projection(const std::string& out) {
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string word, panel, name, central;
        double lon = 0;
        // The longitude is extracted only to require that a number stands there; its value is not
        // used. The first line that fits decides.
        if (in >> word >> panel >> name >> central >> lon && word == "projection" &&
            panel == "MAP" && central == "central_lon")
            return name;
    }
    return "";
}

svg_figure read_svg(const std::string& text) {
    svg_figure svg;
    const std::size_t root = text.find("<svg");
    if (root == std::string::npos) throw std::runtime_error("no <svg> element");
    const std::string root_element = text.substr(root, text.find('>', root) - root);
    std::istringstream view_box(attribute(root_element, "viewBox"));
    // The viewBox begins with its origin, which is read only to get to the width and height.
    double x = 0, y = 0;
    view_box >> x >> y >> svg.width >> svg.height;
    const std::size_t group = text.find("<g", text.find('>', root));
    if (group != std::string::npos) {
        svg.group_transform =
            attribute(text.substr(group, text.find('>', group) - group), "transform");
    }

    // One counter serves both polylines and texts, so their order values can be compared with each
    // other although they are stored in separate vectors.
    std::size_t order = 0;
    std::size_t at = 0;
    for (;;) {
        const std::size_t line = text.find("<polyline", at);
        const std::size_t label = text.find("<text", at);
        if (line == std::string::npos && label == std::string::npos) break;
        // The element that comes first in the text is taken next. npos is the largest size_t, so
        // when one kind has run out the other still compares as earlier.
        if (line < label) {
            const std::size_t end = text.find("/>", line);
            const std::string element = text.substr(line, end - line);
            svg_polyline p;
            p.order = order++;
            p.stroke = attribute(element, "stroke");
            p.fill = attribute(element, "fill");
            p.points = points_of(attribute(element, "points"));
            svg.polylines.push_back(std::move(p));
            at = end;
        } else {
            const std::size_t end = text.find("</text>", label);
            const std::size_t body = text.find('>', label) + 1;
            svg_text t{order++, text_content(text.substr(body, end - body)), {0.0, 0.0}};
            // transform="matrix(a b c d X Y)": the anchor is (X, Y).
            std::istringstream matrix(attribute(text.substr(label, body - label), "transform"));
            std::string word;
            std::vector<double> numbers;
            // Splits at white space, so the first piece is "matrix(1" and the last "60)". Each is
            // read from its first numeric character, and atof stops at the bracket. For matrix(1 0
            // 0 1 50 60) the anchor becomes (50, 60); without exactly six numbers it stays at (0,
            // 0).
            while (matrix >> word) {
                const std::size_t first = word.find_first_of("-0123456789.");
                if (first != std::string::npos) numbers.push_back(std::atof(word.c_str() + first));
            }
            if (numbers.size() == 6) t.at = {numbers[4], numbers[5]};
            svg.texts.push_back(std::move(t));
            at = end;
        }
    }
    return svg;
}

point page_point(const svg_figure& svg, const panel_report& panel, double x, double v) {
    const double fx = panel.vx0 + (x - panel.x0) / (panel.x1 - panel.x0) * (panel.vx1 - panel.vx0);
    const double fy = panel.vy0 + (v - panel.y0) / (panel.y1 - panel.y0) * (panel.vy1 - panel.vy0);
    return {fx * svg.width, fy * svg.height};
}

// Each axis is tested by itself, so the tolerance is a square and not a circle. A NaN coordinate
// is near nothing.
bool near(const point& a, const point& b, double tolerance) {
    return std::fabs(a.first - b.first) <= tolerance && std::fabs(a.second - b.second) <= tolerance;
}

namespace {

// The counts must agree as well, so a line with an extra point on the way does not match.
bool same_sequence(const std::vector<point>& got, const std::vector<point>& want) {
    if (got.size() != want.size()) return false;
    for (std::size_t i = 0; i < got.size(); ++i)
        if (!near(got[i], want[i])) return false;
    return true;
}

std::vector<point> reversed(std::vector<point> points) {
    std::reverse(points.begin(), points.end());
    return points;
}

}  // namespace

const svg_polyline* find_line(const svg_figure& svg, const std::vector<point>& points) {
    for (const svg_polyline& p : svg.polylines) {
        if (p.fill != "none") continue;
        if (same_sequence(p.points, points) || same_sequence(p.points, reversed(points))) return &p;
    }
    return nullptr;
}

const svg_polyline* find_polygon(const svg_figure& svg, const std::vector<point>& corners) {
    for (const svg_polyline& p : svg.polylines) {
        if (p.fill == "none") continue;
        // The device closes a polygon by repeating its first corner.
        std::vector<point> got = p.points;
        // A square arrives as five points and is cut back to four, so callers pass corners without
        // the repeat. Keeping one point stops the loop from emptying the vector, where front()
        // would be invalid.
        while (got.size() > 1 && near(got.back(), got.front()))
            got.pop_back();
        if (got.size() != corners.size()) continue;
        // The device may start at another corner than the caller: B C D A turned at start 3 reads
        // A B C D. Each turn is compared in both directions.
        for (std::size_t start = 0; start < got.size(); ++start) {
            std::vector<point> turned(got.begin() + static_cast<std::ptrdiff_t>(start), got.end());
            turned.insert(turned.end(), got.begin(),
                          got.begin() + static_cast<std::ptrdiff_t>(start));
            if (same_sequence(turned, corners) || same_sequence(turned, reversed(corners)))
                return &p;
        }
    }
    return nullptr;
}

const svg_polyline* fill_at(const svg_figure& svg, const point& at) {
    // Overwritten by each later polygon that holds the point, so the loop must run to the end to
    // find the topmost one.
    const svg_polyline* seen = nullptr;
    for (const svg_polyline& p : svg.polylines) {
        if (p.fill == "none" || p.points.size() < 3) continue;
        // Even-odd crossings of a ray to the right of the point.
        bool inside = false;
        // j trails i by one and starts at the last point, so the edge that closes the polygon is
        // tested too.
        for (std::size_t i = 0, j = p.points.size() - 1; i < p.points.size(); j = i++) {
            const point& a = p.points[i];
            const point& b = p.points[j];
            // An edge counts only when its ends lie on different sides of the point's height. That
            // skips horizontal edges, which keeps the division below from having a zero divisor,
            // and counts a vertex shared by two edges consistently.
            if ((a.second > at.second) != (b.second > at.second) &&
                at.first <
                    (b.first - a.first) * (at.second - a.second) / (b.second - a.second) + a.first)
                inside = !inside;
        }
        if (inside) seen = &p;
    }
    return seen;
}

png_image read_png(const std::string& bytes, bool with_pixels) {
    static const std::string kSignature = "\x89PNG\r\n\x1a\n";
    if (bytes.compare(0, kSignature.size(), kSignature) != 0) throw std::runtime_error("not a PNG");
    png_image image;
    std::string compressed;
    int colour_type = -1;
    std::size_t at = kSignature.size();
    // Each chunk is a length, a four-letter type, the data and a CRC. An IHDR at 8 with 13 data
    // bytes has its data at 16, and the next chunk starts at 33.
    while (at + 8 <= bytes.size()) {
        const std::uint32_t length = big_endian(bytes, at);
        const std::string type = bytes.substr(at + 4, 4);
        const std::size_t data = at + 8;
        if (type == "IHDR") {
            image.width = big_endian(bytes, data);
            image.height = big_endian(bytes, data + 4);
            const int depth = static_cast<unsigned char>(bytes.at(data + 8));
            colour_type = static_cast<unsigned char>(bytes.at(data + 9));
            const int interlace = static_cast<unsigned char>(bytes.at(data + 12));
            // Returns before the layout check, so sizes can be had from layouts whose pixels are
            // refused.
            if (!with_pixels) return image;
            if (depth != 8 || (colour_type != 2 && colour_type != 6) || interlace != 0) {
                throw std::runtime_error("a PNG layout these tests do not read");
            }
        } else if (type == "IDAT") {
            // The IDAT chunks together form one zlib stream, so they are joined in file order
            // before anything is inflated.
            compressed += bytes.substr(data, length);
        }
        at = data + length + 4;  // and the CRC
    }
    if (colour_type < 0) throw std::runtime_error("no IHDR chunk");
#if CALVER_TEST_PNG_PIXELS

    const std::size_t channels = colour_type == 6 ? 4 : 3;
    const std::size_t stride = image.width * channels;
    // Every row is preceded by one filter byte: 1200 x 800 in RGB needs (3600 + 1) * 800 = 2880800
    // bytes.
    std::string raw((stride + 1) * image.height, '\0');
    uLongf raw_size = static_cast<uLongf>(raw.size());
    // raw_size goes in as the room available and comes back as the bytes written, so data that
    // inflates to less than the full image is refused as well.
    if (::uncompress(reinterpret_cast<Bytef*>(raw.data()), &raw_size,
                     reinterpret_cast<const Bytef*>(compressed.data()),
                     static_cast<uLong>(compressed.size())) != Z_OK ||
        raw_size != raw.size()) {
        throw std::runtime_error("the image data does not inflate to its size");
    }
    // The row above the first one counts as zeros, which the filters that look upward depend on.
    std::vector<unsigned char> previous(stride, 0), row(stride);
    image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::size_t base = y * (stride + 1);
        const int filter = static_cast<unsigned char>(raw[base]);
        for (std::size_t i = 0; i < stride; ++i) {
            // a, b and c are the bytes to the left, above, and above left, already unfiltered;
            // left means one whole pixel back, and is zero for the first pixel.
            const int a = i >= channels ? row[i - channels] : 0;
            const int b = previous[i];
            const int c = i >= channels ? previous[i - channels] : 0;
            int predictor = 0;
            switch (filter) {
                case 0:
                    predictor = 0;
                    break;
                case 1:
                    predictor = a;
                    break;
                case 2:
                    predictor = b;
                    break;
                case 3:
                    predictor = (a + b) / 2;
                    break;
                case 4: {
                    // The Paeth filter picks the neighbour closest to a + b - c, with ties going
                    // to a, then b. For a = 10, b = 20, c = 12, p is 18, the distances are 8, 2
                    // and 6, and b is chosen.
                    const int p = a + b - c;
                    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                    predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                    break;
                }
                default:
                    throw std::runtime_error("an unknown PNG row filter");
            }
            // The sum wraps modulo 256, as PNG filtering requires: 200 + 100 gives 44.
            row[i] = static_cast<unsigned char>(static_cast<unsigned char>(raw[base + 1 + i]) +
                                                predictor);
        }
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const unsigned char* p = &row[x * channels];
            // Packs red, green and blue into 0xRRGGBB; an alpha byte is passed over.
            image.pixels.push_back((std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2]);
        }
        previous = row;
    }
    return image;
#else
    // Calls that ask only for sizes have returned at the IHDR chunk and do not get here.
    throw std::runtime_error("PNG pixels are not read without zlib");
#endif
}

bool png_pixels_readable() {
    return CALVER_TEST_PNG_PIXELS != 0;
}

}  // namespace calver::testing
