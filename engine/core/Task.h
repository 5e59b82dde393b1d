// A typed asynchronous result: a value or an exception, completed on the main thread (usually by work that
// ran on another thread and posted its result through the main-thread queue). Routines wait on it:
//
//   Task<Reply> call = Cloud::Call<Reply>("HasPassedDay");
//   Reply r = co_await call;   // resumes on the main thread; rethrows the task's exception
#pragma once

#include "engine/core/AsyncOperation.h"
#include "engine/core/Routine.h"

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace tumblix {

template <class T> class TaskSource;

template <class T = void> class Task {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    struct State {
        AsyncOp op = std::make_shared<AsyncOperation>();
        std::optional<Stored> value;
        std::exception_ptr error;
    };

public:
    Task() : state_(std::make_shared<State>()) {}

    bool isDone() const { return state_->op->isDone(); }
    bool isFaulted() const { return isDone() && state_->error != nullptr; }
    std::exception_ptr Exception() const { return state_->error; }
    // Runs fn(task) once it is done (at once when it is).
    void OnCompleted(std::function<void(const Task&)> fn) const {
        state_->op->OnCompleted([task = *this, fn = std::move(fn)](AsyncOperation&) { fn(task); });
    }

    // The value; rethrows the task's exception. Only once it is done.
    decltype(auto) Result() const {
        if (state_->error) std::rethrow_exception(state_->error);
        if constexpr (!std::is_void_v<T>) return static_cast<const T&>(*state_->value);
    }

    bool await_ready() const noexcept { return isDone(); }
    bool await_suspend(Routine::Handle h) { return WaitFor(state_->op).await_suspend(h); }
    auto await_resume() const {
        if (state_->error) std::rethrow_exception(state_->error);
        if constexpr (!std::is_void_v<T>) return T(*state_->value);
    }

    // A task that is already done.
    static Task FromException(std::exception_ptr e) {
        TaskSource<T> s;
        s.SetException(std::move(e));
        return s.task();
    }

private:
    friend class TaskSource<T>;
    std::shared_ptr<State> state_;
};

// The completing side; main thread only.
template <class T = void> class TaskSource {
public:
    const Task<T>& task() const { return task_; }
    bool done() const { return task_.isDone(); }

    template <class... A> void SetResult(A&&... value) {
        if (done()) return;
        if constexpr (std::is_void_v<T>)
            task_.state_->value.emplace();
        else
            task_.state_->value.emplace(std::forward<A>(value)...);
        task_.state_->op->Complete();
    }
    void SetException(std::exception_ptr e) {
        if (done()) return;
        task_.state_->error = std::move(e);
        task_.state_->op->Complete();
    }

private:
    Task<T> task_;
};

} // namespace tumblix
