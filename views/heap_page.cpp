// Recording the page of a run: every dump's statistics, and the blocks of the kept dumps as the
// text dump writes their lines. The heap is only read, never through a step that can throw: the
// page also records the snapshot of a heap at the point of an error.
#include "views/heap_page.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace zo {

namespace {

constexpr char kind_letters[] = {'f', 't', 'o'};
// About the bytes of a block's record (kind, texts' index, '|', the line's numbers, '\n').
constexpr std::size_t average_record = 44;

bool same_text(const char* a, const std::optional<std::string>& b) {
    return a == nullptr ? !b.has_value() : b.has_value() && std::strcmp(a, b->c_str()) == 0;
}

void put_index(std::string& out, std::size_t index) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, index).ptr);
}

} // namespace

// A line's texts are found by their pointers first; texts equal at other addresses share an
// entry.
std::size_t heap_page::texts_of(const node_line& line, const char* tail) {
    const char* comment = line.node->comment;
    for (std::size_t i = 0; i < text_keys_.size(); ++i) {
        if (text_keys_[i].verdict == line.verdict && text_keys_[i].comment == comment) {
            return i;
        }
    }
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        if (texts_[i].verdict == line.verdict && same_text(comment, texts_[i].comment)) {
            return i;
        }
    }
    page_texts& texts = texts_.emplace_back();
    texts.verdict = line.verdict;
    if (comment != nullptr) {
        texts.comment = comment;
    }
    texts.tail.assign(tail, line.texts_length() - 1);
    text_keys_.push_back({line.verdict, comment});
    return texts_.size() - 1;
}

void heap_page::describe(const zoheap& heap, const test_block_marks& marks, page_dump& dump) {
    dump.free_list = heap.spare_head;
    dump.rover = heap.rover;
    dump.blocks.clear();
    dump.blocks.reserve(std::size_t{heap.block_count} * average_record);
    for (std::int32_t k = 0; k < heap.node_capacity; ++k) {
        const zoheap_node& n = heap.nodes[k];
        if (n.prev == -1) {
            continue;
        }
        const node_line line(k, n, heap.check_node(k, heap.region_start, heap.region_end));
        line_.resize(std::max(line_.size(), line.room()));
        const char* begin = line_.data();
        const char* tail = write_node_line(line_.data(), line) - line.texts_length();
        if (!dump.blocks.empty()) {
            dump.blocks += '\n';
        }
        dump.blocks += kind_letters[static_cast<std::size_t>(marks.kind_of(heap, k))];
        put_index(dump.blocks, texts_of(line, tail));
        dump.blocks += '|';
        dump.blocks.append(begin, tail);
    }
}

// A dump the sample does not keep is copied (its nodes and marks), not described: a later dump
// replaces it, and only the run's last one is ever shown.
void heap_page::record(const zoheap& heap, dump_moment moment, std::uint64_t iterations) {
    if (dumps_.dumps() == 0) {
        region_start_ = heap.region_start;
        region_end_ = heap.region_end;
        used_end_ = heap.region_start;
    }
    moments_.push_back({moment, iterations, gather_statistics(heap)});
    for (std::int32_t k = 0; k < heap.node_capacity; ++k) {
        const zoheap_node& n = heap.nodes[k];
        if (n.prev != -1 && n.serial != 0 && n.start + std::uint64_t{n.size} <= heap.region_end) {
            used_end_ = std::max(used_end_, n.start + n.size);
        }
    }
    page_dump& dump = dumps_.take();
    dump.number = dumps_.dumps() - 1;
    marks_.mark(heap);
    latest_.due = !dumps_.last_kept();
    if (latest_.due) {
        latest_.heap = heap;
        latest_.nodes.assign(heap.nodes, heap.nodes + heap.node_capacity);
        latest_.marks = marks_;
    } else {
        describe(heap, marks_, dump);
    }
}

void heap_page::finish() {
    if (latest_.due) {
        latest_.heap.nodes = latest_.nodes.data();
        describe(latest_.heap, latest_.marks, dumps_.last());
        latest_.due = false;
    }
}

} // namespace zo
