// How one call crosses a module boundary (display_module.h, accessibility_module.h). Each
// boundary lists its calls once (display_operations.h, tree_operations.h,
// bridge_operations.h), each as the C++ method it carries; from that list come the C++
// interface, the table of plain functions, the side that serves the table and the side that
// calls it. This header holds what they share: the plain form of each C++ type, and the two
// ends of a call made of those forms.
#pragma once

#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "boundary_guard.h"

extern "C" {

// Items the callee reads during the call: a text's characters, rectangles.
struct LoquarnSpan {
    const void* items;
    size_t count;
};

// Where the callee hands the items it answers with; the receiver copies them at once.
struct LoquarnSink {
    void (*receive)(void* to, const void* items, size_t count) noexcept;
    void* to;
};
}

namespace platform {
namespace boundary {

// A type's plain form and the copies both ways. Numbers, rectangles, pixel views and C
// strings that live as long as the other side says cross as they are.
template <typename T, typename = void>
struct Crossing {
    static_assert(std::is_trivially_copyable_v<T>, "a type without a plain form");
    using Plain = T;
    static Plain out(const T& value) { return value; }
    static T in(const Plain& plain) { return plain; }
};

template <>
struct Crossing<bool> {
    using Plain = int;
    static Plain out(bool value) { return value ? 1 : 0; }
    static bool in(Plain plain) { return plain != 0; }
};

template <typename T>
struct Crossing<T, std::enable_if_t<std::is_enum_v<T>>> {
    using Plain = int;
    static Plain out(T value) { return static_cast<Plain>(value); }
    static T in(Plain plain) { return static_cast<T>(plain); }
};

template <>
struct Crossing<std::string> {
    using Plain = LoquarnSpan;
    static Plain out(const std::string& text) { return {text.data(), text.size()}; }
    static std::string in(const Plain& plain) {
        if (plain.items == nullptr) return {};
        return std::string(static_cast<const char*>(plain.items), plain.count);
    }
};

template <typename Item>
struct Crossing<std::vector<Item>> {
    static_assert(std::is_trivially_copyable_v<Item>, "items without a plain form");
    using Plain = LoquarnSpan;
    static Plain out(const std::vector<Item>& items) { return {items.data(), items.size()}; }
    static std::vector<Item> in(const Plain& plain) {
        if (plain.items == nullptr) return {};
        const Item* first = static_cast<const Item*>(plain.items);
        return std::vector<Item>(first, first + plain.count);
    }
};

// Texts and lists are answered through a sink; everything else as a plain result.
template <typename T>
struct ThroughSink : std::is_same<typename Crossing<T>::Plain, LoquarnSpan> {};
template <>
struct ThroughSink<void> : std::false_type {};
template <typename T>
constexpr bool answeredThroughSink = ThroughSink<T>::value;

// A value the callee answers into, an out parameter or a text or list result: Out is the
// caller's end, In the callee's, each living until the call returns.
template <typename T, typename = void>
struct Answer {
    static_assert(std::is_same_v<typename Crossing<T>::Plain, T>, "answered without a plain form");
    using Plain = T*;
    struct Out {
        explicit Out(T& value) : value_(value) {}
        Plain plain() const { return &value_; }
        T& value_;
    };
    struct In {
        explicit In(Plain plain) : value_(*plain) {}
        T& get() { return value_; }
        T& value_;
    };
};

template <typename T>
struct Answer<T, std::enable_if_t<answeredThroughSink<T>>> {
    using Plain = LoquarnSink;
    struct Out {
        explicit Out(T& value) : value_(value) {}
        Plain plain() const { return {receive, &value_}; }
        static void receive(void* to, const void* items, size_t count) noexcept {
            guarded("the caller", "copying an answer", 0, [&] {
                *static_cast<T*>(to) = Crossing<T>::in(LoquarnSpan{items, count});
                return 0;
            });
        }
        T& value_;
    };
    // Hands the value over as the call ends, so that the callee fills it like its own.
    struct In {
        explicit In(Plain plain) : sink_(plain) {}
        ~In() {
            const LoquarnSpan span = Crossing<T>::out(value_);
            sink_.receive(sink_.to, span.items, span.count);
        }
        In(const In&) = delete;
        In& operator=(const In&) = delete;
        T& get() { return value_; }
        Plain sink_;
        T value_{};
    };
};

// A parameter of type P: Out makes the caller's argument plain, In makes the plain form an
// argument for the callee again. Types with a plain form of their own (a surface's settings,
// an icon, a key) specialize Pass for their type.
template <typename P>
struct Pass {
    using Plain = typename Crossing<P>::Plain;
    struct Out {
        explicit Out(const P& value) : plain_(Crossing<P>::out(value)) {}
        Plain plain() const { return plain_; }
        Plain plain_;
    };
    struct In {
        explicit In(const Plain& plain) : value_(Crossing<P>::in(plain)) {}
        P& get() { return value_; }
        P value_;
    };
};
template <typename P>
struct Pass<P&> : Answer<P> {};
template <typename P>
struct Pass<const P&> : Pass<P> {};

template <typename Result>
struct PlainResult {
    using Type = typename Crossing<Result>::Plain;
};
template <>
struct PlainResult<void> {
    using Type = void;
};

template <typename Signature>
struct Call;

// One operation, `Result(Parameters...)`, on both sides of a table whose functions take the
// side's context first.
template <typename Result, typename... Parameters>
struct Call<Result(Parameters...)> {
    static constexpr bool sink = answeredThroughSink<Result>;

    // The table's entry: a text or list result becomes a sink after the parameters.
    template <typename Context>
    using Function = std::conditional_t<
        sink, void (*)(Context*, typename Pass<Parameters>::Plain..., LoquarnSink) noexcept,
        typename PlainResult<Result>::Type (*)(Context*,
                                               typename Pass<Parameters>::Plain...) noexcept>;

    // The caller's end: `to(function, context)(arguments...)` calls across and copies the
    // answer back.
    template <typename Function, typename Context>
    static auto to(Function function, Context* context) {
        return [function, context](Parameters... arguments) -> Result {
            if constexpr (sink) {
                Result answer{};
                function(context, typename Pass<Parameters>::Out(arguments).plain()...,
                         typename Answer<Result>::Out(answer).plain());
                return answer;
            } else if constexpr (std::is_void_v<Result>) {
                function(context, typename Pass<Parameters>::Out(arguments).plain()...);
            } else {
                return Crossing<Result>::in(
                    function(context, typename Pass<Parameters>::Out(arguments).plain()...));
            }
        };
    }

    // The callee's end: calls `method` of `target` with the plain arguments made C++ again.
    // Whatever it throws is reported as `side`'s failure in `name` and answered with
    // `fallback()` (nothing sent, for a text or a list).
    template <auto method, typename Target, typename Fallback, typename... Plain>
    static auto serve(const char* side, const char* name, Fallback fallback, Target& target,
                      Plain... plain) noexcept {
        std::tuple<Plain...> arguments{plain...};
        return serveWith<method>(side, name, fallback, target, arguments,
                                 std::index_sequence_for<Parameters...>{});
    }

  private:
    template <auto method, typename Target, typename Fallback, typename Arguments, size_t... I>
    static auto serveWith(const char* side, const char* name, Fallback fallback, Target& target,
                          Arguments& plain, std::index_sequence<I...>) noexcept {
        auto call = [&] {
            return (target.*method)(typename Pass<Parameters>::In(std::get<I>(plain)).get()...);
        };
        if constexpr (sink) {
            guarded(side, name, 0, [&] {
                typename Answer<Result>::In answer(std::get<sizeof...(Parameters)>(plain));
                answer.get() = call();
                return 0;
            });
        } else if constexpr (std::is_void_v<Result>) {
            guarded(side, name, 0, [&] {
                call();
                return 0;
            });
        } else {
            return guarded(side, name, Crossing<Result>::out(fallback()),
                           [&] { return Crossing<Result>::out(call()); });
        }
    }
};

// What an interface's method answers when it has nothing to say: its listed fallback.
template <typename Result, typename... Value>
Result fallbackOf(Value&&... value) {
    return Result(std::forward<Value>(value)...);
}

// Takes the arguments a method with a fallback body does not use.
template <typename... Arguments>
void unused(const Arguments&...) {}

}  // namespace boundary
}  // namespace platform

// The declarations each list makes: `kind` is `required` for a method every implementation
// provides, `optional` for one whose body answers with the fallback.
#define LOQUARN_METHOD_required(Result, name, parameters, arguments, qualifier, fallback) \
    virtual Result name parameters qualifier = 0;
#define LOQUARN_METHOD_optional(Result, name, parameters, arguments, qualifier, fallback) \
    virtual Result name parameters qualifier {                                            \
        ::platform::boundary::unused arguments;                                           \
        return ::platform::boundary::fallbackOf<Result>(fallback);                        \
    }
#define LOQUARN_INTERFACE_METHOD(kind, Result, name, parameters, arguments, qualifier, fallback) \
    LOQUARN_METHOD_##kind(Result, name, parameters, arguments, qualifier, fallback)
