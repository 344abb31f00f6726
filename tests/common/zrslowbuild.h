#pragma once
// How many times slower than the normal build this one runs: waits on the emulated
// device that cover whole transfers are stretched by it under the sanitizers (the
// address sanitizer's full unwinding at every allocation the most).
namespace ZRTest {
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSlowBuild = 10;
#elif defined(__SANITIZE_THREAD__)
constexpr int kSlowBuild = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kSlowBuild = 10;
#elif __has_feature(thread_sanitizer)
constexpr int kSlowBuild = 4;
#else
constexpr int kSlowBuild = 1;
#endif
#else
constexpr int kSlowBuild = 1;
#endif
} // namespace ZRTest
