// Drawing the heap map as SVG.
//
// Each row is cut into pixel columns; a column takes the kind that covers most of its bytes. The
// columns of one kind make one stroked line across the row whose dash pattern leaves out the
// columns of the other kinds: one short element per kind and row, however fragmented the heap.
#include "views/heap_map.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

namespace zo {

namespace {

// Geometry, in pixels.
constexpr int plot_left = 104;   // room for the iteration labels
constexpr int plot_width = 600;  // the addresses in use, to scale
constexpr int tail_gap = 12;     // the break in the address axis
constexpr int tail_width = 36;   // the rest of the region, shrunk
constexpr int right_margin = 48; // room for the last address label
constexpr int plot_top = 76;
constexpr int plot_height_goal = 400; // rows get this height together, 1 to 6 pixels each
constexpr int label_spacing = 16;     // the least distance between two iteration labels

constexpr std::array<const char*, 4> kind_class = {"f", "t", "o", "u"};
constexpr std::array<const char*, 4> kind_colour = {"#e6ebf0", "#2f6fba", "#e8891c", "#8a8a8a"};
constexpr std::array<const char*, 4> kind_legend = {
    "free", "test block in use", "the program's own block in use", "not described (damaged ring)"};

using columns = std::array<block_kind, plot_width>;

void put(std::string& out, std::string_view s) {
    out += s;
}

template <class T> void put_number(std::string& out, T value) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void put_hex(std::string& out, std::uint32_t value) {
    char digits[16];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value, 16).ptr);
}

// A length in half pixels, as "12" or "12.5".
void put_halves(std::string& out, int halves) {
    put_number(out, halves / 2);
    if (halves % 2 != 0) {
        put(out, ".5");
    }
}

std::uint32_t run_offset(std::uint32_t run) {
    return run >> 2;
}

block_kind run_kind(std::uint32_t run) {
    return static_cast<block_kind>(run & 3);
}

// The addresses drawn to scale, from the region's start to `end`, and the axis step.
struct address_view {
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t region_end;
    std::uint32_t step;
    bool shrunk_tail() const { return end < region_end; }
};

// The end of the last block in use in any row.
std::uint32_t highest_use(const std::vector<const map_row*>& rows, std::uint32_t region_size) {
    std::uint32_t highest = 0;
    for (const map_row* row : rows) {
        for (std::size_t i = 0; i < row->runs.size(); ++i) {
            if (run_kind(row->runs[i]) != block_kind::free_block) {
                const std::uint32_t end =
                    i + 1 < row->runs.size() ? run_offset(row->runs[i + 1]) : region_size;
                highest = std::max(highest, end);
            }
        }
    }
    return highest;
}

// A step of 100h times a power of two giving at most eight ticks; the scale ends at a tick after
// the highest use. A rest of less than an eighth of the scale is drawn to scale with it.
address_view choose_view(const std::vector<const map_row*>& rows, std::uint32_t region_start,
                         std::uint32_t region_end) {
    const std::uint32_t size = region_end - region_start;
    const std::uint32_t used = std::max<std::uint32_t>(highest_use(rows, size), 1);
    std::uint32_t step = 0x100;
    while (used / step > 8) {
        step *= 2;
    }
    const std::uint32_t end = (region_start + used + step - 1) / step * step;
    if (end >= region_end || region_end - end < (end - region_start) / 8) {
        std::uint32_t whole = 0x100;
        while (size / whole > 8) {
            whole *= 2;
        }
        return {region_start, region_end, region_end, whole};
    }
    return {region_start, end, region_end, step};
}

// Column c covers the bytes from c * width to (c + 1) * width past the view's start.
columns classify(const map_row& row, const address_view& view) {
    std::array<std::array<double, 4>, plot_width> cover{};
    const double width = double(view.end - view.start) / plot_width;
    const std::uint32_t region_size = view.region_end - view.start;
    for (std::size_t i = 0; i < row.runs.size(); ++i) {
        const double from = run_offset(row.runs[i]) / width;
        const double to =
            (i + 1 < row.runs.size() ? run_offset(row.runs[i + 1]) : region_size) / width;
        const auto kind = static_cast<std::size_t>(run_kind(row.runs[i]));
        for (int c = int(from); c < plot_width && c < to; ++c) {
            cover[c][kind] += std::min(to, c + 1.0) - std::max(from, double(c));
        }
    }
    columns kinds;
    for (int c = 0; c < plot_width; ++c) {
        const auto& k = cover[c];
        kinds[c] = static_cast<block_kind>(std::max_element(k.begin(), k.end()) - k.begin());
    }
    return kinds;
}

// The lengths of the maximal runs of columns that are, or are not, of `kind`, from the first
// column of `kind` on and up to its last: dash, gap, dash, ... dash. `first` is where it starts,
// -1 when no column is of `kind`.
std::vector<int> dash_pattern(const columns& kinds, block_kind kind, int& first) {
    std::vector<int> lengths;
    first = -1;
    for (int c = 0; c < plot_width;) {
        const bool dash = kinds[c] == kind;
        const int from = c;
        while (c < plot_width && (kinds[c] == kind) == dash) {
            ++c;
        }
        if (dash && first == -1) {
            first = from;
        }
        if (first != -1) {
            lengths.push_back(c - from);
        }
    }
    if (!lengths.empty() && kinds[plot_width - 1] != kind) {
        lengths.pop_back();
    }
    return lengths;
}

// The columns of `kind` as one line at the row's middle, its dash pattern leaving out the others.
void put_kind_line(std::string& out, const columns& kinds, block_kind kind, int middle_halves) {
    int first;
    const std::vector<int> lengths = dash_pattern(kinds, kind, first);
    if (first == -1) {
        return;
    }
    int total = 0;
    for (const int length : lengths) {
        total += length;
    }
    put(out, "<path class=\"");
    put(out, kind_class[static_cast<std::size_t>(kind)]);
    put(out, "\" d=\"M");
    put_number(out, plot_left + first);
    put(out, " ");
    put_halves(out, middle_halves);
    put(out, "h");
    put_number(out, total);
    if (lengths.size() > 1) {
        put(out, "\" stroke-dasharray=\"");
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            if (i > 0) {
                put(out, " ");
            }
            put_number(out, lengths[i]);
        }
    }
    put(out, "\"/>");
}

// A recorder's position: "moment N", or "after N operations".
void put_position(std::string& out, const map_row& row, std::string_view axis) {
    if (axis == "moments") {
        put(out, "moment ");
        put_number(out, row.iterations);
        return;
    }
    put(out, "after ");
    put_number(out, row.iterations);
    put(out, " ");
    put(out, axis);
}

void put_row_title(std::string& out, const map_row& row, std::string_view axis) {
    put(out, "<title>");
    if (axis != "iterations" && row.moment == dump_moment::error) {
        put(out, "at the failure, ");
        put_position(out, row, axis);
        put(out, "</title>");
        return;
    }
    switch (row.moment) {
    case dump_moment::start:
        put(out, "start");
        break;
    case dump_moment::iteration:
        put(out, "after ");
        put_number(out, row.iterations);
        put(out, " iterations");
        break;
    case dump_moment::error:
        put(out, "snapshot at point of error: ");
        put_number(out, row.iterations);
        put(out, " iterations");
        break;
    case dump_moment::final:
        put(out, "final");
        break;
    case dump_moment::record:
        put_position(out, row, axis);
        break;
    }
    put(out, "</title>");
}

// The short label at the left of a row.
void put_row_label(std::string& out, const map_row& row) {
    switch (row.moment) {
    case dump_moment::start:
        return put(out, "start");
    case dump_moment::iteration:
        return put_number(out, row.iterations);
    case dump_moment::error:
        put(out, "error at ");
        return put_number(out, row.iterations);
    case dump_moment::final:
        return put(out, "final");
    case dump_moment::record:
        return put_number(out, row.iterations);
    }
}

void put_text(std::string& out, int x, int y, const char* anchor, std::string_view text) {
    put(out, "<text x=\"");
    put_number(out, x);
    put(out, "\" y=\"");
    put_number(out, y);
    put(out, "\" text-anchor=\"");
    put(out, anchor);
    put(out, "\">");
    put(out, text);
    put(out, "</text>");
}

void put_line(std::string& out, int x1, int y1, int x2, int y2) {
    put(out, "<path d=\"M");
    put_number(out, x1);
    put(out, " ");
    put_number(out, y1);
    put(out, "L");
    put_number(out, x2);
    put(out, " ");
    put_number(out, y2);
    put(out, "\"/>");
}

void put_rect(std::string& out, int x, int y, int width, int height, const char* style) {
    put(out, "<rect x=\"");
    put_number(out, x);
    put(out, "\" y=\"");
    put_number(out, y);
    put(out, "\" width=\"");
    put_number(out, width);
    put(out, "\" height=\"");
    put_number(out, height);
    put(out, "\" ");
    put(out, style);
    put(out, "/>");
}

int x_of(const address_view& view, std::uint32_t address) {
    return plot_left + int(double(address - view.start) * plot_width / (view.end - view.start));
}

// Ticks and hexadecimal labels above and below the plot: the region's start, each multiple of the
// step not too close to it, and the region's end at the end of the shrunk rest.
void put_address_axis(std::string& out, const address_view& view, int plot_bottom) {
    std::vector<std::pair<int, std::uint32_t>> ticks = {{plot_left, view.start}};
    for (std::uint32_t a = (view.start / view.step + 1) * view.step; a <= view.end;
         a += view.step) {
        if (x_of(view, a) - plot_left >= 40) {
            ticks.emplace_back(x_of(view, a), a);
        }
    }
    if (view.shrunk_tail()) {
        ticks.emplace_back(plot_left + plot_width + tail_gap + tail_width, view.region_end);
    }
    put(out, "<g class=\"axis\">");
    for (const auto& [x, address] : ticks) {
        put_line(out, x, plot_top - 5, x, plot_top);
        put_line(out, x, plot_bottom, x, plot_bottom + 5);
        std::string label;
        put_hex(label, address);
        put_text(out, x, plot_top - 9, "middle", label);
        put_text(out, x, plot_bottom + 17, "middle", label);
    }
    put(out, "</g>");
}

void put_plot_frame(std::string& out, const address_view& view, int plot_height) {
    put_rect(out, plot_left, plot_top, plot_width, plot_height, "class=\"f\"");
    if (!view.shrunk_tail()) {
        return;
    }
    const int tail_left = plot_left + plot_width + tail_gap;
    put_rect(out, tail_left, plot_top, tail_width, plot_height, "class=\"f\"");
    put(out, "<g class=\"axis\">");
    for (const int y : {plot_top, plot_top + plot_height}) {
        put_line(out, tail_left - tail_gap + 2, y + 4, tail_left - tail_gap + 6, y - 4);
        put_line(out, tail_left - 6, y + 4, tail_left - 2, y - 4);
    }
    put(out, "</g>");
}

void put_rows(std::string& out, const std::vector<const map_row*>& rows, const address_view& view,
              int row_height, std::string_view axis) {
    put(out, "<g id=\"rows\" stroke-width=\"");
    put_number(out, row_height);
    put(out, "\">");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const columns kinds = classify(*rows[i], view);
        const int middle_halves = 2 * (plot_top + int(i) * row_height) + row_height;
        put(out, "<g>");
        put_row_title(out, *rows[i], axis);
        for (const block_kind kind :
             {block_kind::test_block, block_kind::own_block, block_kind::undescribed}) {
            put_kind_line(out, kinds, kind, middle_halves);
        }
        put(out, "</g>\n");
    }
    put(out, "</g>\n");
}

// The middle of row i, in pixels.
int row_middle(std::size_t i, int row_height) {
    return plot_top + int(i) * row_height + row_height / 2;
}

// The least of 1, 2, 5, 10, 20, 50, ... iterations that spans `spacing` pixels at `per_pixel`
// iterations a pixel.
std::uint64_t round_step(double per_pixel, int spacing) {
    for (std::uint64_t factor = 1;; factor *= 10) {
        for (const std::uint64_t n : {factor, 2 * factor, 5 * factor}) {
            if (double(n) >= per_pixel * spacing) {
                return n;
            }
        }
    }
}

// A tick and its label on the iteration axis, at height y.
void put_iteration_tick(std::string& out, int y, std::string_view label) {
    put_line(out, plot_left - 5, y, plot_left, y);
    put_text(out, plot_left - 8, y + 4, "end", label);
}

// Ticks at the multiples of a round step of iterations, each between the rows of the loop's dumps
// around it in proportion to their iterations; none closer than `label_spacing` to the labels of
// the first and the last row.
void put_round_ticks(std::string& out, const std::vector<const map_row*>& rows, int row_height) {
    std::vector<std::size_t> loop;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i]->moment == dump_moment::iteration || rows[i]->moment == dump_moment::record) {
            loop.push_back(i);
        }
    }
    if (loop.size() < 2 || rows[loop.back()]->iterations <= rows[loop.front()]->iterations) {
        return;
    }
    const std::uint64_t from = rows[loop.front()]->iterations;
    const std::uint64_t to = rows[loop.back()]->iterations;
    const int top = row_middle(0, row_height) + label_spacing;
    const int bottom = row_middle(rows.size() - 1, row_height) - label_spacing;
    const std::uint64_t step =
        round_step(double(to - from) / ((loop.back() - loop.front()) * row_height), label_spacing);
    std::size_t k = 0;
    for (std::uint64_t v = (from + step - 1) / step * step; v <= to; v += step) {
        while (rows[loop[k + 1]]->iterations < v) {
            ++k;
        }
        const map_row& a = *rows[loop[k]];
        const map_row& b = *rows[loop[k + 1]];
        const std::uint64_t span = b.iterations - a.iterations;
        const double part = span == 0 ? 0.0 : double(v - a.iterations) / double(span);
        const int y = row_middle(loop[k], row_height) +
                      int(part * double(loop[k + 1] - loop[k]) * row_height + 0.5);
        if (y >= top && y <= bottom) {
            std::string label;
            put_number(label, v);
            put_iteration_tick(out, y, label);
        }
    }
}

// The first and the last row are labelled by what they are; round ticks fall between them.
void put_iteration_axis(std::string& out, const std::vector<const map_row*>& rows, int row_height) {
    put(out, "<g class=\"axis\">");
    std::vector<std::size_t> ends = {0};
    if (rows.size() > 1) {
        ends.push_back(rows.size() - 1);
    }
    for (const std::size_t i : ends) {
        std::string label;
        put_row_label(label, *rows[i]);
        put_iteration_tick(out, row_middle(i, row_height), label);
    }
    put_round_ticks(out, rows, row_height);
    put(out, "</g>");
}

bool any_undescribed(const std::vector<const map_row*>& rows) {
    return std::any_of(rows.begin(), rows.end(), [](const map_row* row) {
        return std::any_of(row->runs.begin(), row->runs.end(), [](std::uint32_t run) {
            return run_kind(run) == block_kind::undescribed;
        });
    });
}

void put_legend(std::string& out, int top, bool undescribed) {
    int x = plot_left;
    for (const block_kind kind : {block_kind::test_block, block_kind::own_block,
                                  block_kind::free_block, block_kind::undescribed}) {
        if (kind == block_kind::undescribed && !undescribed) {
            continue;
        }
        const auto k = static_cast<std::size_t>(kind);
        std::string style = "class=\"swatch\" fill=\"";
        style += kind_colour[k];
        style += "\"";
        put_rect(out, x, top, 12, 12, style.c_str());
        const std::string_view text = kind_legend[k];
        put_text(out, x + 18, top + 10, "start", text);
        x += 18 + int(text.size()) * 6 + 22;
    }
}

// The free kind fills the plot's background, on which the other kinds draw their lines.
void put_style(std::string& out) {
    put(out, "<style>text{font:11px sans-serif;fill:#222}.title{font-size:14px;font-weight:bold}"
             ".axis path{stroke:#666}#rows path{fill:none}.swatch{stroke:#999}");
    for (std::size_t k = 0; k < kind_class.size(); ++k) {
        put(out, ".");
        put(out, kind_class[k]);
        put(out, k == 0 ? "{stroke:#999;fill:" : "{stroke:");
        put(out, kind_colour[k]);
        put(out, "}");
    }
    put(out, "</style>\n");
}

void put_titles(std::string& out, const std::vector<const map_row*>& rows, const address_view& view,
                std::uint64_t dumps, int width) {
    std::string title = "The heap over the run: ";
    put_number(title, rows.size());
    put(title, rows.size() == dumps ? " dumps, one row each" : " rows, sampled evenly from ");
    if (rows.size() != dumps) {
        put_number(title, dumps);
        put(title, " dumps");
    }
    put(out, "<text class=\"title\" x=\"");
    put_number(out, width / 2);
    put(out, "\" y=\"22\" text-anchor=\"middle\">");
    put(out, title);
    put(out, "</text>");
    std::string subtitle = "addresses in hexadecimal";
    if (view.shrunk_tail()) {
        put(subtitle, ", to scale up to ");
        put_hex(subtitle, view.end);
        put(subtitle, "; the rest of the region, free in every row, shrunk");
    }
    put_text(out, width / 2, 40, "middle", subtitle);
}

// The title of the iteration axis, up the left side.
void put_iteration_title(std::string& out, int plot_height, std::string_view axis) {
    put(out, "<text transform=\"translate(16 ");
    put_number(out, plot_top + plot_height / 2);
    put(out, ") rotate(-90)\" text-anchor=\"middle\">");
    put(out, axis);
    put(out, "</text>");
}

void put_svg_start(std::string& out, int width, int height) {
    put(out,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
        "width=\"");
    put_number(out, width);
    put(out, "\" height=\"");
    put_number(out, height);
    put(out, "\" viewBox=\"0 0 ");
    put_number(out, width);
    put(out, " ");
    put_number(out, height);
    put(out, "\">\n");
    put_style(out);
    put_rect(out, 0, 0, width, height, "fill=\"#fff\"");
}

// A run that ended before its first dump (its language file failed to load) has no rows.
std::string no_dump_picture() {
    std::string out;
    put_svg_start(out, 400, 60);
    put_text(out, 200, 34, "middle", "The run ended before its first dump of the heap.");
    put(out, "\n</svg>\n");
    return out;
}

} // namespace

std::string heap_map::svg() const {
    const std::vector<const map_row*> rows = drawn_rows();
    std::string out;
    if (rows.empty()) {
        return no_dump_picture();
    }
    const address_view view = choose_view(rows, region_start_, region_end_);
    const int row_height = std::clamp(plot_height_goal / int(rows.size()), 1, 6);
    const int plot_height = int(rows.size()) * row_height;
    const int plot_bottom = plot_top + plot_height;
    const int width =
        plot_left + plot_width + (view.shrunk_tail() ? tail_gap + tail_width : 0) + right_margin;
    const int height = plot_bottom + 60;
    out.reserve(rows.size() * 700 + 4096);
    put_svg_start(out, width, height);
    put_titles(out, rows, view, rows_.dumps(), width);
    put_plot_frame(out, view, plot_height);
    put_rows(out, rows, view, row_height, axis_);
    put_address_axis(out, view, plot_bottom);
    put_iteration_axis(out, rows, row_height);
    put_iteration_title(out, plot_height, axis_);
    put_legend(out, plot_bottom + 32, any_undescribed(rows));
    put(out, "\n</svg>\n");
    return out;
}

} // namespace zo
