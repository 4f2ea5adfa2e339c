// StackArray: a one-dimensional array of values with inline room for N of them.
#pragma once

#include "exception.h"

// Rank-1 array with a run-time length of at most N and no heap storage: the element count,
// the extent of its one dimension (equal to the count), the step between elements (1), then
// the N slots. Copies copy everything. New elements are 0.
template <class T, int Rank, int N>
class StackArray {
    static_assert(Rank == 1, "StackArray holds one dimension");
    static_assert(N > 0, "StackArray needs room for one element");

public:
    StackArray() = default;
    // Length n; throws "Tavrel_assertion_failure" unless 0 <= n <= N.
    explicit StackArray(int n) { resize(n); }

    // Changes the length; throws "Tavrel_assertion_failure" unless 0 <= n <= N.
    void resize(int n) {
        if (n < 0 || n > N) QN_THROW("Tavrel_assertion_failure", "Size", n);
        for (int i = n_; i < n; ++i) v_[i] = T();
        n_ = n;
        extent_ = n;
    }

    int size() const { return n_; }
    static constexpr int capacity() { return N; }

    // Element i; i is not range-checked beyond the inline room.
    T& operator[](int i) { return v_[i]; }
    const T& operator[](int i) const { return v_[i]; }
    T& operator()(int i) { return v_[i]; }
    const T& operator()(int i) const { return v_[i]; }
    T* data() { return v_; }
    const T* data() const { return v_; }

private:
    int n_ = 0;
    int extent_ = 0;
    int stride_ = 1;
    T v_[N] = {};
};
