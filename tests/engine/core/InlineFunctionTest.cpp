#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "engine/core/InlineFunction.h"
#include "engine/core/Object.h"

using engine::InlineFunction;

namespace {

// A callable that counts its live copies, with a payload of Size bytes: small ones are held
// inside, large ones in a pool block.
int g_alive = 0;
template <std::size_t Size>
struct Counted {
    std::array<char, Size> payload{};
    int* calls;
    explicit Counted(int* c) : calls(c) {
        payload.fill('x');
        ++g_alive;
    }
    Counted(const Counted& o) : payload(o.payload), calls(o.calls) { ++g_alive; }
    Counted(Counted&& o) noexcept : payload(o.payload), calls(o.calls) { ++g_alive; }
    ~Counted() { --g_alive; }
    int operator()(int add) const {
        ++*calls;
        return add + static_cast<int>(payload[Size - 1]);
    }
};

template <class C>
class InlineFunctionHolding : public ::testing::Test {
protected:
    void SetUp() override { g_alive = 0; }
    void TearDown() override { EXPECT_EQ(g_alive, 0) << "a callable leaked or died twice"; }
};
using Payloads = ::testing::Types<Counted<8>, Counted<32>, Counted<200>>;
TYPED_TEST_SUITE(InlineFunctionHolding, Payloads);

TYPED_TEST(InlineFunctionHolding, CopiesMovesAndReplacesLikeStdFunction) {
    using Fn = InlineFunction<int(int)>;
    int calls = 0;
    {
        Fn f = TypeParam(&calls);
        EXPECT_EQ(g_alive, 1);
        EXPECT_EQ(f(1), 1 + 'x');

        Fn copy = f;  // both work, each on its own callable
        EXPECT_EQ(g_alive, 2);
        EXPECT_EQ(copy(2), 2 + 'x');
        EXPECT_EQ(f(3), 3 + 'x');

        Fn moved = std::move(copy);
        EXPECT_FALSE(copy);  // NOLINT: the moved-from state is part of the contract
        EXPECT_EQ(g_alive, 2);
        EXPECT_EQ(moved(4), 4 + 'x');

        moved = f;  // copy over a held callable
        EXPECT_EQ(g_alive, 2);
        moved = moved;  // NOLINT: self-assignment keeps it
        EXPECT_EQ(moved(0), 'x');

        Fn other = [](int v) { return -v; };
        other = std::move(moved);  // the lambda goes, the counted one comes
        EXPECT_FALSE(moved);       // NOLINT
        EXPECT_EQ(other(5), 5 + 'x');

        f = nullptr;
        EXPECT_FALSE(f);
        EXPECT_EQ(g_alive, 1);
        f = [](int v) { return v * 10; };
        EXPECT_EQ(f(7), 70);
        EXPECT_EQ(g_alive, 1);
    }
    EXPECT_EQ(calls, 6);
}

TEST(InlineFunction, KeepsTheCallbacksTheEngineStoresInside) {
    // A weak handle with a position and a flag, as a shake's completion captures.
    struct Capture {
        engine::Weak<engine::Object> self;
        float x, y, z;
        bool restore;
    };
    Capture c{};
    auto callback = [c] { (void)c; };
    EXPECT_TRUE(InlineFunction<void()>::kHeldInside<decltype(callback)>);
    EXPECT_TRUE(InlineFunction<void()>::kHeldInside<std::function<void()>>);
    EXPECT_FALSE((InlineFunction<void(), 16>::kHeldInside<decltype(callback)>));
}

TEST(InlineFunction, EmptyFromNothingFromNullAndFromAnEmptyStdFunction) {
    using Fn = InlineFunction<void()>;
    void (*none)() = nullptr;
    for (const Fn& f : {Fn(), Fn(nullptr), Fn(std::function<void()>()), Fn(none)}) {
        EXPECT_FALSE(f);
        EXPECT_THROW(f(), std::bad_function_call);
    }
    int hits = 0;
    std::function<void()> full = [&hits] { ++hits; };
    Fn wrapped = full;
    ASSERT_TRUE(wrapped);
    wrapped();
    EXPECT_EQ(hits, 1);
}

int Twice(int v) {
    return 2 * v;
}

TEST(InlineFunction, PassesArgumentsThroughAndReturnsResults) {
    InlineFunction<void(std::string&, int)> append = [](std::string& s, int n) {
        s.append(static_cast<std::size_t>(n), '!');
    };
    std::string s = "hai";
    append(s, 3);
    EXPECT_EQ(s, "hai!!!");

    InlineFunction<int(int)> plain = &Twice;
    EXPECT_EQ(plain(21), 42);
    InlineFunction<double(int)> widened = [](int v) { return v / 2; };  // result converted
    EXPECT_EQ(widened(5), 2.0);
}

}  // namespace
