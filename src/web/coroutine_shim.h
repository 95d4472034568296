#pragma once
// <coroutine> for libc++ 13, which has coroutines only as <experimental/coroutine>: the names the
// engine uses, in std. Installed as "coroutine" in the browser build's include path.
#include <experimental/coroutine>

namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
