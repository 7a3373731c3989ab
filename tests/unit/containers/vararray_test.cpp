#include "containers/plain_vararray.hpp"
#include "containers/vararray.hpp"
#include "except/error_classes.hpp"
#include "support/heap_fixture.hpp"
#include "support/raised.hpp"
#include "zoheap/global.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace zo {
namespace {

using testing::raised;

// The elements with constructors in existence, so every construction an array makes can be
// matched by a destruction.
int live_elements = 0;

// A 15-byte element with constructors, shaped like a path component.
struct tracked_node {
    char bytes[15]{};

    tracked_node() { ++live_elements; }
    tracked_node(const tracked_node& other) {
        std::memcpy(bytes, other.bytes, sizeof bytes);
        ++live_elements;
    }
    tracked_node& operator=(const tracked_node&) = default;
    ~tracked_node() { --live_elements; }
};
static_assert(sizeof(tracked_node) == 15 && alignof(tracked_node) == 1);

// An element that owns host memory and needs 8-byte alignment, more than a heap block has.
struct tracked_text {
    std::string text = std::string(40, '-'); // longer than a short string keeps inline
    std::int64_t tag = 0;

    tracked_text() { ++live_elements; }
    tracked_text(const tracked_text& other) : text(other.text), tag(other.tag) { ++live_elements; }
    tracked_text& operator=(const tracked_text&) = default;
    ~tracked_text() { --live_elements; }
};
static_assert(alignof(tracked_text) == 8);

// An 8-byte plain record, shaped like a message set (two far pointers).
struct plain_record {
    std::int16_t tag;
    std::int16_t rest[3];
};
static_assert(sizeof(plain_record) == 8 && alignof(plain_record) == 2);

// A plain record aligned to 8 bytes.
struct wide_record {
    std::int64_t tag;
    double rest;
};
static_assert(alignof(wide_record) == 8);

int tag_of(const tracked_node& e) {
    return e.bytes[0];
}
int tag_of(const tracked_text& e) {
    return e.text == std::string(40, '-') ? static_cast<int>(e.tag) : -1;
}
int tag_of(const plain_record& e) {
    return e.tag;
}
int tag_of(const wide_record& e) {
    return static_cast<int>(e.tag);
}
int tag_of(const char& e) {
    return e;
}
void set_tag(tracked_node& e, int tag) {
    e.bytes[0] = static_cast<char>(tag);
}
void set_tag(tracked_text& e, int tag) {
    e.tag = tag;
}
void set_tag(plain_record& e, int tag) {
    e.tag = static_cast<std::int16_t>(tag);
}
void set_tag(wide_record& e, int tag) {
    e.tag = tag;
}
void set_tag(char& e, int tag) {
    e = static_cast<char>(tag);
}

// What differs between the two templates: the element, the raise sites and the block comment.
// Each runs with the library's kind of element and with elements aligned to more than a heap
// block is, or of one byte.
template <class T> struct constructed_elements {
    using array = vararray<T>;
    static constexpr const char* module_name = "VARARRAY";
    static constexpr std::int16_t read_line = 96;
    static constexpr std::int16_t modify_line = 105;
    static constexpr const char* comment = "vararray";
    // Exactly the slots in use hold live elements.
    static void expect_live_slots(const array& a) { EXPECT_EQ(live_elements, a.count); }
};

template <class T> struct plain_records {
    using array = plain_vararray<T>;
    static constexpr const char* module_name = "VARARYS";
    static constexpr std::int16_t read_line = 107;
    static constexpr std::int16_t modify_line = 116;
    static constexpr const char* comment = nullptr;
    static void expect_live_slots(const array&) {}
};

template <class Kind> class ContainersVararrayTest : public ::testing::Test {
  protected:
    using array = typename Kind::array;

    using element = std::remove_pointer_t<decltype(array::data)>;

    void TearDown() override {
        EXPECT_EQ(testing::blocks_in_use(), blocks_before_);
        EXPECT_EQ(live_elements, 0);
        live_elements = 0; // one leaking test must not fail the next ones
    }

    // The heap node of the array's block.
    static const zoheap_node& node_of_block(const array& a) {
        return global_heap.nodes[global_heap.node_of(element_block<element>::block_of(a.data))];
    }

    // An array holding the given tags, in order.
    static void fill(array& a, const std::vector<int>& tags) {
        for (int tag : tags) {
            a.insert(1, -1);
            set_tag(a[static_cast<std::int16_t>(a.count - 1)], tag);
        }
    }
    static std::vector<int> tags_of(const array& a) {
        std::vector<int> tags;
        for (std::int16_t i = 0; i < a.count; ++i) {
            tags.push_back(tag_of(a[i]));
        }
        return tags;
    }

  private:
    std::uint16_t blocks_before_ = testing::blocks_in_use();
};

using array_kinds =
    ::testing::Types<constructed_elements<tracked_node>, constructed_elements<tracked_text>,
                     plain_records<plain_record>, plain_records<wide_record>, plain_records<char>>;
TYPED_TEST_SUITE(ContainersVararrayTest, array_kinds);

TYPED_TEST(ContainersVararrayTest, GrowsByDeltaOrToTheNeedWhenThatIsMore) {
    struct growth {
        std::int16_t initial;
        int filled;
        std::int16_t inserted;
        std::int16_t capacity;
    };
    const growth cases[] = {
        {5, 5, 1, 10},  // one past a full default block
        {5, 5, 20, 25}, // more than delta at once
        {5, 0, 5, 5},   // an exact fit does not grow
        {5, 3, 7, 10},  // the need equals capacity + delta
        {5, 3, 8, 11},  // the need exceeds capacity + delta
        {0, 0, 1, 5},   // the first block of an empty array
    };
    for (const growth& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.initial << " " << c.filled << " " << c.inserted);
        typename TestFixture::array a(c.initial);
        std::vector<int> tags;
        for (int t = 1; t <= c.filled; ++t) {
            tags.push_back(t);
        }
        TestFixture::fill(a, tags);
        a.insert(c.inserted, -1);
        EXPECT_EQ(a.capacity, c.capacity);
        EXPECT_EQ(a.count, c.filled + c.inserted);
        a.remove(c.inserted, -1);
        EXPECT_EQ(TestFixture::tags_of(a), tags);
        TypeParam::expect_live_slots(a);
    }
}

TYPED_TEST(ContainersVararrayTest, ConstructionWithoutCapacityOwnsNoBlock) {
    const std::uint16_t blocks = testing::blocks_in_use();
    typename TestFixture::array a(0);
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.capacity, 0);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(testing::blocks_in_use(), blocks);
}

TYPED_TEST(ContainersVararrayTest, DefaultBlockHasFiveSlotsAndTheTemplatesComment) {
    typename TestFixture::array a;
    using element = typename TestFixture::element;
    ASSERT_NE(a.data, nullptr);
    EXPECT_EQ(a.capacity, 5);
    EXPECT_EQ(a.count, 0);
    EXPECT_STREQ(TestFixture::node_of_block(a).comment, TypeParam::comment);
    // The block holds the slots exactly, plus room to align them where a block is not.
    const std::size_t padding = alignof(element) > 2 ? alignof(element) : 0;
    EXPECT_EQ(TestFixture::node_of_block(a).size, 2 + (5 * sizeof(element) + padding + 1) / 2 * 2);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.data) % alignof(element), 0u);
    a.insert(6, -1); // a grown block carries it too
    EXPECT_STREQ(TestFixture::node_of_block(a).comment, TypeParam::comment);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.data) % alignof(element), 0u);
}

TYPED_TEST(ContainersVararrayTest, InsertMovesTheTailUpAndAppendsForPositionsOutside) {
    struct insertion {
        std::int16_t n;
        std::int16_t position;
        std::int16_t first_new; // where the caller stores the new values
        std::vector<int> tags;
    };
    const insertion cases[] = {
        {1, -1, 3, {1, 2, 3, 9}}, {1, 6, 3, {1, 2, 3, 9}},     {1, 3, 3, {1, 2, 3, 9}},
        {1, 0, 0, {9, 1, 2, 3}},  {2, 1, 1, {1, 9, 10, 2, 3}}, {0, 1, 1, {1, 2, 3}},
    };
    for (const insertion& c : cases) {
        SCOPED_TRACE(::testing::Message() << "insert(" << c.n << ", " << c.position << ")");
        typename TestFixture::array a;
        TestFixture::fill(a, {1, 2, 3});
        a.insert(c.n, c.position);
        for (int k = 0; k < c.n; ++k) {
            set_tag(a[static_cast<std::int16_t>(c.first_new + k)], 9 + k);
        }
        EXPECT_EQ(TestFixture::tags_of(a), c.tags);
        TypeParam::expect_live_slots(a);
    }
}

TYPED_TEST(ContainersVararrayTest, InsertedSlotsInsideKeepCopiesOfTheMovedElements) {
    typename TestFixture::array a;
    TestFixture::fill(a, {1, 2, 3});
    a.insert(2, 1);
    EXPECT_EQ(TestFixture::tags_of(a), (std::vector<int>{1, 2, 3, 2, 3}));
}

TYPED_TEST(ContainersVararrayTest, RemoveMovesTheTailDownAndTakesTheLastForPositionsOutside) {
    struct removal {
        std::int16_t n;
        std::int16_t position;
        std::vector<int> tags;
    };
    const removal cases[] = {
        {2, -1, {1, 2, 3}}, {2, 5, {1, 2, 3}},    {2, 4, {1, 2, 3}}, {2, 3, {1, 2, 3}},
        {2, 0, {3, 4, 5}},  {1, 2, {1, 2, 4, 5}}, {5, 0, {}},        {0, 2, {1, 2, 3, 4, 5}},
    };
    for (const removal& c : cases) {
        SCOPED_TRACE(::testing::Message() << "remove(" << c.n << ", " << c.position << ")");
        typename TestFixture::array a;
        TestFixture::fill(a, {1, 2, 3, 4, 5});
        auto* block = a.data;
        a.remove(c.n, c.position);
        EXPECT_EQ(TestFixture::tags_of(a), c.tags);
        EXPECT_EQ(a.data, block);
        EXPECT_EQ(a.capacity, 5);
        TypeParam::expect_live_slots(a);
    }
}

TYPED_TEST(ContainersVararrayTest, AccessOutsideTheElementsRaisesRangeErrorWithTheTemplatesSite) {
    typename TestFixture::array a;
    TestFixture::fill(a, {1, 2});
    const auto& read_only = a;
    for (std::int16_t index : {std::int16_t{-1}, std::int16_t{2}, std::int16_t{-32768}}) {
        SCOPED_TRACE(index);
        const range_error read = raised<range_error>([&] { (void)read_only[index]; });
        EXPECT_EQ(read.index, index);
        EXPECT_STREQ(read.file, TypeParam::module_name);
        EXPECT_EQ(read.line, TypeParam::read_line);
        const range_error modify = raised<range_error>([&] { (void)a[index]; });
        EXPECT_EQ(modify.index, index);
        EXPECT_STREQ(modify.file, TypeParam::module_name);
        EXPECT_EQ(modify.line, TypeParam::modify_line);
    }
}

TYPED_TEST(ContainersVararrayTest, AssignmentClearsThenGrowsToTheSourceCount) {
    typename TestFixture::array source;
    TestFixture::fill(source, {1, 2, 3, 4, 5, 6, 7});
    typename TestFixture::array target;
    TestFixture::fill(target, {8, 9});
    target = source;
    EXPECT_EQ(target.count, 7);
    EXPECT_EQ(target.capacity, 7);
    EXPECT_NE(target.data, source.data);
    set_tag(target[0], 42);
    EXPECT_EQ(TestFixture::tags_of(source), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(TestFixture::tags_of(target), (std::vector<int>{42, 2, 3, 4, 5, 6, 7}));
}

TYPED_TEST(ContainersVararrayTest, CopyConstructionStartsEmptyAndAssigns) {
    typename TestFixture::array source;
    TestFixture::fill(source, {1, 2, 3, 4, 5, 6, 7});
    const typename TestFixture::array copy(source);
    EXPECT_EQ(copy.capacity, 7);
    EXPECT_EQ(TestFixture::tags_of(copy), TestFixture::tags_of(source));

    const typename TestFixture::array empty(0);
    const typename TestFixture::array copy_of_empty(empty);
    EXPECT_EQ(copy_of_empty.data, nullptr);
    EXPECT_EQ(copy_of_empty.capacity, 0);
}

TYPED_TEST(ContainersVararrayTest, SelfAssignmentKeepsTheElements) {
    typename TestFixture::array a;
    TestFixture::fill(a, {1, 2, 3});
    auto& same = a;
    a = same;
    EXPECT_EQ(TestFixture::tags_of(a), (std::vector<int>{1, 2, 3}));
}

TYPED_TEST(ContainersVararrayTest, ClearReleasesTheBlockAndZeroesTheHeader) {
    const std::uint16_t blocks = testing::blocks_in_use();
    typename TestFixture::array a;
    TestFixture::fill(a, {1, 2, 3});
    a.clear();
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.capacity, 0);
    EXPECT_EQ(testing::blocks_in_use(), blocks);
    a.clear();
    EXPECT_EQ(a.data, nullptr);
}

// The block is sized in 32 bits: a need beyond 65535 bytes, or beyond a 16-bit count, fails in
// the heap instead of wrapping to a small block, and the array stays as it was.
TYPED_TEST(ContainersVararrayTest, GrowthPastSixtyFourKilobytesRaisesMemoryErrorAndKeepsTheArray) {
    using element = typename TestFixture::element;
    const auto just_too_many =
        static_cast<std::int16_t>(std::min<std::size_t>(0xFFFF / sizeof(element) + 1, 32767));
    for (std::int16_t n : {just_too_many, std::int16_t{32767}}) {
        SCOPED_TRACE(n);
        typename TestFixture::array a;
        TestFixture::fill(a, {1, 2, 3});
        auto* block = a.data;
        EXPECT_THROW(a.insert(n, -1), memory_error);
        EXPECT_EQ(a.data, block);
        EXPECT_EQ(a.count, 3);
        EXPECT_EQ(a.capacity, 5);
        EXPECT_EQ(TestFixture::tags_of(a), (std::vector<int>{1, 2, 3}));
        TypeParam::expect_live_slots(a);
    }
}

} // namespace
} // namespace zo
