// Recording the page of a run: every dump's statistics and damage, and the blocks of the kept
// dumps as the text dump lists them. The heap is only read, never through a step that can throw:
// the page also records the snapshot of a heap at the point of an error.
#include "views/heap_page.hpp"

#include <algorithm>
#include <cstring>

namespace zo {

namespace {

bool same_text(const char* a, const std::optional<std::string>& b) {
    return a == nullptr ? !b.has_value() : b.has_value() && std::strcmp(a, b->c_str()) == 0;
}

// The loop's dumps and the recorder's moments are sampled; the others are always kept.
bool is_sampled(dump_moment moment) {
    return moment == dump_moment::iteration || moment == dump_moment::record;
}

void set_moment(page_dump& dump, std::uint64_t number, dump_moment moment, std::uint64_t at,
                std::string_view label) {
    dump.number = number;
    dump.moment = moment;
    dump.at = at;
    dump.label.assign(label);
}

} // namespace

// A line's texts are found by their pointers first; texts equal at other addresses share an
// entry.
std::uint32_t heap_page::texts_of(const char* verdict, const char* comment) {
    for (std::size_t i = 0; i < text_keys_.size(); ++i) {
        if (text_keys_[i].verdict == verdict && text_keys_[i].comment == comment) {
            return static_cast<std::uint32_t>(i);
        }
    }
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        if (texts_[i].verdict == verdict && same_text(comment, texts_[i].comment)) {
            return static_cast<std::uint32_t>(i);
        }
    }
    page_texts& texts = texts_.emplace_back();
    texts.verdict = verdict;
    if (comment != nullptr) {
        texts.comment = comment;
    }
    text_keys_.push_back({verdict, comment});
    return static_cast<std::uint32_t>(texts_.size() - 1);
}

void heap_page::describe(const zoheap& heap, const test_block_marks& marks, page_dump& dump) {
    dump.free_list = heap.spare_head;
    dump.rover = heap.rover;
    dump.statistics = gather_statistics(heap);
    dump.damaged = 0;
    dump.blocks.clear();
    dump.blocks.reserve(heap.block_count);
    for (std::int32_t k = 0; k < heap.node_capacity; ++k) {
        const zoheap_node& n = heap.nodes[k];
        if (n.prev == -1) {
            continue;
        }
        const char* verdict = heap.check_node(k, heap.region_start, heap.region_end);
        dump.damaged += zoheap::is_ok(verdict) ? 0 : 1;
        dump.blocks.push_back({n.start, n.size, static_cast<std::int16_t>(k), n.next, n.prev,
                               n.serial, texts_of(verdict, n.comment), marks.kind_of(heap, k)});
    }
}

void heap_page::note_region(const zoheap& heap) {
    if (statistics_.dumps() == 0) {
        region_start_ = heap.region_start;
        region_end_ = heap.region_end;
        used_end_ = heap.region_start;
    }
    for (std::int32_t k = 0; k < heap.node_capacity; ++k) {
        const zoheap_node& n = heap.nodes[k];
        if (n.prev != -1 && n.serial != 0 && n.start + std::uint64_t{n.size} <= heap.region_end) {
            used_end_ = std::max(used_end_, n.start + n.size);
        }
    }
}

// A sampled dump the sample does not keep is copied (its nodes and marks), not described: a
// later dump replaces it, and only the run's last one is ever shown.
page_dump& heap_page::sampled_row(const zoheap& heap) {
    page_dump& row = sample_.take(heap.block_count);
    latest_.due = !sample_.last_kept();
    if (latest_.due) {
        latest_.heap = heap;
        latest_.nodes.assign(heap.nodes, heap.nodes + heap.node_capacity);
        latest_.marks = marks_;
    } else {
        describe(heap, marks_, row);
    }
    return row;
}

void heap_page::record(const zoheap& heap, dump_moment moment, std::uint64_t at,
                       std::string_view label) {
    const std::uint64_t number = statistics_.dumps();
    note_region(heap);
    marks_.mark(heap);
    const damage_look look = damage_.add(heap, number, at);
    statistics_.add(heap, at, look.damaged);
    const bool sampled = is_sampled(moment);
    const bool first_damage = look.appeared && damage_dumps_ < damage_dump_limit;
    latest_wanted_ = sampled;
    if (sampled) {
        set_moment(sampled_row(heap), number, moment, at, label);
        damage_dumps_ += first_damage ? 1 : 0;
    }
    if (!sampled || first_damage) {
        page_dump& row = always_.emplace_back();
        set_moment(row, number, moment, at, label);
        describe(heap, marks_, row);
    }
    if (moment == dump_moment::error) {
        error_dump_ = number;
    }
}

void heap_page::record_error(std::string_view report, std::vector<page_fact> facts,
                             std::string_view label) {
    error_ = page_error{std::string(report), std::move(facts), error_dump_};
    if (!label.empty() && error_dump_ && *error_dump_ + 1 == statistics_.dumps()) {
        always_.back().label.assign(label);
    }
}

void heap_page::finish() {
    if (latest_.due) {
        latest_.heap.nodes = latest_.nodes.data();
        describe(latest_.heap, latest_.marks, sample_.last());
        latest_.due = false;
    }
}

// The sample's rows and the dumps always kept, merged by number; a dump in both is listed once.
// The latest sampled dump counts only while it is the run's last one.
std::vector<const page_dump*> heap_page::kept_dumps() const {
    std::vector<const page_dump*> sampled = sample_.rows();
    if (!latest_wanted_ && !sampled.empty() && !sample_.last_kept()) {
        sampled.pop_back();
    }
    std::vector<const page_dump*> kept;
    kept.reserve(sampled.size() + always_.size());
    auto a = always_.begin();
    for (const page_dump* s : sampled) {
        for (; a != always_.end() && a->number <= s->number; ++a) {
            if (a->number != s->number) {
                kept.push_back(&*a);
            }
        }
        kept.push_back(s);
    }
    for (; a != always_.end(); ++a) {
        kept.push_back(&*a);
    }
    return kept;
}

} // namespace zo
