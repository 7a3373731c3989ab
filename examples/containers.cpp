// The standard containers with their elements in the global heap, each container's blocks under a
// use comment of its own; and an object made in a commented block that its pointer ends.
#include <zoheap/zoheap/allocator.hpp>
#include <zoheap/zoheap/global.hpp>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct order {
    order(std::int32_t number, double total) : number(number), total(total) {}
    std::int32_t number;
    double total;
};

template <class T> using heap_allocator = zo::heap_allocator<T>;
using heap_string = std::basic_string<char, std::char_traits<char>, heap_allocator<char>>;
using price = std::pair<const std::int32_t, double>;

} // namespace

int main() {
    {
        std::vector<std::int32_t, heap_allocator<std::int32_t>> stock{
            heap_allocator<std::int32_t>("stock counts")};
        stock.assign({12, 7, 30});
        const heap_string note("a note longer than a short string keeps in place",
                               heap_allocator<char>("note"));
        std::map<std::int32_t, double, std::less<>, heap_allocator<price>> prices{
            heap_allocator<price>("price index")};
        prices.emplace(7, 2.5);
        prices.emplace(12, 0.75);
        // An object in a block commented "order", ended by its pointer as zo::destroy ends it.
        const zo::commented_ptr<order> last = zo::make_commented<order>("order", 42, 9.5);

        std::printf("order %d: %.2f; %zu prices, %zu counts\n", last->number, last->total,
                    prices.size(), stock.size());
        zo::global_heap.dump();
    }
    std::printf("after the containers:\n");
    zo::global_heap.dump();
    return 0;
}
